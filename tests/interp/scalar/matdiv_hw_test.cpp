// Matrix divide in double precision: the answer codes, solves, and the
// pivot on the largest magnitude.
#include "interp/scalar/matdiv_hw.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interp/kernel/task_state.h"
#include "kernel_fixture.h"

namespace zolt::test {
namespace {

// Solves small matrix divisions in double precision and checks the answer code along with the
// quotient. The helper builds a fresh result and scratch area for each call, with the scratch size
// as the one thing a test can vary. The remaining tests cover the poll for interrupts, the choice
// of pivot, and a quotient too large for a double.
class MatDiv : public KernelTest {
 protected:
  std::vector<double> x;
  std::vector<uint8_t> scratch;
  // B ⌹ A with a scratch area of the size needed plus `extra` bytes.
  int solve(wsoff b, wsoff a, uint32_t n, int64_t extra = 0) {
    // The extra element holds -7 as a guard: it must survive, showing that nothing was written
    // past the n × n result.
    x.assign(size_t(n) * n + 1, -7.0);
    // One byte more is allocated than the kernel is told about, and the area is passed from its
    // second byte. The kernel therefore cannot count on an aligned start, and the stated size must
    // cover any alignment it does.
    scratch.assign(size_t(16 * uint64_t(n) * n + 256 + extra) + 1, 0);
    return hardware_mat_div(ws.p(b), ws.p(a), bytes(x), scratch.data() + 1,
                            uint32_t(16 * uint64_t(n) * n + 256 + extra));
  }
  wsoff identity(uint32_t n) {
    std::vector<int> b(n * n, 0);
    for (uint32_t i = 0; i < n; ++i) b[i * n + i] = 1;
    return make_bool(ws, b, {n, n});
  }
};

TEST_F(MatDiv, AnswerCodes) {
  const wsoff sq = make_int(ws, {1, 2, 3, 4}, {2, 2});
  const wsoff vec = make_int(ws, {1, 2}, {2});
  const wsoff tall = make_int(ws, {1, 2, 3, 4, 5, 6}, {3, 2});
  const wsoff wide = make_int(ws, {1, 2, 3, 4, 5, 6}, {2, 3});
  const wsoff chr = make_chr(ws, "abcd", {2, 2});
  const wsoff big = make_int(ws, std::vector<int32_t>(9, 1), {3, 3});
  EXPECT_EQ(solve(vec, sq, 2), MD_RANK);   // the left argument is tested first
  EXPECT_EQ(solve(sq, vec, 2), MD_RANK);
  EXPECT_EQ(solve(wide, sq, 2), MD_LENGTH);  // left not square
  EXPECT_EQ(solve(sq, tall, 2), MD_LENGTH);  // right rows differ
  EXPECT_EQ(solve(sq, wide, 2), MD_LENGTH);  // right columns differ
  EXPECT_EQ(solve(sq, big, 2), MD_LENGTH);
  // For n = 2 the requirement is 16 × 4 + 256 = 320 bytes, so this call offers 319.
  EXPECT_EQ(solve(sq, sq, 2, -1), MD_ROOM);  // one byte short
  EXPECT_EQ(solve(sq, sq, 2, 0), MD_SOLVED);  // exactly enough
  EXPECT_EQ(solve(sq, chr, 2), MD_RANK);
  EXPECT_EQ(solve(chr, sq, 2), MD_RANK);
  // The second row is twice the first, so the determinant 1 × 4 - 2 × 2 is 0.
  const wsoff singular = make_int(ws, {1, 2, 2, 4}, {2, 2});
  EXPECT_EQ(solve(sq, singular, 2), MD_SINGULAR);
  const wsoff empty = make_int(ws, {}, {0, 0});
  EXPECT_EQ(solve(empty, empty, 0), MD_SOLVED);
}

TEST_F(MatDiv, InterruptIsPolledPerColumn) {
  int polls = 0;
  // The hook reports an interrupt on its second call. The final count of 2 shows that the solver
  // stopped there and did not go on to the third column.
  w_.task().hooks.check_event_attention = [&] { return ++polls == 2 ? 1 : 0; };
  const wsoff a = make_flt(ws, {4, 1, 0, 1, 4, 1, 0, 1, 4}, {3, 3});
  EXPECT_EQ(solve(identity(3), a, 3), MD_INTERRUPT);
  EXPECT_EQ(polls, 2);
  // The hook refers to the local variable polls, so it must be removed before the test returns.
  w_.task().hooks.check_event_attention = nullptr;
}

TEST_F(MatDiv, SolvesAWellConditionedSystem) {
  // A X = B with X known.
  const wsoff a = make_flt(ws, {4, -2, 1, -2, 4, -2, 1, -2, 4}, {3, 3});
  const std::vector<double> want{1, 2, 3, -1, 0, 1, 0.5, 0.25, -2};
  std::vector<double> b(9);
  const double av[9] = {4, -2, 1, -2, 4, -2, 1, -2, 4};
  // Forms B as A × X from the chosen X, so the solver has a known answer to recover.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) b[i * 3 + j] += av[i * 3 + k] * want[k * 3 + j];
  const wsoff bo = make_flt(ws, b, {3, 3});
  ASSERT_EQ(solve(bo, a, 3), MD_SOLVED);
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(x[i], want[i], 1e-14) << i;
  EXPECT_EQ(x[9], -7.0);  // nothing written past the result
}

TEST_F(MatDiv, ZeroCornerAndTinyPivot) {
  // The top left element is 0, so the solver must swap rows before it can divide. This matrix is
  // its own inverse.
  const wsoff swap = make_int(ws, {0, 1, 1, 0}, {2, 2});
  ASSERT_EQ(solve(identity(2), swap, 2), MD_SOLVED);
  EXPECT_EQ(x, (std::vector<double>{0, 1, 1, 0, -7}));
  // ⌹2 2⍴1E¯20 1 1 1: the exact inverse is (1 ÷ 1E¯20 - 1) × 1 ¯1 ¯1 1E¯20.
  const wsoff tiny = make_flt(ws, {1e-20, 1, 1, 1}, {2, 2});
  // Taking 1e-20 as the first pivot would need 1 - 1e20, where the 1 is lost to rounding and the
  // answer with it. Choosing the larger 1 below it avoids that.
  ASSERT_EQ(solve(identity(2), tiny, 2), MD_SOLVED);
  const double d = 1e-20 - 1;
  const double want[4] = {1 / d, -1 / d, -1 / d, 1e-20 / d};
  // The last expected value is about -1e-20, so its relative tolerance shrinks to 1e-35; the added
  // 1e-30 sets a floor under it.
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(x[i], want[i], 1e-15 * std::fabs(want[i]) + 1e-30) << i;
}

TEST_F(MatDiv, BooleanIdentityGivesTheLeftAsDoubles) {
  const wsoff b = make_int(ws, {5, -6, 7, 8, 9, 10, -11, 12, 13}, {3, 3});
  ASSERT_EQ(solve(b, identity(3), 3), MD_SOLVED);
  EXPECT_EQ(x, (std::vector<double>{5, -6, 7, 8, 9, 10, -11, 12, 13, -7}));
}

// The matrix is invertible, but 1e300 ÷ 1e-300 is 1e600, beyond any double. The solver answers
// MD_SINGULAR for this too, so that code does not prove the matrix is singular.
TEST_F(MatDiv, ANonFiniteResultIsLeftToTheExactPath) {
  const wsoff a = make_flt(ws, {1e-300, 0, 0, 1e-300}, {2, 2});
  const wsoff b = make_flt(ws, {1e300, 0, 0, 1}, {2, 2});
  EXPECT_EQ(solve(b, a, 2), MD_SINGULAR);
}

}  // namespace
}  // namespace zolt::test
