// Session character output: folding at ⎕PW, line counting, capture and the
// output buffer with their overflow rules, counted-only output.
#include <gtest/gtest.h>

#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/symtab.h"
#include "support/apltext.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class SessionOutput : public WsTest {
 protected:
  void print(const std::string& s) {
    for (char c : s) cdisp(uint8_t(c), ws);
  }
  // Starts a capture (or a buffer) at the heap top.
  wsoff start_capture() {
    const wsoff at = ws[heaptop] + 16;
    ws[capptr] = at;
    return at;
  }
  std::string captured(wsoff at) {
    return std::string(reinterpret_cast<const char*>(ws.p(at)), ws[capptr] - at);
  }
};

TEST_F(SessionOutput, LongLinesFoldAtThePrintWidthWithASixBlankIndent) {
  ASSERT_EQ(qpw(ws), 80);
  const std::string line(85, 'X');
  print(line);
  EXPECT_EQ(w_.output, std::string(80, 'X') + "\r" + "      " + "XXXXX");
  EXPECT_EQ(ws[outlines], 1u);
  EXPECT_EQ(ws[outcol], 11);
}

TEST_F(SessionOutput, TheWidthIsTheSixteenBitValueOfThePrintWidth) {
  // Only the low half of the entry's value word is the width.
  ws.w32(symtab + 16 * 3 + se::value, 0x00010000u | 40);
  EXPECT_EQ(qpw(ws), 40);
  print(std::string(41, 'X'));
  EXPECT_EQ(w_.output, std::string(40, 'X') + "\r      X");
}

TEST_F(SessionOutput, AWidthOfSixOrLessDoesNotFold) {
  // The fold's own six blanks would reach such a width again and again.
  for (uint32_t w : {0u, 1u, 6u}) {
    w_.output.clear();
    ws.w32(symtab + 16 * 3 + se::value, w);
    print(std::string(20, 'X'));
    EXPECT_EQ(w_.output, std::string(20, 'X')) << w;
    EXPECT_EQ(ws[outlines], 0u) << w;
    cdisp(13, ws);
    ws[outlines] = 0;
  }
}

TEST_F(SessionOutput, ALineEndAtTheWidthIsNotAFold) {
  print(std::string(80, 'X') + "\r");
  EXPECT_EQ(w_.output, std::string(80, 'X') + "\r");
  EXPECT_EQ(ws[outlines], 1u);
  EXPECT_EQ(ws[outcol], 0);
}

TEST_F(SessionOutput, NoFoldingUnderTheNoFoldFlag) {
  ws[dflags] |= 0x20;
  print(std::string(200, 'X'));
  EXPECT_EQ(w_.output, std::string(200, 'X'));
  EXPECT_EQ(ws[outlines], 0u);
}

TEST_F(SessionOutput, CodeOneIsNeverPrintedOutsideACapture) {
  cdisp(1, ws);
  EXPECT_TRUE(w_.output.empty());
  EXPECT_EQ(ws[outcol], 0);
}

TEST_F(SessionOutput, CrlmEndsOnlyALineThatHasCharacters) {
  EXPECT_EQ(crlm(5, ws), 5);
  EXPECT_TRUE(w_.output.empty());
  print("AB");
  EXPECT_EQ(crlm(5, ws), 13);
  EXPECT_EQ(w_.output, "AB\r");
}

TEST_F(SessionOutput, ControlsDoNotTakeAColumn) {
  cdisp(10, ws);
  EXPECT_EQ(ws[outcol], 0);
  cdisp(apl("⍱")[0], ws);  // code 14 is a glyph
  EXPECT_EQ(ws[outcol], 1);
}

TEST_F(SessionOutput, CaptureStoresCharactersAndCountsLines) {
  ws[istate] |= IS_CAPTURE;
  const wsoff at = start_capture();
  for (uint8_t c : apl("it's")) cdisp(c, ws);
  cdisp(13, ws);
  EXPECT_EQ(uni(captured(at)), "it's");  // the line end is counted, not stored
  EXPECT_EQ(ws[outlines], 1u);
  EXPECT_EQ(ws[outcol], 0);
  ws[dflags] |= DF_QUOTE2;
  for (uint8_t c : apl("'")) cdisp(c, ws);
  EXPECT_EQ(uni(captured(at)), "it's''");
  EXPECT_TRUE(w_.output.empty());
  // Nothing is folded while capturing.
  print(std::string(100, 'X'));
  EXPECT_EQ(ws[outcol], 101);
  EXPECT_EQ(ws[outlines], 1u);
}

TEST_F(SessionOutput, CaptureOverflowIsWsFull) {
  ws[istate] |= IS_CAPTURE;
  ws[capptr] = ws[stktop] - 101;
  cdisp('A', ws);  // leaves exactly 100 bytes
  EXPECT_THROW(cdisp('B', ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_WSFULL);
  EXPECT_FALSE(ws[istate] & IS_CAPTURE);
  EXPECT_FALSE(ws[istate] & IS_OVERFLOW);
  // The error exit reported it: ⎕EM holds the message and, without a
  // current line, the indent alone; on the session too.
  EXPECT_EQ(test::uni(w_.output), "WS FULL\n      \n");
}

TEST_F(SessionOutput, CaptureOverflowIsSilentDuringACopy) {
  ws[istate] |= IS_CAPTURE | IS_COPY;
  ws[capptr] = ws[stktop] - 100;
  print("AB");
  EXPECT_EQ(ws[capptr], ws[stktop] - 100);
  EXPECT_TRUE(ws[istate] & IS_CAPTURE);
  EXPECT_TRUE(ws[istate] & IS_OVERFLOW);
  EXPECT_TRUE(ws[dflags] & DF_OVERFLOW);
  EXPECT_EQ(ws[outcol], 0);
}

TEST_F(SessionOutput, TheOutputBufferFoldsAndOverflowsSilently) {
  ws[dflags] |= DF_BUFFER;
  const wsoff at = start_capture();
  print(std::string(85, 'X'));
  EXPECT_EQ(captured(at), std::string(80, 'X') + "\r      XXXXX");
  EXPECT_TRUE(w_.output.empty());
  ws[capptr] = ws[stktop] - 100;
  print("Y");
  EXPECT_EQ(ws[capptr], ws[stktop] - 100);
  EXPECT_TRUE(ws[istate] & IS_OVERFLOW);
  EXPECT_TRUE(ws[dflags] & DF_OVERFLOW);
}

TEST_F(SessionOutput, CountedOutputWritesNothing) {
  ws[dflags] |= DF_COUNT;
  print(std::string(85, 'X'));
  EXPECT_TRUE(w_.output.empty());
  EXPECT_EQ(ws[outlines], 1u);
  EXPECT_EQ(ws[outcol], 11);
}

TEST_F(SessionOutput, OnlyTheSelectedLineIsWritten) {
  ws[dflags] |= DF_ONELINE;
  ws[outsel] = 1;
  print("A\rB\rC\r");
  // The line count moves on at a line end before the end is written, so the
  // end of the line before the selected one is written with it.
  EXPECT_EQ(w_.output, "\rB");
}

}  // namespace
}  // namespace zolt::test
