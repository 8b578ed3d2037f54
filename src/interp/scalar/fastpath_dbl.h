// Double element routines of the scalar primitives that call the C library:
// logarithm, power, exponential, circle functions, residue, and the tolerant
// floor and ceiling. Each raises DOMAIN ERROR where the function is not
// defined or the result is not finite.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

double logffm(double x, Ws& ws);            // ⍟x
double logffd(double l, double r, Ws& ws);  // l⍟r: ln r ÷ ln l, the quotient unchecked
double starffm(double x, Ws& ws);           // *x
double starffd(double l, double r, Ws& ws); // l*r
double circlffm(double x, Ws& ws);          // ○x
double circlffd(double l, double r, Ws& ws);// l○r
double resffd(double l, double r, Ws& ws);  // l|r, tolerant
double maxffm(double x, Ws& ws);            // ⌈x, tolerant
double minffm(double x, Ws& ws);            // ⌊x, tolerant
// out := x truncated toward zero (saturated to the 32-bit range); 1 when
// |x - out| <= 4.54747350886464E¯13, else 0.
int tolint(double x, int32_t& out);

}  // namespace zolt
