// 32-bit integer arithmetic with overflow detection: the single-value
// routines used wherever sizes, counts and sums are formed, the whole-vector
// loops of integer + - × ⌈ ⌊, and the element dispatcher of the integer
// element routines.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// a := low 32 bits of a × b; 1 when the signed product does not fit, else 0.
int mul32(int32_t& a, int32_t b);
// a := low 32 bits of a × b (unsigned); 1 when the product is 2*32 or more.
int mulu32(uint32_t& a, uint32_t b);
// a := a + b with wrap-around; 1 on signed overflow, else 0.
int add32(int32_t& a, int32_t b);

// Whole-vector loops over 32-bit integers: z, l and r are the cursors; an
// advance flag of 0 makes that argument a single value paired with every
// element (with the left flag 0 the right one is not consulted). All count
// results are stored (the low 32 bits of each) and the cursors of the result
// and of each advancing argument move on by 4 per element. They return 8
// when any element overflowed (plus, minus, mult), else 0; `ws` is unused.
int plus_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws);
int minus_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
               uint32_t count, Ws& ws);
int mult_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws);
int max_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws);
int min_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws);

// left := left f right for the primitive at offset primoff, through the
// element routine that `_prims_scalar_dyadic_i_ii` names; that routine's code.
int scalar_arith_i_ii(uint32_t primoff, int32_t right, int32_t& left, Ws& ws);

}  // namespace zolt
