// Tolerant comparison of doubles under ⎕CT: the double tier of the
// relational functions, used by the typed loops.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// ⎕CT (held in the workspace as a flt80) as a double.
double get_qct(Ws& ws);

// 1 when the relation holds, else 0. Two values are tolerantly equal when
// they are identical or when |b - a| <= max(|a|, |b|) × t.
int equalff(double a, double b, double t);
int nequalff(double a, double b, double t);
int gteff(double a, double b, double t);
int lteff(double a, double b, double t);
int ltff(double a, double b, double t);
int gtff(double a, double b, double t);
// The same as equalff.
inline int equal_within_qct(double a, double b, double t) { return equalff(a, b, t); }

}  // namespace zolt
