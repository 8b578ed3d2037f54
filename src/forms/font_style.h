// A control's font as the drawing calls take it: the style to measure with
// and the port's text settings (font, size, face, mode and colour) to draw
// with, for the controls that draw their own text (list boxes, tree views,
// the line-numbered gutter).
#pragma once

#include "forms/font.h"
#include "platform/text.h"
#include "platform/text_traits.h"

namespace zolt {

// The family named by the font (when installed), else its number; its size
// and face.
TextStyle TextStyleOf(const TFont& font);
// The font's ascent, descent and leading.
FontInfo FontMetricsOf(const TFont& font);
// Sets the current port's text font, size, face, mode (srcOr) and
// foreground colour from the font.
void UseFontInPort(const TFont& font);

}  // namespace zolt
