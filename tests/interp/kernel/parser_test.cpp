// The parser: lines run from right to left, constants, statements, the
// stack left behind, and the stack primitives.
#include <gtest/gtest.h>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Parser : public LexTest {
 protected:
  // The stack and the line state as a line leaves them.
  void expect_clean() {
    EXPECT_EQ(ws[stktop], ws.size() - 4);
    EXPECT_EQ(ws[curline], 0u);
    EXPECT_EQ(ws.u8(tokcls.off) & ent::OWNS, 0);
    EXPECT_FALSE(ws[istate] & (IS_EXEC | IS_PARSING));
    EXPECT_TRUE(ws[istate] & IS_IMMED);
    EXPECT_HEAP_OK(ws);
  }
  // Makes the last line current with the cursor on its first statement's
  // last byte, as the parser has it when it reads a constant.
  void current_last_line() {
    const wsoff line = ws[lastline];
    ws[lastline] = 0;
    ws[curline] = line;
    set_owner(ws, line, curline.off, OWN_WORD);
    uint32_t field;
    ws[linecur] = tl::body + stmt_length(line + tl::body, field, ws) - 1;
  }
};

TEST_F(Parser, LinesLeaveTheStackAsTheyFoundIt) {
  EXPECT_EQ(run("1 2 3"), "1 2 3\n");
  expect_clean();
  EXPECT_EQ(run("'a' 'b' 'c' ⋄ 4"), "abc\n4\n");
  expect_clean();
  EXPECT_EQ(run("(1 2"), "SYNTAX ERROR\n      (1 2\n      ^\n");
  expect_clean();
  EXPECT_EQ(run("1 'a'"), "1 a \n");
  expect_clean();
  EXPECT_EQ(run("1 'a' 2 3⍴4"), "DOMAIN ERROR\n      1 'a' 2 3⍴4\n      ^\n");
  expect_clean();
  // Of an error only ⎕EM remains, as the pending temporary.
  EXPECT_NE(ws[deadman], 0u);
  kill_dead_man(ws);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Parser, EmptyStatementsShowNothing) {
  EXPECT_EQ(run("⋄"), "");
  EXPECT_EQ(run("1 ⋄⋄ 2"), "1\n2\n");
  EXPECT_EQ(run("⍝ just this"), "");
  expect_clean();
}

TEST_F(Parser, ConstantsBecomeValuesOfTheirType) {
  struct Case {
    const char* text;
    uint8_t type;
    uint32_t rank, count;
    uint8_t state;  // the literal mark for numbers only
  } cases[] = {
      {"1 2.5", T_FLT, 1, 2, OWN_STACK | obj::NUMLIT},
      {"7", T_INT, 0, 1, OWN_STACK | obj::NUMLIT},
      {"1 0 1", T_BOOL, 1, 3, OWN_STACK | obj::NUMLIT},
      {"'a'", T_CHR, 0, 1, OWN_STACK},
      {"'abc'", T_CHR, 1, 3, OWN_STACK},
      {"\"xy\"", T_CHR, 1, 2, OWN_STACK},
      {"''", T_CHR, 1, 0, OWN_STACK},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lex(c.text), 4) << c.text;
    current_last_line();
    EXPECT_EQ(xconfx(ws), PS_EMPTY);
    EXPECT_EQ(ws.u8(tokcls.off), ent::OWNS | SC_VALUE) << c.text;
    const wsoff o = ws[tokval];
    EXPECT_EQ(obj_type(ws, o), c.type) << c.text;
    EXPECT_EQ(obj_rank(ws, o), c.rank) << c.text;
    if (c.rank) {
      EXPECT_EQ(obj_dim(ws, o, 0), c.count) << c.text;
    }
    EXPECT_EQ(obj_state(ws, o), c.state) << c.text;
    EXPECT_EQ(obj_owner(ws, o), tokcls.off);
    EXPECT_EQ(ws[linecur], tl::body + 3u) << c.text;  // just after the start code
    clrstk(0, ws);
    free_curline(ws);
  }
  // The data of a float constant.
  lex("1.5 ¯2");
  current_last_line();
  xconfx(ws);
  const wsoff d = obj_data(ws, ws[tokval]);
  EXPECT_EQ(ws.at<double>(d), 1.5);
  EXPECT_EQ(ws.at<double>(d + 8), -2.0);
  clrstk(0, ws);
  free_curline(ws);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Parser, ACommentIsSkippedAndTheNextTokenRead) {
  lex("1 ⍝ note");
  current_last_line();
  EXPECT_EQ(xconfx(ws), PS_EMPTY);
  EXPECT_EQ(ws.u8(tokcls.off), SC_CONST);  // the constant 1 before it
  EXPECT_EQ(ws[tokcnt], 1u);
  free_curline(ws);
}

TEST_F(Parser, LongStatementFieldsOfExecutedText) {
  ws[istate] |= IS_XEQ;  // lines made inside execute use the 32-bit form
  lex("1 ⋄ 'b' ⋄ 3");
  ws[istate] &= uint16_t(~IS_XEQ);
  ASSERT_EQ(be16(ws.p(ws[lastline] + tl::body)), 0xFFFF);
  int state = PS_BEGIN;
  w_.output.clear();
  syntax(state, ws);
  EXPECT_EQ(uni(w_.output), "1\nb\n3\n");
  expect_clean();
}

TEST_F(Parser, NoStateOutsideTheMachineIsASystemError) {
  EXPECT_THROW(syntax(5, ws), SysErrorSeen);
  EXPECT_THROW(syntax(11, ws), SysErrorSeen);
}

TEST_F(Parser, PushingANameWithoutValueIsValueError) {
  const uint16_t ref = uint16_t((symbol_for(internal("ZZ"), ws)) / 8);
  set_entry_symref(ws, tokcls.off, SC_VALUE, 0, ref);
  push_primer(ws);
  EXPECT_THROW(xpushx(ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_VALUE);
  EXPECT_EQ(ws[qet_major], 3);
  EXPECT_EQ(ws[qet_minor], 1);
}

TEST_F(Parser, PoppingIntoTheRegisterTakesTheObjectAndItsMarkOff) {
  push_primer(ws);
  const wsoff o = make_int(ws, {1, 2});
  ws.w8(o + obj::state, OWN_STACK | obj::NUMLIT);
  popst(ws);
  EXPECT_EQ(ws[tokval], o);
  EXPECT_EQ(obj_owner(ws, o), tokcls.off);
  EXPECT_EQ(obj_state(ws, o), OWN_STACK);
  // The register must not own an object when another is popped into it.
  make_int(ws, {3});
  EXPECT_THROW(popst(ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_NONCE);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Parser, ClearingTheStackStopsAtTheLineStartAndFreesWhatItOwns) {
  make_int(ws, {9});  // below the line: not touched
  const wsoff keep = ws[stktop];
  push_primer(ws);
  make_int(ws, {1});
  make_chr(ws, "ab");
  push_fake(ws);
  clrstk(0, ws);
  EXPECT_EQ(ws[stktop], keep);
  EXPECT_EQ(ws[garbage], 0u);
  EXPECT_HEAP_OK(ws);
  // Without a line start it stops at the newest frame's records.
  quadsu(ws);
  const wsoff base = ws[stktop];
  make_int(ws, {2});
  clrstk(0, ws);
  EXPECT_EQ(ws[stktop], base);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
