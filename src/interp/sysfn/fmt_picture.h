// Format by example: dyadic ⍕ and ⍺ with a character left argument, the
// picture. ⍕ (mode -2) takes fields of digits 0 to 9 separated by blanks,
// the digits marking digit positions and choosing decorators, zero display
// and fill; ⍺ (mode -1) takes phrases separated by semicolons with digit
// positions Z and 9, decorators, a fill mark and quoted texts. Both lay
// their columns out as dyadic format does, one field per column.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/sysfn/fmt_field.h"

namespace zolt {

// Kinds of the positions of a ⍺ field.
enum AlphaPos : uint8_t {
  AP_DECOR,     // a fixed leading decorator
  AP_FLOAT,     // the first occurrence of a floating decorator
  AP_FLOATDIG,  // its second occurrence: an integer digit position, as Z
  AP_NINE,      // 9: a digit always shown
  AP_ZED,       // Z: a digit whose leading zeros are fill
  AP_BAR,       // | as the first digit item: Z that starts the digits provisionally
  AP_POINT,     // . the decimal point
  AP_IPOINT,    // ⌊ a point written as . among the integer positions
  AP_LITERAL,   // any other picture character
  AP_TEXT,      // a character of a quoted text
};

struct AlphaCell {
  uint8_t c;
  uint8_t kind;
};

// The picture of one call and the field being used.
struct PicState {
  std::vector<uint8_t> text;  // the picture, copied (the argument may move)
  uint32_t cursor = 0;        // where the next field is read
  bool parsed = false;        // the single field has been read

  // ⍕ fields: the field's first character in the picture; its layout,
  // relative to that start: the end of the leading text (after the last
  // blank before the first digit), the first and last digit positions and
  // the decimal point (-1 none).
  uint32_t start = 0;
  int64_t lead = 0, first = 0, last = 0, point = -1;
  int32_t nint = 0, ndec = 0, forced = 0;
  uint8_t flags = 0;      // the decorator flags (below)
  uint8_t fill = 32;      // blank, or ⎕FC[3] in a field with digit 8
  bool floats = true;     // decorators may float (no digit 8)

  // ⍺ fields: the positions in order.
  std::vector<AlphaCell> cells;
  bool zafter9 = false;   // a Z follows a single 9
};

// Decorator flags of a ⍕ field.
enum ExpFlag : uint8_t {
  XF_LEFT_POS = 0x01,   // left decorator shown for non-negative numbers
  XF_LEFT_NEG = 0x02,   // left decorator shown for negative numbers
  XF_RIGHT_POS = 0x04,  // right decorator shown for non-negative numbers
  XF_RIGHT_NEG = 0x08,  // right decorator shown for negative numbers
  XF_SEEN14 = 0x10,     // a digit 1 to 4 has occurred
  XF_NEGOK = 0x20,      // negative numbers are allowed
  XF_ZERO = 0x40,       // the field holds a digit 0
};

// The sign decorators of ⍺ pictures: ¯ - ( [ ⊢ ⊣ { }.
inline constexpr uint8_t _tacktb[8] = {0x40, 0x5F, 0x3A, 0x3B, 0x5C, 0x7C, 0x48, 0x7F};
// Whether c is one of _tacktb.
bool fmtacn(uint8_t c);

// ⍕ with a picture, after the checks of dyadic ⍕ (axis, nested left).
void fmt_picture(FmtState& st, Ws& ws);
// ⍺ with a picture, after the checks of ⍺.
void alpha_picture(FmtState& st, Ws& ws);

// The next field of the picture: width and decimals into the state.
void fmtff_exp(FmtState& st, Ws& ws);
void fmtffc(FmtState& st, Ws& ws);

// One number (its digit string in st.ds, its sign in se) into a field of
// the current picture field.
void fmtexp(uint16_t se, wsoff field, FmtState& st, Ws& ws);
void fmta(uint16_t se, wsoff field, FmtState& st, Ws& ws);

}  // namespace zolt
