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

// The labels of `_sc_primitives`: the handler of each control keyword, by
// its code (the token byte shifted right by one). The six end keywords share
// one label; every code that is no keyword holds SCL_NONE.
enum ScLabel : uint32_t {
  SCL_NONE = 0x300,
  SCL_IF = 0x1208,
  SCL_FOR = 0x1209,
  SCL_IN = 0x120a,
  SCL_WHILE = 0x120b,
  SCL_SELECT = 0x120c,
  SCL_CASE = 0x120d,
  SCL_CASELIST = 0x120e,
  SCL_ELSE = 0x120f,
  SCL_END = 0x1210,
  SCL_REPEAT = 0x1211,
  SCL_ELSEIF = 0x1212,
  SCL_ANDIF = 0x1213,
  SCL_ORIF = 0x1214,
  SCL_UNTIL = 0x1215,
  SCL_LEAVE = 0x1216,
  SCL_CONTINUE = 0x1217,
  SCL_GOTO = 0x1218,
  SCL_RETURN = 0x1219,
};

inline constexpr int kScCodes = 128;
extern const std::array<uint32_t, kScCodes> _sc_primitives;

}  // namespace zolt
