// Formatted results whose trailing blanks matter (the session drops them):
// exponent positions, right decorators, suppressed trailing digits, nested
// values formatted as they display, and the heap after a format that failed
// half-way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// Monadic ⍕ of a nested value is its display: the same lines, each row of
// the result as long as the longest.
TEST_F(FormatText, NestedValuesFormatAsTheyDisplay) {
  auto lines = [](const std::string& s) {
    std::vector<std::string> out;
    size_t from = 0;
    for (size_t nl; (nl = s.find('\n', from)) != std::string::npos; from = nl + 1) {
      std::string l = s.substr(from, nl - from);
      while (!l.empty() && l.back() == ' ') l.pop_back();
      out.push_back(l);
    }
    return out;
  };
  const struct {
    const char* value;
    const char* shape;
  } cases[] = {
      {"(1 2)(3 4 5)", "12\n"},
      {"'ab' (2 2⍴⍳4) 5", "2 14\n"},
      {"2 2⍴(1 2) 'abc' 3 (2 3⍴⍳6)", "4 13\n"},
      {"2 2 2⍴(1 2) 3", "5 8\n"},
      {"(1.5 ¯2)('x' 'yz') (⊂⊂1)", "18\n"},
      {"2 2⍴1 (2 3) 'x' (2 2⍴'abcd')", "4 8\n"},
  };
  for (const auto& c : cases) {
    run(std::string("X←") + c.value);
    EXPECT_EQ(lines(run("⍕X")), lines(run("X"))) << c.value;
    EXPECT_EQ(run("⍴⍕X"), c.shape) << c.value;
    EXPECT_EQ(run("(⍴⍕X)≡⍴⍕⍕X"), "1\n") << c.value;
    EXPECT_HEAP_OK(ws);
  }
}

}  // namespace
}  // namespace zolt::test
