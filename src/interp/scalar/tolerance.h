// Comparison of flt80 values on the registers L and R: the tolerant
// greater-or-equal test under ⎕CT and the exact orderings beside it.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// The element type byte of argl / argr that marks a floating-point element.
inline constexpr uint8_t kElemFloat = 9;

// Exact order of two flt80 values as real numbers: -1, 0 or 1. Any value
// whose exponent and mantissa are zero is zero, whatever its sign bit.
int cmp80(flt80 a, flt80 b);
// Exact order of the magnitudes (exponent, then mantissa).
int cmpmag80(flt80 a, flt80 b);

// 0 when L >= R, 4 when not. Tolerant under ⎕CT when either element type
// byte is 9: L >= R holds when L - R >= -(⎕CT x max(|L|, |R|)). L, R and Z
// are left as they were. DOMAIN ERROR when the tolerance product overflows.
int ckgte(Ws& ws);
// Exact L >= R: 0 when true, 4 when not.
int ckgee(Ws& ws);
// The exact test of ckgee on two values given by their parts.
int ckgter_nofuzz(uint16_t sea, uint32_t hia, uint32_t loa, uint16_t seb, uint32_t hib,
                  uint32_t lob);

}  // namespace zolt
