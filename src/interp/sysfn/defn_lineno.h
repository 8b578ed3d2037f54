// Line numbers of the ∇ editor: packed decimal (four integer digits in the
// high half-word, four fraction digits in the low one: line 3.25 is
// 0x00032500), their increments, the line-number prompt, reading a number in
// a bracket directive, and finding a line of the function being defined by
// its number.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t kLineOne = 0x00010000;
inline constexpr uint32_t kLineMax = 0x99999999;
// A body line keeps its number at +12.
inline constexpr wsoff kLineNumber = 12;

// The sum of two numbers, digit by digit with carry; a carry out of the top
// digit gives 9999.9999.
uint32_t bcd_add(uint32_t a, uint32_t b);
// 1 in the place of the last non-zero fraction digit, 1 for a whole number.
uint32_t bcd_increment(uint32_t n);
// The number n + 1 for a binary n (at most 9999).
uint32_t bcd_from_int(uint32_t n);

// Advances the current line number by its increment.
void dflbmp(Ws& ws);
// Makes n the current line number, with the increment it implies.
void lbrki2(uint32_t n, Ws& ws);

// Prints the prompt of line n ([n] padded with blanks to five characters)
// and returns the blank that the caller prints after it.
uint8_t dfnfmc(uint32_t n, Ws& ws);

// Reads a line number starting at the cursor (a digit or a point) and skips
// the blanks after it; DEFN ERROR for a fifth integer digit, a second point,
// or the end of the text inside the number or after it. Returns the
// character after the number.
uint8_t lbrfnm(const uint8_t*& cur, uint32_t& left, uint32_t& number, Ws& ws);

// Finds the line numbered n in the function whose header is `fn`: 1 with
// `line` the line, else 0 with `line` the first line of a higher number (0:
// none). `prev` is the object whose +8 links to `line` (the header for the
// first line).
int findl(wsoff fn, uint32_t n, wsoff& line, wsoff& prev, const Ws& ws);
// Numbers the function's lines 1, 2, 3 ...; returns the number after the last.
uint32_t renumber(wsoff fn, Ws& ws);

}  // namespace zolt
