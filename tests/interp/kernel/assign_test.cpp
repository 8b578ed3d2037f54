// Assignment: who owns a value after it is assigned, what a refused or
// failed assignment leaves, name lists, and fixing a variable by name.
#include <gtest/gtest.h>

#include "interp/kernel/assign.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Assign : public LexTest {
 protected:
  explicit Assign(uint32_t size = 256 * 1024) : LexTest(size) {}

  wsoff sym(const char* name) { return symentry(ref_of(name)); }
  wsoff value_of(const char* name) { return ws.u32(sym(name) + se::value); }
  uint8_t kind_of(const char* name) { return ws.u8(sym(name) + se::kind) & 0x7f; }
  // The variable owns its object alone: the object's owner word names the
  // symbol entry and its state byte is exactly the symbol-owner kind.
  void expect_owned_by_name(const char* name) {
    const wsoff o = value_of(name);
    ASSERT_NE(o, 0u) << name;
    EXPECT_EQ(obj_owner(ws, o), sym(name)) << name;
    EXPECT_EQ(obj_state(ws, o), OWN_SYM) << name;
  }
  // A name entered into the symbol table with the given kind and value word.
  wsoff make_symbol(const char* name, uint8_t kind, uint32_t value) {
    const wsoff e = symabs(symbol_for(internal(name), ws));
    ws.w8(e + se::kind, kind);
    ws.w32(e + se::value, value);
    ws.w16(e + se::uses, 1);
    return e;
  }
};

TEST_F(Assign, ATemporaryIsHandedOverAndAVariableIsCopied) {
  // A temporary value, assigned directly: the very object becomes A's.
  ASSERT_EQ(lex("A←0"), 4);
  const wsoff A = sym("A");
  push_primer(ws);
  const wsoff v = make_int(ws, {1, 2, 3});
  push_entry(SC_ASSIGN, 0, 0, ws);
  set_entry_symref(ws, tokcls.off, SC_VALUE, 0, uint16_t(ref_of("A")));
  EXPECT_EQ(do_xasgn(ws), PS_PUSH);
  EXPECT_EQ(ws.u32(A + se::value), v);
  expect_owned_by_name("A");
  EXPECT_EQ(ws[tokflg], 1);  // the name is the result, not displayed
  clrstk(0, ws);
  clrkil(ws);
  EXPECT_HEAP_OK(ws);

  // Another variable's value is copied: B's object is its own.
  EXPECT_EQ(run("B←A"), "");
  EXPECT_NE(value_of("B"), value_of("A"));
  expect_owned_by_name("A");
  expect_owned_by_name("B");
  EXPECT_EQ(read_ints(ws, value_of("B")), (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(run("C←B←A"), "");
  EXPECT_NE(value_of("C"), value_of("B"));
  expect_owned_by_name("C");
  EXPECT_HEAP_OK(ws);
  // Reassigning frees the old object, and the value's use of the name is
  // counted once.
  const uint16_t uses = ws.u16(sym("B") + se::uses);
  EXPECT_EQ(run("B←4 5"), "");
  EXPECT_EQ(run("B←A"), "");
  EXPECT_EQ(run("A←A"), "");
  EXPECT_EQ(ws.u16(sym("B") + se::uses), uses);
  expect_owned_by_name("A");
  expect_owned_by_name("B");
  force_gcol(ws);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Assign, APendingReferenceTakesTheOldValueOver) {
  EXPECT_EQ(run("A←10 20"), "");
  EXPECT_EQ(run("(A←1)+A"), "11 21\n");
  EXPECT_EQ(run("A"), "1\n");
  // In a name list the list's own value may be the old value of a target.
  EXPECT_EQ(run("A←1 2 ⋄ (A B)←A"), "");
  EXPECT_EQ(run("A"), "1\n");
  EXPECT_EQ(run("B"), "2\n");
  EXPECT_EQ(run("(B A)←A B"), "");
  EXPECT_EQ(run("A"), "2\n");
  EXPECT_EQ(run("B"), "1\n");
  expect_owned_by_name("A");
  expect_owned_by_name("B");
  EXPECT_HEAP_OK(ws);
}

TEST_F(Assign, TargetsThatAreNoVariablesAreRefused) {
  make_symbol("L", K_LABEL, 0);
  make_symbol("F", K_MONADIC, 0);
  struct Case {
    const char* line;
    int err, major, minor;
  } cases[] = {
      {"L←5", E_SYNTAX, 2, 3},      {"F←5", E_SYNTAX, 2, 3},     {"(L M)←5", E_SYNTAX, 2, 3},
      {"(A 1)←5", E_SYNTAX, 2, 3},  {"(A B)←1 2 3", E_LENGTH, 5, 3}, {"(A B)←⎕W", E_RANK, 5, 2},
      {"()←5", E_SYNTAX, 2, 2},     {"(A¨)←5", E_NONCE, 2, 4},   {"(A[1])←5", E_DOMAIN, 5, 4},
      {"(A+B C)←5", E_DOMAIN, 5, 4}, {"(A B+C)←5", E_VALUE, 3, 1},  {"A←ZZ", E_VALUE, 3, 1},
      {"(A 2+A)←5", E_DOMAIN, 5, 4},
  };
  EXPECT_EQ(run("A←7"), "");
  for (const Case& c : cases) {
    run(c.line);
    EXPECT_EQ(ws[errnum], c.err) << c.line;
    EXPECT_EQ(ws[qet_major], c.major) << c.line;
    EXPECT_EQ(ws[qet_minor], c.minor) << c.line;
    EXPECT_EQ(kind_of("A"), K_VAR) << c.line;
    EXPECT_EQ(read_ints(ws, value_of("A")), std::vector<int32_t>{7}) << c.line;
  }
  // (A B+C)←5 reaches selective specification, whose target C has no value;
  // in (A 2+A)←5 the model of A reaches +, which takes no model.
  EXPECT_EQ(kind_of("L"), K_LABEL);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Assign, DuringASelectiveTargetAssignmentIsDomainError) {
  push_primer(ws);
  make_int(ws, {1});
  push_entry(SC_ASSIGN, 0, 0, ws);
  ws[eflags2] |= 0x01;
  EXPECT_THROW(do_xasgn(ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_DOMAIN);
}

TEST_F(Assign, FixingAVariableByName) {
  const itext name = internal("LONGNAME");
  push_primer(ws);
  wsoff v = make_int(ws, {4, 5});
  ws[stktop] += ent::SIZE;  // the object is the fixer's to give
  EXPECT_EQ(assign_var(uint32_t(name.size()), name.data(), v, ws), 0);
  expect_owned_by_name("LONGNAME");
  EXPECT_EQ(value_of("LONGNAME"), v);
  // Fixing again replaces the old value, which is freed.
  v = make_int(ws, {6});
  ws[stktop] += ent::SIZE;
  EXPECT_EQ(assign_var(uint32_t(name.size()), name.data(), v, ws), 0);
  EXPECT_EQ(value_of("LONGNAME"), v);
  EXPECT_HEAP_OK(ws);
  // A name of another kind is refused and keeps its object.
  make_symbol("G", K_DYADIC, 0);
  const itext g = internal("G");
  EXPECT_EQ(assign_var(1, g.data(), v, ws), E_SYNTAX);
  EXPECT_EQ(ws[qet_major], 2);
  EXPECT_EQ(ws[qet_minor], 4);
  EXPECT_EQ(value_of("LONGNAME"), v);
}

// A workspace small enough to fill.
class AssignFull : public Assign {
 protected:
  AssignFull() : Assign(64 * 1024) {}
};

TEST_F(AssignFull, WsFullWhileCopyingLeavesTheTargetAsItWas) {
  EXPECT_EQ(run("A←1 2 3 4 5 6 7 8 9 10 11 12"), "");
  EXPECT_EQ(run("B←'old'"), "");
  // A bigger A, given directly.
  std::vector<int32_t> big(3000, 7);
  const itext a = internal("A");
  wsoff v = make_int(ws, big);
  ws[stktop] += ent::SIZE;
  ASSERT_EQ(assign_var(1, a.data(), v, ws), 0);
  // Fill the heap: a stack entry below the line owns the filler.
  const int64_t free = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
  make_int(ws, std::vector<int32_t>(size_t((free - 4000) / 4), 1));
  EXPECT_EQ(run("B←A"), "WS FULL\n      B←A\n      ^\n");
  EXPECT_EQ(ws[errnum], E_WSFULL);
  EXPECT_EQ(kind_of("B"), K_VAR);
  expect_owned_by_name("B");
  const wsoff b = value_of("B");
  EXPECT_EQ(uni(std::string(reinterpret_cast<const char*>(ws.p(obj_data(ws, b))), obj_dim(ws, b, 0))), "old");
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
