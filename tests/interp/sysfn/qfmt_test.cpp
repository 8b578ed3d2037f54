// Formatted results whose trailing blanks matter (the session drops them):
// exponent positions, right decorators, suppressed trailing digits, and the
// heap after a format that failed half-way.
#include <gtest/gtest.h>

#include <string>

#include "support/lexkit.h"

namespace zolt::test {
namespace {

class FormatText : public LexTest {};

TEST_F(FormatText, TrailingBlanksAreKept) {
  const struct {
    const char* line;
    const char* out;
  } cases[] = {
      {"'E10.3'⎕FMT 12345", " 1.23E4   \n"},
      {"'E10.3'⎕FMT 0.00012345", " 1.23E¯4  \n"},
      {"'P<+>Q< >F8.2'⎕FMT 2.5", "  +2.50 \n"},
      {"'G<ZZZ>'⎕FMT 100", "1  \n"},
      {"'K2G<ZZ9.ZZ>'⎕FMT 1", "  1   \n"},
      {"'LI5'⎕FMT 12", "12   \n"},
      {"¯3⍕12345", " 1.23E004 \n"},
      {"'(1.55)'⍕2.25 ¯1.5", " 2.25 (1.5) \n"},
      {"'55.55'⍕1.5", " 1.5 \n"},
      {"'ZZ9CR'⍺12", " 12  \n"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.line), c.out) << c.line;
}

TEST_F(FormatText, AFailedFormatLeavesASoundHeap) {
  for (const char* line : {"'I5,G<ABC>'⎕FMT 1 2⍴1 2", "3 0⍕1 12345", "'55'⍕5 ¯5", "'ZZ9'⍺1 'a'",
                           "2⍕'ab' (1 2)"}) {
    run(line);
    EXPECT_HEAP_OK(ws) << line;
  }
  EXPECT_EQ(run("'I3'⎕FMT 7"), "  7\n");
}

}  // namespace
}  // namespace zolt::test
