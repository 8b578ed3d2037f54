// Text traits: the text style a resource ('Txtr', one text file each in the
// resource store) gives a pane or a canvas: size, face, justification,
// transfer mode, colour and font. Also the control font-style record, the
// 24-byte form in which controls take a font, with its use-flag bits.
#pragma once

#include <cstdint>

#include "platform/lstring.h"
#include "platform/port.h"

namespace zolt {

struct TextTraitsRecord {
  int16_t size = 0;  // 0: the font's default size
  int16_t style = 0;
  int16_t justification = 0;
  int16_t mode = srcOr;
  RGBColor color;
  int16_t fontNumber = 0;
  Str255 fontName{};  // length-prefixed; empty: use fontNumber
};

// Which fields of a control font-style record are in use.
enum ControlFontStyleFlags : int16_t {
  kControlUseFontMask = 0x0001,
  kControlUseFaceMask = 0x0002,
  kControlUseSizeMask = 0x0004,
  kControlUseForeColorMask = 0x0008,
  kControlUseBackColorMask = 0x0010,
  kControlUseModeMask = 0x0020,
  kControlUseJustMask = 0x0040,
};

struct ControlFontStyleRec {
  int16_t flags = 0;
  int16_t font = 0;
  int16_t size = 0;
  int16_t style = 0;
  int16_t mode = 0;
  int16_t just = 0;
  RGBColor foreColor;
  RGBColor backColor;
  friend bool operator==(const ControlFontStyleRec&, const ControlFontStyleRec&) = default;
};
static_assert(sizeof(ControlFontStyleRec) == 24, "the control font-style record is 24 bytes");

namespace UTextTraits {

// Loads text-traits record id from the resource store. A record that is
// missing (record 0, the system font, always is) or malformed gives size 0,
// style 0, justification 0, mode srcOr, black, font 0 and an empty name; a
// record naming an installed family gets that family's number. True when the
// record was found.
bool LoadTextTraits(TextTraitsRecord& out, int16_t id);
// Puts font, size, face, mode and colour of the record into the current
// port (the font by name when the record names one that is installed).
void SetPortTextTraits(const TextTraitsRecord& rec);

}  // namespace UTextTraits

}  // namespace zolt
