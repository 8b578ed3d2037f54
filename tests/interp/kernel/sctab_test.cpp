// The control-keyword table and its token codes.
#include <gtest/gtest.h>

#include "interp/kernel/sctab.h"
#include "support/apltext.h"

namespace zolt::test {
namespace {

// Rows of the table are padded with zero bytes, so these are skipped before the internal codes are
// turned into text for the comparison.
std::string row_text(int row) {
  itext t;
  for (uint8_t c : _sctab[row])
    if (c != 0) t.push_back(c);
  return uni(t);
}

TEST(ControlKeywords, TableRowsAndCodes) {
  ASSERT_EQ(_sctab.size(), 23u);
  const char* const rows[] = {":If",      ":For",      ":While",     ":Repeat",    ":Select",
                               ":Else",    ":ElseIf",   ":AndIf",     ":OrIf",      ":Case",
                               ":CaseList", ":End",     ":EndIf",     ":EndFor",    ":EndWhile",
                               ":EndRepeat", ":EndSelect", ":Until",  ":Leave",     ":Continue",
                               ":GoTo",    ":Return",   ":In"};
  for (int row = 0; row < kScRows; row++) EXPECT_EQ(row_text(row), rows[row]) << row;
  // A token is twice the code plus one: code 48 gives 97 and code 123 gives 247. The codes are not
  // contiguous; they run from 48 to 52, 97 to 102 and 112 to 123.
  const int tokens[] = {97,  99,  101, 103, 105, 195, 197, 199, 201, 203, 205, 225,
                        227, 229, 231, 233, 235, 237, 239, 241, 243, 245, 247};
  for (int row = 0; row < kScRows; row++) {
    EXPECT_EQ(2 * sc_code(row) + 1, tokens[row]) << row;
    EXPECT_EQ(sc_row(sc_code(row)), row);
  }
  // 53 and 103 lie just past the first and second runs of codes, so the reverse lookup has to
  // reject the gaps and not merely the ends.
  EXPECT_EQ(sc_row(53), -1);
  EXPECT_EQ(sc_row(103), -1);
}

TEST(ControlKeywords, HandlerLabelsByCode) {
  ASSERT_EQ(_sc_primitives.size(), 128u);
  EXPECT_EQ(_sc_primitives[48], SCL_IF);
  EXPECT_EQ(_sc_primitives[49], SCL_FOR);
  EXPECT_EQ(_sc_primitives[51], SCL_REPEAT);
  EXPECT_EQ(_sc_primitives[98], SCL_ELSEIF);
  // The plain :End and its five specific forms, codes 112 to 117, share one label.
  for (uint8_t c = 112; c <= 117; c++) EXPECT_EQ(_sc_primitives[c], SCL_END) << int(c);
  EXPECT_EQ(_sc_primitives[118], SCL_UNTIL);
  EXPECT_EQ(_sc_primitives[122], SCL_RETURN);
  EXPECT_EQ(_sc_primitives[123], SCL_IN);
  // Every code that is no keyword, the branch arrow's among them.
  int none = 0;
  // A stray handler, or a keyword left without one, would change this count.
  for (uint32_t l : _sc_primitives) none += l == SCL_NONE;
  EXPECT_EQ(none, 128 - kScRows);
  EXPECT_EQ(_sc_primitives[93], SCL_NONE);
}

}  // namespace
}  // namespace zolt::test
