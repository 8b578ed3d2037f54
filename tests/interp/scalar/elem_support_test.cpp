// Around the 80-bit elementary functions: the tolerant and exact
// comparisons, the coefficient tables, the polynomial evaluator's register
// contract, the negative-base test of power, the binomial's classification,
// the residue's scratch cells, the selector dispatch of ○, and floor and
// ceiling under any ⎕CT.
#include <cmath>
#include <random>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/approx_tables.h"
#include "interp/scalar/elem_circular.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/elem_residue.h"
#include "interp/scalar/tolerance.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

// Runs the scalar routines directly on workspace cells, with no interpreter line in between. A
// test puts operands into the registers L and R and a type byte into each argument block, calls
// one routine, then reads Z back or checks what the routine left in its cells. The operands and Z
// are shared state that the next set overwrites, so a result must be read before then, while a
// tolerance given to set_ct outlasts later calls of set.
class ElemSupport : public test::WsTest {
 protected:
  // Both arguments get the same type byte, but the registers are loaded in 80-bit form whatever
  // that type is, so passing 7 marks the operands as integers without changing how they are
  // stored.
  void set(double l, double r, uint8_t type = kElemFloat) {
    ws.w8(argl + ac::atype, type);
    ws.w8(argr + ac::atype, type);
    store80(ws, regL, fltdbl(l));
    store80(ws, regR, fltdbl(r));
    move0(regZ, ws);
  }
  void set_ct(double ct) { store80(ws, qct, fltdbl(ct)); }
  // Rounds Z to a double, so a check that needs all 64 mantissa bits must compare load80 of regZ
  // instead.
  double z() { return dblflt(load80(ws, regZ), ws); }
};

TEST_F(ElemSupport, TolerantGreaterOrEqual) {
  // Default ⎕CT: 1 ≥ 1+1E¯14 holds tolerantly, 1 ≥ 1+1E¯12 does not.
  set(1, 1 + 1e-14);
  // The result works like a condition code: 0 when L ≥ R holds, 4 when it does not.
  EXPECT_EQ(ckgte(ws), 0);
  set(1, 1 + 1e-12);
  EXPECT_EQ(ckgte(ws), 4);
  set(2, 1);
  EXPECT_EQ(ckgte(ws), 0);
  set(-3, -2);
  EXPECT_EQ(ckgte(ws), 4);
  // Integers compare exactly whatever ⎕CT is; so does ⎕CT←0.
  set_ct(0.5);
  set(2, 3, 7);
  // A tolerant comparison would accept this pair: the difference of 1 is below 0.5×3 = 1.5.
  EXPECT_EQ(ckgte(ws), 4);
  set_ct(0);
  set(1, 1 + 1e-15);
  EXPECT_EQ(ckgte(ws), 4);
  // The registers are left as they were.
  set_ct(1e-13);
  set(1.5, 2.5);
  // Z gets its marker after set, which writes Z itself; 7 differs from both operands, so a stray
  // copy of either would show.
  store80(ws, regZ, fltdbl(7));
  ckgte(ws);
  EXPECT_EQ(load80(ws, regL), fltdbl(1.5));
  EXPECT_EQ(load80(ws, regR), fltdbl(2.5));
  EXPECT_EQ(load80(ws, regZ), fltdbl(7));
}

TEST_F(ElemSupport, ExactOrder) {
  const double v[] = {-1e300, -2.5, -1, -1e-300, 0, 1e-300, 1, 2.5, 1e300};
  for (double a : v)
    for (double b : v) {
      // Demands exactly ¯1, 0 or 1, not just the right sign: for a = ¯1 and b = 2.5 the expression
      // is 0 - 1 = ¯1.
      EXPECT_EQ(cmp80(fltdbl(a), fltdbl(b)), (a > b) - (a < b)) << a << " " << b;
      set(a, b);
      EXPECT_EQ(ckgee(ws), a >= b ? 0 : 4);
      // The same order again, with each number passed as its sign and exponent word and the two
      // halves of its mantissa.
      const flt80 fa = fltdbl(a), fb = fltdbl(b);
      EXPECT_EQ(ckgter_nofuzz(fa.se, fa.hi(), fa.lo(), fb.se, fb.hi(), fb.lo()), a >= b ? 0 : 4);
    }
}

TEST_F(ElemSupport, CoefficientTables) {
  // Sizes, and the fixed first and last coefficients.
  EXPECT_EQ(std::size(_lnc1), 4u);
  EXPECT_EQ(std::size(_lnc2), 4u);
  EXPECT_EQ(std::size(_etop1), 3u);
  EXPECT_EQ(std::size(_etoq1), 3u);
  EXPECT_EQ(std::size(_gamp), 9u);
  EXPECT_EQ(std::size(_gamq), 7u);
  EXPECT_EQ(std::size(_sinp), 9u);
  EXPECT_EQ(std::size(_arctp), 8u);
  EXPECT_EQ(std::size(_arctq), 8u);
  // The four denominator tables start with an explicit 1, so they can be evaluated by the same
  // loop as the numerators.
  for (const flt80* q : {_lnc2, _etoq1, _gamq, _arctq}) EXPECT_EQ(q[0], _one);
  // The fixed ends, each the flt80 nearest its 21-digit decimal value.
  const struct {
    // The wanted values are bit patterns because a double literal carries only 53 of the 64
    // mantissa bits.
    const char* name;
    flt80 got, want;
  } ends[] = {
      {"_lnc1 first", _lnc1[0], mk80(0x3FFD, 0xD798C3904798653C)},   // 0.421087371217979714272
      {"_lnc1 last", _lnc1[3], mk80(0xC003, 0xC01C81046C108E14)},    // ¯24.0139179559210509743
      {"_lnc2 last", _lnc2[3], mk80(0xC002, 0xC01C81046C108DFC)},    // ¯12.0069589779605254663
      {"_etop1 first", _etop1[0], mk80(0x3FF9, 0xBD2E42AB70BDAA78)}, // 0.0230933477537502336189
      {"_etop1 last", _etop1[2], mk80(0x4009, 0xBD3D047F734DBD64)},  // 1513.90679905433891550
      {"_etoq1 last", _etoq1[2], mk80(0x400B, 0x8881B17C3A652AD0)},  // 4368.21166272755849747
      {"_gamp first", _gamp[0], mk80(0x3FFA, 0xCE75F4DD56EA59D9)},   // 0.0504054608367661918161
      {"_gamp last", _gamp[8], mk80(0x400B, 0xD454719584CD744A)},    // 6794.55546096565243364
      {"_gamq last", _gamq[6], mk80(0x400B, 0xD454719584CD744A)},    // 6794.55546096565243364
      {"_sinp first", _sinp[0], mk80(0x3FD9, 0xCE43A2ED891F05B6)},   // 5.86238129562999999886E¯12
      {"_sinp last", _sinp[8], mk80(0x3FFF, 0xC90FDAA22168C214)},
      {"_arctp first", _arctp[0], mk80(0x3FFB, 0xAE094C9F57FEEDDA)}, // 0.0849786745193336874794
      {"_arctp last", _arctp[7], mk80(0x400B, 0x9E0E0F89FC2E3605)},  // 5057.75758740440392325
      {"_arctq last", _arctq[7], mk80(0x400B, 0x9E0E0F89FC2E3605)},  // 5057.75758740440392325
  };
  for (const auto& e : ends) EXPECT_EQ(e.got, e.want) << e.name;
}

TEST_F(ElemSupport, PolvalKeepsRAndEvaluates) {
  // Coefficients run from the highest power down, with x taken from R: (2×4 - 3)×4 + 5 = 25.
  const flt80 t[3] = {fltdbl(2), fltdbl(-3), fltdbl(5)};  // 2x²-3x+5
  set(0, 4);
  polval(t, 3, ws);
  EXPECT_EQ(z(), 25);
  EXPECT_EQ(load80(ws, regR), fltdbl(4));
}

TEST_F(ElemSupport, NegativeBaseFractions) {
  // The flag is 1 where the exponent is a fraction with an odd denominator, and negative then
  // tells whether its numerator is odd: 1/3 gives 1, 2/5 gives 0, while 0.5 and 3/10 clear the
  // flag.
  struct {
    double r;
    int flag, negative;
  } cases[] = {{1.0 / 3, 1, 1}, {2.0 / 3, 1, 0}, {0.5, 0, 0}, {0.3, 0, 1},
               {-1.0 / 3, 1, 1}, {0.2, 1, 1}, {0.4, 1, 0}};
  for (const auto& c : cases) {
    set(-8, c.r);
    // Starts at a value that no case expects, so a call that fails to set the flag is caught.
    int flag = -1;
    const int negative = raprx(flag, ws);
    EXPECT_EQ(flag, c.flag) << c.r;
    // The sign means something only when the flag is set, so the 1 listed for 0.3 is never
    // compared.
    if (c.flag) {
      EXPECT_EQ(negative, c.negative) << c.r;
    }
    EXPECT_EQ(load80(ws, regL), fltdbl(-8));  // L and R restored
    EXPECT_EQ(load80(ws, regR), fltdbl(c.r));
  }
}

TEST_F(ElemSupport, BinomialClasses) {
  store80(ws, 126, fltdbl(2.5));
  store80(ws, 136, fltdbl(-4));
  store80(ws, 146, fltdbl(0));
  wsoff cursor = 116;
  EXPECT_EQ(bcsub(126, cursor, ws), 136u);
  // The inner call returns the next operand's address, 146, and moves the cursor, which the outer
  // call then sees because it is passed by reference. Three calls at two bytes each take it from
  // 116 to 122.
  bcsub(bcsub(136, cursor, ws), cursor, ws);
  EXPECT_EQ(cursor, 122u);
  EXPECT_EQ(ws.u16(116), 0);
  EXPECT_EQ(ws.u16(118), 0xFFFF);
  EXPECT_EQ(ws.u16(120), 0xFF00);
}

TEST_F(ElemSupport, FactorialOfFullMantissa) {
  // A 64-bit argument whose low bits the addition drops: the product loop
  // still ends at the argument.
  const flt80 x = mk80(0x4001, 0xA99999999999999B);  // 5.3 with low bits set
  // Built from bits because fltdbl(5.3) would leave the low 11 mantissa bits zero and miss the
  // case.
  store80(ws, regR, x);
  move0(regZ, ws);
  fact_4(ws);
  EXPECT_NEAR(z(), std::tgamma(6.3), 1e-12);
}

TEST_F(ElemSupport, ResidueLeavesOperandsInScratchCells) {
  set(3, 7.5);
  resd(ws);
  EXPECT_EQ(z(), 1.5);
  EXPECT_EQ(load80(ws, 56), fltdbl(3));
  EXPECT_EQ(load80(ws, 66), fltdbl(7.5));
  EXPECT_EQ(ws.u8(argr + ac::atype), kElemFloat);
  set(3, 7, 7);
  resd(ws);
  EXPECT_EQ(z(), 1);
  EXPECT_EQ(ws.u8(argr + ac::atype), 7);  // the type byte is put back
}

TEST_F(ElemSupport, CircleDispatchMatchesRoutines) {
  void (*fns[15])(Ws&) = {apl_atanh, apl_acosh, apl_asinh, circ4u, arctan, arccos, arcsin, circ0,
                          apl_sin,   apl_cos,   apl_tan,   circ4,  apl_sinh, apl_cosh, apl_tanh};
  for (int n = -7; n <= 7; n++) {
    // Selectors ¯6 and ¯4 need an argument of at least 1, while ¯7, ¯2, ¯1 and 0 need one within
    // ±1, so no single value suits them all.
    const double x = n == -6 || n == -4 ? 1.75 : 0.375;
    set(0, x);
    fns[n + 7](ws);
    // Saved before the next set overwrites Z, and kept in 80 bits so that the comparison is exact.
    const flt80 direct = load80(ws, regZ);
    set(n, x, 7);
    store80(ws, regL, intflt(n));
    circld(ws);
    EXPECT_EQ(load80(ws, regZ), direct) << n;
  }
  EXPECT_EQ(L_CIRCLD, 0x1156);
  EXPECT_EQ(L_STARD, 0x1141);
  EXPECT_EQ(L_FACT_4, 0x1160);
  EXPECT_EQ(L_RESD, 0x1147);
  EXPECT_EQ(L_NOTO, 0x115A);
}

// The double tier's rule (its tolerant floor and ceiling), the oracle that
// the 80-bit routines must agree with.
double ceil_rule(double x, double t) {
  const double f = std::floor(x);
  if (x == f) return x;
  // A tolerance as large as x itself gives 0: 0.04 under 0.05 yields 0, not 1.
  if (t >= std::fabs(x)) return 0;
  const double d = x - f;
  // The 0.1 cap keeps floor from passing ceiling under a large tolerance. For 3.5 under 0.5, the
  // distance 0.5 is below 0.5×3, so without the cap ceiling would give 3 and floor 4.
  return d < t * std::fabs(f) && d < 0.1 ? f : f + 1;
}
// Mirrors ceil_rule, measuring from the integer above: 2.96 under 0.05 is 0.04 away from 3, below
// both 0.15 and 0.1, so it gives 3.
double floor_rule(double x, double t) {
  const double c = std::ceil(x);
  if (x == c) return x;
  if (t >= std::fabs(x)) return 0;
  const double d = c - x;
  return d < t * std::fabs(c) && d < 0.1 ? c : c - 1;
}

TEST_F(ElemSupport, FloorAtMostCeilingUnderAnyTolerance) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> frac(0, 1);
  for (double t : {0.0, 1e-13, 1e-3, 0.05, 0.3, 0.5, 0.9}) {
    set_ct(t);
    for (int i = 0; i < 400; i++) {
      // Magnitudes stay below 2048, of either sign, and about a quarter of the values are shifted
      // by a whole number from 0 to 20.
      const double x = std::ldexp(frac(rng), int(rng() % 12)) * (rng() & 1 ? -1 : 1) +
                       (rng() % 4 == 0 ? std::round(frac(rng) * 20) : 0);
      set(0, x);
      minm(ws);
      const double fl = z();
      set(0, x);
      maxm(ws);
      const double ce = z();
      // Checked apart from the two rules, so it would still catch a crossing if they were changed
      // together with the routines.
      EXPECT_LE(fl, ce) << x << " under " << t;
      EXPECT_EQ(fl, floor_rule(x, t)) << x << " under " << t;
      EXPECT_EQ(ce, ceil_rule(x, t)) << x << " under " << t;
    }
  }
}

}  // namespace
}  // namespace zolt
