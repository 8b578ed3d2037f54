// Tolerant comparison of doubles.
#include "interp/scalar/tolerant_dbl.h"

#include <cmath>

#include "interp/kernel/typedmove.h"
#include "interp/scalar/flt80.h"

namespace zolt {

double get_qct(Ws& ws) {
  return dblflt(load80(ws, wsf::qct), ws);
}

int equalff(double a, double b, double t) {
  if (a == b) return 1;
  const double aa = std::fabs(a), ab = std::fabs(b);
  const double big = aa - ab >= 0 ? aa : ab;
  return std::fabs(b - a) <= big * t ? 1 : 0;
}

int nequalff(double a, double b, double t) { return 1 - equalff(a, b, t); }
int gteff(double a, double b, double t) { return (a >= b || equalff(a, b, t)) ? 1 : 0; }
int lteff(double a, double b, double t) { return (a <= b || equalff(a, b, t)) ? 1 : 0; }
int ltff(double a, double b, double t) { return (a < b && !equalff(a, b, t)) ? 1 : 0; }
int gtff(double a, double b, double t) { return (a > b && !equalff(a, b, t)) ? 1 : 0; }

}  // namespace zolt
