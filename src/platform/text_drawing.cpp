// Text in a box: line breaking and justified drawing.
#include "platform/text_drawing.h"

#include "platform/drawing.h"

namespace zolt::UTextDrawing {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// The offset of the character after the one at i (UTF-8).
std::size_t next_char(std::string_view t, std::size_t i) {
  ++i;
  while (i < t.size() && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) ++i;
  return i;
}

std::size_t previous_char(std::string_view t, std::size_t i) {
  if (i == 0) return 0;
  --i;
  while (i > 0 && (static_cast<unsigned char>(t[i]) & 0xC0) == 0x80) --i;
  return i;
}

}  // namespace

std::vector<std::string_view> BreakLines(const TextStyle& style, std::string_view text, int width, bool wrap) {
  std::vector<std::string_view> lines;
  std::size_t i = 0, s = 0;
  while (i < text.size()) {
    if (is_line_end(text[i])) {
      lines.push_back(text.substr(s, i - s));
      s = ++i;
    } else if (!wrap || i == s || MeasureText(style, text.substr(s, next_char(text, i) - s)) <= width) {
      // The line with character i still fits (a line keeps at least one
      // character).
      i = next_char(text, i);
    } else {
      // Character i takes the line past the width. The break: the last
      // blank or tab after the line's first character; without one, before
      // character i. Blanks at the break end neither line.
      std::size_t end = i, resume = i;
      if (!is_blank(text[i])) {
        std::size_t blank = s;
        for (std::size_t j = previous_char(text, i); j > s; j = previous_char(text, j))
          if (is_blank(text[j])) {
            blank = j;
            break;
          }
        if (blank > s) {
          end = blank;
          resume = next_char(text, blank);
        }
      } else {
        resume = next_char(text, i);
      }
      while (end > s + 1 && is_blank(text[end - 1])) --end;
      lines.push_back(text.substr(s, end - s));
      i = resume;
      while (i < text.size() && is_blank(text[i])) ++i;
      s = i;
    }
  }
  lines.push_back(text.substr(s, std::min(i, text.size()) - s));
  return lines;
}

void DrawWithJustification(std::string_view text, const Rect& frame, int16_t justification, bool wrap) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  TextStyle style{port->txFont, port->txSize, port->txFace};
  FontInfo fi;
  GetFontInfo(&fi);
  int lineHeight = fi.ascent + fi.descent + fi.leading;
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  RectRgn(clip, frame);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  int y = frame.top + fi.ascent;
  for (std::string_view line : BreakLines(style, text, RectWidth(frame), wrap)) {
    if (y - fi.ascent >= frame.bottom) break;
    int w = TextWidth(line);
    int x = justification == 1 ? frame.left + (RectWidth(frame) - w) / 2
            : justification == -1 ? frame.right - w
                                  : frame.left;
    MoveTo(x, y);
    DrawText(line);
    y += lineHeight;
  }
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

RGBColor DimTextColor(const RGBColor& c, const RGBColor& bg) {
  auto mid = [](uint16_t a, uint16_t b) { return uint16_t((uint32_t(a) + b) / 2); };
  return RGBColor{mid(c.red, bg.red), mid(c.green, bg.green), mid(c.blue, bg.blue)};
}

}  // namespace zolt::UTextDrawing
