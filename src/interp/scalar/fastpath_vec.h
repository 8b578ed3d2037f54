// Whole-vector loops of the double fast path (+ - × ÷ ⌈ ⌊ on doubles) and
// the integer comparisons with packed boolean results. Cursors and advance
// flags as for the integer vector loops: a flag of 0 makes that argument a
// single value paired with every element.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// l op r on doubles 8 bytes apart; after each +, -, ×, ÷ a negative zero is
// stored as +0.0 and an infinite or not-a-number result is DOMAIN ERROR; a
// zero divisor gives 1.0 when the dividend is 0 too, else DOMAIN ERROR.
// They return 0.
int plus_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws);
int minus_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
               uint32_t count, Ws& ws);
int mult_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws);
int divd_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws);
int max_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws);
int min_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws);

// Exact comparisons of 32-bit integers (left op right) into packed booleans,
// the first result in the most significant bit: each full word is stored and
// the result cursor moves on; a partial last word is stored without moving
// it (its unused bits 0). The poll counter is ticked at the last element and
// every 65536 elements before it. They return 0.
int equal_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
               uint32_t count, Ws& ws);
int nequal_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
                uint32_t count, Ws& ws);
int lt_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
            uint32_t count, Ws& ws);
int lte_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws);
// lt_b_ii and lte_b_ii with the operands (cursors and flags) exchanged.
int gt_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
            uint32_t count, Ws& ws);
int gte_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws);

}  // namespace zolt
