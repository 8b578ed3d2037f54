// The provisional 80-bit conversions the typed loops rely on.
#include "interp/scalar/flt80_provisional.h"

#include <gtest/gtest.h>

#include <cmath>

#include "interp/kernel/resume.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

// Checks the conversions between double, int32 and an 80-bit form held in three parts. dblint
// returns 4 and stores the integer when a double lies within a small margin of an int32, and
// returns 0 otherwise, also one past either end of the range. fltdb and intflt build the 80-bit
// form, and dblflt turns it back into a double or raises when it cannot fit.
TEST(Flt80, IntegralTest) {
  int32_t v = 0;
  EXPECT_EQ(dblint(3.0, v), 4);
  EXPECT_EQ(v, 3);
  EXPECT_EQ(dblint(-2147483648.0, v), 4);
  EXPECT_EQ(v, INT32_MIN);
  EXPECT_EQ(dblint(std::nextafter(3.0, 0.0), v), 4);  // within the margin
  EXPECT_EQ(v, 3);
  EXPECT_EQ(dblint(1e-15, v), 4);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(dblint(0.0, v), 4);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(dblint(0.5, v), 0);
  EXPECT_EQ(dblint(2147483648.0, v), 0);
  EXPECT_EQ(dblint(-2147483649.0, v), 0);
  EXPECT_EQ(dblint(3.0001, v), 0);
}

class Flt80Ws : public WsTest {};

TEST_F(Flt80Ws, Conversions) {
  for (double d : {1.0, -2.5, 1e-13, 12345.678, -1e300}) {
    const Flt80 f = fltdb(d);
    EXPECT_EQ(dblflt(f.se, f.hi, f.lo, ws), d);
  }
  const Flt80 one = fltdb(1.0);
  EXPECT_EQ(one.se, 0x3FFF);
  EXPECT_EQ(one.hi, 0x80000000u);
  const Flt80 m = intflt(INT32_MIN);
  // The word is the sign bit plus 16383 + 31, so with only the leading bit set in hi the value is
  // ¯(2*31).
  EXPECT_EQ(m.se, 0xC01E);
  EXPECT_EQ(m.hi, 0x80000000u);
  EXPECT_EQ(dblflt(m.se, m.hi, m.lo, ws), -2147483648.0);
  EXPECT_EQ(intflt(0).se, 0);
  // ⎕CT of a clear workspace.
  const Flt80 ct = load_flt80(ws, wsf::qct);
  EXPECT_NEAR(dblflt(ct.se, ct.hi, ct.lo, ws), 1e-13, 1e-27);
  // Beyond the double range: DOMAIN ERROR.
  EXPECT_THROW(dblflt(0x7FFF, 0x80000000u, 0, ws), ParserResume);
}

}  // namespace
}  // namespace zolt::test
