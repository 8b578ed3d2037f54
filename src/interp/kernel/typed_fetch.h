// Fetching argument elements in the forms the typed scalar loops need: one
// element as a double, or a run of up to 32 elements as a packed boolean
// word. The argument's storage type is read from its control block.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The next element of the left (fetchl) or right (fetchr) argument as a
// double. A boolean is the bit at `bitpos` (31 the most significant) of the
// word at the cursor; the position is lowered by `step` (0 or 1) and below 0
// returns to 31 with the cursor moved on by 4. An integer (exactly) or a
// double: the cursor moves on by `step` bytes.
double fetchl(int& bitpos, uint32_t step, uint8_t*& cur, Ws& ws);
double fetchr(int& bitpos, uint32_t step, uint8_t*& cur, Ws& ws);

// The next n elements (at most 32 are taken) of an argument of the given
// type as a packed word, the first in the most significant bit: a boolean
// word as it is (with stride 0, a single element spread over all 32 bits);
// integers and doubles one by one, each of which must be 0 or 1 (a double
// by the integral test), else DOMAIN ERROR; unused low bits 0. The cursor
// moves on by the stride per word (booleans) or per element.
uint32_t fetchbc(uint32_t stride, int32_t n, uint8_t type, uint8_t*& cur, Ws& ws);
uint32_t fetchbl(uint32_t stride, int32_t n, uint8_t*& cur, Ws& ws);
uint32_t fetchbr(uint32_t stride, int32_t n, uint8_t*& cur, Ws& ws);

}  // namespace zolt
