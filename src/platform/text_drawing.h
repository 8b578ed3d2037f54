// Text in a box: a text broken into the lines a width allows (at line ends,
// and with wrapping at the last blank or tab that fits, a word too long for
// the width being broken inside), and those lines drawn one below the other
// in a rectangle, flush left, centred or flush right, clipped to it. Texts
// are UTF-8; a line is never broken inside a character.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "platform/text.h"

namespace zolt::UTextDrawing {

// The lines of a text. CR, LF each end a line (a CR LF pair is two line
// ends, so it leaves an empty line between); a text ending in a line end has
// an empty last line. With wrap, a line is broken once the part before the
// next character measures more than width (so the line's last character
// may reach past it): at the last blank or tab after the line's first
// character (the blanks and tabs around it belong to no line), else before
// the character that took the line past the width; every line holds at
// least one character.
std::vector<std::string_view> BreakLines(const TextStyle& style, std::string_view text, int width, bool wrap);

// Draws the lines of text in frame (local coordinates of the current port)
// in the port's font, size and face and its foreground colour, the first
// baseline an ascent below the top, one line height (ascent + descent +
// leading) apart; justification 0 left, 1 centre, -1 right. Nothing outside
// frame is touched.
void DrawWithJustification(std::string_view text, const Rect& frame, int16_t justification, bool wrap);

// The colour dimmed text is drawn in: halfway to the background colour.
RGBColor DimTextColor(const RGBColor& colour, const RGBColor& background);

}  // namespace zolt::UTextDrawing
