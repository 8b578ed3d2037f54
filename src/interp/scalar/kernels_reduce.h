// Typed reduction loops of the reduce operator (f/ and f⌿ with a scalar
// primitive): boolean to boolean, boolean to integer, integer to integer,
// integer to float, float to float. Arguments (start index (n - 1) × stride,
// positions before the first jump (the stride), axis length n, stride,
// primitive offset, result data, argument data, ws); the number of results
// still to produce is the count of the result's control block argz, lowered
// per stored result. They return 0 (done), 4 (an integer result or element
// routine overflowed: redo in float) or -1 (no loop for this primitive).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Boolean element i of packed data: bit 31 - (i mod 32) of word ⌊i ÷ 32⌋.
inline uint32_t xrdbld(uint64_t i, const uint8_t* a) {
  uint32_t w;
  __builtin_memcpy(&w, a + 4 * (i / 32), 4);
  return (w >> (31 - i % 32)) & 1;
}

int xrdbb(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws);
int xrdbi(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws);
int xrdii(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws);
int xrdif(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws);
int xrdff(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws);

// The f/ of the n integers at a (n at least 1) for the token code of
// + - × ⌈ or ⌊, from the right end in 32-bit steps as the integer loop
// takes them: false where the code is another or a step leaves 32 bits
// (the loop then redoes the reduction in floating point).
bool int_reduction(uint8_t code, const uint8_t* a, uint32_t n, int32_t& result);

}  // namespace zolt
