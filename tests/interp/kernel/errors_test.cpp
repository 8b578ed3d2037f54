// The central error exit: ⎕EM, the report, a trap line, a locked function,
// the numbers outside the table, and a workspace too full for ⎕EM.
#include <gtest/gtest.h>

#include <array>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/wsobj.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Errors : public LexTest {
 protected:
  // Signals error n with ⎕ET 5 4 above a line start; the state resumed in.
  int signal(int n) {
    push_primer(ws);
    try {
      error_et(n, 5, 4, ws);
    } catch (const ParserResume& r) {
      return r.state;
    }
    return -1;
  }
  std::string em_text() {
    const wsoff em = ws[deadman];
    if (em == 0) return "(none)";
    return uni(std::string_view(reinterpret_cast<const char*>(ws.p(obj_data(ws, em))), obj_dim(ws, em, 0)));
  }
};

TEST(ErrorTables, MessagesNumbersAndTypes) {
  ASSERT_EQ(std::size(_ertab), 33u);
  ASSERT_EQ(std::size(_ertabn), 33u);
  const struct {
    int n;
    const char* text;
    int en;
  } rows[] = {{0, "", 0},
              {4, "ws full", 1},
              {8, "syntax error", 2},
              {12, "domain error", 11},
              {36, "unauthorized file access", 19},
              {56, "file maintenance in progress", 23},
              {88, "logical unit not found", 42},
              {92, "valence error", 7},
              {116, "unknown error type", 15},
              {120, "interrupt", 13},
              {128, "structured control error", 43}};
  for (const auto& r : rows) {
    EXPECT_EQ(_ertab[r.n / 4], r.text) << r.n;
    EXPECT_EQ(_ertabn[r.n / 4], r.en) << r.n;
  }
  ASSERT_EQ(std::size(_et_tab), 44u);
  const auto row = [](int i) { return std::array{_et_tab[i].major, _et_tab[i].minor, _et_tab[i].en}; };
  EXPECT_EQ(row(0), (std::array{0, 0, 0}));
  EXPECT_EQ(row(3), (std::array{1, 1, 13}));
  EXPECT_EQ(row(7), (std::array{1, 8, 10}));  // the first pair of ⎕EN 10
  EXPECT_EQ(row(16), (std::array{2, 2, 2}));  // the first pair of ⎕EN 2
  EXPECT_EQ(row(21), (std::array{2, 10, 43}));
  EXPECT_EQ(row(43), (std::array{6, 14, 42}));
}

TEST_F(Errors, EmHoldsTheMessageTheLineAndTheCaret) {
  EXPECT_EQ(run("1 2 ⋄ X"), "1 2\nVALUE ERROR\n      1 2 ⋄ X\n            ^\n");
  const wsoff em = ws[deadman];
  ASSERT_NE(em, 0u);
  EXPECT_EQ(obj_type(ws, em), T_CHR);
  EXPECT_EQ(obj_rank(ws, em), 1u);
  EXPECT_EQ(obj_owner(ws, em), deadman.off);
  EXPECT_EQ(em_text(), "VALUE ERROR\n      1 2 ⋄ X\n            ^");
  EXPECT_EQ(ws[errnum], E_VALUE);
  EXPECT_EQ(ws[qen], 6u);
  EXPECT_TRUE(ws[istate] & IS_IMMED);
  EXPECT_FALSE(ws[istate] & IS_REPORTED);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Errors, WithoutALineTheMessageAndTheIndent) {
  EXPECT_EQ(signal(E_RANK), PS_LEAVE);
  EXPECT_EQ(em_text(), "RANK ERROR\n      ");
  EXPECT_EQ(uni(w_.output), "RANK ERROR\n      \n");
}

TEST_F(Errors, NumbersOutsideTheTable) {
  // Past the table: ⎕EN 15 and the message of an unknown error type.
  signal(200);
  EXPECT_EQ(ws[qen], 15u);
  EXPECT_EQ(em_text(), "UNKNOWN ERROR TYPE\n      ");
  // A negative host code: ⎕EN 15 and no message.
  w_.output.clear();
  signal(-4);
  EXPECT_EQ(ws[qen], 15u);
  EXPECT_EQ(uni(w_.output), "      \n");
}

TEST_F(Errors, NoRoomForEmSendsTheReportToTheSession) {
  push_primer(ws);
  const uint32_t room = ws[stktop] - ws[heaptop];
  oprslt(int64_t(room) - 150, 4, T_CHR, 0, ws);  // leaves about 120 bytes
  try {
    error_et(E_DOMAIN, 5, 4, ws);
  } catch (const ParserResume&) {
  }
  EXPECT_EQ(ws[deadman], 0u);
  EXPECT_EQ(uni(w_.output), "DOMAIN ERROR\n      \n");
  EXPECT_FALSE(ws[dflags] & 0x04);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Errors, ATrapLineContinuesTheFunction) {
  ws[istate] = IS_EXEC;  // inside a defined function
  ws[trapst] = 7;        // line 6
  EXPECT_EQ(signal(E_INDEX), PS_FNLINE);
  EXPECT_EQ(ws[curlno], 6);
  EXPECT_FALSE(ws[istate] & (IS_IMMED | IS_REPORTED));
  EXPECT_NE(ws[deadman], 0u);  // ⎕EM is made for the trap
  EXPECT_EQ(w_.output, "");    // but not shown
}

TEST_F(Errors, ALockedFunctionRaisesDomainErrorInItsCaller) {
  ws[istate] = IS_IMMED;
  quadsu(ws);
  ws[istate] = IS_EXEC | IS_NOSTOP;  // a locked function runs
  EXPECT_EQ(signal(E_INDEX), PS_LEAVE);
  EXPECT_EQ(ws[errnum], E_DOMAIN);
  EXPECT_EQ(ws[qet_major], 5);
  EXPECT_EQ(ws[qet_minor], 4);
  EXPECT_EQ(ws[qen], 11u);
  EXPECT_EQ(ws.u32(ws[sitop]), 0u);  // its frame is gone
  EXPECT_EQ(uni(w_.output).substr(0, 13), "DOMAIN ERROR\n");
  // An interrupt stays an interrupt.
  quadsu(ws);
  ws[istate] = IS_EXEC | IS_NOSTOP;
  push_primer(ws);
  try {
    error_et(E_INTERRUPT, 1, 1, ws);
  } catch (const ParserResume&) {
  }
  EXPECT_EQ(ws[errnum], E_INTERRUPT);
}

TEST_F(Errors, ALongUserMessageSurvivesTheCompactionBeforeEmIsBuilt) {
  push_primer(ws);
  // Garbage below the message, and a limit that lets ⎕EM's compaction run:
  // the message's object moves down, and ⎕EM is written where it was.
  const wsoff g = make_chr(ws, std::string(20, 'x'));
  ws.w8(ws[stktop], 0);  // the entry no longer owns it
  const std::string text = std::string(60, 'a') + std::string(60, 'b') + std::string(30, 'c');
  const wsoff m = make_chr(ws, text);
  mgarb(g, ws);
  ws[garblim] = 0;
  try {
    qers_common(15, int32_t(text.size()), obj_data(ws, m), ws);
  } catch (const ParserResume&) {
  }
  EXPECT_EQ(em_text(), uni(text) + "\n      ");
  EXPECT_EQ(ws[qen], 15u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Errors, AShortUserMessageIsCopiedIntoTheWorkspaceBuffer) {
  EXPECT_EQ(run("'OOPS' ⎕ES 5 4"), "OOPS\n      'OOPS' ⎕ES 5 4\n      ^\n");
  EXPECT_EQ(ws.u8(msgbuf), 'o');
  EXPECT_EQ(ws.u8(msgbuf + 3), 's');
  EXPECT_EQ(ws[qen], 15u);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
