// The ⎕FMT phrase language: the format text is a list of phrases separated
// by commas. A data phrase (A, I, F, E, G) takes one column of the right
// argument, T and X move the output position, a delimited text is inserted;
// each phrase may carry a repeat count, qualifiers (B C L Z K S), decorator
// texts (R M N P Q) and a group parenthesis. The reader fills one phrase
// record per call; every defect of the text is DOMAIN ERROR.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// Letters and marks of the format text (internal code).
enum QfmtChar : uint8_t {
  QF_A = 0x61, QF_B = 0x62, QF_C = 0x63, QF_E = 0x65, QF_F = 0x66, QF_G = 0x67,
  QF_I = 0x69, QF_K = 0x6B, QF_L = 0x6C, QF_M = 0x6D, QF_N = 0x6E, QF_P = 0x70,
  QF_Q = 0x71, QF_R = 0x72, QF_S = 0x73, QF_T = 0x74, QF_X = 0x78, QF_Z = 0x7A,
  QF_TEXT = 0x7A,  // the letter of a text phrase
  QF_OPEN = 0x3A,   // (
  QF_CLOSE = 0x22,  // )
  QF_COMMA = 0x2C,
  QF_POINT = 0x2E,
  QF_HIGHMINUS = 0x40,
  QF_MINUS = 0x5F,
  QF_BLANK = 32,
};

// Positions in the table of symbols.
enum QfmtSymbol : int {
  QS_ZEROFILL = 0,  // 0
  QS_POINT = 1,     // .
  QS_EXP = 2,       // E
  QS_COMMA = 3,     // ,
  QS_NINE = 4,      // 9: digit selector
  QS_ZED = 5,       // Z: digit selector
  QS_OVERFLOW = 6,  // *
  QS_MINUS = 7,     // ¯ of negative exponents
};

// The five pairs of text delimiters: < >, ⊂ ⊃, ¨ ¨, ⎕ ⎕, ⍞ ⍞.
inline constexpr std::array<uint8_t, 10> _qfmt_delims = {0x23, 0x26, 0x5A, 0x58, 0x21, 0x21, 0x4C, 0x4C, 0x1D, 0x1D};
// The standard symbols.
inline constexpr std::array<uint8_t, 8> _qfmt_symbols = {0x30, 0x2E, 0x65, 0x2C, 0x39, 0x7A, 0x50, 0x40};
// The default left decorator of negative numbers.
inline constexpr uint8_t _negsgn[1] = {0x40};

// A text of the format: its characters and length; absent when empty.
struct QText {
  const uint8_t* p = nullptr;
  uint32_t n = 0;
};

// Group flags of a phrase.
enum QfmtGroup : uint8_t { QG_OPEN = 1, QG_CLOSED = 2 };

// The phrase record of one ⎕FMT call.
struct QfmtCtl {
  uint32_t rows = 0, cols = 0;  // of the right argument
  uint8_t letter = 0;           // A I F E G T X, or QF_TEXT
  uint8_t group = 0;
  int64_t decimals = 0;
  QText text;                   // a G pattern or an inserted text
  int64_t width = 0;            // w; n - 1 of Tn or the right edge; the count of X
  uint32_t repeat = 0;          // uses of the phrase still to come
  std::array<uint8_t, 10> delims = _qfmt_delims;
  std::array<uint8_t, 8> symbols = _qfmt_symbols;
  int16_t scale = 0;
  bool qB = false, qZ = false, qC = false, qL = false;
  QText R, M, N, P, Q;
  bool dataseen = false;
  uint32_t column = 0, colsleft = 0;
  int64_t edge = 0;             // the rightmost output position reached

  // The format text (a copy: the argument may move), the cursor and the
  // start of the phrases (after the leading blanks).
  std::vector<uint8_t> fmt;
  uint32_t start = 0, cur = 0;

  bool is_data() const {
    return letter == QF_A || letter == QF_I || letter == QF_F || letter == QF_E || letter == QF_G;
  }
  bool at_start() const { return cur == start; }
};

// Reads the next phrase into the record; `edge` is the right edge a bare T
// tabs to. With a repeat pending it only counts one use off. When the text
// is used up the cursor returns to the start.
void qfmtfp(QfmtCtl& q, int64_t edge, Ws& ws);

}  // namespace zolt
