// Number formatting: one number as text in the internal character code, in
// the format buffer `fmtbuf` (a 16-bit count, then the characters, then one
// blank that is not counted). Integers are exact; floating values are shown
// to ⎕PP significant digits in the fixed or the exponential form, the digits
// beyond them dropped unless they are more than half a unit.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

namespace fb {
inline constexpr wsoff count = wsf::fmtbuf;     // 16 bits
inline constexpr wsoff text = wsf::fmtbuf + 2;  // the characters
}  // namespace fb

// Characters of the formatted numbers.
inline constexpr uint8_t kFmtMinus = 64;  // ¯
inline constexpr uint8_t kFmtPoint = 46;
inline constexpr uint8_t kFmtExp = 101;   // E
inline constexpr uint8_t kFmtBlank = 32;

// Significant digits for floating values: ⎕PP, or 15 while istate 0x0001 is set.
int fmt_precision(const Ws& ws);

// n as a signed decimal integer; the count is set.
void fmtint(int32_t n, Ws& ws);
// The same text appended at the cursor, adding to the count; returns the
// cursor after the text.
wsoff fmtinx(int32_t n, wsoff cursor, Ws& ws);
// The top bit of word as the digit 0 or 1 (count 1); returns word << 1.
uint32_t fmtbin(uint32_t word, Ws& ws);
// A double; mode 0 asks for the normal form, any other for the exponential
// form. Infinities and not-a-numbers show as the largest finite double.
void fmtflt(double v, int mode, Ws& ws);
// A flt80 value, as fmtflt.
void fmtfle(flt80 v, int mode, Ws& ws);
// The floating formatter itself; its result is not used.
int fmtfls(flt80 v, int mode, Ws& ws);

// Stores one character at the cursor and counts it; returns cursor + 1.
wsoff fmtce(uint8_t ch, wsoff cursor, Ws& ws);
// Stores the digit of the next 16-bit digit cell, moving the cell cursor on.
wsoff fmtftd(wsoff cursor, const uint16_t*& cell, Ws& ws);
// 1 when flag is 0 and the first n digit cells all hold 0, else 0.
int fmtf0s(int n, int flag, const uint16_t* cells);
// v / 10, with v mod 10 stored in rem.
uint32_t fmtfd10(uint32_t v, uint32_t& rem);
// Divides the 64-bit value (high, low) by 10000 in place; the remainder in rem.
void fmtfdv(uint32_t& high, uint32_t& low, uint32_t& rem);

}  // namespace zolt
