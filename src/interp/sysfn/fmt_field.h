// Number fields of the format primitives: one number becomes the characters
// of one fixed-width field. The number's digit string (its significant
// digits and decimal exponent) is rounded to the decimals shown and pushed
// into the field from the right, in the fixed-point or the exponential
// form, with the format-control characters of ⎕FC; a number that does not
// fit fills its field with the overflow character.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// Which primitive formats: ⍕ or ⍺ with a numeric left argument, or with a
// picture.
enum FmtMode : int {
  FM_THORN = 0,       // ⍕ with widths and decimals
  FM_ALPHA = 1,       // ⍺ with widths and decimals
  FM_ALPHA_PIC = -1,  // ⍺ with a picture
  FM_THORN_PIC = -2,  // ⍕ with a picture
};

// Positions of ⎕FC (0-based) and their roles.
enum QfcPos : int {
  QFC_POINT = 0,     // decimal point
  QFC_COMMA = 1,     // the comma of a ⍕ picture
  QFC_FILL8 = 2,     // fill of picture digit 8
  QFC_OVERFLOW = 3,  // overflow fill; the digit 0 asks for DOMAIN ERROR under ⍕
  QFC_BLANK = 4,     // a picture decorator character written as a blank
  QFC_MINUS = 5,     // negative sign
};

// Characters (internal code) the fields are made of.
inline constexpr uint8_t kFmtDigit0 = 48;
inline constexpr uint8_t kFmtStar = 0x50;
inline constexpr uint8_t kFmtSpace = 32;

// The digit string of the number being formatted: a guard digit followed by
// the significant digits (15 at most; zeros beyond the digits held) and the
// decimal exponent of the first digit. After rounding carried into the
// guard digit, the guard is the first digit.
struct DigitString {
  static constexpr int kDigits = 15;
  uint8_t d[kDigits + 2] = {};  // d[0] the guard digit, then the digits (values 0 to 9)
  int first = 1;                // index of the first significant digit
  int32_t e = 0;                // its power of ten

  // Significant digit i (from 0): zeros after the fifteenth.
  uint8_t digit(int64_t i) const { return i < kDigits ? d[first + i] : 0; }
  bool is_zero() const { return e == 0 && digit(0) == 0; }
};

struct PicState;  // the picture of ⍕ or ⍺ with a character left argument (fmt_picture.h)

// The field and layout state of one format call: the current field's width
// and decimals, the shape of the right argument, the single specification
// and the mode. Lives for one call only.
struct FmtState {
  int mode = FM_THORN;
  uint32_t rows = 0;        // elements / last dimension (1 for a scalar)
  uint32_t cols = 0;        // the last dimension (1 for a scalar)
  int64_t width = 0;        // the current field width
  int32_t decimals = 0;     // negative: significant digits of the exponential form
  int64_t rowwidth = 0;     // width of a result row
  bool single = false;      // one specification for every column
  int32_t swidth = 0, sdecimals = 0;
  bool uniform = false;     // ⍕ under ⎕CS 4: one automatic width for all columns
  int64_t uwidth = 0;
  bool alltext = false;     // every item of the current column is text
  PicState* pic = nullptr;  // the picture and its current field (modes -1, -2)
  uint8_t fc5 = 0;          // ⎕FC[5], read once per ⍕ picture call
  DigitString ds;
};

// The ⎕FC character at position pos (0 to 5), or its default.
uint8_t get_qfc(int pos, const Ws& ws);

// Pushes ch in at the right end of the field of the current width at
// `field`, shifting it one position to the left. A field whose leftmost
// position is not blank is full: it is filled with ⎕FC[4], and when that is
// the digit 0, ⍕ (modes 0 and -2) raises DOMAIN ERROR while ⍺ fills with *.
// Answers ch.
uint8_t putin(uint8_t ch, int mode, wsoff field, const FmtState& st, Ws& ws);
// The same as n calls of putin with the characters at(0), ..., at(n - 1),
// in time linear in n and the width: long runs (zeros, decimals, texts) do
// not shift the field once per character.
template <class At>
void putin_seq(uint64_t n, At at, int mode, wsoff field, const FmtState& st, Ws& ws);

// The digit string of an integer into st.ds; answers its exponent.
int32_t fmtfint(int32_t n, FmtState& st);
// The digit string of v with 15 significant digits (the float formatter
// with its fixed-digit flag) into st.ds; answers its exponent.
int32_t fmtflt15(flt80 v, FmtState& st, Ws& ws);
// The digit string of v with pp significant digits (⎕PP set to pp for the
// float formatter, its fixed-digit flag clear) into st.ds; answers its
// exponent.
int32_t fmtflt_pp(flt80 v, int32_t pp, FmtState& st, Ws& ws);
// Z's sign-and-exponent word standing for an integer: 1 positive, 0 zero,
// 0x8000 negative.
uint16_t fmtfirs(int32_t n);

// Rounds st.ds half up to `decimals` decimals in place; answers 1 when the
// rounded number is at least 1 in magnitude, else 0.
int rndsub(int32_t decimals, FmtState& st);

// Writes the fixed-point form of st.ds (rounded here to st.decimals, which is
// not negative) into the field; se is the number's sign-and-exponent word.
void fmt_thorn(uint16_t se, int mode, wsoff field, FmtState& st, Ws& ws);
// Writes the exponential form of v with -st.decimals significant digits.
void fmtne(flt80 v, int mode, wsoff field, FmtState& st, Ws& ws);

// The number in Z into a fresh blank field of the current width.
void fmtnum(int mode, wsoff field, FmtState& st, Ws& ws);
// The same for element i of the boolean or integer right argument (argr).
void fmtfinb(uint32_t i, int mode, wsoff field, FmtState& st, Ws& ws);

// The field width that the number v needs with the given decimals.
int64_t fmtf1(flt80 v, int32_t decimals, FmtState& st, Ws& ws);

// --- putin_seq -------------------------------------------------------------

// Fills a full field as putin does; answers the fill character.
uint8_t putin_overflow(int mode, wsoff field, const FmtState& st, Ws& ws);

template <class At>
void putin_seq(uint64_t n, At at, int mode, wsoff field, const FmtState& st, Ws& ws) {
  if (st.width <= 0) return;
  const uint64_t w = uint64_t(st.width);
  uint64_t from = 0;  // characters before it are pushed
  while (from < n) {
    // Pushing character j (counted from `from`) meets position j of the
    // field followed by the characters: the first non-blank among them is
    // the push that overflows.
    const uint64_t left = n - from;
    uint64_t j = 0;
    for (; j < left; j++) {
      const uint8_t c = j < w ? ws.u8(field + wsoff(j)) : at(from + j - w);
      if (c != kFmtSpace) break;
    }
    if (j == left) {
      // No overflow: the field shifts by `left`, the last characters enter.
      uint8_t* f = ws.p(field);
      const uint64_t keep = left < w ? w - left : 0;
      for (uint64_t k = 0; k < keep; k++) f[k] = f[k + left];
      for (uint64_t k = keep; k < w; k++) f[k] = at(n - (w - k));
      return;
    }
    // An overflowed field stays filled, unless its fill is a blank.
    if (putin_overflow(mode, field, st, ws) != kFmtSpace) return;
    from += j + 1;
  }
}

}  // namespace zolt
