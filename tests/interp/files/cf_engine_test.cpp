// The component-file engine: a newly formatted file, free-space allocation
// and release, the caller's access mask, and the system-call frame's codes
// and release of the file.
#include <gtest/gtest.h>

#include <cstring>

#include "interp/files/cf_calls.h"
#include "interp/files/cf_engine.h"
#include "interp/kernel/wsobj.h"
#include "interp/files/cf_support.h"

namespace zolt {
namespace {

using namespace cf;
using test::CfTest;

std::string hex(const uint8_t* p, size_t n) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (size_t i = 0; i < n; i++) {
    if (i > 0 && i % 4 == 0) s += ' ';
    s += d[p[i] >> 4];
    s += d[p[i] & 15];
  }
  return s;
}

bool zero_from(const cf::Block& b, size_t from) {
  for (size_t i = from; i < b.size(); i++)
    if (b[i] != 0) return false;
  return true;
}

TEST_F(CfTest, NewFileIsFiveBlocksOfTheFormat) {
  const std::string path = file("new");
  const IText n = name(path);
  ASSERT_EQ(comp_create(n.data(), uint32_t(n.size()), 1), 0);
  Supdsct d(ws);
  d.tie = 1;
  int32_t status = 0;
  ASSERT_EQ(cf_call(d, status, [&] { newqfile(d); }), 4);
  const std::vector<uint8_t> bytes = test::file_bytes(path);
  ASSERT_EQ(bytes.size(), 1280u);
  const cf::Block b0 = test::read_block(path, 0), b1 = test::read_block(path, 1), b2 = test::read_block(path, 2),
                  b3 = test::read_block(path, 3), b4 = test::read_block(path, 4);
  EXPECT_EQ(hex(b0.data(), 24), "4d444952 00000001 00000003 00000001 00000000 00000000");
  EXPECT_TRUE(zero_from(b0, 24));
  EXPECT_EQ(hex(b1.data(), 24), "46515545 00000002 00000001 00000000 00000005 007ffffa");
  EXPECT_TRUE(zero_from(b1, 24));
  EXPECT_TRUE(zero_from(b2, 0));
  EXPECT_EQ(hex(b3.data(), 40),
            "55544142 00000001 00000001 00000000 00000000 00000000 00000000 000003e8 00000004 00000000");
  EXPECT_TRUE(zero_from(b3, 40));
  EXPECT_EQ(hex(b4.data(), 32), "46544142 00000001 000003e8 7fffffff 00000000 7fffffff 00000000 7fffffff");
  EXPECT_TRUE(zero_from(b4, 32));
}

// A descriptor over a queue of the given extents, no file.
class Queue : public CfTest {
 protected:
  Queue() : d(ws) {}
  void set(std::initializer_list<std::pair<uint32_t, uint32_t>> extents) {
    d.fque.fill(0);
    uint32_t k = 0;
    for (auto [first, len] : extents) {
      put_be32(d.fque.data() + fq::first + 8 * k, first);
      put_be32(d.fque.data() + fq::first + 8 * k + 4, len);
      k++;
    }
    SW(d.fque.data(), fq::count, k);
  }
  std::vector<std::pair<uint32_t, uint32_t>> get() {
    std::vector<std::pair<uint32_t, uint32_t>> v;
    for (uint32_t k = 0; k < fq_count(d); k++)
      v.emplace_back(be32(d.fque.data() + fq::first + 8 * k), be32(d.fque.data() + fq::first + 8 * k + 4));
    return v;
  }
  // The code a step raises, 0 when none.
  template <class F>
  int code(F f) {
    int32_t status = 0;
    return cf_call(d, status, f) ? 0 : status;
  }
  Supdsct d;
  using V = std::vector<std::pair<uint32_t, uint32_t>>;
};

TEST_F(Queue, BestFitTakesTheSmallestLastOfEqualsFromItsFront) {
  set({{10, 5}, {20, 3}, {30, 3}, {40, 9}});
  EXPECT_EQ(fgtspc(3, d), 30u);  // two of size 3: the later one, used up
  EXPECT_EQ(get(), (V{{10, 5}, {20, 3}, {40, 9}}));
  EXPECT_EQ(fgtspc(2, d), 20u);  // the smallest that fits, cut from its front
  EXPECT_EQ(get(), (V{{10, 5}, {22, 1}, {40, 9}}));
  EXPECT_EQ(fgtspc(9, d), 40u);
  EXPECT_EQ(code([&] { fgtspc(6, d); }), 72);  // nothing large enough
  set({});
  EXPECT_EQ(code([&] { fgtspc(1, d); }), 72);  // an empty queue
}

TEST_F(Queue, FreshFileAllocatesConsecutiveBlocks) {
  set({{kFirstFree, kFreeBlocks}});
  EXPECT_EQ(fgtspc(2, d), 5u);
  EXPECT_EQ(fgtspc(3, d), 7u);
  EXPECT_EQ(fgtspc(1, d), 10u);
  EXPECT_EQ(get(), (V{{11, kFreeBlocks - 6}}));
}

TEST_F(Queue, ReleaseMergesWithNeighboursOnBothSides) {
  set({{10, 5}, {22, 1}, {40, 2}});
  EXPECT_EQ(ffrspc(15, 7, d), 10u);  // touches 10+5 and 22
  EXPECT_EQ(get(), (V{{40, 2}, {10, 13}}));
  EXPECT_EQ(ffrspc(30, 2, d), 30u);  // touches nothing
  EXPECT_EQ(get(), (V{{40, 2}, {10, 13}, {30, 2}}));
  EXPECT_EQ(ffrspc(32, 8, d), 30u);  // joins 30..31 and 40..41; 23..29 stays in use
  EXPECT_EQ(get(), (V{{10, 13}, {30, 12}}));
  set({});
  EXPECT_EQ(ffrspc(7, 3, d), 7u);
  EXPECT_EQ(get(), (V{{7, 3}}));
}

TEST_F(Queue, FullQueueKeepsThe62Largest) {
  // 62 extents of sizes 2 to 63, apart from each other.
  d.fque.fill(0);
  for (uint32_t k = 0; k < 62; k++) {
    put_be32(d.fque.data() + fq::first + 8 * k, 1000 * (k + 1));
    put_be32(d.fque.data() + fq::first + 8 * k + 4, k + 2);
  }
  SW(d.fque.data(), fq::count, 62);
  // A run smaller than all is the one dropped.
  EXPECT_EQ(ffrspc(500, 1, d), 500u);
  EXPECT_EQ(fq_count(d), 62u);
  for (auto [first, len] : get()) EXPECT_NE(first, 500u);
  // A larger one stays; the smallest (size 2 at 1000) is dropped.
  EXPECT_EQ(ffrspc(600, 100, d), 1000u);
  const V v = get();
  EXPECT_EQ(v.size(), 62u);
  EXPECT_NE(std::find(v.begin(), v.end(), std::pair<uint32_t, uint32_t>{600, 100}), v.end());
  for (auto [first, len] : v) EXPECT_NE(first, 1000u);
  // Of several smallest, the given-back run is dropped when it is one.
  EXPECT_EQ(ffrspc(800, 3, d), 800u);
}

// A tied file whose owner is user 1000, with file 1's record directory
// changed and an access-matrix block written as each case asks.
class Access : public CfTest {
 protected:
  void SetUp() override {
    path = file("acc");
    const IText n = name(path);
    int32_t status = int32_t(n.size());
    ASSERT_EQ(sup_fcreate(1, status, n.data(), FK_TIED, ws), 4);
    ASSERT_EQ(comp_untie(1), 0);
    rdir = be32(test::read_block(path, 4).data() + 52);
  }
  struct Case {
    int32_t owner_mask, general;
    uint32_t cols;
    std::vector<int32_t> rows;  // row after row
    int32_t user, passnumber;
    int32_t mask;
  };
  int32_t mask_for(const Case& c) {
    cf::Block r = test::read_block(path, rdir);
    SW(r, rd::owner_mask, uint32_t(c.owner_mask));
    SW(r, rd::general_mask, uint32_t(c.general));
    SW(r, rd::amat, c.cols == 0 ? 0 : 100);
    test::write_block(path, rdir, r);
    if (c.cols != 0) {
      cf::Block m{};
      SW(m, 0, TAG_AMAT);
      const uint32_t n = uint32_t(c.rows.size());
      SW(m, am::size, 20 + 4 * n);
      m[8] = 7;
      m[11] = 8;
      SW(m, am::rows, n / c.cols);
      SW(m, am::cols, c.cols);
      for (uint32_t i = 0; i < n; i++) SW(m, am::data + i, uint32_t(c.rows[i]));
      test::write_block(path, 100, m);
    }
    set_user(c.user);
    const IText n = name(path);
    EXPECT_EQ(comp_tie(n.data(), uint32_t(n.size()), 2, true, c.passnumber), 0);
    Supdsct d(ws);
    d.tie = 2;
    int32_t status = 0;
    EXPECT_EQ(cf_call(d, status, [&] {
                EXPECT_TRUE(ffindx(d, {.user = c.user, .passnumber = c.passnumber}));
                frdrcd(d);
              }),
              4);
    comp_untie(2);
    return d.access_mask;
  }
  std::string path;
  uint32_t rdir = 0;
};

TEST_F(Access, MaskTable) {
  const Case cases[] = {
      // Masks alone: the owner gets owner | general, others general.
      {-65, 0, 0, {}, 1000, 0, -65},
      {8, 1, 0, {}, 1000, 0, 9},
      {8, 1, 0, {}, 7, 0, 1},
      // Two columns: the first row of the user, or'ed with general; user-0
      // rows are not looked at; the owner stops at a non-zero mask.
      {0, 4, 2, {7, 16, 7, 32}, 7, 0, 20},
      {0, 4, 2, {0, 16}, 9, 0, 4},
      {0, 4, 2, {7, 16}, 1000, 0, 4},
      {0, 0, 2, {7, 16}, 1000, 0, 0},
      // Three columns: user and passnumber match; a user-0 row stops the
      // scan; a later row of the user replaces an earlier one; the owner
      // with passnumber 0 gets every right when no user-0 row stopped.
      {0, 0, 3, {7, 1, 0}, 7, 0, 1},
      {0, 0, 3, {7, 1, 0}, 7, 5, 0},
      {0, 0, 3, {7, 1, 5}, 7, 5, 1},
      {0, 0, 3, {7, 1, 0, 7, 2, 0}, 7, 0, 2},
      {0, 0, 3, {0, 8, 0, 7, 2, 0}, 7, 0, 8},
      {0, 0, 3, {7, 1, 0}, 1000, 0, -1},
      {0, 0, 3, {0, 8, 0}, 1000, 0, 8},
      {0, 0, 3, {7, 1, 0}, 1000, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(mask_for(c), c.mask) << "user " << c.user << " pass " << c.passnumber << " cols " << c.cols;
}

// A component held by another user, its header saying so and the record
// directory counting it, bars reading and replacing it wherever its entry
// lies: in the directory's first block or in a later one (whose word at the
// place of the count of held components is another entry's, or zero).
TEST_F(CfTest, HeldComponentIsHeldWhereverItsEntryLies) {
  const std::string path = file("held");
  const IText n = name(path);
  int32_t status = int32_t(n.size());
  ASSERT_EQ(sup_fcreate(1, status, n.data(), FK_TIED, ws), 4);
  constexpr int32_t kCount = 25;  // entries 23 to 25 in the second block
  for (int32_t v = 1; v <= kCount; v++) {
    const wsoff o = test::make_int(ws, {v, v});
    int32_t tie = 1, comp = 0;
    ASSERT_EQ(sup_fwrite(tie, comp, 0, ws.p(o), int32_t(obj_size(ws, o)), FK_TIED, ws), 4);
  }
  ASSERT_EQ(comp_untie(1), 0);
  const uint32_t rdir = be32(test::read_block(path, 4).data() + 52);
  for (const int32_t held : {3, 22, 23, 25}) {
    SCOPED_TRACE("component " + std::to_string(held));
    // The directory counts one held component; its header names user 7,
    // holding it against everything (kind 2).
    cf::Block head = test::read_block(path, rdir);
    SW(head, rd::nheld, 1);
    test::write_block(path, rdir, head);
    const uint64_t o = 80 + 8 * uint64_t(held);
    const uint32_t first = be32(test::read_block(path, rdir + uint32_t(o / 256)).data() + o % 256);
    cf::Block h = test::read_block(path, first);
    SW(h, ch::holder, 7);
    SW(h, ch::holdkind, 2);
    test::write_block(path, first, h);
    status = int32_t(n.size());
    ASSERT_EQ(sup_ftie(1, status, n.data(), 0, false, FK_TIED, ws), 4);
    std::vector<uint8_t> buf(4096);
    for (const int32_t c : {held, held == 3 ? 24 : 2}) {
      int32_t tie = 1;
      status = c;
      const int r = sup_fread(tie, status, 0, buf.data(), int32_t(buf.size()), FK_TIED, ws);
      EXPECT_EQ(r != 0 ? 0 : status, c == held ? 52 : 0) << "read " << c;
      const wsoff v = test::make_int(ws, {9});
      tie = 1;
      status = c;
      const int w = sup_fwrite(tie, status, 0, ws.p(v), int32_t(obj_size(ws, v)), FK_TIED, ws);
      EXPECT_EQ(w != 0 ? 0 : status, c == held ? 52 : 0) << "replace " << c;
    }
    ASSERT_EQ(comp_untie(1), 0);
    // The hold is taken back for the next case.
    h = test::read_block(path, first);
    SW(h, ch::holder, 0);
    SW(h, ch::holdkind, 0);
    test::write_block(path, first, h);
  }
}

// A tied file with components 1 2 3, through the system calls.
class Frame : public CfTest {
 protected:
  void SetUp() override {
    path = file("frame");
    const IText n = name(path);
    int32_t status = int32_t(n.size());
    ASSERT_EQ(sup_fcreate(1, status, n.data(), FK_TIED, ws), 4);
    for (int32_t v = 1; v <= 3; v++) {
      const wsoff o = test::make_int(ws, {v, v, v});
      int32_t tie = 1, comp = 0;
      ASSERT_EQ(sup_fwrite(tie, comp, 0, ws.p(o), int32_t(obj_size(ws, o)), FK_TIED, ws), 4);
      EXPECT_EQ(tie, v - 1);
    }
    comp_untie(1);
  }
  int tie_shared(int32_t tie) {
    const IText n = name(path);
    return comp_tie(n.data(), uint32_t(n.size()), tie, true, 0);
  }
  int read(int32_t tie, int32_t component) {
    std::vector<uint8_t> buf(4096);
    int32_t status = component;
    return sup_fread(tie, status, 0, buf.data(), 4096, FK_TIED, ws) ? 0 : status;
  }
  std::string path;
};

TEST_F(Frame, CodesAndTheFileAlwaysReleased) {
  ASSERT_EQ(tie_shared(1), 0);
  ASSERT_EQ(tie_shared(2), 0);
  EXPECT_EQ(read(1, 2), 0);
  EXPECT_EQ(read(9, 1), 40);   // no such tie
  EXPECT_EQ(read(1, 7), 44);   // the engine fails after locking...
  EXPECT_EQ(read(2, 3), 0);    // ...and the other tie locks at once
  EXPECT_EQ(slept, 0);
  // Another holder keeps the lock for the whole wait: 52 after 51 tries.
  const int32_t ties[] = {2};
  ASSERT_EQ(comp_hold(ties, nullptr, 1), 0);
  EXPECT_EQ(read(1, 1), 52);
  EXPECT_EQ(slept, 51 * 100);  // a sleep after each of the 51 tries
  comp_release_all();
  EXPECT_EQ(read(1, 1), 0);
  // A file that holds no file 1 is not found.
  cf::Block ftab = test::read_block(path, 4);
  SW(ftab, ft::nfiles, 0);
  test::write_block(path, 4, ftab);
  EXPECT_EQ(read(1, 1), 40);
  EXPECT_EQ(read(2, 1), 40);
}

TEST_F(Frame, FailedCountIsTakenBack) {
  ASSERT_EQ(tie_shared(1), 0);
  // A size limit that the next append passes: the count stays.
  int32_t status = 1024;
  ASSERT_EQ(sup_fresize(1, status, 0, FK_TIED, ws), 4);
  const wsoff o = test::make_int(ws, std::vector<int32_t>(300, 1));
  int32_t tie = 1;
  status = 0;
  EXPECT_EQ(sup_fwrite(tie, status, 0, ws.p(o), int32_t(obj_size(ws, o)), FK_TIED, ws), 0);
  EXPECT_EQ(status, 48);
  const uint32_t rdir = be32(test::read_block(path, 4).data() + 52);
  EXPECT_EQ(W(test::read_block(path, rdir), rd::ncomp), 3u);
}

}  // namespace
}  // namespace zolt
