// Text-edit records drawn with the port's text calls.
#include "wi/channels/toolbox_text_edit.h"

#include <algorithm>
#include <array>
#include <span>

#include "host/translate.h"
#include "platform/drawing.h"
#include "platform/port.h"
#include "platform/region.h"
#include "platform/scrap.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Return is stored in the text as an ordinary byte and ends its line; backspace is handled in
// TEKey and isn't stored by it.
constexpr uint8_t kReturn = 13, kBackspace = 8;

// Record text holds one byte per character, so selection and line offsets count bytes; conversion
// happens only when measuring or drawing.
std::string utf8(std::string_view font_text) {
  std::string out;
  for (char c : font_text) out += UTF8Of(char32_t(font_to_unicode(uint8_t(c))));
  return out;
}

// Widths of text in the current port's font, each character measured once
// (so that wrapping and clicking stay linear in the text's length).
class Widths {
 public:
  int width(std::string_view font_text) {
    int w = 0;
    for (char c : font_text) w += of(uint8_t(c));
    return w;
  }

 private:
  int of(uint8_t c) {
    if (known_[c] < 0) known_[c] = TextWidth(utf8(std::string_view(reinterpret_cast<const char*>(&c), 1)));
    return known_[c];
  }
  // -1 marks a byte not yet measured. The cached widths belong to the font set at that time, so a
  // font change needs a new Widths.
  std::array<int, 256> known_ = [] {
    std::array<int, 256> a;
    a.fill(-1);
    return a;
  }();
};

int16_t width_of(std::string_view font_text) { return int16_t(std::clamp(Widths().width(font_text), 0, 32767)); }

// Line starts of the text wrapped at blanks to the width.
std::vector<int32_t> wrap(std::string_view text, int width) {
  // Starts always hold at least 0, even for empty text, and a final return adds an empty last
  // line. With characters 10 wide and a width of 30, "ab cd" overflows at c (40), breaks after the
  // blank and gives starts 0 and 3.
  Widths widths;
  std::vector<int32_t> starts{0};
  int32_t start = 0, last_break = -1;
  int line_width = 0;
  for (int32_t i = 0; i < int32_t(text.size()); ++i) {
    const uint8_t c = uint8_t(text[size_t(i)]);
    if (c == kReturn) {
      start = i + 1;
      starts.push_back(start);
      last_break = -1;
      line_width = 0;
      continue;
    }
    line_width += widths.width(text.substr(size_t(i), 1));
    // Requiring i > start keeps at least one character on each line, however narrow the width.
    // Without a blank to break after, the line breaks before the overflowing character.
    if (i > start && line_width > width) {
      start = last_break > start ? last_break : i;
      starts.push_back(start);
      last_break = -1;
      // The new line already holds everything from the break through character i, so its width is
      // measured again.
      line_width = widths.width(text.substr(size_t(start), size_t(i - start + 1)));
    }
    if (c == ' ') last_break = i + 1;
  }
  return starts;
}

int32_t line_end(const TERecord& te, size_t line) {
  int32_t end = line + 1 < te.lineStarts.size() ? te.lineStarts[line + 1] : int32_t(te.text.size());
  if (end > te.lineStarts[line] && end <= int32_t(te.text.size()) && uint8_t(te.text[size_t(end - 1)]) == kReturn)
    --end;
  return end;
}

int16_t line_left(const TERecord& te, std::string_view line) {
  const int16_t w = width_of(line);
  const int16_t room = int16_t(te.destRect.right - te.destRect.left);
  if (te.just == 1) return int16_t(te.destRect.left + (room - w) / 2);
  if (te.just == -1) return int16_t(te.destRect.right - w);
  return te.destRect.left;
}

void clamp_selection(TERecord& te) {
  const int32_t n = int32_t(te.text.size());
  te.selStart = std::clamp(te.selStart, 0, n);
  te.selEnd = std::clamp(te.selEnd, te.selStart, n);
}

void use_font(const TERecord& te) {
  TextFont(te.txFont);
  TextSize(te.txSize);
  TextFace(te.txFace);
}

// The caret ends up after the new text: replacing 1 to 3 of "abcd" with "X" gives "aXd" and caret
// 2. Empty text just deletes. Lines are wrapped again before drawing, since TEUpdate relies on the
// line starts.
void replace_selection(std::string_view text, TERecord& te) {
  clamp_selection(te);
  te.text.replace(size_t(te.selStart), size_t(te.selEnd - te.selStart), text);
  te.selStart = te.selEnd = te.selStart + int32_t(text.size());
  TECalText(te);
  TEUpdate(te.viewRect, te);
}

}  // namespace

void TENewRecord(TERecord& te, const Rect& dest, const Rect& view) {
  te = TERecord{};
  te.destRect = dest;
  te.viewRect = view;
  if (GrafPtr port = CurrentPort()) {
    te.txFont = port->txFont;
    te.txSize = port->txSize;
    te.txFace = port->txFace;
  }
  TECalText(te);
}

// Must run after a change to the text, the font or the width of destRect. The font is set first
// because both the metrics and the wrapping measure with the port's current font.
void TECalText(TERecord& te) {
  use_font(te);
  FontInfo info;
  GetFontInfo(&info);
  te.lineHeight = int16_t(info.ascent + info.descent + info.leading);
  te.fontAscent = info.ascent;
  te.lineStarts = wrap(te.text, std::max(1, te.destRect.right - te.destRect.left));
}

void TEUpdate(const Rect& update, TERecord& te) {
  Rect area;
  if (!SectRect(update, te.viewRect, &area)) return;
  GrafPtr port = CurrentPort();
  if (port == nullptr) return;
  // The port's own clip is kept and narrowed to the area, then put back after the loop; an early
  // return in between would leave the port clipped.
  Region saved = port->clipRgn;
  Region clip;
  RectRgn(&clip, area);
  SectRgn(&saved, &clip, &clip);
  SetClip(&clip);
  use_font(te);
  EraseRect(area);
  for (size_t line = 0; line < te.lineStarts.size(); ++line) {
    const int32_t start = te.lineStarts[line], end = line_end(te, line);
    const std::string_view text = std::string_view(te.text).substr(size_t(start), size_t(end - start));
    const int16_t top = int16_t(te.destRect.top + int(line) * te.lineHeight);
    if (top > area.bottom) break;
    const int16_t left = line_left(te, text);
    MoveTo(left, top + te.fontAscent);
    DrawText(utf8(text));
    // The selection shows while the record is active.
    if (te.active && te.selEnd > te.selStart && te.selEnd > start && te.selStart <= end) {
      const int32_t a = std::max(te.selStart, start), b = std::min(te.selEnd, end);
      Rect sel{top, int16_t(left + width_of(text.substr(0, size_t(a - start)))), int16_t(top + te.lineHeight),
               int16_t(left + width_of(text.substr(0, size_t(b - start))))};
      InvertRect(sel);
    }
  }
  SetClip(&saved);
}

// Unlike the editing calls, this doesn't redraw; the caller does so with TEUpdate.
void TESetText(std::string_view text, TERecord& te) {
  te.text.assign(text);
  te.selStart = te.selEnd = int32_t(te.text.size());
  TECalText(te);
}

// Text goes in before the selection, which moves along and keeps its characters: "XY" inserted
// into "abcd" with 1 to 3 selected leaves 3 to 5, still "bc".
void TEInsert(std::string_view text, TERecord& te) {
  clamp_selection(te);
  te.text.insert(size_t(te.selStart), text);
  te.selStart += int32_t(text.size());
  te.selEnd += int32_t(text.size());
  TECalText(te);
  TEUpdate(te.viewRect, te);
}

void TESetSelect(int32_t start, int32_t end, TERecord& te) {
  te.selStart = std::min(start, end);
  te.selEnd = std::max(start, end);
  clamp_selection(te);
  TEUpdate(te.viewRect, te);
}

void TEKey(uint8_t key, TERecord& te) {
  clamp_selection(te);
  if (key == kBackspace) {
    // With only a caret, backspace first selects the character before it; at offset 0 nothing is
    // removed.
    if (te.selStart == te.selEnd && te.selStart > 0) --te.selStart;
    replace_selection({}, te);
    return;
  }
  const char c = char(key);
  replace_selection(std::string_view(&c, 1), te);
}

void TEDelete(TERecord& te) { replace_selection({}, te); }

void TECopy(const TERecord& te) {
  // Clamping changes the selection, so it works on a copy, which must outlive the view sel.
  TERecord t = te;
  clamp_selection(t);
  const std::string_view sel = std::string_view(t.text).substr(size_t(t.selStart), size_t(t.selEnd - t.selStart));
  UScrap::SetData(kScrapFlavorTypeText, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(sel.data()), sel.size()),
                  true);
}

void TECut(TERecord& te) {
  TECopy(te);
  TEDelete(te);
}

void TEPaste(TERecord& te) {
  std::vector<uint8_t> bytes;
  // Returning here leaves the selection untouched when the scrap yields no text.
  if (UScrap::GetData(kScrapFlavorTypeText, &bytes) <= 0) return;
  replace_selection(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), te);
}

void TEClick(Point pt, bool extend, TERecord& te) {
  use_font(te);
  size_t line = 0;
  if (te.lineHeight > 0 && pt.v > te.destRect.top)
    line = std::min(te.lineStarts.size() - 1, size_t((pt.v - te.destRect.top) / te.lineHeight));
  const int32_t start = te.lineStarts[line], end = line_end(te, line);
  const std::string_view text = std::string_view(te.text).substr(size_t(start), size_t(end - start));
  const int16_t left = line_left(te, text);
  int32_t at = end;
  Widths widths;
  int before = 0;
  for (int32_t i = start; i < end; ++i) {
    const int w = widths.width(text.substr(size_t(i - start), 1));
    // The caret goes before the first character whose middle lies right of the click. With left 10
    // and characters 8 wide, h 21 passes the first middle (14) but not the second (22), giving
    // start + 1. Past them all, it stays at the line's end.
    if (pt.h < left + before + w / 2) {
      at = i;
      break;
    }
    before += w;
  }
  if (extend) {
    // An extending click before the selection moves its start; any other moves its end, so a click
    // inside shortens it.
    if (at < te.selStart) te.selStart = at;
    else te.selEnd = at;
  } else {
    te.selStart = te.selEnd = at;
  }
  clamp_selection(te);
  TEUpdate(te.viewRect, te);
}

// Only the position of destRect changes, not its width, so the line starts stay valid.
void TEScroll(int16_t dh, int16_t dv, TERecord& te) {
  OffsetRect(&te.destRect, dh, dv);
  TEUpdate(te.viewRect, te);
}

void TEActivate(TERecord& te) {
  te.active = true;
  TEUpdate(te.viewRect, te);
}

void TEDeactivate(TERecord& te) {
  te.active = false;
  TEUpdate(te.viewRect, te);
}

// Takes effect at the next TEUpdate; wrapping doesn't depend on alignment.
void TESetAlignment(int16_t just, TERecord& te) { te.just = just; }

void TETextBox(std::string_view text, const Rect& box, int16_t just) {
  TERecord te;
  TENewRecord(te, box, box);
  // Set after TENewRecord, which resets the whole record.
  te.just = just;
  TESetText(text, te);
  TEUpdate(box, te);
}

}  // namespace zolt
