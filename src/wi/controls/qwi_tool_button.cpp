// The ToolButton object: value, caption, style bits, colour, group, glyph
// and image count of its speed button.
#include "wi/controls/qwi_tool_button.h"

#include "forms/graphic.h"
#include "forms/speed_button.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// "style": the two low bits place the caption (below, above, left, right
// of the glyph), then flat, all-up and transparent.
constexpr int kLayoutOfStyle[4] = {blGlyphTop, blGlyphBottom, blGlyphRight, blGlyphLeft};
// These masks start above the two layout bits, so the parts combine without overlap: 21 = 16 + 4 +
// 1 is transparent, flat, with the glyph at the bottom (layout index 1).
constexpr int32_t kFlat = 4, kAllowAllUp = 8, kTransparent = 16;

// The inverse of the table, found by search so that the table stays the one place that defines the
// order. A layout not in it reads as 0, the same as glyph on top.
int32_t style_of_layout(int layout) {
  for (int32_t s = 0; s < 4; ++s)
    if (kLayoutOfStyle[s] == layout) return s;
  return 0;
}

}  // namespace

QwiToolButton::QwiToolButton(APLTask* t, const Text& n, QwiObj* p) : QwiVisbase(t, n, p) {
  class_number = 60;
  // Glyph on top is layout index 0, so the layout part of a new button's style reads as 0.
  MakeQwiControl<TSpeedButton>(this, p, true)->Layout = blGlyphTop;
}

void QwiToolButton::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::ToolButton, props, events);
}

TSpeedButton* QwiToolButton::button() const { return static_cast<TSpeedButton*>(control); }

int QwiToolButton::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TSpeedButton* b = button();
  switch (number) {
    case 2: return put_integer(result, space, b->Down ? 1 : 0);
    case 8: return return_caption(b, result, space);
    case 13:
      return put_integer(result, space,
                         style_of_layout(b->Layout) | (b->Flat ? kFlat : 0) | (b->AllowAllUp ? kAllowAllUp : 0) |
                             (b->Transparent ? kTransparent : 0));
    case 25: return put_integer(result, space, b->GroupIndex);
    case 75: return return_apl_data_from_bitmap(result, b->Glyph, space);
    case 135: return put_integer(result, space, b->NumGlyphs);
    default: return QwiVisbase::GetProperty(number, result, space);
  }
}

int QwiToolButton::SetProperty(_QwiProperty number, const uint8_t* value) {
  TSpeedButton* b = button();
  switch (number) {
    case 2: {
      int32_t v;
      if (int rc = get_one_integer(value, v)) return rc;
      // Any positive number presses the button, and zero or a negative one releases it; the reader
      // then answers only 1 or 0.
      b->Down = v > 0;
      return kQwiOk;
    }
    case 8: return set_caption(b, value);
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      // The mask keeps the index within 0 to 3 for any integer, negative ones included. A style of
      // 6 gives index 2, glyph on the right, plus flat. Bits above 16 are ignored, and each flag
      // left out is switched off.
      b->Layout = kLayoutOfStyle[style & 3];
      b->Flat = (style & kFlat) != 0;
      b->AllowAllUp = (style & kAllowAllUp) != 0;
      b->Transparent = (style & kTransparent) != 0;
      return kQwiOk;
    }
    case 14: return set_text_colour(b, value);
    case 25: {
      int32_t group;
      if (int rc = get_one_integer(value, group)) return rc;
      b->GroupIndex = group;
      return kQwiOk;
    }
    case 75: {
      // The image count stays what it was when the glyph changes.
      const int images = b->NumGlyphs;
      // The data is decoded into a local bitmap, so data that is refused returns before the
      // button's glyph is touched.
      Graphics::TBitmap glyph(32);
      if (int rc = get_bitmap_from_apl_data(&glyph, value)) return rc;
      b->Glyph = &glyph;
      // Must come after the glyph is assigned, so that the saved count has the last word.
      b->NumGlyphs = images;
      return kQwiOk;
    }
    case 135: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      // Checked before the write, so a count outside 1 to 4 leaves the old one in force.
      if (n < 1 || n > 4) return kQwiDomain;
      b->NumGlyphs = n;
      return kQwiOk;
    }
    default: return QwiVisbase::SetProperty(number, value);
  }
}

}  // namespace zolt
