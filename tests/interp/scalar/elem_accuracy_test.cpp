// Accuracy sweep of the 80-bit elementary functions against exact values
// computed once with mpmath (tools/make_elem_reference.py): the largest error
// of each routine, in units of the last place of the exact result's 64-bit
// mantissa, must stay within its bound.
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "interp/kernel/argctl.h"
#include "interp/kernel/resume.h"
#include "interp/scalar/elem_circular.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/tolerance.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using namespace wsf;

struct Ref {
  const char* routine;
  const char* range;  // the routine and the argument range drawn from
  flt80 l, r, z;  // z: the exact result rounded towards zero
  int extra;      // the dropped part, in 1/65536 of z's last place
};

const Ref kRefs[] = {
#include "elem_reference.inc"
};

// |computed - exact| in units of the exact value's last place.
double ulps(flt80 c, const Ref& ref) {
  __extension__ typedef __int128 i128;
  if (ref.z.se == 0) return c.se == 0 ? 0 : INFINITY;
  if (c.se == 0 || c.neg() != ref.z.neg()) return INFINITY;
  const int shift = int(c.exp()) - int(ref.z.exp());
  if (shift > 40 || shift < -40) return INFINITY;
  i128 cv = i128(c.m) << 16;
  cv = shift >= 0 ? cv << shift : cv >> -shift;
  const i128 rv = (i128(ref.z.m) << 16) + ref.extra;
  const i128 d = cv > rv ? cv - rv : rv - cv;
  return double(d) / 65536.0;
}

using Routine = void (*)(Ws&);

const std::map<std::string, Routine> kRoutines = {
    {"log_4", log_4},         {"logd", logd},           {"star_4", star_4},
    {"stard", stard},         {"fact_4", fact_4},       {"bc", bc},
    {"circlm", circlm},       {"apl_sin", apl_sin},     {"apl_cos", apl_cos},
    {"apl_tan", apl_tan},     {"arcsin", arcsin},       {"arccos", arccos},
    {"arctan", arctan},       {"apl_sinh", apl_sinh},   {"apl_cosh", apl_cosh},
    {"apl_tanh", apl_tanh},   {"apl_asinh", apl_asinh}, {"apl_acosh", apl_acosh},
    {"apl_atanh", apl_atanh}, {"circ0", circ0},         {"circ4", circ4},
    {"circ4u", circ4u},
};

// Largest error allowed per range, in units of the last place: the measured
// maximum with a quarter's margin. Where it passes a few units, the cause is
// in the fixed constants and tables or in the truncating arithmetic, not in
// the routines: with rounded constants, freely fitted tables and a rounding
// 64-bit addition the same sweep stays within 50 units, except where an
// argument is reduced in 64 bits (sine of large arguments, e*x of large x).
// - The addition keeps 62 bits of each operand, so a full 64-bit argument
//   loses up to 3 units before the function sees it, magnified by the
//   function's condition (factorial and binomial at large arguments, the
//   logarithm just off 1).
// - e*x reduces x x (1/ln 2) in 64 bits, and _invln2 lies 14 units below
//   1/ln 2: the error grows with |x| (exponential, sinh, cosh, and power
//   through e*(R x ln L)).
// - Sine reduces modulo _twopi in 64 bits, and _onepi, _pid2, _twopi lie 7
//   units below π, π/2, 2π: the error grows with |x| and with nearness to a
//   zero of the result.
// - _ln2d2 lies 12 units above ln 2 ÷ 2 (logarithm far from 1).
// - The fixed end coefficients cap _lnc at 2*-59 and _sinp at 2*-58.6 (their
//   error at s = 0 and u = 0, where only the end coefficients count);
//   _etop1 and _etoq1 reach 2*-60, all their degrees allow, and the square
//   that gives 2*f doubles it.
const std::map<std::string, double> kBound = {
    {"apl_acosh 1.0..1.0e+10", 20},
    {"apl_acosh 1.0..2.0", 132},
    {"apl_asinh -1.0e+10..1.0e+10", 16},
    {"apl_asinh -2.0..2.0", 72},
    {"apl_atanh -1.0..1.0", 52},
    {"apl_atanh 1.0e-6..0.01", 44},
    {"apl_cos -1.5..1.5", 148},
    {"apl_cos -100.0..100.0", 37156},
    {"apl_cosh -2.0..2.0", 88},
    {"apl_cosh -700.0..700.0", 18236},
    {"apl_sin -1.5..1.5", 60},
    {"apl_sin -100.0..100.0", 140528},
    {"apl_sin 1.0e-12..0.001", 68},
    {"apl_sinh -2.0..2.0", 92},
    {"apl_sinh -700.0..700.0", 16104},
    {"apl_sinh 1.0e-6..0.01", 12},
    {"apl_tan -1.5..1.5", 220},
    {"apl_tan -100.0..100.0", 23088},
    {"apl_tanh -1.0..1.0", 44},
    {"apl_tanh -30.0..30.0", 16},
    {"apl_tanh 1.0e-6..0.01", 28},
    {"arccos -1.0..1.0", 32},
    {"arcsin -1.0..1.0", 28},
    {"arcsin 1.0e-6..0.001", 8},
    {"arctan -1.0..1.0", 8},
    {"arctan -1.0e+20..-1.0", 16},
    {"arctan 1.0..1.0e+20", 16},
    {"bc 0.0..60.0", 10184},
    {"circ0 -1.0..1.0", 44},
    {"circ4 -1.0e+10..1.0e+10", 8},
    {"circ4 -2.0..2.0", 8},
    {"circ4u -2.0..-1.0", 60},
    {"circ4u 1.0..1.0e+10", 8},
    {"circlm -1.0e+10..1.0e+10", 16},
    {"fact_4 -20.0..170.0", 4704},
    {"fact_4 0.0..1.0", 12},
    {"log_4 0.5..2.0", 356},
    {"log_4 0.99999905..1.000001", 40},
    {"log_4 1.0e-300..1.0e+300", 24},
    {"logd 1.0e-30..1.0e+30", 20},
    {"star_4 -1.0..1.0", 68},
    {"star_4 -700.0..700.0", 18264},
    {"star_4 1.0e-10..0.001", 12},
    {"stard -20.0..20.0", 892},
    {"stard base -1.0e+6..-1.0e-6", 120},
    {"stard base 1.0e-30..1.0e+30", 8},
};

class ElemAccuracy : public test::WsTest {};

TEST_F(ElemAccuracy, WithinBoundsOfExactValues) {
  struct Worst {
    double err = 0;
    const Ref* at = nullptr;
    int count = 0;
  };
  std::map<std::string, Worst> worst;
  for (const Ref& ref : kRefs) {
    auto fn = kRoutines.find(ref.routine);
    ASSERT_NE(fn, kRoutines.end()) << ref.routine;
    ws.w8(argl + ac::atype, kElemFloat);
    ws.w8(argr + ac::atype, kElemFloat);
    store80(ws, regL, ref.l);
    store80(ws, regR, ref.r);
    store80(ws, regZ, flt80{});
    double err;
    try {
      fn->second(ws);
      err = ulps(load80(ws, regZ), ref);
    } catch (const ParserResume&) {
      err = INFINITY;
    }
    Worst& w = worst[ref.range];
    w.count++;
    if (err >= w.err) {
      w.err = err;
      w.at = &ref;
    }
  }
  for (const auto& [name, w] : worst) {
    std::printf("%-28s %3d cases, largest error %10.1f ulp at L=%04X %016llX R=%04X %016llX\n",
                name.c_str(), w.count, w.err, w.at->l.se, (unsigned long long)w.at->l.m,
                w.at->r.se, (unsigned long long)w.at->r.m);
    auto b = kBound.find(name);
    if (b != kBound.end()) {
      EXPECT_LE(w.err, b->second) << name;
    }
  }
}

}  // namespace
}  // namespace zolt
