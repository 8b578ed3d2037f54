// Tolerant comparison of doubles under ⎕CT: the double tier of the
// relational functions, used by the typed loops.
#pragma once

#include <cmath>

#include "interp/kernel/ws.h"

namespace zolt {

// ⎕CT (held in the workspace as a flt80) as a double.
double get_qct(Ws& ws);

// 1 when the relation holds, else 0. Two values are tolerantly equal when
// they are identical or when |b - a| <= max(|a|, |b|) × t. Inline: the
// typed comparison loops call them once per element.
inline int equalff(double a, double b, double t) {
  if (a == b) return 1;
  const double aa = std::fabs(a), ab = std::fabs(b);
  const double big = aa - ab >= 0 ? aa : ab;
  return std::fabs(b - a) <= big * t ? 1 : 0;
}
inline int nequalff(double a, double b, double t) { return 1 - equalff(a, b, t); }
inline int gteff(double a, double b, double t) { return (a >= b || equalff(a, b, t)) ? 1 : 0; }
inline int lteff(double a, double b, double t) { return (a <= b || equalff(a, b, t)) ? 1 : 0; }
inline int ltff(double a, double b, double t) { return (a < b && !equalff(a, b, t)) ? 1 : 0; }
inline int gtff(double a, double b, double t) { return (a > b && !equalff(a, b, t)) ? 1 : 0; }
// The same as equalff.
inline int equal_within_qct(double a, double b, double t) { return equalff(a, b, t); }

}  // namespace zolt
