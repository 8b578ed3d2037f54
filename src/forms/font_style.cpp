// A control's font as a text style and as the port's text settings.
#include "forms/font_style.h"

#include <string_view>

namespace zolt {

// Turns a font into a text style through its traits record, looking the family name up afresh so
// that an installed family wins over the stored number; measuring and port setup both build on
// that style.
TextStyle TextStyleOf(const TFont& font) {
  TextTraitsRecord rec;
  font.MakeTextTraitsRecord(rec);
  TextStyle style{rec.fontNumber, rec.size, rec.style};
  if (rec.fontName[0] != 0) {
    int16_t number = 0;
    GetFNum(std::string_view(reinterpret_cast<const char*>(&rec.fontName[1]), rec.fontName[0]), &number);
    if (number != 0) style.font = number;
  }
  return style;
}

FontInfo FontMetricsOf(const TFont& font) { return MeasureFont(TextStyleOf(font)); }

void UseFontInPort(const TFont& font) {
  TextTraitsRecord rec;
  font.MakeTextTraitsRecord(rec);
  // The style supplies the resolved font number; rec is needed here only for the colour, which a
  // TextStyle does not carry.
  TextStyle style = TextStyleOf(font);
  TextFont(style.font);
  TextSize(style.size);
  TextFace(style.face);
  TextMode(srcOr);
  RGBForeColor(rec.color);
}

}  // namespace zolt
