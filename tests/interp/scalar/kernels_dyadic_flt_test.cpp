// Dyadic typed loops with float results, and the double fast paths they use.
#include "interp/scalar/kernels_dyadic_flt.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interp/scalar/fastpath_dbl.h"
#include "interp/scalar/fastpath_vec.h"
#include "interp/scalar/flt80.h"
#include "kernel_fixture.h"

namespace zolt::test {
namespace {

// Runs the typed loops that store doubles, together with the double routines for single elements
// and the vector routines for whole runs. The loops differ in the types they read, but they must
// agree on the answers: 0 ÷ 0 is 1, a result that is not finite raises DOMAIN ERROR, and a
// negative zero is stored as plain zero. Return codes tell a finished loop from one that declines.
// Cursors are passed by reference and set again before each call, because a loop may have moved
// them.
class DyadicFlt : public KernelTest {};

TEST_F(DyadicFlt, ZeroDividedByZeroIsOneInEveryKernel) {
  // Doubles (the vector routine), integers, booleans, mixed.
  std::vector<double> fz{0.0, 6.0}, fd{0.0, 3.0}, z(2);
  uint8_t *zc = bytes(z), *lc = bytes(fz), *rc = bytes(fd);
  EXPECT_EQ(xdyfff(0, primoff(P_DIV), zc, lc, rc, 8, 8, 2, ws), 0);
  EXPECT_EQ(z, (std::vector<double>{1.0, 2.0}));
  std::vector<int32_t> iz{0, 6}, id{0, 3};
  zc = bytes(z), lc = bytes(iz), rc = bytes(id);
  EXPECT_EQ(xdyiif(0, primoff(P_DIV), zc, lc, rc, 4, 4, 2, ws), 0);
  EXPECT_EQ(z, (std::vector<double>{1.0, 2.0}));
  auto l = bits("10"), r = bits("01");
  zc = bytes(z), lc = bytes(l), rc = bytes(r);
  // The first pair is 1 ÷ 0, which raises; only a zero dividend makes a zero divisor acceptable.
  EXPECT_EQ(apl_error([&] { xdybbf(0, primoff(P_DIV), zc, lc, rc, 4, 4, 2, ws); }), E_DOMAIN);
  auto zero = bits("0");
  zc = bytes(z), lc = bytes(zero), rc = bytes(zero);
  // Both sides are singles with a step of 0, so this reaches 0 ÷ 0 through the repeated-boolean
  // case.
  EXPECT_EQ(xdybbf(kflags(true, true), primoff(P_DIV), zc, lc, rc, 0, 0, 1, ws), 0);
  EXPECT_EQ(z[0], 1.0);
  std::vector<double> one{1.0}, nought{0.0};
  zc = bytes(z), lc = bytes(one), rc = bytes(nought);
  EXPECT_EQ(apl_error([&] { xdyfff(0, primoff(P_DIV), zc, lc, rc, 8, 8, 1, ws); }), E_DOMAIN);
}

TEST_F(DyadicFlt, BooleansDividedGiveDoubles) {
  auto l = bits("101"), r = bits("111");
  std::vector<double> z(3);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(xdybbf(0, primoff(P_DIV), zc, lc, rc, 4, 4, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<double>{1, 0, 1}));
}

TEST_F(DyadicFlt, ResultChecks) {
  std::vector<double> a{-1.5}, zero{0.0}, z(1), big{1e308}, ten{10};
  uint8_t *zc = bytes(z), *lc = bytes(a), *rc = bytes(zero);
  EXPECT_EQ(xdyfff(0, primoff(P_TIMES), zc, lc, rc, 8, 8, 1, ws), 0);
  // In IEEE arithmetic ¯1.5 x 0 is a negative zero. It compares equal to 0, so the test has to
  // look at the bit pattern.
  EXPECT_FALSE(negative_zero(z[0]));
  zc = bytes(z), lc = bytes(big), rc = bytes(ten);
  EXPECT_EQ(apl_error([&] { xdyfff(0, primoff(P_TIMES), zc, lc, rc, 8, 8, 1, ws); }), E_DOMAIN);
  // The element loop checks too: 1E308 - ¯1E308 through the integer-double kernel's element path.
  std::vector<double> nb{-1e308};
  zc = bytes(z), lc = bytes(big), rc = bytes(nb);
  EXPECT_EQ(apl_error([&] { xdyfff(0, primoff(P_MINUS), zc, lc, rc, 8, 8, 1, ws); }), E_DOMAIN);
  // -0 from a residue step is stored as +0: ¯3 | ¯6
  std::vector<double> m3{-3}, m6{-6};
  zc = bytes(z), lc = bytes(m3), rc = bytes(m6);
  EXPECT_EQ(xdyfff(0, primoff(P_MAG), zc, lc, rc, 8, 8, 1, ws), 0);
  EXPECT_EQ(z[0], 0.0);
  EXPECT_FALSE(negative_zero(z[0]));
}

TEST_F(DyadicFlt, ElementOperations) {
  struct Case {
    PrimCode p;
    double l, r, z;
  };
  // The left value is the base of the logarithm, the modulus of the residue and the selector of
  // the circle function, where 1 is sine and 2 is cosine. A residue takes the sign of its modulus:
  // ¯7 is ¯3 x 3 + 2, so 3 | ¯7 is 2. The dyadic floor is the minimum.
  const Case cases[] = {
      {P_LOG, 2, 8, 3},      {P_STAR, 2, 10, 1024}, {P_STAR, 2, 0.5, std::sqrt(2.0)},
      {P_MAG, 3, -7, 2},     {P_MAG, 0.5, 3.25, 0.25}, {P_CIRCLE, 1, 0, 0},
      {P_CIRCLE, 2, 0, 1},   {P_FILL, 4, 5, 0},     {P_FLOOR, 2, -1, -1},
  };
  for (const auto& c : cases) {
    std::vector<double> l{c.l}, r{c.r}, z(1);
    uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
    EXPECT_EQ(xdyfff(0, primoff(c.p), zc, lc, rc, 8, 8, 1, ws), 0);
    EXPECT_DOUBLE_EQ(z[0], c.z) << int(c.p) << " " << c.l << " " << c.r;
  }
  // 1 ⍟ 5: the quotient by ln 1 is infinite.
  std::vector<double> one{1}, five{5}, z(1);
  uint8_t *zc = bytes(z), *lc = bytes(one), *rc = bytes(five);
  EXPECT_EQ(apl_error([&] { xdyfff(0, primoff(P_LOG), zc, lc, rc, 8, 8, 1, ws); }), E_DOMAIN);
  // ∧ reaching a float kernel: element path at once.
  zc = bytes(z), lc = bytes(one), rc = bytes(five);
  EXPECT_EQ(xdyfff(0, primoff(P_AND), zc, lc, rc, 8, 8, 1, ws), K_ELEMENT_PATH);
  EXPECT_EQ(zc, bytes(z));
}

TEST_F(DyadicFlt, SingleIntegerWithDoublesUsesTheVectorRoutine) {
  std::vector<int32_t> three{3};
  std::vector<double> r{2.5, 1, 7}, z(3);
  uint8_t *zc = bytes(z), *lc = bytes(three), *rc = bytes(r);
  // The dyadic ceiling is the maximum, so 3 is compared with 2.5, 1 and 7. The single integer has
  // a step of 0 and its cursor must not move.
  EXPECT_EQ(xdyfif(kflags(true, false), primoff(P_CEIL), zc, lc, rc, 0, 8, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<double>{3, 3, 7}));
  EXPECT_EQ(lc, bytes(three));
  std::vector<int32_t> two{2};
  zc = bytes(z), lc = bytes(r), rc = bytes(two);
  EXPECT_EQ(xdyiff(kflags(false, true), primoff(P_MINUS), zc, lc, rc, 8, 0, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<double>{0.5, -1, 5}));
  // Advancing integers go element by element, with the same answers.
  std::vector<int32_t> ints{1, 2, 3};
  zc = bytes(z), lc = bytes(r), rc = bytes(ints);
  EXPECT_EQ(xdyiff(0, primoff(P_TIMES), zc, lc, rc, 8, 4, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<double>{2.5, 2, 21}));
}

TEST_F(DyadicFlt, IntegerOverflowRedoneInFloat) {
  std::vector<int32_t> l{2147483647}, r{1};
  std::vector<double> z(1);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  // The sum is one more than an int32 can hold, so it has to be formed in double; 32-bit addition
  // would not give 2147483648.
  EXPECT_EQ(xdyiif(0, primoff(P_PLUS), zc, lc, rc, 4, 4, 1, ws), 0);
  EXPECT_EQ(z[0], 2147483648.0);
}

TEST_F(DyadicFlt, BooleanSidesAdvanceBitByBit) {
  // Element 32 is the first bit of the second word. Its result, 1 - 2 = ¯1 against ¯2 before it,
  // shows that the loop moved on to the next word.
  auto b = bits(std::string(32, '0') + "1");
  std::vector<double> r(33, 2.0), z(33);
  uint8_t *zc = bytes(z), *lc = bytes(b), *rc = bytes(r);
  EXPECT_EQ(xdyfbf(0, primoff(P_MINUS), zc, lc, rc, 4, 8, 33, ws), 0);
  EXPECT_EQ(z[31], -2.0);
  EXPECT_EQ(z[32], -1.0);
  auto one = bits("1");
  std::vector<int32_t> ints{1, 2};
  zc = bytes(z), lc = bytes(ints), rc = bytes(one);
  EXPECT_EQ(xdybif(kflags(false, true), primoff(P_DIV), zc, lc, rc, 4, 0, 2, ws), 0);
  EXPECT_EQ(z[0], 1.0);
  EXPECT_EQ(z[1], 2.0);
}

TEST_F(DyadicFlt, VectorRoutinesCheckEveryElement) {
  const int n = 100;
  std::vector<double> l(n), r(n), z(n);
  // These are whole and half numbers that a double holds exactly, as are their sums, so the
  // results can be compared for equality.
  for (int i = 0; i < n; ++i) l[i] = i - 50, r[i] = 0.5 * i;
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(plus_f_ff(zc, lc, rc, 8, 8, n, ws), 0);
  for (int i = 0; i < n; ++i) EXPECT_EQ(z[i], l[i] + r[i]);
  EXPECT_EQ(moved(zc, z), 8 * n);
  l[97] = 1e308, r[97] = 1e308;  // in the tail
  zc = bytes(z), lc = bytes(l), rc = bytes(r);
  // Only element 97 overflows, and the other sums are finite, so the error is found only if the
  // check covers each part of the run.
  EXPECT_EQ(apl_error([&] { plus_f_ff(zc, lc, rc, 8, 8, n, ws); }), E_DOMAIN);
  std::vector<double> a{1.5}, b{-1.5};
  zc = bytes(z), lc = bytes(a), rc = bytes(b);
  EXPECT_EQ(min_f_ff(zc, lc, rc, 0, 0, 1, ws), 0);
  EXPECT_EQ(z[0], -1.5);
  zc = bytes(z), lc = bytes(b), rc = bytes(a);
  // The negative value is now on the left: ¯1.5 - 1.5 is ¯3, whereas swapped arguments would give
  // 3.
  EXPECT_EQ(minus_f_ff(zc, lc, rc, 8, 8, 1, ws), 0);
  EXPECT_EQ(z[0], -3.0);
  std::vector<double> m{-2.0}, zero{0.0};
  zc = bytes(z), lc = bytes(m), rc = bytes(zero);
  EXPECT_EQ(mult_f_ff(zc, lc, rc, 8, 8, 1, ws), 0);
  EXPECT_FALSE(negative_zero(z[0]));
}

TEST_F(DyadicFlt, DoubleRoutines) {
  EXPECT_EQ(apl_error([&] { circlffd(2.000000000001, 1, ws); }), E_DOMAIN);
  EXPECT_DOUBLE_EQ(circlffd(2.0000000000001, 1, ws), std::cos(1.0));
  // The function number is tolerant on one side only. 2.0000000000001 above is taken as 2, but the
  // same distance below 2 raises, as does the larger excess of 1E¯12.
  EXPECT_EQ(apl_error([&] { circlffd(1.9999999999999, 1, ws); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { circlffd(8, 1, ws); }), E_DOMAIN);
  // Large arguments of the cosine are refused; the limit lies above 1E15, which passes on the next
  // line, and at or below 3E15.
  EXPECT_EQ(apl_error([&] { circlffd(2, 3e15, ws); }), E_DOMAIN);
  EXPECT_NO_THROW(circlffd(2, 1e15, ws));
  // These two are at the edges of the inverse functions: an arcsine needs an argument from ¯1 to
  // 1, and the inverse hyperbolic tangent is infinite at 1.
  EXPECT_EQ(apl_error([&] { circlffd(-1, 2, ws); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { circlffd(-7, 1, ws); }), E_DOMAIN);
  EXPECT_DOUBLE_EQ(circlffd(-7, 0.5, ws), std::atanh(0.5));
  EXPECT_DOUBLE_EQ(circlffd(-6, 2, ws), std::acosh(2.0));
  EXPECT_DOUBLE_EQ(circlffd(-5, 2, ws), std::asinh(2.0));
  // Function 0 is the square root of 1 - x*2, here of 0.64, and function 4 is the square root of 1
  // + x*2, here of 1.5625.
  EXPECT_DOUBLE_EQ(circlffd(0, 0.6, ws), 0.8);
  EXPECT_DOUBLE_EQ(circlffd(4, 0.75, ws), 1.25);
  EXPECT_EQ(apl_error([&] { logffm(0, ws); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { logffd(2, -1, ws); }), E_DOMAIN);
  // A negative base is accepted because the exponent is a whole number.
  EXPECT_DOUBLE_EQ(starffd(-2, 3, ws), -8);
  EXPECT_EQ(apl_error([&] { starffd(1e10, 50, ws); }), E_DOMAIN);  // repeated squaring overflows
  // A modulus of 0 returns the right argument unchanged, so no division by zero takes place.
  EXPECT_DOUBLE_EQ(resffd(0, 5, ws), 5);
  EXPECT_DOUBLE_EQ(resffd(5, 0, ws), 0);
  // In doubles 0.3 ÷ 0.1 falls just short of 3, and an exact remainder would come out near 0.1
  // instead of 0.
  EXPECT_DOUBLE_EQ(resffd(0.1, 0.3, ws), 0);  // the quotient is tolerantly integral
  EXPECT_DOUBLE_EQ(maxffm(2.2, ws), 3);
  // With ⎕CT 0.5 the double ceiling keeps its 0.1 limit: ⌈2.2 is 3.
  store80(ws, wsf::qct, _onehlf);
  // 2.2 lies 0.2 above 2, so the full tolerance of 0.5 would pull the ceiling down to 2, while the
  // limit of 0.1 does not reach it.
  EXPECT_DOUBLE_EQ(maxffm(2.2, ws), 3);
}

}  // namespace
}  // namespace zolt::test
