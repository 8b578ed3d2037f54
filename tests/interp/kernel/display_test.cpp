// Display of simple values: the layout of every storage type and rank, the
// uniform layout of ⎕CS 4, folding, empty arrays, control characters and
// the stop at an attention.
#include <gtest/gtest.h>

#include "interp/kernel/display.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "support/apltext.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Display : public WsTest {
 protected:
  // Shows the value on the stack top; the session output as UTF-8.
  std::string show() {
    w_.output.clear();
    display_array(ws[stktop] + ent::value, ws);
    return uni(w_.output);
  }
  void set_cs(uint32_t v) { ws.w32(symtab + 16 * 9 + se::value, v); }
};

TEST_F(Display, IntegerColumnsAreRightAlignedOneBlankApart) {
  make_int(ws, {1, -10, 100, 5}, {2, 2});
  EXPECT_EQ(show(), "  1 ¯10\n100   5\n");
  // ⎕CS 4: one width for every column, each with its leading blank.
  set_cs(4);
  make_int(ws, {1, -10, 100, 5}, {2, 2});
  EXPECT_EQ(show(), "   1 ¯10\n 100   5\n");
  set_cs(0);
  // The most negative integer is 11 wide.
  make_int(ws, {INT32_MIN, 0}, {2, 1});
  EXPECT_EQ(show(), "¯2147483648\n          0\n");
}

TEST_F(Display, FloatingColumnsLineUpTheirPoints) {
  make_flt(ws, {1.5, 10}, {2, 1});
  EXPECT_EQ(show(), " 1.5\n10  \n");
  // A column in which one element needs an exponent is all exponential,
  // padded to ⎕PP+8; the other column keeps its own layout.
  make_flt(ws, {1e20, 1.5, 2, 2.5}, {2, 2});
  EXPECT_EQ(show(), " 1.000000000E20    1.5\n 2.000000000E0     2.5\n");
}

TEST_F(Display, TheRangeRuleOfCs4) {
  set_cs(4);
  make_flt(ws, {1.5, 123456.7, -2, 3}, {2, 2});
  EXPECT_EQ(show(), "  1.500000000E0     1.234567000E5   \n ¯2.000000000E0     3.000000000E0   \n");
  make_flt(ws, {1.5, 12345.6, -2, 3}, {2, 2});
  EXPECT_EQ(show(), "     1.5           12345.6          \n    ¯2                 3            \n");
}

TEST_F(Display, BooleansAndCharacters) {
  make_bool(ws, {1, 0, 1, 0, 1, 1}, {2, 3});
  EXPECT_EQ(show(), "1 0 1\n0 1 1\n");
  // Bits follow the ravel order across rows that do not fill a word.
  std::vector<int> bits(66);
  for (size_t i = 0; i < bits.size(); i++) bits[i] = i % 3 == 0;
  make_bool(ws, bits, {2, 33});
  std::string row0, row1;
  for (int i = 0; i < 33; i++) row0 += std::string(i ? " " : "") + (bits[i] ? "1" : "0");
  for (int i = 33; i < 66; i++) row1 += std::string(i > 33 ? " " : "") + (bits[i] ? "1" : "0");
  EXPECT_EQ(show(), row0 + "\n" + row1 + "\n");
  make_chr(ws, "abcdef", {2, 3});
  EXPECT_EQ(show(), "ABC\nDEF\n");
}

TEST_F(Display, PlanesAreSeparatedByBlankLines) {
  make_int(ws, {1, 2, 3, 4, 5, 6, 7, 8}, {2, 2, 2});
  EXPECT_EQ(show(), "1 2\n3 4\n\n5 6\n7 8\n");
  std::vector<int32_t> v(16);
  for (int i = 0; i < 16; i++) v[i] = i + 1;
  make_int(ws, v, {2, 2, 2, 2});
  EXPECT_EQ(show(), " 1  2\n 3  4\n\n 5  6\n 7  8\n\n\n 9 10\n11 12\n\n13 14\n15 16\n");
}

TEST_F(Display, ScalarsEmptyArraysAndTheOpenLine) {
  make_int(ws, {7}, {});
  EXPECT_EQ(show(), "7\n");
  make_int(ws, {}, {0});
  EXPECT_EQ(show(), "\n");
  make_int(ws, {}, {0, 3});
  EXPECT_EQ(show(), "");
  // A matrix starts on a fresh line.
  ws[outcol] = 3;
  make_int(ws, {}, {0, 3});
  EXPECT_EQ(show(), "\n");
  ws[outcol] = 3;
  make_int(ws, {1, 2}, {1, 2});
  EXPECT_EQ(show(), "\n1 2\n");
}

TEST_F(Display, LongRowsFoldWithASixBlankIndent) {
  make_int(ws, std::vector<int32_t>(15, 1000000), {1, 15});
  std::string line1 = "1000000";
  for (int i = 0; i < 9; i++) line1 += " 1000000";
  std::string line2 = "      ";
  for (int i = 0; i < 5; i++) line2 += " 1000000";
  EXPECT_EQ(show(), line1 + "\n" + line2 + "\n");
}

TEST_F(Display, ControlCharactersAsBlanksUnderSflags4) {
  const std::string s = {'a', char(13), char(8), char(3), char(7), 'b'};
  make_chr(ws, s);
  EXPECT_EQ(w_.output.size(), 0u);
  show();
  EXPECT_EQ(w_.output, s + "\r");
  ws[sflags] |= 0x04;
  make_chr(ws, s);
  show();
  const std::string blanked = {'a', ' ', ' ', ' ', char(7), 'b', char(13)};
  EXPECT_EQ(w_.output, blanked);
}

TEST_F(Display, AnAttentionStopsTheDisplay) {
  make_int(ws, {1, 2, 3, 4}, {2, 2});
  ws[istate] |= IS_ATTN;
  EXPECT_EQ(show(), "\n");
}

TEST_F(Display, SixteenByteItemsAreNonce) {
  make_t16(ws, 2);
  try {
    show();
    FAIL() << "no error";
  } catch (const ParserResume&) {
  }
  EXPECT_EQ(ws[errnum], E_NONCE);
  EXPECT_EQ(ws[qet_major], 2);
  EXPECT_EQ(ws[qet_minor], 4);
}

TEST(DisplayWidths, IntegerWidth) {
  EXPECT_EQ(fmt_width(0), 1);
  EXPECT_EQ(fmt_width(9), 1);
  EXPECT_EQ(fmt_width(10), 2);
  EXPECT_EQ(fmt_width(-10), 3);
  EXPECT_EQ(fmt_width(1000000000), 10);
  EXPECT_EQ(fmt_width(INT32_MAX), 10);
  EXPECT_EQ(fmt_width(INT32_MIN), 11);
}

}  // namespace
}  // namespace zolt::test
