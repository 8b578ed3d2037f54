// Heap allocation, freeing and compaction.
#include <random>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;
using test::WsTest;

// Expects `f` to signal error n with the given ⎕ET. It runs as a line does,
// above a line start, so that the error exit clears only what it pushed; the
// error message it leaves as the pending temporary is freed afterwards.
template <class F>
void expect_error(Ws& ws, F f, int n, int major, int minor) {
  push_primer(ws);
  try {
    f();
    ADD_FAILURE() << "no error";
  } catch (const ParserResume&) {
    EXPECT_EQ(ws[errnum], n);
    EXPECT_EQ(ws[qet_major], major);
    EXPECT_EQ(ws[qet_minor], minor);
  }
  kill_dead_man(ws);
}

class Heap : public WsTest {};

TEST_F(Heap, ResultSizesByType) {
  struct Row {
    uint8_t type;
    int64_t count;
    uint64_t extra;
    uint32_t size;    // size word of a vector of that count
    uint32_t stride;  // element size kept in argz
  };
  const Row rows[] = {
      {T_BOOL, 0, 0, 16, 4}, {T_BOOL, 32, 0, 20, 4}, {T_BOOL, 33, 0, 24, 4}, {T_INT, 3, 0, 28, 4},
      {T_FLT, 2, 0, 32, 8},  {T_CHR, 5, 0, 24, 1},   {T_CHR, 0, 0, 16, 1},   {T_16, 1, 0, 32, 16},
      {T_NEST, 2, 8, 32, 4}, {T_PROG, 1, 0, 20, 4},
  };
  for (const Row& r : rows) {
    const wsoff top = ws[heaptop];
    const wsoff dims = oprslt(r.count, 4, r.type, r.extra, ws);
    const wsoff o = dims - obj::dims;
    EXPECT_EQ(o, top);
    EXPECT_EQ(obj_size(ws, o), r.size) << int(r.type) << " " << r.count;
    EXPECT_EQ(ws[heaptop], top + r.size + 4);
    EXPECT_EQ(obj_type(ws, o), r.type);
    EXPECT_EQ(ws.u16(o + obj::rank4), 4);
    EXPECT_EQ(ws.u32(argz + ac::astride), r.stride);
    EXPECT_EQ(ws.u32(argz + ac::acur), 16u);
    EXPECT_EQ(ws.u32(argz + ac::acount), uint32_t(r.count));
    EXPECT_EQ(ws[rsltcnt], uint32_t(r.count));
    // Owned by the stack entry pushed for it.
    const wsoff e = ws[stktop];
    EXPECT_EQ(ent_class(ws, e), ent::OWNS | SC_VALUE);
    EXPECT_EQ(ent_value(ws, e), o);
    EXPECT_EQ(obj_owner(ws, o), e);
    EXPECT_EQ(obj_state(ws, o) & obj::KIND_MASK, OWN_STACK);
    EXPECT_EQ(ws.u32(argz + ac::aslot), e + ent::value);
    if (r.type == T_NEST) {
      EXPECT_EQ(ws.u32(argz + ac::abitw), uint32_t(r.count * 4 + 16));
    }
  }
  EXPECT_HEAP_OK(ws);
}

TEST_F(Heap, ResultCountLimits) {
  struct Row {
    uint8_t type;
    int64_t count;
    int err, major, minor;
  };
  const Row rows[] = {
      {T_INT, 0x1FFFFFFF, E_WSFULL, 1, 3}, {T_NEST, 0x1FFFFFFF, E_WSFULL, 1, 3},
      {T_FLT, 0xFFFFFFF, E_WSFULL, 1, 3},  {T_16, 0x8000000, E_WSFULL, 1, 3},
      {T_INT, -1, E_WSFULL, 1, 3},         {3, 1, E_NONCE, 2, 4},
      // Within the type's limit but far beyond the room: WS FULL, never a
      // wrapped size.
      {T_INT, 0x1FFFFFFE, E_WSFULL, 1, 3}, {T_16, 0x7FFFFFE, E_WSFULL, 1, 3},
      {T_CHR, 0xFFFFFFFFll, E_WSFULL, 1, 3}, {T_BOOL, 1ll << 40, E_WSFULL, 1, 3},
  };
  for (const Row& r : rows) {
    const wsoff top = ws[heaptop];
    expect_error(ws, [&] { oprslt(r.count, 4, r.type, 0, ws); }, r.err, r.major, r.minor);
    EXPECT_EQ(ws[heaptop], top) << int(r.type) << " " << r.count;
  }
  EXPECT_HEAP_OK(ws);
}

TEST_F(Heap, FreeingNewestLowersTopOlderBecomesGarbage) {
  const wsoff a = test::make_int(ws, {1, 2, 3});
  const wsoff b = test::make_int(ws, {4});
  const wsoff top_after_a = a + obj_size(ws, a) + 4;
  mgarb(b, ws);
  EXPECT_EQ(ws[heaptop], top_after_a);
  EXPECT_EQ(ws[garbage], 0u);
  const wsoff c = test::make_int(ws, {5, 6});
  test::make_int(ws, {7});
  mgarb(a, ws);
  EXPECT_EQ(ws[garbage], obj_size(ws, a) + 4);
  EXPECT_EQ(ws[lowfree], a);
  mgarb(c, ws);
  EXPECT_EQ(ws[garbage], obj_size(ws, a) + obj_size(ws, c) + 8);
  EXPECT_EQ(ws[lowfree], a);
  mgarb(0, ws);  // nothing
  EXPECT_HEAP_OK(ws);
}

TEST_F(Heap, CompactionOnlyAboveTheLimit) {
  const wsoff a = test::make_int(ws, {1, 2, 3});
  const wsoff b = test::make_int(ws, {42, 43});
  mgarb(a, ws);
  const uint32_t g = ws[garbage];
  ws[garblim] = int32_t(g);
  gcol(ws);
  EXPECT_EQ(ws[garbage], g);
  EXPECT_EQ(ent_value(ws, obj_owner(ws, b)), b);
  ws[garblim] = int32_t(g - 1);
  gcol(ws);
  EXPECT_EQ(ws[garbage], 0u);
  EXPECT_EQ(ws[lowfree], 0u);
  // b moved down into a's place and its stack entry follows it.
  const wsoff e = ws[stktop];
  EXPECT_EQ(ent_value(ws, e), a);
  EXPECT_EQ(test::read_ints(ws, a), (std::vector<int32_t>{42, 43}));
  EXPECT_HEAP_OK(ws);
}

TEST(HeapEarly, CompactsBetweenLinesOnlyWhenItPays) {
  // Garbage of `hole` bytes low in the heap, with `live` bytes of live
  // objects above it.
  struct Row {
    uint32_t hole, live;
    bool compacts;
  };
  const Row rows[] = {
      {kEarlyGarbage / 2, 1000, false},            // too little garbage yet
      {kEarlyGarbage + 64, 1000, true},            // much garbage, little to move
      {kEarlyGarbage + 64, kEarlyGarbage, false},  // more to move than it is worth
  };
  for (const Row& r : rows) {
    test::Workspace w(8 << 20);
    Ws& ws = w.ws();
    ws[garblim] = 1 << 30;
    const wsoff a = oprslt((r.hole - 20) / 4, 4, T_INT, 0, ws) - obj::dims;
    const wsoff b = oprslt((r.live - 20) / 4, 4, T_INT, 0, ws) - obj::dims;
    ws.at<int32_t>(b + obj::dims + 4) = 77;
    mgarb(a, ws);
    const uint32_t g = ws[garbage];
    compact_early(ws);
    EXPECT_EQ(ws[garbage], r.compacts ? 0u : g) << r.hole << " " << r.live;
    const wsoff now = ent_value(ws, ws[stktop]);
    EXPECT_EQ(now, r.compacts ? a : b);
    EXPECT_EQ(ws.at<int32_t>(now + obj::dims + 4), 77);
    EXPECT_HEAP_OK(ws);
  }
}

TEST_F(Heap, GarbageOfTwoGigabytesIsNotNegative) {
  // A count of 2^31 bytes or more is above any limit. (The count here is
  // larger than the freed bytes, so the compaction ends in a system error:
  // what matters is that it runs.)
  const wsoff a = test::make_int(ws, {1});
  test::make_int(ws, {2});
  mgarb(a, ws);
  ws[garbage] = 0x80000000u + ws[garbage];
  ws[garblim] = 100;
  EXPECT_THROW(gcol(ws), test::SysErrorSeen);
  EXPECT_EQ(w_.syserrs, 1);
}

TEST_F(Heap, AllocationCompactsBeforeWsFull) {
  // Fill the heap with one large object that is then freed under a small one.
  const uint32_t room = ws[stktop] - ws[heaptop];
  const int64_t big = (room - 400) / 4;
  const wsoff a = oprslt(big, 4, T_INT, 0, ws) - obj::dims;
  test::make_int(ws, {9});
  mgarb(a, ws);
  EXPECT_GT(ws[garbage], 0u);
  ws[garblim] = 1 << 30;  // routine checks would not compact
  const wsoff c = oprslt(big - 10, 4, T_INT, 0, ws) - obj::dims;
  EXPECT_EQ(ws[garbage], 0u);
  EXPECT_GT(c, a);
  EXPECT_HEAP_OK(ws);
  // Now nothing is garbage and the request cannot fit.
  expect_error(ws, [&] { oprslt(big, 4, T_INT, 0, ws); }, E_WSFULL, 1, 3);
}

TEST_F(Heap, RandomAllocateFreeCompact) {
  test::Workspace w(4 << 20);
  Ws& ws = w.ws();
  std::mt19937 rng(12345);
  struct Live {
    wsoff entry;
    int32_t tag;
    uint32_t n;
  };
  std::vector<Live> live;
  auto find_obj = [&](const Live& l) { return ent_value(ws, l.entry); };
  for (int step = 0; step < 6000; step++) {
    int op = int(rng() % 10);
    if (op < 6 || live.empty()) {
      uint32_t n = rng() % 64;
      const uint8_t types[] = {T_BOOL, T_INT, T_FLT, T_CHR, T_NEST};
      uint8_t t = types[rng() % 5];
      wsoff d = oprslt(n, 4, t, t == T_NEST ? 4 * (rng() % 4) : 0, ws);
      ws.w32(d, n);
      int32_t tag = int32_t(rng());
      wsoff o = d - obj::dims;
      if (obj_size(ws, o) >= 20) ws.at<int32_t>(o + obj_size(ws, o) - 4) = tag;
      live.push_back({ws[stktop], tag, n});
    } else if (op < 9) {
      size_t i = rng() % live.size();
      wsoff o = find_obj(live[i]);
      mgarb(o, ws);
      set_entry(ws, live[i].entry, 0, 0, 0);
      live.erase(live.begin() + long(i));
    } else {
      if (rng() % 2)
        force_gcol(ws);
      else
        gcol(ws);
    }
    if (step % 97 == 0) {
      ASSERT_EQ(test::verify_heap(ws), "") << "step " << step;
    }
  }
  force_gcol(ws);
  ASSERT_EQ(test::verify_heap(ws), "");
  for (const Live& l : live) {
    wsoff o = find_obj(l);
    ASSERT_EQ(obj_dim(ws, o, 0), l.n);
    if (obj_size(ws, o) >= 20) {
      ASSERT_EQ(ws.i32(o + obj_size(ws, o) - 4), l.tag);
    }
  }
}

TEST_F(Heap, DoubleFreeIsASystemError) {
  const wsoff a = test::make_int(ws, {1});
  test::make_int(ws, {2});
  mgarb(a, ws);
  EXPECT_THROW(mgarb(a, ws), test::SysErrorSeen);
  EXPECT_EQ(w_.syserrs, 1);
}

TEST_F(Heap, CompactionChecksOwnerSlots) {
  const wsoff a = test::make_int(ws, {1});
  const wsoff b = test::make_int(ws, {2});
  mgarb(a, ws);
  ws.w32(ent::value + obj_owner(ws, b), 12345);  // the slot no longer names b
  EXPECT_THROW(force_gcol(ws), test::SysErrorSeen);
  // An owner word that points outside the block, or an unknown owner kind.
  struct Row {
    wsoff owner;
    uint8_t kind;
  };
  for (Row r : {Row{0x7ffffff0u, OWN_WORD}, Row{0xfffffffeu, OWN_STACK}, Row{ws.size() - 2, OWN_WORD},
                Row{0, 6}}) {
    test::Workspace w2;
    Ws& ws2 = w2.ws();
    const wsoff a2 = test::make_int(ws2, {1});
    const wsoff b2 = test::make_int(ws2, {2});
    mgarb(a2, ws2);
    ws2.w32(b2 - 4, r.owner == 0 ? obj_owner(ws2, b2) : r.owner);
    ws2.w8(b2 + obj::state, r.kind);
    EXPECT_THROW(force_gcol(ws2), test::SysErrorSeen) << r.owner;
  }
}

// Compaction passes a run of free objects in a loop of its own: a damaged
// size anywhere in the run (first, inside, last before a live object; too
// small, unaligned, or leading past the heap top) is a system error, not a
// wild walk; and a run between live objects or up to the top is reclaimed.
TEST(HeapCompaction, EachFreeObjectOfARunIsChecked) {
  struct Row {
    int damaged;  // which of the three freed objects
    uint32_t size;
  };
  for (const Row r : {Row{0, 6}, Row{1, 6}, Row{2, 6}, Row{0, 4}, Row{1, 0}, Row{2, 10}, Row{1, 1u << 20},
                      Row{2, 1u << 20}}) {
    test::Workspace w;
    Ws& ws = w.ws();
    const wsoff kept = test::make_int(ws, {7});
    wsoff freed[3];
    for (wsoff& o : freed) o = test::make_int(ws, {1, 2, 3});
    const wsoff last = test::make_int(ws, {9});
    for (const wsoff o : freed) mgarb(o, ws);
    ws.w32(freed[r.damaged] + obj::size, r.size);
    EXPECT_THROW(force_gcol(ws), test::SysErrorSeen) << r.damaged << " " << r.size;
    (void)kept;
    (void)last;
  }
  // Undamaged, with the run first between live objects and then at the top.
  test::Workspace w;
  Ws& ws = w.ws();
  const wsoff a = test::make_int(ws, {7});
  wsoff freed[3];
  for (wsoff& o : freed) o = test::make_int(ws, {1, 2, 3});
  const wsoff b = test::make_int(ws, {9, 10});
  for (const wsoff o : freed) mgarb(o, ws);
  force_gcol(ws);
  ASSERT_EQ(test::verify_heap(ws), "");
  EXPECT_EQ(ws[garbage], 0u);
  // The live object above the run now stands where the run began.
  const wsoff moved = freed[0];
  EXPECT_EQ(ws.u32(moved + obj::dims), 2u);
  EXPECT_EQ(ws.i32(moved + obj::dims + 4), 9);
  EXPECT_EQ(ws.i32(moved + obj::dims + 8), 10);
  EXPECT_EQ(ws[heaptop], moved + obj_size(ws, moved) + 4);
  EXPECT_EQ(ws.i32(a + obj::dims + 4), 7);
  (void)b;
  // A run that reaches the heap top.
  for (const wsoff o : {test::make_int(ws, {1}), test::make_int(ws, {2})}) (void)o;
  const wsoff top_before = ws[heaptop];
  const wsoff c = test::make_int(ws, {3}), d = test::make_int(ws, {4});
  mgarb(c, ws);
  mgarb(d, ws);
  EXPECT_EQ(ws[heaptop], d);  // d freed at the top; c is garbage below it
  force_gcol(ws);
  EXPECT_EQ(ws[heaptop], top_before);
  ASSERT_EQ(test::verify_heap(ws), "");
}

TEST_F(Heap, PendingTemporaryIsFreedOnce) {
  const wsoff a = getspc(20, ws);
  ws[deadman] = a;
  set_owner(ws, a, deadman.off, OWN_WORD);
  EXPECT_EQ(kill_dead_man(ws), a);
  EXPECT_EQ(ws[deadman], 0u);
  EXPECT_EQ(ws[heaptop], a);
  EXPECT_EQ(kill_dead_man(ws), 0u);
}

TEST_F(Heap, NestingArea) {
  ws[eflags] |= 0x01;
  ws[nestlo] = ws[heaptop] - 4;
  ws[nesthi] = ws[stktop];
  const wsoff lo = ws[nestlo];
  const wsoff d = oprslt(3, 4, T_INT, 0, ws);
  EXPECT_EQ(d, lo + obj::dims);
  EXPECT_EQ(ws[nestlo], lo + 28);
  EXPECT_EQ(ws.u32(argz + ac::aown), lo);
  EXPECT_EQ(ws.u32(argz + ac::aslot), argz + ac::aown);
  const uint8_t saved[6] = {1, 2, 3, 4, 5, 6};
  push_nest(6, saved, ws);
  push_left(ws);
  uint8_t back[6] = {};
  uint8_t skip[46];
  pop_nest(4, skip, ws);
  pop_nest(ac::SAVED, skip, ws);
  pop_nest(6, back, ws);
  EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(saved, saved + 6));
  EXPECT_EQ(ws[nesthi], ws[stktop]);
  // Saves may not pass the allocations.
  const uint32_t gap = ws[nesthi] - ws[nestlo];
  std::vector<uint8_t> big(gap);
  expect_error(ws, [&] { push_nest(gap, big.data(), ws); }, E_WSFULL, 1, 3);
}

TEST_F(Heap, StackPushesStopShortOfTheHeap) {
  const uint32_t room = ws[stktop] - ws[heaptop];
  oprslt((room - 200) / 4, 4, T_INT, 0, ws);
  int pushed = 0;
  expect_error(ws, [&] {
    for (;;) {
      push_entry(SC_VALUE, 0, 0, ws);
      pushed++;
    }
  }, E_WSFULL, 1, 3);
  EXPECT_GT(int64_t(ws[stktop]), int64_t(ws[heaptop]) + 50);
  EXPECT_GT(pushed, 0);
}

// Entries pushed together against the same entries pushed one by one, with
// the room left between heap and stack around what they need (with garbage
// below, which the short room compacts, and without, which ends in WS FULL
// part way): the same entries, stack top, heap and error.
TEST(HeapPushEntries, AgreeWithPushesOneByOne) {
  struct End {
    wsoff stktop = 0, heaptop = 0;
    uint32_t garbage = 0;
    int error = 0;
    std::vector<uint8_t> stack;
  };
  auto scenario = [](bool together, uint32_t slack, bool garbage_below, int extra) {
    test::Workspace w;
    Ws& ws = w.ws();
    push_primer(ws);
    const wsoff hole = garbage_below ? oprslt(40, 4, T_INT, 0, ws) - obj::dims : 0;
    const wsoff hole_entry = ws[stktop];
    test::make_int(ws, {1, 2, 3});
    for (int i = 0; i < extra; ++i) push_entry(0, 0, 0, ws);  // the stack top's alignment
    if (hole != 0) {  // its entry gives it up
      mgarb(hole, ws);
      set_entry(ws, hole_entry, 0, 0, 0);
    }
    // A filler that leaves `slack` bytes above the room push_entry keeps.
    const int64_t room = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 50 - 16 - 100;
    const int64_t fill = (room - int64_t(slack)) & ~int64_t(3);
    if (fill > 0) oprslt(fill / 4, 4, T_INT, 0, ws);
    ws[garblim] = 1 << 30;
    const std::vector<uint32_t> values = {7, 7, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 0, 3, 99};
    End e;
    const wsoff low = ws[stktop] - 200;
    try {
      if (together)
        push_entries(32, values, ws);
      else
        for (const uint32_t v : values) push_entry(32, 0, v, ws);
    } catch (const ParserResume&) {
      e.error = ws[errnum];
      kill_dead_man(ws);
    }
    e.stktop = ws[stktop];
    e.heaptop = ws[heaptop];
    e.garbage = ws[garbage];
    e.stack.assign(ws.p(low), ws.p(low + 200));
    return e;
  };
  int errors = 0, compactions = 0;
  for (const bool garbage_below : {false, true})
    for (const int extra : {0, 1})
      for (uint32_t slack = 0; slack <= 140; slack += 2) {
        const End a = scenario(true, slack, garbage_below, extra);
        const End b = scenario(false, slack, garbage_below, extra);
        const std::string at = std::to_string(slack) + (garbage_below ? " with garbage" : "") + " +" +
                               std::to_string(extra);
        EXPECT_EQ(a.stktop, b.stktop) << at;
        EXPECT_EQ(a.heaptop, b.heaptop) << at;
        EXPECT_EQ(a.garbage, b.garbage) << at;
        EXPECT_EQ(a.error, b.error) << at;
        EXPECT_TRUE(a.stack == b.stack) << at;
        errors += a.error != 0;
        compactions += garbage_below && a.garbage == 0;
      }
  // Both ends of the room were met: compaction and WS FULL.
  EXPECT_GT(errors, 0);
  EXPECT_GT(compactions, 0);
}

TEST_F(Heap, WsBufferIsTheFreeGap) {
  uint32_t len = 0;
  const wsoff p = get_ws_buffer(len, ws);
  EXPECT_EQ(p, ws[heaptop] + 16);
  EXPECT_EQ(len, ws[stktop] - ws[heaptop] - 16);
  ws[lnametop] = ws[stktop];
  EXPECT_EQ(ckwsf2(ws[lnametop] - 51, ws), 1);
  EXPECT_EQ(ckwsf2(ws[lnametop] - 50, ws), 0);
}

TEST_F(Heap, FreeingATokenLineReleasesItsSymbols) {
  // A line "LONGNAME←X" built by hand: label slot 0, one statement holding
  // two symbol tokens and the assignment arrow.
  const wsoff longname = symbol_for(test::internal("LONGNAME"), ws);
  const wsoff x = symbol_for(test::internal("X"), ws);
  const uint16_t r1 = uint16_t(longname / 8), r2 = uint16_t(x / 8);
  ws.w16(symabs(longname) + se::uses, 1);
  ws.w16(symabs(x) + se::uses, 2);
  const wsoff nameobj = ws.u32(symabs(longname) + se::name);
  ASSERT_NE(nameobj, 0u);
  const wsoff o = getspc(18 + 3 + 5 + 2 - 8, ws);
  ws[lastline] = o;
  set_owner(ws, o, lastline.off, OWN_WORD);
  ws.w8(o + obj::flags, obj::F_SYMLINE | obj::F_SELFCONT);
  ws.w32(o + 8, 0);
  ws.w32(o + 12, 0);
  ws.w16(o + tl::label, 0);
  uint8_t* p = ws.p(o + tl::body);
  put_be16(p, 8);  // length field, start code, 2 + 1 + 2 token bytes
  p[2] = 1;
  put_be16(p + 3, r1);
  p[5] = 183;  // ←
  put_be16(p + 6, r2);
  put_be16(p + 8, 0);
  EXPECT_HEAP_OK(ws);
  clrkil(ws);
  EXPECT_EQ(ws[lastline], 0u);
  EXPECT_EQ(ws.u8(symabs(longname) + se::namelen), 0);  // last use gone: cleared
  EXPECT_EQ(ws.u32(symabs(longname) + se::name), 0u);
  EXPECT_NE(obj_state(ws, nameobj) & obj::FREE, 0);
  EXPECT_EQ(ws.u16(symabs(x) + se::uses), 1);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt
