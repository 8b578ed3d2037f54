// Text on the drawing port: fonts by number and family name, measuring and
// drawing at the pen in the port's font, size, face and transfer mode, and
// text turned about an anchor. Text is UTF-8; sizes are pixels (72 dpi).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/port.h"
#include "platform/region.h"

using cairo_t = struct _cairo;

namespace zolt {

inline constexpr int16_t systemFont = 0;
inline constexpr int16_t applFont = 1;
// Size of text whose size is 0.
inline constexpr int16_t kDefaultTextSize = 12;
// The families behind the system and application fonts.
inline constexpr std::string_view kSystemFontName = "DejaVu Sans";
inline constexpr std::string_view kMonoFontName = "DejaVu Sans Mono";
// The names of the system's APL fonts; each stands for the mono family (the
// registry gives them its number).
inline constexpr std::string_view kAPLFontAliases[2] = {"ZOLT Bitmapped", "ZOLT Mac"};

struct FontInfo {
  int16_t ascent = 0, descent = 0, widMax = 0, leading = 0;
};

// The number of an installed family (names compare without regard to case);
// 0 when none is installed by that name.
void GetFNum(std::string_view name, int16_t* num);
// The family name of a font number; empty for a number that names none.
void GetFontName(int16_t num, std::string* name);
// The names of the installed families, sorted, each once.
std::vector<std::string> InstalledFontFamilies();

// Metrics and widths in the current port's font.
void GetFontInfo(FontInfo* info);
int16_t TextWidth(std::string_view utf8);
// Draws with the baseline at the pen; the pen moves to the end of the text.
// srcOr draws the glyphs in the foreground colour; srcCopy first fills the
// text's cell (pen to width, ascent above to descent below) with the
// background colour; srcXor inverts under the glyphs; srcBic draws them in
// the background colour.
void DrawText(std::string_view utf8);
// DrawText without its short cuts (a layout and surface made afresh, every
// pixel of the area composited on its own): what DrawText must match.
void DrawTextGeneral(std::string_view utf8);
// DrawText with the baseline starting at (h, v), local coordinates that may
// lie beyond the pen's 16-bit reach: a long line scrolled far along starts
// far left of the port and is drawn where it shows (a picture being
// recorded keeps the place as 16 bits). The pen does not move.
void DrawTextFrom(std::string_view utf8, int32_t h, int32_t v);
void DrawTextFromGeneral(std::string_view utf8, int32_t h, int32_t v);
// Draws turned counter-clockwise by tenths of a degree about the anchor
// (local coordinates), in the foreground colour without background, the
// baseline starting drop pixels below the anchor along the turned vertical.
// The pen does not move.
void DrawTextRotated(std::string_view utf8, Point anchor, int32_t tenths, int32_t drop);

// The UTF-8 form of one character (typed characters of key events).
std::string UTF8Of(char32_t c);

// The font settings of text, outside any port.
struct TextStyle {
  int16_t font = systemFont, size = 0, face = 0;
};
FontInfo MeasureFont(const TextStyle& style);
int32_t MeasureText(const TextStyle& style, std::string_view utf8);

// Upright text kept by a port that keeps its text (a print page): the text,
// its style and colour, the pen on the baseline and the clip's bounds, both
// in pixel-map coordinates.
struct KeptText {
  std::string utf8;
  TextStyle style;
  RGBColor colour;
  int32_t x = 0, y = 0;
  IRect clip;
};
class PortTextSink {
 public:
  virtual ~PortTextSink() = default;
  virtual void KeepText(KeptText text) = 0;
};
// Draws kept text on a Cairo context whose origin is (dx, dy) from the
// pixel map's top-left, in the same font, size and face.
void DrawKeptText(cairo_t* cr, const KeptText& text, double dx, double dy);

}  // namespace zolt
