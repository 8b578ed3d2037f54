// 32-bit arithmetic with overflow detection: the single-value routines, the
// whole-vector loops and the integer element routines.
#include "interp/scalar/kernels_int.h"

#include <gtest/gtest.h>

#include "interp/scalar/fastpath_dbl.h"
#include "interp/scalar/fastpath_int.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "kernel_fixture.h"

namespace zolt::test {
namespace {

// Checks 32-bit integer arithmetic at three levels that report overflow in different ways. The
// single-value routines change their first operand in place, keep the low 32 bits and return 1 on
// overflow. The vector loops return 8 but still store the wrapped elements, and they take their
// cursors by reference so that the tests can measure how far each moved. The element routines,
// reached through a dispatcher, answer 4 when they have no integer result to give. Most tests walk
// a table of operands, expected values and codes.
TEST(SingleValue, ReportOverflowAndKeepTheLowWord) {
  int32_t a = 65536;
  EXPECT_EQ(mul32(a, 32768), 1);  // 2*31 does not fit
  EXPECT_EQ(a, INT32_MIN);
  a = -65536;
  EXPECT_EQ(mul32(a, 32768), 0);  // -2*31 does
  EXPECT_EQ(a, INT32_MIN);
  // -1 times INT32_MIN is 2147483648, one more than the largest int32_t, so it has to report
  // overflow.
  a = -1;
  EXPECT_EQ(mul32(a, INT32_MIN), 1);
  uint32_t u = 65536;
  EXPECT_EQ(mulu32(u, 65536), 1);
  EXPECT_EQ(u, 0u);
  // 65535 × 65537 is 4294967295, the largest unsigned 32-bit value, so this is the biggest product
  // that still fits.
  u = 65535;
  EXPECT_EQ(mulu32(u, 65537), 0);
  EXPECT_EQ(u, 0xFFFFFFFFu);
  a = 2147483647;
  EXPECT_EQ(add32(a, 1), 1);
  EXPECT_EQ(a, INT32_MIN);
  a = INT32_MIN;
  EXPECT_EQ(add32(a, -1), 1);
  a = -5;
  EXPECT_EQ(add32(a, 7), 0);
  EXPECT_EQ(a, 2);
}

using VectorRoutine = int (*)(uint8_t*&, uint8_t*&, uint8_t*&, uint32_t, uint32_t, uint32_t, Ws&);

// One table row. l and r have equal lengths, and z is compared even when code is 8, because the
// loops store wrapped values on overflow.
struct VecCase {
  const char* name;
  VectorRoutine f;
  std::vector<int32_t> l, r, z;
  int code;
};

class IntVectors : public KernelTest {};

TEST_F(IntVectors, ElementsAndOverflowCodes) {
  // Worked values: 0 - INT32_MIN is 2147483648, which wraps back to INT32_MIN, and 65536 × 32767
  // is 2147418112, just under the limit. In "plus wraps" the second element, 5 + -7, must still
  // come out as -2 after the first has overflowed.
  const VecCase cases[] = {
      {"plus wraps", plus_i_ii, {2147483647, 5}, {1, -7}, {INT32_MIN, -2}, 8},
      {"plus fits", plus_i_ii, {-3, 100}, {3, -200}, {0, -100}, 0},
      {"minus low", minus_i_ii, {INT32_MIN}, {1}, {2147483647}, 8},
      {"minus high", minus_i_ii, {0}, {INT32_MIN}, {INT32_MIN}, 8},
      {"minus fits", minus_i_ii, {5, -5}, {7, -7}, {-2, 2}, 0},
      {"mult wraps", mult_i_ii, {INT32_MIN}, {-1}, {INT32_MIN}, 8},
      {"mult fits", mult_i_ii, {65536, -4}, {32767, 6}, {2147418112, -24}, 0},
      {"max signed", max_i_ii, {-1, 7}, {1, -9}, {1, 7}, 0},
      {"min signed", min_i_ii, {-1, 7}, {1, -9}, {-1, -9}, 0},
  };
  for (const auto& c : cases) {
    // The table is const and the routines take writable byte pointers, so they run on copies.
    auto l = c.l, r = c.r;
    std::vector<int32_t> z(l.size(), 99);
    uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
    EXPECT_EQ(c.f(zc, lc, rc, 4, 4, uint32_t(l.size()), ws), c.code) << c.name;
    EXPECT_EQ(z, c.z) << c.name;
    EXPECT_EQ(moved(zc, z), ptrdiff_t(4 * l.size())) << c.name;
  }
}

// Only element 0 overflows. A loop that stopped there would leave zeros in z where i + 1 is
// expected.
TEST_F(IntVectors, OverflowFirstStillComputesEveryElement) {
  std::vector<int32_t> l(100), r(100, 1), z(100);
  for (int i = 0; i < 100; ++i) l[i] = i;
  l[0] = 2147483647;
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(plus_i_ii(zc, lc, rc, 4, 4, 100, ws), 8);
  for (int i = 1; i < 100; ++i) EXPECT_EQ(z[i], i + 1);
}

// A step of 0 marks a single value: its cursor stays put while the other operand and the result
// advance 4 bytes per element, here 20 bytes for five.
TEST_F(IntVectors, SingleValuesStayPutAndCountZeroDoesNothing) {
  std::vector<int32_t> l{10}, r{1, 2, 3, 4, 5}, z(5);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(minus_i_ii(zc, lc, rc, 0, 4, 5, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{9, 8, 7, 6, 5}));
  EXPECT_EQ(moved(zc, z), 20);
  EXPECT_EQ(moved(rc, r), 20);
  EXPECT_EQ(moved(lc, l), 0);
  // Right single: only the left and the result move.
  zc = bytes(z), lc = bytes(r), rc = bytes(l);
  EXPECT_EQ(minus_i_ii(zc, lc, rc, 4, 0, 5, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{-9, -8, -7, -6, -5}));
  EXPECT_EQ(moved(rc, l), 0);
  zc = bytes(z), lc = bytes(l), rc = bytes(r);
  EXPECT_EQ(plus_i_ii(zc, lc, rc, 4, 4, 0, ws), 0);
  EXPECT_EQ(zc, bytes(z));
  EXPECT_EQ(lc, bytes(l));
}

TEST_F(IntVectors, LongVectorsAgreeWithPlainArithmetic) {
  // Enough elements for the block loop and a tail, with an overflow in the tail.
  const int n = 1000 + 7;
  // The operands are far too big for 32-bit products: element 0 is already -300000 × -500000, or
  // 150000000000. Element 1005, near the end, is 7658595 × -99988.
  std::vector<int32_t> l(n), r(n), z(n);
  for (int i = 0; i < n; ++i) {
    l[i] = i * 7919 - 300000;
    r[i] = (i % 13) * 100003 - 500000;
  }
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(mult_i_ii(zc, lc, rc, 4, 4, n, ws), 8);
  // The product is formed in 64 bits, where it cannot overflow for these operands, and then cut to
  // its low 32 bits, which is what the loop must store.
  for (int i = 0; i < n; ++i) EXPECT_EQ(z[i], int32_t(uint32_t(int64_t(l[i]) * r[i]))) << i;
  l.back() = 2;
  r.back() = 3;
  // With the right side cut to -99 through 99, the largest product is below 7658595 × 99 =
  // 758200905, so the same loop must now return 0.
  for (int i = 0; i < n; ++i) r[i] = r[i] % 100;
  zc = bytes(z), lc = bytes(l), rc = bytes(r);
  EXPECT_EQ(mult_i_ii(zc, lc, rc, 4, 4, n, ws), 0);
}

// z counts only when code is 0. Rows that expect code 4 carry a 0 there that is not compared.
struct ElemCase {
  PrimCode prim;
  int32_t l, r, z;
  int code;
};

TEST_F(IntVectors, ElementRoutinesThroughTheDispatcher) {
  // Code 4 does not always mean that the true result is too large: 12 from 24 is 2704156, which
  // fits, yet the row expects 4. 5 to the power -1 also gives 4, since 0.2 is no integer. For the
  // extended binomials, 2 from -3 is (-3 × -4) ÷ 2 = 6.
  const ElemCase cases[] = {
      {P_PLUS, 2147483647, 1, 0, 4},  {P_PLUS, 2, 3, 5, 0},
      {P_MINUS, INT32_MIN, 1, 0, 4},  {P_TIMES, 65536, 65536, 0, 4},
      {P_CEIL, -3, -9, -3, 0},        {P_FLOOR, -3, -9, -9, 0},
      {P_FILL, 17, 5, 0, 0},
      // residue takes the sign of the left argument
      {P_MAG, 3, -7, 2, 0},           {P_MAG, -3, 7, -2, 0},
      {P_MAG, 0, 5, 5, 0},            {P_MAG, 5, 0, 0, 0},
      {P_MAG, 7, -3, 4, 0},           {P_MAG, 3, -3, 0, 0},
      {P_MAG, -3, -7, -1, 0},         {P_MAG, INT32_MIN, 5, 0, 4},
      {P_MAG, 5, INT32_MIN, 0, 4},
      // exact powers only
      {P_STAR, 2, 30, 1073741824, 0}, {P_STAR, 2, 31, 0, 4},
      {P_STAR, -1, 31, 0, 4},         {P_STAR, 0, 40, 0, 0},
      {P_STAR, 1, 1000, 1, 0},        {P_STAR, -2, 3, -8, 0},
      {P_STAR, 3, 19, 1162261467, 0}, {P_STAR, 3, 20, 0, 4},
      {P_STAR, 5, 0, 1, 0},           {P_STAR, 5, -1, 0, 4},
      {P_STAR, 4, 15, 1073741824, 0}, {P_STAR, 32, 7, 0, 4},
      // binomials, extended to negative integers
      {P_FACT, 2, 5, 10, 0},          {P_FACT, 20, 40, 0, 4},
      {P_FACT, 2, -3, 6, 0},          {P_FACT, -3, -1, 1, 0},
      {P_FACT, -3, -2, -2, 0},        {P_FACT, -2, -3, 0, 0},
      {P_FACT, 5, 2, 0, 0},           {P_FACT, -1, 4, 0, 0},
      {P_FACT, 12, 24, 0, 4},         {P_FACT, 6, 13, 1716, 0},
  };
  for (const auto& c : cases) {
    int32_t left = c.l;
    // The right operand is passed before the left, and the result replaces the left operand.
    const int code = scalar_arith_i_ii(primoff(c.prim), c.r, left, ws);
    EXPECT_EQ(code, c.code) << int(c.prim) << ": " << c.l << " " << c.r;
    if (code == 0) {
      EXPECT_EQ(left, c.z) << int(c.prim) << ": " << c.l << " " << c.r;
    }
  }
}

// 12! is 479001600 and 13! is 6227020800, past 32 bits, so 13 returns 4 with x unchanged. A
// negative argument raises a domain error instead of returning a code.
TEST_F(IntVectors, MonadicFactorial) {
  int32_t x = 12;
  EXPECT_EQ(factfm(x, ws), 0);
  EXPECT_EQ(x, 479001600);
  x = 13;
  EXPECT_EQ(factfm(x, ws), 4);
  EXPECT_EQ(x, 13);
  x = -1;
  EXPECT_EQ(apl_error([&] { factfm(x, ws); }), E_DOMAIN);
}

// The dispatcher throws for a primitive it has no integer routine for; there is no return code for
// the caller to test.
TEST_F(IntVectors, AnUnknownLabelIsAFlowError) {
  int32_t left = 1;
  EXPECT_THROW(scalar_arith_i_ii(primoff(P_DIV), 1, left, ws), SysErrorSeen);
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

TEST(MonadicIntegerRoutines, ResultsAndOverflow) {
  Workspace w;
  Ws& ws = w.ws();
  struct Row {
    int (*f)(int32_t&, Ws&);
    int32_t x, z;
    int rc;
  };
  // Each routine replaces its argument. Negating INT32_MIN or taking its magnitude would need
  // 2147483648, so both return 4 and leave INT32_MIN in place. multfm gives the sign, hence -9
  // becomes -1.
  const Row rows[] = {
      {minusfm, 5, -5, 0},       {minusfm, INT32_MIN, INT32_MIN, 4}, {resfm, -7, 7, 0},
      {resfm, INT32_MIN, INT32_MIN, 4}, {multfm, -9, -1, 0},        {multfm, 0, 0, 0},
      {plusmf, 3, 3, 0},         {maxfm, -3, -3, 0},                {minfm, 4, 4, 0},
      {sfillfim, 8, 0, 0},
  };
  for (const Row& r : rows) {
    int32_t x = r.x;
    EXPECT_EQ(r.f(x, ws), r.rc) << r.x;
    EXPECT_EQ(x, r.z) << r.x;
  }
}

// The value is cut toward zero, and the return code says whether it lies close to that integer. So
// 2.9999999999999 yields 2 and 0 although it is nearly 3: a caller that wants the nearest integer
// has to adjust the value first.
TEST(Tolint, TruncatesAndTestsTheMargin) {
  int32_t n;
  EXPECT_EQ(tolint(3.0000000000001, n), 1);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(tolint(-2.5, n), 0);
  EXPECT_EQ(n, -2);
  EXPECT_EQ(tolint(2.9999999999999, n), 0);  // truncates to 2
  EXPECT_EQ(n, 2);
}

}  // namespace
}  // namespace zolt::test
