// Edge cases of the 80-bit elementary functions, as a table of APL
// expressions with the routine that computes them, the arguments and the
// expected result (exact, near, or DOMAIN ERROR).
#include <cmath>
#include <string>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/elem_circular.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/elem_residue.h"
#include "interp/scalar/tolerance.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

// Feeds single elements to the scalar routines and checks what comes back. run() puts the
// arguments into regL and regR with their types in argl and argr, calls the routine through its
// pointer, and reports whether it raised DOMAIN ERROR; otherwise the result is in regZ and is
// judged by the row's Expect value. The comparison tolerance lives in the workspace and is put
// back before each table row, so the rows do not depend on their order.
enum Expect { EXACT, NEAR, SHOWN, DOMAIN, BETWEEN };
using Routine = void (*)(Ws&);
constexpr double kDefaultCt = -1;  // leave ⎕CT at its clear-workspace value

struct Case {
  // Used only in failure messages; the routine and arguments are given separately and must be kept
  // in step with it by hand.
  const char* apl;  // the expression, as typed
  Routine fn;
  double l, r;      // arguments (l unused by monadic routines)
  Expect expect;
  // The expected result. EXACT: Z is z as a double; NEAR: within 1E¯17
  // relative; SHOWN: within 1E¯16, the 17 digits a double shows (for
  // arguments that a double rounds, as ÷3 or 0.3); BETWEEN: |Z| <= z.
  long double z;
  // The default of -1 is only a marker and is never stored. A row that sets 0 really does run with
  // a tolerance of 0.
  double ct = kDefaultCt;
};

const long double kPi = 3.14159265358979323846264L;

// Some rows belong together. A negative base works with an exponent such as 1÷3 or 2÷3, whose
// denominator is odd, but 0.5 and 0.3 (3÷10) are DOMAIN ERRORs. A ⎕CT of 0.5 does not mean a
// distance of 0.5: ⌈2.05 gives 2 while ⌈2.2 still gives 3. Rows with NEAR or SHOWN need a non-zero
// expected value, because the check divides by it.
const Case kCases[] = {
    // power and exponential
    {"0*0", stard, 0, 0, EXACT, 1},
    {"0*5", stard, 0, 5, EXACT, 0},
    {"0*¯1", stard, 0, -1, DOMAIN, 0},
    {"2*10", stard, 2, 10, EXACT, 1024},
    {"2*¯1", stard, 2, -1, EXACT, 0.5},
    {"¯2*3", stard, -2, 3, EXACT, -8},
    {"4*0.5", stard, 4, 0.5, NEAR, 2},
    {"2*0.5", stard, 2, 0.5, NEAR, 1.41421356237309504880L},
    {"¯8*÷3", stard, -8, 1.0 / 3, SHOWN, -2},
    {"¯8*2÷3", stard, -8, 2.0 / 3, SHOWN, 4},
    {"¯8*0.5", stard, -8, 0.5, DOMAIN, 0},
    {"¯8*¯÷3", stard, -8, -1.0 / 3, SHOWN, -0.5},
    {"¯8*¯0.5", stard, -8, -0.5, DOMAIN, 0},
    {"¯8*0.3", stard, -8, 0.3, DOMAIN, 0},
    {"2*0.3", stard, 2, 0.3, SHOWN, 1.23114441334491628449L},
    {"*0", star_4, 0, 0, EXACT, 1},
    {"*1", star_4, 0, 1, NEAR, 2.71828182845904523536L},
    {"*¯800", star_4, 0, -800, EXACT, 0},
    {"*800", star_4, 0, 800, DOMAIN, 0},
    // logarithm
    {"1⍟1", logd, 1, 1, EXACT, 1},
    {"⍟1", log_4, 0, 1, EXACT, 0},
    {"2⍟1", logd, 2, 1, EXACT, 0},
    {"⍟2", log_4, 0, 2, NEAR, 0.693147180559945309417L},
    {"2⍟8", logd, 2, 8, NEAR, 3},
    {"10⍟1E¯5", logd, 10, 1e-5, SHOWN, -5},
    {"⍟0", log_4, 0, 0, DOMAIN, 0},
    {"⍟¯1", log_4, 0, -1, DOMAIN, 0},
    {"0⍟5", logd, 0, 5, DOMAIN, 0},
    {"1⍟5", logd, 1, 5, DOMAIN, 0},
    // factorial and binomial
    {"!0", fact_4, 0, 0, EXACT, 1},
    {"!5", fact_4, 0, 5, EXACT, 120},
    {"!0.5", fact_4, 0, 0.5, NEAR, 0.886226925452758013649L},
    {"!¯0.5", fact_4, 0, -0.5, NEAR, 1.77245385090551602730L},
    {"!¯1.5", fact_4, 0, -1.5, NEAR, -3.54490770181103205460L},
    {"!¯1", fact_4, 0, -1, DOMAIN, 0},
    {"!2000", fact_4, 0, 2000, DOMAIN, 0},
    {"2!5", bc, 2, 5, EXACT, 10},
    {"5!2", bc, 5, 2, EXACT, 0},
    {"2!¯3", bc, 2, -3, EXACT, 6},
    {"¯1!3", bc, -1, 3, EXACT, 0},
    {"¯3!¯1", bc, -3, -1, EXACT, 1},
    {"¯3!¯2", bc, -3, -2, EXACT, -2},
    {"¯2!¯3", bc, -2, -3, EXACT, 0},
    {"1E15!¯1", bc, 1e15, -1, EXACT, 1},
    {"3!¯5", bc, 3, -5, NEAR, -35},
    {"¯5!¯3", bc, -5, -3, EXACT, 6},
    {"¯7!¯4", bc, -7, -4, EXACT, -20},
    // C(2E15, 1E15) overflows: at once, not after billions of quotients
    {"¯2000000000000001!¯1000000000000001", bc, -2000000000000001.0, -1000000000000001.0, DOMAIN,
     0},
    {"1000000000000000!¯1000000000000002", bc, 1e15, -1000000000000002.0, DOMAIN, 0},
    {"3!¯1", bc, 3, -1, EXACT, -1},
    {"0.5!¯1", bc, 0.5, -1, DOMAIN, 0},
    {"0.5!1.5", bc, 0.5, 1.5, NEAR, 1.5},
    // circular and hyperbolic
    {"○1", circlm, 0, 1, NEAR, kPi},
    {"1○0", apl_sin, 0, 0, EXACT, 0},
    {"2○0", apl_cos, 0, 0, NEAR, 1},
    {"1○○0.5", apl_sin, 0, kPi / 2, NEAR, 1},
    {"1○1", apl_sin, 0, 1, NEAR, 0.841470984807896506653L},
    {"2○1", apl_cos, 0, 1, NEAR, 0.540302305868139717401L},
    {"3○1", apl_tan, 0, 1, NEAR, 1.55740772465490223051L},
    {"¯3○1", arctan, 0, 1, NEAR, kPi / 4},
    {"¯1○¯1E¯10", arcsin, 0, -1e-10, EXACT, -1e-10},
    {"¯1○0.5", arcsin, 0, 0.5, NEAR, kPi / 6},
    {"0○1", circ0, 0, 1, EXACT, 0},
    {"0○1.5", circ0, 0, 1.5, DOMAIN, 0},
    {"¯1○1.5", arcsin, 0, 1.5, DOMAIN, 0},
    {"¯4○¯2", circ4u, 0, -2, NEAR, 1.73205080756887729353L},
    {"¯4○0.5", circ4u, 0, 0.5, DOMAIN, 0},
    {"4○1", circ4, 0, 1, NEAR, 1.41421356237309504880L},
    {"1○2*52", apl_sin, 0, 4503599627370496.0, DOMAIN, 0},
    {"1○¯1E15", apl_sin, 0, -1e15, BETWEEN, 1},
    {"5○1E¯10", apl_sinh, 0, 1e-10, EXACT, 1e-10},
    {"5○1", apl_sinh, 0, 1, NEAR, 1.17520119364380145689L},
    {"6○1", apl_cosh, 0, 1, NEAR, 1.54308063481524377848L},
    {"5○1000", apl_sinh, 0, 1000, DOMAIN, 0},
    {"7○1000", apl_tanh, 0, 1000, EXACT, 1},
    {"7○¯1000", apl_tanh, 0, -1000, EXACT, -1},
    {"7○23", apl_tanh, 0, 23, EXACT, 1},
    {"7○0.5", apl_tanh, 0, 0.5, NEAR, 0.462117157260009758502L},
    {"¯5○1", apl_asinh, 0, 1, NEAR, 0.881373587019543025232L},
    {"¯6○1", apl_acosh, 0, 1, EXACT, 0},
    {"¯6○0.5", apl_acosh, 0, 0.5, DOMAIN, 0},
    {"¯7○0.5", apl_atanh, 0, 0.5, NEAR, 0.549306144334054845697L},
    {"¯7○1", apl_atanh, 0, 1, DOMAIN, 0},
    // circld: selector checks and dispatch
    {"2.5○1", circld, 2.5, 1, DOMAIN, 0},
    {"8○1", circld, 8, 1, DOMAIN, 0},
    {"¯8○1", circld, -8, 1, DOMAIN, 0},
    {"7○1000", circld, 7, 1000, EXACT, 1},
    {"¯2○¯1", circld, -2, -1, NEAR, kPi},
    {"¯7○0.5", circld, -7, 0.5, NEAR, 0.549306144334054845697L},
    // floor, ceiling, residue, maximum, minimum
    {"⌈2.00000000000001", maxm, 0, 2.00000000000001, EXACT, 2},
    {"⌊1.99999999999999", minm, 0, 1.99999999999999, EXACT, 2},
    {"⌈2.1", maxm, 0, 2.1, EXACT, 3},
    {"⌊2.1", minm, 0, 2.1, EXACT, 2},
    {"⌊¯1E¯14", minm, 0, -1e-14, EXACT, 0},
    {"⌈1E¯14", maxm, 0, 1e-14, EXACT, 0},
    {"⌊0.5", minm, 0, 0.5, EXACT, 0},
    {"⌈0.5", maxm, 0, 0.5, EXACT, 1},
    {"⌊¯0.5", minm, 0, -0.5, EXACT, -1},
    {"⌈¯0.5", maxm, 0, -0.5, EXACT, 0},
    {"⌊2*70", minm, 0, 1180591620717411303424.0, EXACT, 1180591620717411303424.0},
    {"⌈2.00000000000001 ⍝ ⎕CT←0", maxm, 0, 2.00000000000001, EXACT, 3, 0},
    {"⌈2.2 ⍝ ⎕CT←0.5", maxm, 0, 2.2, EXACT, 3, 0.5},
    {"⌊2.2 ⍝ ⎕CT←0.5", minm, 0, 2.2, EXACT, 2, 0.5},
    {"⌈2.05 ⍝ ⎕CT←0.5", maxm, 0, 2.05, EXACT, 2, 0.5},
    {"⌊2.95 ⍝ ⎕CT←0.5", minm, 0, 2.95, EXACT, 3, 0.5},
    {"⌊0.4 ⍝ ⎕CT←0.5", minm, 0, 0.4, EXACT, 0, 0.5},
    {"⌈7 ⍝ ⎕CT←0.5", maxm, 0, 7, EXACT, 7, 0.5},
    {"⌊¯7 ⍝ ⎕CT←0.5", minm, 0, -7, EXACT, -7, 0.5},
    {"3|7", resd, 3, 7, EXACT, 1},
    {"¯3|7", resd, -3, 7, EXACT, -2},
    {"3|¯7", resd, 3, -7, EXACT, 2},
    {"0|7", resd, 0, 7, EXACT, 7},
    {"3|0", resd, 3, 0, EXACT, 0},
    {"0.1|0.3", resd, 0.1, 0.3, EXACT, 0},
    {"1|2.25", resd, 1, 2.25, EXACT, 0.25},
    {"|¯2.5", resm, 0, -2.5, EXACT, 2.5},
    {"3⌈¯5", maxd, 3, -5, EXACT, 3},
    {"¯3⌊¯5", mind, -3, -5, EXACT, -5},
    {"0⌈¯0.5", maxd, 0, -0.5, EXACT, 0},
    {"¯3⌈3", maxd, -3, 3, EXACT, 3},
    {"3⌊¯3", mind, 3, -3, EXACT, -3},
    // booleans and the zero fill
    {"1∧0.5", ando, 1, 0.5, DOMAIN, 0},
    {"2∨0", oro, 2, 0, DOMAIN, 0},
    {"1∧1", ando, 1, 1, EXACT, 1},
    {"1∧0", ando, 1, 0, EXACT, 0},
    {"0∨1", oro, 0, 1, EXACT, 1},
    {"~0", noto, 0, 0, EXACT, 1},
    {"~1", noto, 0, 1, EXACT, 0},
    {"~2", noto, 0, 2, DOMAIN, 0},
    {"1⍲1", nando, 1, 1, EXACT, 0},
    {"1⍲0", nando, 1, 0, EXACT, 1},
    {"0⍱0", noro, 0, 0, EXACT, 1},
    {"0⍱1", noro, 0, 1, EXACT, 0},
    {"zero fill", sfillo, 3, 4, EXACT, 0},
};

class ElemEdge : public test::WsTest {
 protected:
  // Loads the arguments as the element fetch does (integral values that fit
  // 32 bits as integers, others as floating point) and runs the routine.
  // Returns true when it raised DOMAIN ERROR.
  bool run(const Case& c) {
    auto load = [&](wsoff block, wsoff reg, double v) {
      int32_t n;
      // The test for a whole number must be exact. dblint alone would accept 2.00000000000001 as
      // 2, and the ceiling rows, above all the one with ⎕CT 0 that expects 3, would lose the
      // fraction they are about.
      const bool integral = v == std::floor(v) && std::fabs(v) < 2147483647.0;
      ws.w8(block + ac::atype, integral ? 7 : kElemFloat);
      // n is read only after dblint has succeeded and set it; in every other case the value goes
      // in as a converted double.
      store80(ws, reg, integral && dblint(v, n) ? intflt(n) : fltdbl(v));
    };
    load(argl, regL, c.l);
    load(argr, regR, c.r);
    // Clears the result left by the previous case, so a routine that stores nothing cannot pass on
    // an old value.
    move0(regZ, ws);
    // This changes the workspace for good, so a caller that runs several cases has to restore qct
    // itself.
    if (c.ct != kDefaultCt) store80(ws, qct, fltdbl(c.ct));
    try {
      c.fn(ws);
    } catch (const ParserResume&) {
      // ParserResume stands for any APL error, so the number has to be checked as well. A system
      // error is not caught here and fails the test.
      EXPECT_EQ(ws[errnum], E_DOMAIN) << c.apl;
      return true;
    }
    return false;
  }
};

TEST_F(ElemEdge, Table) {
  // Saved before any row can change it; this is the value that rows without a ct of their own run
  // with.
  const flt80 ct = load80(ws, qct);
  for (const Case& c : kCases) {
    store80(ws, qct, ct);
    const bool domain = run(c);
    if (c.expect == DOMAIN) {
      EXPECT_TRUE(domain) << c.apl;
      continue;
    }
    // After an unexpected error regZ holds no result worth comparing. Unlike the EXPECT checks,
    // this one ends the whole table at the first such row.
    ASSERT_FALSE(domain) << c.apl;
    const flt80 z = load80(ws, regZ);
    // The mantissa is an integer with its top bit worth 2^63, so both the bias and 63 come off the
    // exponent: for 1.0 this is 2^63 x 2^(16383 - 16383 - 63) = 1. With a 64-bit long double
    // mantissa nothing is lost.
    const long double zl = std::ldexp((long double)z.m, int(z.exp()) - 16383 - 63) * (z.neg() ? -1 : 1);
    switch (c.expect) {
      case EXACT:
        // The comparison is made in flt80 and not in double, so all 64 mantissa bits must agree
        // with the widened expected value.
        EXPECT_EQ(z, fltdbl(double(c.z))) << c.apl << " gave " << double(zl);
        break;
      case NEAR:
      case SHOWN:
        // The relative error is worked out in long double and only then narrowed. Narrowing the
        // result first would already cost about 1E¯16 and hide what NEAR looks for: 1E¯17 is
        // roughly 92 to 184 units of the 64-bit mantissa's last place.
        EXPECT_NEAR(double((zl - c.z) / c.z), 0.0, c.expect == NEAR ? 1e-17 : 1e-16)
            << c.apl << " gave " << double(zl);
        break;
      case BETWEEN:
        // Only the size is checked: for the sine of ¯1E15 the row asks for a result between ¯1 and
        // 1, not for particular digits.
        EXPECT_LE(std::fabs(double(zl)), c.z) << c.apl;
        break;
      // Such rows have left the loop body before the switch; the label only makes it name every
      // Expect value.
      case DOMAIN:
        break;
    }
  }
}

// The arc functions at ±1 give the constants themselves.
TEST_F(ElemEdge, ArcsAtOneAreTheConstants) {
  // The expected values are flt80 because a double could not hold all the bits of _pid2 or _onepi,
  // and these cases ask for the constants bit for bit.
  const struct {
    const char* apl;
    Routine fn;
    double r;
    flt80 z;
  } cases[] = {{"¯1○1", arcsin, 1, _pid2},
               {"¯1○¯1", arcsin, -1, neg80(_pid2)},
               {"¯2○1", arccos, 1, flt80{}},
               {"¯2○¯1", arccos, -1, _onepi}};
  for (const auto& c : cases) {
    // run() ignores the expectation, so EXACT and 0 merely fill the fields; the real comparison is
    // the next line.
    ASSERT_FALSE(run({c.apl, c.fn, 0, c.r, EXACT, 0})) << c.apl;
    EXPECT_EQ(load80(ws, regZ), c.z) << c.apl;
  }
}

}  // namespace
}  // namespace zolt
