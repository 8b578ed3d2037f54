// Number formatting: one number as text in the internal code, left in the
// format buffer `fmtbuf` (a 16-bit count at +56, the characters from +58,
// and one uncounted blank after them). ¯ is the negative sign, E the
// exponent letter.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// n as a signed decimal integer.
void fmtint(int32_t n, Ws& ws);
// The most significant bit of the word as the digit 0 or 1 (count 1);
// returns the word shifted left by one.
uint32_t fmtbin(uint32_t word, Ws& ws);
// A flt64 value given as its low and high words: mode 0 the normal form
// (integral values as integers; ⎕PP digits, 15 while istate 0x0001 is set),
// any other mode the exponential form.
void fmtflt(uint32_t low, uint32_t high, int mode, Ws& ws);

}  // namespace zolt
