// Monadic typed loops: booleans and integers, and the floating loops.
#include "interp/scalar/kernels_monadic.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interp/kernel/argctl.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/kernels_monadic_flt.h"
#include "kernel_fixture.h"

namespace zolt::test {
namespace {

// Runs the one-argument loops over booleans, integers and doubles, and checks both the stored
// results and the way a loop declines or fails. A return of 0 means the result is complete,
// K_ELEMENT_PATH and K_REDO_FLOAT hand the work back to the caller, 4 reports an integer result
// that does not fit, and a domain error is raised rather than returned. The tests share a
// workspace whose fields also steer the loops: the argument type, index origin, comparison
// tolerance, random seed and poll counters.
class Monadic : public KernelTest {
 protected:
  // xmnxb receives a bare byte pointer for integers and doubles alike, so the element type must be
  // stored in the right argument's control fields before it is called.
  void right_type(uint8_t t) { ws.w8(wsf::argr + ac::atype, t); }
  // Calls a kernel with flags 0 and a step of one stored item. The cursors are local, so a test
  // that checks their movement has to call the kernel itself. count is in elements, also when the
  // argument is packed bits.
  template <class Z, class R>
  int run(MonadicKernel k, PrimCode p, std::vector<Z>& z, std::vector<R>& r, uint32_t count) {
    uint8_t *zc = bytes(z), *rc = bytes(r);
    return k(0, primoff(p), zc, rc, sizeof(R), count, ws);
  }
};

TEST_F(Monadic, NotOnBooleanWordsComplementsWholeWords) {
  auto r = bits("101");
  std::vector<uint32_t> z(1);
  EXPECT_EQ(run(xmnbb, P_NOT, z, r, 3), 0);
  EXPECT_EQ(text_of(z, 3), "010");
  // 101 with zero padding is A0000000 in hex, and its complement is 5FFFFFFF.
  EXPECT_EQ(z[0], 0x5FFFFFFFu);  // the pad bits complemented too
  // 41 bits fill one word and 9 bits of a second, so the loop has to go on into a partly used
  // word.
  auto big = bits(std::string(40, '1') + "0");
  std::vector<uint32_t> zz(2);
  EXPECT_EQ(run(xmnbb, P_NOT, zz, big, 41), 0);
  EXPECT_EQ(text_of(zz, 41), std::string(40, '0') + "1");
}

TEST_F(Monadic, BooleanToInteger) {
  struct Case {
    PrimCode p;
    std::vector<int32_t> z;
  };
  // The argument is 1 0 1 throughout. Factorial gives 1 for both values because 0! is 1.
  const Case cases[] = {
      {P_MINUS, {-1, 0, -1}}, {P_PLUS, {1, 0, 1}},  {P_TIMES, {1, 0, 1}}, {P_FLOOR, {1, 0, 1}},
      {P_CEIL, {1, 0, 1}},    {P_MAG, {1, 0, 1}},   {P_FACT, {1, 1, 1}},  {P_FILL, {0, 0, 0}},
  };
  for (const auto& c : cases) {
    auto r = bits("101");
    std::vector<int32_t> z(3, 99);
    EXPECT_EQ(run(xmnbi, c.p, z, r, 3), 0);
    EXPECT_EQ(z, c.z) << int(c.p);
  }
  auto r = bits("101");
  std::vector<int32_t> z(3);
  // Reciprocal has no loop with an integer result, so the kernel declines it; xmnbf handles the
  // same primitive with a floating result.
  EXPECT_EQ(run(xmnbi, P_DIV, z, r, 3), K_ELEMENT_PATH);
}

TEST_F(Monadic, RollOfBooleansGivesTheOriginAndAdvancesTheSeed) {
  auto r = bits("11");
  std::vector<int32_t> z(2);
  set_io(0);
  EXPECT_EQ(run(xmnbi, P_ROLL, z, r, 2), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{0, 0}));
  // A roll of 1 has one possible outcome, yet it must still use up a random number: 16807 goes to
  // 282475249 and then to 1622650073, multiplying by 16807 modulo 2147483647.
  EXPECT_EQ(ws[wsf::qrl], 1622650073u);  // two steps from 16807
  auto zero = bits("10");
  // A roll of 0 has no values to choose from, so the second element raises a domain error.
  EXPECT_EQ(apl_error([&] { run(xmnbi, P_ROLL, z, zero, 2); }), E_DOMAIN);
}

TEST_F(Monadic, NotOnNumbersChecksEachValue) {
  right_type(T_INT);
  std::vector<int32_t> r{0, 1, 1, 0};
  std::vector<uint32_t> z(1);
  EXPECT_EQ(run(xmnxb, P_NOT, z, r, 4), 0);
  EXPECT_EQ(text_of(z, 4), "1001");
  EXPECT_EQ(z[0] & 0x0FFFFFFFu, 0x0FFFFFFFu);  // pad bits 1
  std::vector<int32_t> two{1, 2};
  EXPECT_EQ(apl_error([&] { run(xmnxb, P_NOT, z, two, 2); }), E_DOMAIN);
  right_type(T_FLT);
  std::vector<double> f{1.0, 0.0};
  EXPECT_EQ(run(xmnxb, P_NOT, z, f, 2), 0);
  EXPECT_EQ(text_of(z, 2), "01");
  // A double is accepted only if it stands for 0 or 1, so 0.5 raises a domain error.
  std::vector<double> half{0.5};
  EXPECT_EQ(apl_error([&] { run(xmnxb, P_NOT, z, half, 1); }), E_DOMAIN);
  // 40 integers: two words.
  right_type(T_INT);
  std::vector<int32_t> many(40, 1);
  std::vector<uint32_t> zz(2);
  EXPECT_EQ(run(xmnxb, P_NOT, zz, many, 40), 0);
  EXPECT_EQ(text_of(zz, 40), std::string(40, '0'));
}

TEST_F(Monadic, IntegerToInteger) {
  struct Case {
    PrimCode p;
    std::vector<int32_t> r, z;
    int code;
  };
  // z is left empty in rows with a nonzero code, as it is not compared there. In the rows {1,
  // INT32_MIN} and {3, 13} it is the second element that fails, which shows that the result cursor
  // stays at the start even after a good first element.
  const Case cases[] = {
      {P_MINUS, {0, 5, -7}, {0, -5, 7}, 0},
      {P_MINUS, {1, INT32_MIN}, {}, 4},
      {P_MAG, {-3, 4}, {3, 4}, 0},
      {P_MAG, {INT32_MIN}, {}, 4},
      {P_TIMES, {-5, 0, 3}, {-1, 0, 1}, 0},
      {P_FLOOR, {-5, 0, 3}, {-5, 0, 3}, 0},
      {P_CEIL, {-5, 0, 3}, {-5, 0, 3}, 0},
      {P_FACT, {0, 12}, {1, 479001600}, 0},
      {P_FACT, {3, 13}, {}, 4},
      {P_FILL, {8, 9}, {0, 0}, 0},
      {P_LOG, {1}, {}, K_ELEMENT_PATH},
  };
  for (const auto& c : cases) {
    auto r = c.r;
    std::vector<int32_t> z(r.size(), 99);
    uint8_t *zc = bytes(z), *rc = bytes(r);
    EXPECT_EQ(xmnii(0, primoff(c.p), zc, rc, 4, uint32_t(r.size()), ws), c.code) << int(c.p);
    if (c.code == 0) {
      EXPECT_EQ(z, c.z) << int(c.p);
      EXPECT_EQ(moved(zc, z), ptrdiff_t(4 * r.size()));
    } else {
      EXPECT_EQ(zc, bytes(z));  // cursors written back only on completion
    }
  }
  std::vector<int32_t> r{2, -1}, z(2);
  // A negative factorial and a roll of 0 raise domain errors, unlike the overflow of 13!, which is
  // returned as code 4.
  EXPECT_EQ(apl_error([&] { run(xmnii, P_FACT, z, r, 2); }), E_DOMAIN);
  std::vector<int32_t> rr{5, 0};
  EXPECT_EQ(apl_error([&] { run(xmnii, P_ROLL, z, rr, 2); }), E_DOMAIN);
}

TEST_F(Monadic, BooleanAndIntegerToFloat) {
  auto b = bits("10");
  std::vector<double> z(2, 99);
  EXPECT_EQ(run(xmnbf, P_MINUS, z, b, 2), 0);
  EXPECT_EQ(z[0], -1.0);
  // -0.0 compares equal to 0.0, so the sign of a negated zero needs this separate check.
  EXPECT_FALSE(negative_zero(z[1]));
  auto one = bits("1");
  EXPECT_EQ(run(xmnbf, P_DIV, z, one, 1), 0);
  EXPECT_EQ(z[0], 1.0);
  EXPECT_EQ(run(xmnbf, P_LOG, z, one, 1), 0);
  EXPECT_EQ(z[0], 0.0);
  // b holds 1 0, and the 0 makes both the reciprocal and the logarithm domain errors. With the
  // single 1 above, both succeed.
  EXPECT_EQ(apl_error([&] { run(xmnbf, P_DIV, z, b, 2); }), E_DOMAIN);
  EXPECT_EQ(apl_error([&] { run(xmnbf, P_LOG, z, b, 2); }), E_DOMAIN);
  EXPECT_EQ(run(xmnbf, P_ROLL, z, b, 2), K_ELEMENT_PATH);

  std::vector<int32_t> i{4, 0, -2};
  // The assignment inside the call resizes z to three elements before run takes its address; z
  // held two until then.
  EXPECT_EQ(run(xmnif, P_MINUS, z = std::vector<double>(3), i, 3), 0);
  EXPECT_EQ(z, (std::vector<double>{-4, 0, 2}));
  EXPECT_FALSE(negative_zero(z[1]));
  std::vector<int32_t> four{4};
  EXPECT_EQ(run(xmnif, P_DIV, z, four, 1), 0);
  EXPECT_EQ(z[0], 0.25);
  EXPECT_EQ(apl_error([&] { run(xmnif, P_DIV, z, i, 3); }), E_DOMAIN);
  std::vector<int32_t> m{INT32_MIN};
  // The magnitude 2147483648 does not fit an integer, so xmnii answers 4 for it, but a double
  // holds it exactly.
  EXPECT_EQ(run(xmnif, P_MAG, z, m, 1), 0);
  EXPECT_EQ(z[0], 2147483648.0);
  std::vector<int32_t> one_i{1};
  EXPECT_EQ(run(xmnif, P_STAR, z, one_i, 1), 0);
  EXPECT_EQ(z[0], 2.718281828459045);
  EXPECT_EQ(run(xmnif, P_CIRCLE, z, one_i, 1), 0);
  EXPECT_EQ(z[0], 3.141592653589793);
  std::vector<int32_t> neg{-1};
  EXPECT_EQ(apl_error([&] { run(xmnif, P_LOG, z, neg, 1); }), E_DOMAIN);
  EXPECT_EQ(run(xmnif, P_FACT, z, one_i, 1), K_ELEMENT_PATH);
}

TEST_F(Monadic, FloatToFloat) {
  std::vector<double> r{0.0, -2.5, 7.0}, z(3);
  EXPECT_EQ(run(xmnff, P_MINUS, z, r, 3), 0);
  EXPECT_EQ(z, (std::vector<double>{0.0, 2.5, -7.0}));
  EXPECT_FALSE(negative_zero(z[0]));
  EXPECT_EQ(run(xmnff, P_TIMES, z, r, 3), 0);
  EXPECT_EQ(z, (std::vector<double>{0.0, -1.0, 1.0}));
  EXPECT_EQ(run(xmnff, P_MAG, z, r, 3), 0);
  EXPECT_EQ(z, (std::vector<double>{0.0, 2.5, 7.0}));
  std::vector<double> big{800.0};
  // e to the 800 is beyond the largest double, about 1.8e308, and must end in a domain error
  // instead of an infinity.
  EXPECT_EQ(apl_error([&] { run(xmnff, P_STAR, z, big, 1); }), E_DOMAIN);
  std::vector<double> half{0.5};
  EXPECT_EQ(run(xmnff, P_DIV, z, half, 1), K_ELEMENT_PATH);  // ÷ of a float: element path
  EXPECT_EQ(run(xmnff, P_ROLL, z, half, 1), K_ELEMENT_PATH);
}

TEST_F(Monadic, TolerantFloorAndCeiling) {
  struct Case {
    PrimCode p;
    double x, z;
  };
  // A value very close to an integer counts as that integer: 2.99999999999999 is within 1e-14 of 3
  // and floors to 3, while 2.9999 floors to 2. The ceiling of -0.5 must be a positive zero.
  const Case cases[] = {
      {P_FLOOR, 2.99999999999999, 3},  {P_FLOOR, 2.9999, 2},   {P_FLOOR, -0.5, -1},
      {P_CEIL, -0.5, 0},                {P_FLOOR, 1e-20, 0},    {P_CEIL, 1e-20, 0},
      {P_CEIL, 2.00000000000001, 2},    {P_FLOOR, 1.99999999999999, 2},
      {P_CEIL, 1e-14, 0},               {P_FLOOR, -3, -3},
  };
  for (const auto& c : cases) {
    std::vector<double> r{c.x}, z(1);
    EXPECT_EQ(run(xmnff, c.p, z, r, 1), 0);
    EXPECT_EQ(z[0], c.z) << c.x;
    EXPECT_FALSE(negative_zero(z[0])) << c.x;
  }
  // ⎕CT 0: exact.
  ws.w16(wsf::qct, 0);
  // With the halfword cleared just before, these two words zero all ten bytes from qct on, so
  // nothing of the old tolerance remains.
  ws.w32(wsf::qct + 2, 0);
  ws.w32(wsf::qct + 6, 0);
  std::vector<double> r{2.99999999999999}, z(1);
  EXPECT_EQ(run(xmnff, P_FLOOR, z, r, 1), 0);
  EXPECT_EQ(z[0], 2.0);
}

TEST_F(Monadic, FloatToInteger) {
  std::vector<double> r{-0.1, 0, 7.5};
  std::vector<int32_t> z(3);
  EXPECT_EQ(run(xmnfi, P_TIMES, z, r, 3), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{-1, 0, 1}));
  // The range test applies to the result and not to the argument: 2147483647.5 is above the
  // integer range, but its floor fits. In the same way the ceiling of -2147483648.5 is INT32_MIN.
  std::vector<double> edge{2147483647.5};
  EXPECT_EQ(run(xmnfi, P_FLOOR, z, edge, 1), 0);
  EXPECT_EQ(z[0], 2147483647);
  std::vector<double> low{-2147483648.5};
  EXPECT_EQ(run(xmnfi, P_CEIL, z, low, 1), 0);
  EXPECT_EQ(z[0], INT32_MIN);
  std::vector<double> huge{3e9};
  // When the result itself is out of range the kernel returns K_REDO_FLOAT, telling the caller to
  // repeat the work with floating results.
  EXPECT_EQ(run(xmnfi, P_FLOOR, z, huge, 1), K_REDO_FLOAT);
  std::vector<double> below{-2147483649.0};
  EXPECT_EQ(run(xmnfi, P_CEIL, z, below, 1), K_REDO_FLOAT);
  EXPECT_EQ(run(xmnfi, P_PLUS, z, r, 3), K_ELEMENT_PATH);
  EXPECT_EQ(run(xmnfi, P_FILL, z, r, 3), K_ELEMENT_PATH);
}

TEST_F(Monadic, FloatToIntegerPollsAtTheLastElementAndEvery65536) {
  std::vector<double> r(70000, 1.5);
  std::vector<int32_t> z(70000);
  // A long loop checks for attention itself, after element 4464 and the last.
  const int& polls = count_polls();
  EXPECT_EQ(run(xmnfi, P_FLOOR, z, r, 70000), 0);
  EXPECT_EQ(polls, 2);
  // A loop of 65536 elements or fewer ticks the poll counter once, at its
  // last element; the check runs when the counter reaches -1.
  ws[wsf::atncnt] = 100;
  EXPECT_EQ(run(xmnfi, P_FLOOR, z, r, 65536), 0);
  EXPECT_EQ(ws[wsf::atncnt], 99);
  // One tick takes the counter from 0 to -1, which triggers the check and reloads the counter from
  // atnint, hence 50.
  ws[wsf::atncnt] = 0;
  ws[wsf::atnint] = 50;
  EXPECT_EQ(run(xmnfi, P_FLOOR, z, r, 3), 0);
  EXPECT_EQ(ws[wsf::atncnt], 50);
  EXPECT_EQ(polls, 3);
}

}  // namespace
}  // namespace zolt::test
