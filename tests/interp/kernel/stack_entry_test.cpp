// Stack entries: tokens keep the token line's byte order; the value an entry
// names; the line-start entry.
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

TEST(StackEntry, SymbolReferencesEndInAnEvenByteLikeTheirTokens) {
  test::Workspace w;
  Ws& ws = w.ws();
  const wsoff e = ws[wsf::stktop] - 6;
  // References whose high byte equals a one-byte token's code (⎕ is 153, ⍞ 59)
  // must not be taken for that token: the byte after the first is the
  // reference's low byte, always even.
  for (uint16_t ref : {uint16_t(153 << 8), uint16_t(59 << 8 | 2), uint16_t(0x1234)}) {
    set_entry_symref(ws, e, SC_SYSVAR, 0, ref);
    EXPECT_EQ(ent_symref(ws, e), ref);
    EXPECT_EQ(ws.u8(e + ent::value + 1) & 1, 0);
    EXPECT_EQ(ws.u8(e + ent::value), ref >> 8);
    EXPECT_EQ(ws.u16(e + ent::value + 2), 0);
  }
}

TEST(StackEntry, FindWsEntry) {
  test::Workspace w;
  Ws& ws = w.ws();
  push_primer(ws);
  // An owned value.
  const wsoff o = test::make_int(ws, {5});
  EXPECT_EQ(find_ws_entry(ws[stktop], ws), o);
  // A name: its symbol's value.
  const wsoff a = symbol_for(test::internal("A"), ws);
  const wsoff v = getspc(8, ws);
  ws.w32(symabs(a) + se::value, v);
  set_owner(ws, v, symabs(a), OWN_SYM);
  ws.w8(symabs(a) + se::kind, K_VAR);
  const wsoff e = push_entry(SC_VALUE, 0, 0, ws);
  set_entry_symref(ws, e, SC_VALUE, 0, uint16_t(a / 8));
  EXPECT_EQ(find_ws_entry(e, ws), v);
  // VALUE ERROR: a name without a value (⎕ET 3 1), an owned entry holding
  // no object (⎕ET 3 2).
  struct Row {
    uint8_t kind, cls;
    uint32_t value;
    int minor;
  };
  for (Row r : {Row{K_NOVALUE, SC_VALUE, a / 8, 1}, Row{K_VAR, ent::OWNS | SC_VALUE, 0, 2}}) {
    ws.w8(symabs(a) + se::kind, r.kind);
    const wsoff top = ws[stktop];
    const wsoff x = push_entry(0, 0, 0, ws);
    if (r.cls & ent::OWNS)
      set_entry(ws, x, r.cls, 0, r.value);
    else
      set_entry_symref(ws, x, r.cls, 0, uint16_t(r.value));
    try {
      find_ws_entry(x, ws);
      ADD_FAILURE() << "no error";
    } catch (const ParserResume&) {
      EXPECT_EQ(ws[errnum], E_VALUE);
      EXPECT_EQ(ws[qet_major], 3);
      EXPECT_EQ(ws[qet_minor], r.minor);
    }
    kill_dead_man(ws);
    ws[stktop] = top;
    push_primer(ws);
  }
  EXPECT_HEAP_OK(ws);
}

TEST(StackEntry, LineStart) {
  test::Workspace w;
  Ws& ws = w.ws();
  push_primer(ws);
  EXPECT_EQ(is_primer(0, ws), 1);
  // A right-parenthesis marker carries its token byte at +3.
  const wsoff e = push_entry(SC_RPAREN, 0, 0, ws);
  ws.w8(e + 3, 69);
  EXPECT_EQ(is_primer(0, ws), 0);
  EXPECT_EQ(is_primer(1, ws), 1);
  // The owner bit makes another class byte.
  ws.w8(e + 3, 0);
  ws.w8(e, ent::OWNS | SC_RPAREN);
  EXPECT_EQ(is_primer(0, ws), 0);
}

TEST(StackEntry, ThirtyThreeBooleansTakeTwoWords) {
  test::Workspace w;
  Ws& ws = w.ws();
  std::vector<int> bits(33, 0);
  bits[32] = 1;
  const wsoff o = test::make_bool(ws, bits);
  EXPECT_EQ(obj_size(ws, o), 16u + 8u);
  EXPECT_EQ(ws.u32(obj_data(ws, o)), 0u);
  EXPECT_EQ(ws.u32(obj_data(ws, o) + 4), 0x80000000u);
  EXPECT_EQ(test::read_bools(ws, o), bits);
}

}  // namespace
}  // namespace zolt
