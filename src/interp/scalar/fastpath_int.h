// Integer element routines of the scalar primitives: one pair (or one value)
// of 32-bit integers at a time, the left operand replaced by the result.
// Each returns 0, or 4 when the exact result is not a 32-bit integer (the
// primitive is then redone in floating point).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"  // the_answer: the factorials that fit in 32 bits

namespace zolt {

int plusdf(int32_t& l, int32_t r, Ws& ws);   // l + r
int minusf(int32_t& l, int32_t r, Ws& ws);   // l - r
int multfd(int32_t& l, int32_t r, Ws& ws);   // l × r
int maxfd(int32_t& l, int32_t r, Ws& ws);    // l ⌈ r
int minfd(int32_t& l, int32_t r, Ws& ws);    // l ⌊ r
int resfd(int32_t& l, int32_t r, Ws& ws);    // l | r: the residue of r modulo l
int starfd(int32_t& l, int32_t r, Ws& ws);   // l * r, exact powers only
int factfd(int32_t& l, int32_t r, Ws& ws);   // l ! r, the binomial coefficient
int sfillfi(int32_t& l, int32_t r, Ws& ws);  // the fill function: 0

// Monadic ! of x in place: 4 (nothing stored) above 12, DOMAIN ERROR below 0.
int factfm(int32_t& x, Ws& ws);
// The other monadic integer routines, x replaced by the result.
int minusfm(int32_t& x, Ws& ws);   // -x; 4 for ¯2147483648
int resfm(int32_t& x, Ws& ws);     // |x; 4 for ¯2147483648
int multfm(int32_t& x, Ws& ws);    // ×x: 1, 0 or ¯1
int plusmf(int32_t& x, Ws& ws);    // +x: x
int maxfm(int32_t& x, Ws& ws);     // ⌈x: x
int minfm(int32_t& x, Ws& ws);     // ⌊x: x
int sfillfim(int32_t& x, Ws& ws);  // the fill function: 0

}  // namespace zolt
