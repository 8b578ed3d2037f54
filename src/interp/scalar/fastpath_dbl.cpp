// Double element routines of the scalar primitives.
#include "interp/scalar/fastpath_dbl.h"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdint>

#include "interp/kernel/errors.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/tolerant_dbl.h"

namespace zolt {

using kern::dblchk;
using kern::poszero;

namespace {

constexpr double kPi = std::bit_cast<double>(0x400921FB54442D18ull);
// How far from an integer a double may lie for tolint.
constexpr double kTolintMargin = std::bit_cast<double>(0x3D5FFFFFFFFFFFFEull);
// Beyond this magnitude sine, cosine and tangent are refused.
constexpr double kTrigLimit = std::bit_cast<double>(0x4320000000099B00ull);

// A library result: DOMAIN ERROR when the library reported an error.
double lib(double v, Ws& ws) {
  if (errno != 0) domner(ws);
  return dblchk(v, ws);
}

// The tolerant ceiling and floor under tolerance t.
double ceiling_t(double x, double t) {
  const double f = std::floor(x);
  if (x == f) return x;
  if (t >= std::fabs(x)) return 0.0;
  const double d = x - f;
  return (d < t * std::fabs(f) && d < 0.1) ? f : f + 1;
}
double floor_t(double x, double t) {
  const double c = std::ceil(x);
  if (x == c) return x;
  if (t >= std::fabs(x)) return 0.0;
  const double d = c - x;
  return (d < t * std::fabs(c) && d < 0.1) ? c : c - 1;
}

}  // namespace

double logffm(double x, Ws& ws) {
  if (!(x > 0)) domner(ws);
  errno = 0;
  return lib(std::log(x), ws);
}

double logffd(double l, double r, Ws& ws) {
  if (!(l > 0) || !(r > 0)) domner(ws);
  errno = 0;
  const double lr = lib(std::log(r), ws);
  errno = 0;
  const double ll = lib(std::log(l), ws);
  // Both logarithms 0 (1⍟1): 1, as in the 80-bit tier, not 0 ÷ 0.
  if (ll == 0 && lr == 0) return 1.0;
  return lr / ll;
}

double starffm(double x, Ws& ws) { return dblchk(std::exp(x), ws); }

double starffd(double l, double r, Ws& ws) {
  if (r == std::ceil(r) && r >= 0 && r < 100) {  // integral exponent: repeated squaring
    auto n = unsigned(r);
    double result = 1, b2 = l;
    while (n > 0) {
      if (n & 1) result *= b2;
      b2 *= b2;
      n >>= 1;
    }
    return dblchk(result, ws);
  }
  errno = 0;
  const double y = poszero(std::pow(l, r));
  if (!kern::nonfinite(y) && errno != EDOM) return y;
  // Overflow, or a negative base with a non-integral exponent: the 80-bit
  // power routine decides.
  store80(ws, wsf::regL, fltdbl(l));
  store80(ws, wsf::regR, fltdbl(r));
  stard(ws);
  return dblflt(load80(ws, wsf::regZ), ws);
}

double circlffm(double x, Ws& ws) { return dblchk(x * kPi, ws); }

double circlffd(double l, double x, Ws& ws) {
  // The selector is read as every integer argument is, by the near-integer
  // rule, so that it is the same in both tiers.
  int32_t n;
  if (!dblint(l, n) || n < -7 || n > 7) domner(ws);
  errno = 0;
  auto sq = [&](double v) {  // a square root whose library error is a DOMAIN ERROR
    const double s = std::sqrt(v);
    if (errno != 0) domner(ws);
    return dblchk(s, ws);
  };
  double y;
  switch (n) {
    case -7: {
      const double t = dblchk(x * x, ws);
      const double s = sq(1 - t);
      const double u = dblchk(dblchk(x + 1, ws) / s, ws);
      y = std::log(u);
      break;
    }
    case -6: {
      const double t = dblchk(x * x, ws);
      const double s = sq(t - 1);
      y = std::log(dblchk(x + s, ws));
      break;
    }
    case -5: {
      const double t = dblchk(x * x, ws);
      const double s = sq(t + 1);
      y = std::log(dblchk(x + s, ws));
      break;
    }
    case -4: y = std::sqrt(dblchk(x * x, ws) - 1); break;
    case -3: y = std::atan(x); break;
    case -2: y = std::acos(x); break;
    case -1: y = std::asin(x); break;
    case 0: y = std::sqrt(1 - dblchk(x * x, ws)); break;
    case 1:
    case 2:
    case 3:
      if (std::fabs(x) > kTrigLimit) domner(ws);
      y = n == 1 ? std::sin(x) : n == 2 ? std::cos(x) : std::tan(x);
      break;
    case 4: y = std::sqrt(dblchk(x * x, ws) + 1); break;
    case 5: y = std::sinh(x); break;
    case 6: y = std::cosh(x); break;
    default: y = std::tanh(x); break;  // 7
  }
  return lib(y, ws);
}

double resffd(double a, double b, Ws& ws) {
  if (a == 0) return b;
  if (b == 0) return 0.0;
  const double q = dblchk(b / a, ws);
  const double t = get_qct(ws);
  if (floor_t(q, t) == ceiling_t(q, t)) return 0.0;
  const double p = dblchk(a * std::floor(q), ws);
  return dblchk(b - p, ws);
}

int tolint(double x, int32_t& out) {
  const double t = std::trunc(x);
  out = t >= 2147483647.0 ? INT32_MAX : t <= -2147483648.0 ? INT32_MIN : int32_t(t);
  return std::fabs(x - double(out)) <= kTolintMargin ? 1 : 0;
}

double maxffm(double x, Ws& ws) { return ceiling_t(x, get_qct(ws)); }
double minffm(double x, Ws& ws) { return floor_t(x, get_qct(ws)); }

}  // namespace zolt
