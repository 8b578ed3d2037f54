// ⎕DL: the answer is never less than the delay asked for, however its
// decimal was rounded on the way in, and the wait, on the monotonic clock,
// is at least the answer.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/lexkit.h"

namespace zolt::test {
namespace {

class Delay : public LexTest {};

TEST_F(Delay, AnswersNoLessThanAskedAndWaitsNoLessThanItAnswers) {
  // Delays whose decimals read as a little less than written (0.01 reads
  // as one unit in the last place below the nearest number), as exactly
  // whole milliseconds, and between them.
  const char* const asked[] = {"0", "0.001", "0.007", "0.01", "1E¯2", "0.0105", "0.02", "0.03", "0.0099999", "0.1", "1.5E¯3"};
  ASSERT_EQ(run("⎕CT←0"), "");
  for (const char* r : asked) {
    SCOPED_TRACE(r);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(run(std::string("X←⎕DL ") + r), "");
    const auto waited = std::chrono::steady_clock::now() - start;
    // Compared exactly.
    EXPECT_EQ(run(std::string("X≥") + r), "1\n");
    const std::string ms = run("⌊0.5+1000×X");
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(waited).count(), 1000 * std::stoll(ms));
  }
  // The answer of a delay the clock cannot have made exact: at least it.
  EXPECT_EQ(run("(÷300)≤⎕DL ÷300"), "1\n");
}

}  // namespace
}  // namespace zolt::test
