// The symbol table: packing, long names, probing, capacity, use counts.
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/wsnames.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;
using test::internal;

// Entry offsets are relative to the table; symabs turns one into a workspace offset. User entries
// start at 256 and take 16 bytes each, so offset 656 is slot 25. enter() creates a missing name,
// while find() only searches.
class Symtab : public test::WsTest {
 protected:
  wsoff enter(const std::string& name) { return symbol_for(internal(name), ws); }
  // Looks a name up without entering it; returns the entry offset or 0.
  wsoff find(const std::string& name) {
    auto n = internal(name);
    // symfnd takes only a length and reads the characters from fmtbuf, so the name has to be
    // copied there first.
    std::memcpy(ws.p(fmtbuf), n.data(), n.size());
    wsoff freeslot, e;
    return symfnd(freeslot, e, uint32_t(n.size()), ws) == 0 ? e : 0;
  }
  uint32_t slot_of(wsoff entryoff) { return (entryoff - 256) / 16; }
};

TEST_F(Symtab, ShortNamesAreInlineLongNamesAreObjects) {
  const wsoff abc = enter("ABC");
  // Up to three characters are packed into the name word behind their count: "ABC" is 3, 97, 98,
  // 99 from the high byte down, or 0x03616263.
  EXPECT_EQ(ws.u32(symabs(abc) + se::name), 3u << 24 | 97u << 16 | 98u << 8 | 99u);
  EXPECT_EQ(ws.u8(symabs(abc) + se::namelen), 3);
  EXPECT_EQ(ws.u8(symabs(abc) + se::kind), K_NOVALUE);
  const wsoff top = ws[heaptop];
  const wsoff abcd = enter("ABCD");
  const wsoff o = ws.u32(symabs(abcd) + se::name);
  EXPECT_EQ(o, top);  // moved down next to the heap's last object
  // Eight bytes of header and the four characters.
  EXPECT_EQ(obj_size(ws, o), 12u);
  EXPECT_EQ(obj_owner(ws, o), symabs(abcd) + se::name);
  EXPECT_EQ(obj_state(ws, o) & obj::KIND_MASK, OWN_WORD);
  EXPECT_EQ(std::memcmp(ws.p(o + 8), internal("ABCD").data(), 4), 0);
  EXPECT_EQ(ws.u8(symabs(abcd) + se::namelen), 4);
  EXPECT_EQ(find("ABCD"), abcd);
  EXPECT_EQ(find("ABC"), abc);
  EXPECT_EQ(find("ABCE"), 0u);
  EXPECT_EQ(enter("abc") == abc, false);  // case matters
  EXPECT_HEAP_OK(ws);
}

// Only the first 30 characters count. Both longer names shrink to thirty Qs, while the last one
// differs at character 30 and stays separate.
TEST_F(Symtab, NamesEqualInThirtyCharactersAreOneSymbol) {
  const std::string base(30, 'Q');
  const wsoff a = enter(base + "X");
  EXPECT_EQ(enter(base + "YZ"), a);
  EXPECT_EQ(ws.u8(symabs(a) + se::namelen), 30);
  EXPECT_NE(enter(std::string(29, 'Q') + "R"), a);
}

TEST_F(Symtab, ShortNamesIgnoreStaleBufferBytes) {
  const wsoff a = enter("A");
  const wsoff ab = enter("AB");
  EXPECT_NE(a, ab);
  // Stale characters after a one-character name must not make a new symbol.
  ws.w8(fmtbuf, 97);
  // The buffer now reads "ABC", but a length of 1 must match "A" and a length of 2 "AB", so the
  // bytes past the length may not enter the packed word.
  ws.w8(fmtbuf + 1, 98);
  ws.w8(fmtbuf + 2, 99);
  wsoff freeslot, e;
  ASSERT_EQ(symfnd(freeslot, e, 1, ws), 0);
  EXPECT_EQ(e, a);
  ASSERT_EQ(symfnd(freeslot, e, 2, ws), 0);
  EXPECT_EQ(e, ab);
}

TEST_F(Symtab, GroupsSpillWrapAndStayFindable) {
  // A request for 1 is rounded up to 27, one slot for each of the 27 groups; the call returns the
  // previous capacity, 1026.
  ASSERT_EQ(set_symbol_capacity(1, ws), 1026);
  EXPECT_EQ(ws[nsyms], 27);
  EXPECT_EQ(ws[symgrp], 1);
  // The Z group starts at slot 25, so Z2 spills into 26 and Z3 wraps to 0. The ∆ group starts at
  // 26, finds it and slot 0 taken, and ends in slot 1.
  const wsoff z1 = enter("Z1"), z2 = enter("Z2"), z3 = enter("Z3"), d = enter(std::string(1, char(123)));  // ∆
  EXPECT_EQ(slot_of(z1), 25u);
  EXPECT_EQ(slot_of(z2), 26u);
  EXPECT_EQ(slot_of(z3), 0u);  // wrapped past the last slot
  EXPECT_EQ(slot_of(d), 1u);   // the ∆ group is slot 26, taken: next free
  // Free the slots between; the wrapped names are still found.
  clnus2(z2, ws);
  clnus2(z1, ws);
  // The search for Z3 starts at slot 25, now empty. If it stopped at the first free slot, it would
  // miss the name in slot 0 and a second entry could be made for it.
  EXPECT_EQ(find("Z3"), z3);
  EXPECT_EQ(find("Z1"), 0u);
  // A new name takes the first free slot met.
  EXPECT_EQ(slot_of(enter("Z4")), 25u);
}

TEST_F(Symtab, FullTable) {
  ASSERT_EQ(set_symbol_capacity(27, ws), 1026);
  std::vector<wsoff> all;
  // All the names share the group of N, so the table fills by spilling and wrapping alone.
  for (int i = 0; i < 27; i++) all.push_back(enter("N" + std::to_string(i)));
  EXPECT_EQ(find("N5"), all[5]);
  // Starting both results at 1 proves that symfnd itself sets them to 0 when the name is absent
  // and no slot is free.
  wsoff freeslot = 1, e = 1;
  auto n = internal("NEW");
  std::memcpy(ws.p(fmtbuf), n.data(), 3);
  EXPECT_EQ(symfnd(freeslot, e, 3, ws), 1);
  EXPECT_EQ(freeslot, 0u);
  EXPECT_EQ(e, 0u);
  try {
    enter("NEW");
    FAIL();
  } catch (const ParserResume&) {
    EXPECT_EQ(ws[errnum], E_SYMFULL);
    EXPECT_EQ(ws[qet_major], 1);
    EXPECT_EQ(ws[qet_minor], 4);
    EXPECT_EQ(ws[qen], 12u);
  }
  // A known name still works in a full table, because only a new one needs a free slot.
  EXPECT_EQ(enter("N26"), all[26]);
}

TEST_F(Symtab, UseCountLimit) {
  const wsoff a = enter("A");
  // The count is a 16-bit field. 65535 is the last value allowed, and the next use must raise the
  // error and leave the count alone; wrapping to 0 would make a used symbol look unused.
  ws.w16(symabs(a) + se::uses, 65534);
  symuse(a, 0, 0, ws);
  EXPECT_EQ(ws.u16(symabs(a) + se::uses), 65535);
  try {
    symuse(a, 0, 0, ws);
    FAIL();
  } catch (const LexResume&) {
    EXPECT_EQ(ws[errnum], E_LIMIT);
    EXPECT_EQ(ws[qet_major], 1);
    EXPECT_EQ(ws[qet_minor], 13);
    EXPECT_EQ(ws[qen], 10u);
  }
  EXPECT_EQ(ws.u16(symabs(a) + se::uses), 65535);
}

TEST_F(Symtab, ReleasingUses) {
  // A system variable is never released.
  clnus2(16, ws);
  EXPECT_EQ(ws.u8(symtab + 16 + se::namelen), 3);
  const wsoff a = enter("LONGER");
  const wsoff o = ws.u32(symabs(a) + se::name);
  // With two uses, the first release only lowers the count to 1; the second clears the whole entry
  // and gives up the name object.
  ws.w16(symabs(a) + se::uses, 2);
  clnus2(a, ws);
  EXPECT_EQ(ws.u16(symabs(a) + se::uses), 1);
  // With another object above it, the name object cannot be dropped by lowering the heap top. It
  // has to be marked free and its bytes added to garbage: its size plus 4.
  test::make_int(ws, {1});  // the name object is no longer the last one
  clnus2(a, ws);
  for (int i = 0; i < 16; i++) EXPECT_EQ(ws.u8(symabs(a) + i), 0) << i;
  EXPECT_NE(obj_state(ws, o) & obj::FREE, 0);
  EXPECT_EQ(ws[garbage], obj_size(ws, o) + 4);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Symtab, NameFormatting) {
  const wsoff a = enter("AB");
  // fmtnam takes the entry offset divided by 8. It writes a two-byte length, then the characters,
  // and returns the offset just past them: 2 + 2 = 4 bytes for "AB".
  wsoff end = fmtnam(uint16_t(a / 8), ws);
  EXPECT_EQ(ws.u16(fmtbuf), 2);
  EXPECT_EQ(ws.u8(fmtbuf + 2), 97);
  EXPECT_EQ(ws.u8(fmtbuf + 3), 98);
  EXPECT_EQ(end, fmtbuf + 4);
  const wsoff l = enter("Delta_9");
  fmtnam(uint16_t(l / 8), ws);
  EXPECT_EQ(ws.u16(fmtbuf), 7);
  EXPECT_EQ(std::memcmp(ws.p(fmtbuf + 2), internal("Delta_9").data(), 7), 0);
}

TEST_F(Symtab, Capacity) {
  struct Row {
    int32_t n, capacity;
  };
  // Capacities are rounded up to a multiple of 27, so 28 becomes 54; the largest, 32022, is 27 ×
  // 1186.
  for (Row r : {Row{28, 54}, Row{1, 27}, Row{27, 27}, Row{32022, 32022}}) {
    test::Workspace w(1 << 20);
    EXPECT_EQ(set_symbol_capacity(r.n, w.ws()), 1026);
    EXPECT_EQ(w.ws()[nsyms], r.capacity);
    EXPECT_EQ(w.ws()[symgrp], r.capacity / 27);
    // The heap begins after the table, so its top depends on the capacity: 54 entries give 1276 +
    // 864 = 2140.
    EXPECT_EQ(w.ws()[heaptop], 1276u + 16u * uint32_t(r.capacity));
    EXPECT_HEAP_OK(w.ws());
  }
  EXPECT_EQ(set_symbol_capacity(0, ws), -1);
  EXPECT_EQ(set_symbol_capacity(32023, ws), -1);
  enter("A");
  EXPECT_EQ(set_symbol_capacity(54, ws), -1);  // a name is in use
  test::Workspace small(300 * 1024);
  // The table alone would take 32022 × 16 = 512352 bytes, more than this workspace's 307200.
  EXPECT_EQ(set_symbol_capacity(32022, small.ws()), -1);  // no room
}

// Objects that outlive a capacity change (a system variable's value, a
// temporary on the stack, a line and the object it owns) move with the heap.
TEST_F(Symtab, CapacityChangeKeepsTheHeapsObjects) {
  struct Row {
    int32_t from, to;
  };
  // The rows shrink the table, grow it, and keep its size twice: 1026 is unchanged and 28 rounds
  // up to the 54 already there.
  for (Row r : {Row{1026, 200}, Row{27, 200}, Row{1026, 1026}, Row{54, 28}}) {
    test::Workspace w(1 << 20);
    Ws& ws = w.ws();
    const int32_t old = r.from == 1026 ? 1026 : set_symbol_capacity(r.from, ws);
    ASSERT_EQ(old, 1026);
    const wsoff lx = getspc(4, ws);  // ⎕LX's value
    std::memcpy(ws.p(lx + 8), "LX!!", 4);
    ws.w32(symtab + se::value, lx);
    set_owner(ws, lx, symtab, OWN_SYM);
    // A dead object between live ones, released below, so that the objects after it move by a
    // different distance from those before it.
    const wsoff gone = test::make_int(ws, {0});
    const wsoff line = getspc(8, ws);  // owns `dep` through its word +8
    ws[curline] = line;
    set_owner(ws, line, curline.off, OWN_WORD);
    ws.w8(line + obj::flags, obj::F_SYMLINE);
    const wsoff dep = getspc(4, ws);
    std::memcpy(ws.p(dep + 8), "DEP!", 4);
    // This reference lies inside a heap object, so the move has to correct it as well as the
    // registers, the symbol's value and the stack entry.
    ws.w32(line + 8, dep);
    set_owner(ws, dep, line, OWN_OBJ);
    test::make_int(ws, {7, 8, 9});
    mgarb(gone, ws);
    ASSERT_EQ(set_symbol_capacity(r.to, ws), r.from) << r.to;
    EXPECT_HEAP_OK(ws);
    EXPECT_EQ(ws[garbage], 0u);
    // What remains is the value, the line, its dependent and the three integers, each with its 4
    // extra bytes; the released object's space is gone.
    EXPECT_EQ(ws[heaptop], 1276u + 16u * ws[nsyms] + 16 + 20 + 16 + 32);
    EXPECT_EQ(std::memcmp(ws.p(ws.u32(symtab + se::value) + 8), "LX!!", 4), 0);
    EXPECT_EQ(std::memcmp(ws.p(ws.u32(ws[curline] + 8) + 8), "DEP!", 4), 0);
    EXPECT_EQ(test::read_ints(ws, ent_value(ws, ws[stktop])), (std::vector<int32_t>{7, 8, 9}));
    // A larger table spreads over bytes that held heap objects, and these must be cleared or they
    // would look like names.
    for (uint32_t s = 0; s < ws[nsyms]; s++) EXPECT_EQ(ws.u8(usersyms + 16 * s + se::namelen), 0);
  }
}

TEST_F(Symtab, CharacterClasses) {
  EXPECT_TRUE(cmpalp(97));
  EXPECT_TRUE(cmpalp(123));  // ∆
  EXPECT_TRUE(cmpalp(225));  // a
  EXPECT_TRUE(cmpalp(251));  // ⍙
  EXPECT_FALSE(cmpalp(48));
  EXPECT_FALSE(cmpalp(76));  // ⎕
  EXPECT_TRUE(cmpdig(48) && cmpdig(57) && !cmpdig(58));
  EXPECT_TRUE(cmpnum(46) && cmpnum(64) && cmpnum(53) && !cmpnum(97));
}

}  // namespace
}  // namespace zolt
