// The control keywords: their table and their one-byte token codes.
#pragma once

#include <array>
#include <cstdint>

#include "interp/kernel/intcode.h"

namespace zolt {

inline constexpr int kScRows = 23;

// The keywords with their colon, in the internal code, zero-padded to 12
// bytes: :If :For :While :Repeat :Select :Else :ElseIf :AndIf :OrIf :Case
// :CaseList :End :EndIf :EndFor :EndWhile :EndRepeat :EndSelect :Until
// :Leave :Continue :GoTo :Return :In.
extern const std::array<NameRow, kScRows> _sctab;

// The character code of the keyword in row i (its token is 2 x code + 1):
// 48 + i for rows 0-4, 92 + i for 5-10, 101 + i from 11 on.
constexpr uint8_t sc_code(int row) {
  return uint8_t(row <= 4 ? 48 + row : row <= 10 ? 92 + row : 101 + row);
}

// The row of a keyword code, or -1 when the code is not a keyword's.
constexpr int sc_row(uint8_t code) {
  if (code >= 48 && code <= 52) return code - 48;
  if (code >= 97 && code <= 102) return code - 92;
  if (code >= 112 && code <= 123) return code - 101;
  return -1;
}

}  // namespace zolt
