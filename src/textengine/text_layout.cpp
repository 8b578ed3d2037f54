// MTextEdit's line layout and measuring: lines broken with or without word
// wrap and placed by their paragraph's format, widths with tabs expanded,
// the mappings between offsets, lines, paragraphs and points, character
// rectangles, and scrolling a position into view. All in image coordinates.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

#include "forms/beep.h"
#include "textengine/font_text.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr char kCR = '\r';
constexpr char kTab = '\t';

bool is_blank(char c) { return c == ' ' || c == kTab; }

// Letters and digits of the POSIX locale, '_' and '$'.
bool is_word_char(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u < 128 && std::isalnum(u)) || c == '_' || c == '$';
}

int32_t next_tab_column(int32_t column, int32_t tabStop) { return ((column + tabStop) / tabStop) * tabStop; }

}  // namespace

bool MTextEdit::IsFirstLineOfParagraph(int line) const {
  const int32_t start = mLineStarts[line];
  return start == 0 || mText[start - 1] == kCR;
}

int32_t MTextEdit::HangingIndentWidth(int line) const {
  return IsFirstLineOfParagraph(line) ? 0 : mHangingIndent * mCharWidth;
}

int32_t MTextEdit::WrapWidth() {
  return mFrameSize.width - mLeftMargin - mRightMargin - (HasVerticalBar() ? BarWidth() : 0);
}

int32_t MTextEdit::AvailableWidth(const ParagraphInfo* format, bool firstLine, int32_t wrapWidth) const {
  if (!format) return wrapWidth;
  return wrapWidth - format->leftIndent - format->rightIndent - (firstLine ? format->firstIndent : 0) -
         (format->numbering == nsBullet ? kBulletWidth : 0);
}

int MTextEdit::GetLineHeight(int line) {
  if (line == mLineCount) line = mLineCount - 1;
  if (mUniformStyle || line < 0 || line >= mLineCount) return mStyles[StyleIndexAt(-1)].Height();
  const int32_t start = mLineStarts[line], end = mLineStarts[line + 1];
  int32_t height = 1;
  int last = -1;
  for (int32_t i = start; i < end; ++i) {
    const int index = mCharStyles[i];
    if (index == last) continue;
    last = index;
    height = std::max(height, mStyles[index < mStyleCount ? index : 0].Height());
  }
  return height;
}

void MTextEdit::RecalculateText(bool atEnd, int insertPos) {
  // Laid out by a caller that may have changed the text or its styles in
  // place: the widths measured so far are not taken. (An append keeps what
  // lies before it.)
  if (!atEnd || insertPos < 1) forget_all_measures();
  relayout(atEnd, insertPos);
}

void MTextEdit::relayout(bool atEnd, int insertPos) {
  if (mRecalcSuppressed) {
    mLinesStale = 1;
    return;
  }
  keep_lines();
  if (take_prepared_lines(atEnd, insertPos)) return;
  LayoutExtent extent;
  const LayoutFrom from = layout_from(atEnd, insertPos);
  if (!make_lines(from, layout_interrupt(), extent)) throw LayoutInterrupted{};
  mLinesStale = 0;
  if (mRestyledFrom >= from.pos) mRestyledFrom = mRestyledTo = 0;
  fit_image(extent.totalHeight, extent.widest);
  finish_lines(extent);
}

MTextEdit::LayoutFrom MTextEdit::layout_from(bool atEnd, int insertPos) {
  LayoutFrom from;
  from.totalHeight = int64_t(mTopMargin) + mBottomMargin;
  from.widest = mLeftMargin + mRightMargin;
  // (Characters restyled before the last line lay the whole text out.)
  if (atEnd && insertPos >= 1 && mUniformStyle && mLineCount > 0 && !mLinesStale &&
      (mRestyledFrom >= mRestyledTo || mRestyledFrom >= mLineStarts[mLineCount - 1])) {
    // Only the last line and what follows it.
    from.line = mLineCount - 1;
    from.pos = mLineStarts[from.line];
    from.totalHeight += int64_t(from.line) * mStyles[StyleIndexAt(-1)].Height();
    from.widest = mImageSize.width - (HasVerticalBar() ? BarWidth() : 0);
    // Paragraphs before the line: the CRs before its start.
    const int32_t crsAfter = int32_t(std::count(mText.get() + from.pos, mText.get() + mTextLength, kCR));
    from.paragraph = std::max(0, mLastParagraph - crsAfter);
  }
  return from;
}

bool MTextEdit::make_lines(const LayoutFrom& from, const std::function<bool()>* interrupted, LayoutExtent& out,
                           bool* rejoined) {
  const bool wrap = HasAttribute(kTextWordWrap);
  const int32_t wrapWidth = WrapWidth();

  mLineCount = from.line;
  int32_t pos = from.pos;
  int paragraph = from.paragraph;
  int64_t totalHeight = from.totalHeight;
  int32_t widest = from.widest;
  int firstChanged = mLineCount;
  const int firstParagraph = paragraph;
  int32_t paragraphEnd = -1;  // the CR (or the end) after the lines being made
  if (rejoined) *rejoined = false;

  while (pos < mTextLength) {
    // Asked now and then, at a line's start (a line costs at most a few
    // measurements of its own length): the layout ahead of a change ends
    // when told to.
    if (interrupted && mLineCount % 64 == 0 && (*interrupted)()) return false;
    if (from.before_line) from.before_line(mLineCount);
    mLineStarts[mLineCount] = pos;
    const ParagraphInfo* format = ParagraphFormat(paragraph);
    const int16_t alignment = format ? format->alignment : int16_t(kAlignLeft);

    // A line that would start with a blank or a punctuation mark takes the
    // last word of the line before down with it.
    if (wrap && mLineCount > 0 && !(from.startStands && mLineCount == from.line)) {
      const char c = mText[pos];
      if ((is_blank(c) && alignment != kAlignRight) || (c != 0 && std::strchr(".,;:?!", c))) {
        const int32_t prevStart = mLineStarts[mLineCount - 1];
        for (int32_t q = pos - 1; q > prevStart && q >= pos - 3 && mText[q] != kCR; --q) {
          if (!is_word_char(mText[q])) continue;
          int ws = 0, we = 0;
          word_within(q, prevStart, q + 1, ws, we);
          if (ws > prevStart) {
            pos = ws;
            mLineStarts[mLineCount] = pos;
            if (alignment != kAlignLeft) {
              mLineOffsets[mLineCount - 1] = MeasureTextWidth(prevStart, pos - prevStart, 0);
              mLineWidths[mLineCount - 1] = mLineOffsets[mLineCount - 1] + HangingIndentWidth(mLineCount - 1);
              firstChanged = std::min(firstChanged, mLineCount - 1);
            }
          }
          break;
        }
      }
    }

    // From here on the old lines are the new ones.
    if (from.rejoins && mLineCount > from.line && from.rejoins(pos)) {
      if (rejoined) *rejoined = true;
      break;
    }

    const bool first = IsFirstLineOfParagraph(mLineCount);
    const int32_t available = AvailableWidth(format, first, wrapWidth);
    const int32_t hangColumns = first ? 0 : mHangingIndent;
    const int32_t hangWidth = hangColumns * mCharWidth;

    // Characters up to a CR or the end; with word wrap, until the next one
    // would not fit.
    int32_t end = pos;
    bool overflow = false;
    int32_t tooWide = 0;
    // Widths the search measured, by count.
    bool searched = false;
    if (wrap && !mMonoSpaced && !sGeneralWrapScan) {
      // Found once for all the lines of a paragraph.
      if (pos > paragraphEnd)
        paragraphEnd = int32_t(std::find(mText.get() + pos, mText.get() + mTextLength, kCR) - mText.get());
      end = wrap_point(pos, paragraphEnd, hangColumns, available - hangWidth, overflow, tooWide);
      searched = true;
    } else if (!wrap) {
      const void* cr = std::memchr(mText.get() + pos, kCR, std::size_t(mTextLength - pos));
      end = cr ? int32_t(static_cast<const char*>(cr) - mText.get()) : mTextLength;
    } else {
      while (end < mTextLength && mText[end] != kCR) {
        ++end;
        if (wrap && end < mTextLength && mText[end] != kCR &&
            MeasureTextWidth(pos, end + 1 - pos, hangColumns) + hangWidth > available) {
          overflow = true;
          tooWide = end;
          break;
        }
      }
    }
    // What the line read: the character that did not fit, its CR, or the
    // text's end (which an insertion there moves).
    mLineReach[mLineCount] = overflow ? tooWide : end < mTextLength ? end : mTextLength;
    if (overflow) {
      // Break before the word that did not fit; in a right-aligned
      // paragraph after the line's last non-blank, so that the blanks start
      // the next line.
      int ws = 0, we = 0;
      word_within(end, pos, end + 1, ws, we);
      int32_t brk = ws;
      if (alignment == kAlignRight) {
        int32_t q = ws - 1;
        while (q > pos && is_blank(mText[q])) --q;
        brk = q + 1;
      }
      if (brk > pos) end = brk;
    }

    int32_t width = -1;
    if (searched)
      for (const auto& [count, measured] : mWrapMeasured)
        if (count == end - pos) width = measured;
    // (A line without word wrap may be a paragraph long: measured in
    // pieces, the question asked between them.)
    if (width < 0 && (width = measure_width(pos, end - pos, hangColumns, interrupted)) < 0) return false;
    mLineOffsets[mLineCount] = width;
    mLineWidths[mLineCount] = width + hangWidth;
    widest = std::max(widest, width + hangWidth + mLeftMargin + mRightMargin);

    ++mLineCount;
    ++mLinesLaidOut;
    bool stop = false;
    if (mLineCapacity - 2 <= mLineCount && !grow_lines(int64_t(mLineCapacity) + 1000)) {
      Beep();
      stop = true;
      // The rest of the text stays in this line.
      mLineReach[mLineCount - 1] = mTextLength;
    }
    if (end < mTextLength && mText[end] == kCR) {
      ++end;
      ++paragraph;
    }
    mLineStarts[mLineCount] = end;
    totalHeight += GetLineHeight(mLineCount - 1);
    pos = end;
    if (stop) break;
  }
  if (!rejoined || !*rejoined) mLineStarts[mLineCount] = mTextLength;
  out = LayoutExtent{totalHeight, widest, firstChanged, firstParagraph, mLineCount};
  return true;
}

void MTextEdit::finish_lines(const LayoutExtent& extent) {
  layout_alignment(extent.firstChanged, extent.firstParagraph, extent.lastLine);

  // Where the caret stands on an empty last line.
  if (mParaIndex[mLastParagraph] < mParaFormatCount) {
    const ParagraphInfo& f = mParaFormats[mParaIndex[mLastParagraph]];
    const int32_t left = f.leftIndent + f.firstIndent + (f.numbering == nsBullet ? kBulletWidth : 0);
    const int32_t available = AvailableWidth(&f, true, WrapWidth());
    mLineOffsets[mLineCount] = f.alignment == kAlignLeft     ? left
                               : f.alignment == kAlignCentre ? left + available / 2
                                                             : left + available;
  }
}

bool MTextEdit::grow_lines(int64_t capacity) {
  if (capacity <= mLineCapacity) return true;
  if (capacity > INT32_MAX) return false;
  const std::size_t n = std::size_t(capacity);
  std::unique_ptr<int32_t[]> starts(new (std::nothrow) int32_t[n]());
  std::unique_ptr<int32_t[]> offsets(starts ? new (std::nothrow) int32_t[n]() : nullptr);
  std::unique_ptr<int32_t[]> widths(offsets ? new (std::nothrow) int32_t[n]() : nullptr);
  std::unique_ptr<int32_t[]> reach(widths ? new (std::nothrow) int32_t[n]() : nullptr);
  if (!starts || !offsets || !widths || !reach) return false;
  std::copy_n(mLineStarts.get(), mLineCapacity, starts.get());
  std::copy_n(mLineOffsets.get(), mLineCapacity, offsets.get());
  std::copy_n(mLineWidths.get(), mLineCapacity, widths.get());
  std::copy_n(mLineReach.get(), mLineCapacity, reach.get());
  mLineStarts = std::move(starts);
  mLineOffsets = std::move(offsets);
  mLineWidths = std::move(widths);
  mLineReach = std::move(reach);
  mLineCapacity = int32_t(capacity);
  return true;
}

bool MTextEdit::ReserveLines(int64_t lines) {
  return lines <= 0 || grow_lines(int64_t(mLineCount) + lines + 1000);
}

// The image's size for the lines' total height and the widest line (with
// the margins): an editable text has room below its last line.
void MTextEdit::fit_image(int64_t totalHeight, int32_t widest) {
  if (HasAttribute(kTextEditable)) {
    const int32_t lastHeight = GetLineHeight(mLineCount - 1);
    const int32_t room =
        std::min(5 * lastHeight, int32_t(mFrameSize.height) - 2 * lastHeight - mTopMargin - mBottomMargin);
    if (room > 0) totalHeight += room;
  }
  const int32_t imageWidth =
      HasAttribute(kTextWordWrap) ? mFrameSize.width : widest + (HasVerticalBar() ? BarWidth() : 0);
  const int32_t imageHeight = int32_t(std::min<int64_t>(totalHeight, INT32_MAX));
  if (imageWidth != mImageSize.width || imageHeight != mImageSize.height) {
    ResizeImageTo(imageWidth, imageHeight, false);
    AdjustBars();
  }
}

bool MTextEdit::trim_lines(int start, int count) {
  if (sGeneralLayout || mRecalcSuppressed || mLinesStale || start != 0 || count <= 0 ||
      HasAttribute(kTextWordWrap) || !mUniformStyle)
    return false;
  // The line that now begins the text: its start was the deletion's end.
  const int32_t* starts = mLineStarts.get();
  const int32_t* first = std::lower_bound(starts + 1, starts + mLineCount, count);
  const int k = int(first - starts);
  if (k >= mLineCount || *first != count) return false;
  const int n = mLineCount - k;
  keep_lines();
  std::copy(mLineStarts.get() + k, mLineStarts.get() + mLineCount + 1, mLineStarts.get());
  std::copy(mLineOffsets.get() + k, mLineOffsets.get() + mLineCount + 1, mLineOffsets.get());
  std::copy(mLineWidths.get() + k, mLineWidths.get() + mLineCount, mLineWidths.get());
  std::copy(mLineReach.get() + k, mLineReach.get() + mLineCount, mLineReach.get());
  for (int line = 0; line <= n; ++line) mLineStarts[line] -= count;
  for (int line = 0; line < n; ++line) mLineReach[line] -= count;
  mLineCount = n;
  mLineStarts[mLineCount] = mTextLength;
  const int32_t widest = mLeftMargin + mRightMargin + std::max(0, *std::max_element(mLineWidths.get(), mLineWidths.get() + n));
  fit_image(int64_t(mTopMargin) + mBottomMargin + int64_t(n) * GetLineHeight(0), widest);
  return true;
}

bool MTextEdit::sGeneralWrapScan = false;
bool MTextEdit::sGeneralLayout = false;

// Where a line from pos ends with word wrap: before the first character
// whose addition makes the line wider than room (the line holds one
// character at least), else at the CR or the end of the text. The general
// scan measures the line once per character. Text measured through the
// font grows no narrower as characters are added, so the first count too
// wide is found by a search over the counts instead, guided by a guess:
// the widths of the characters measured alone, added up, and corrected by
// what the last measurement found (per character, from line to line). The
// line breaks before the word of that character (FindWord's, the same for
// each character of a word), so the search measures at the ends of the
// word the guess names: once it knows the word, the character itself does
// not matter, and the count at the word's start is the line's width. A
// line that fits takes one measurement, one that breaks before a word
// usually two. A line that breaks inside its first word (a word longer
// than the line) needs the character itself: the search measures the
// count the guess names and its neighbour, never the word's far end. No
// count far past the guess is measured, nor a word looked for past it:
// each line costs a few measurements of its own length, however long the
// word or the paragraph. Should the guess keep missing, halving (or,
// above a count that fits, doubling) the counts left finds it. What was
// measured is kept in mWrapMeasured (count, width) for the caller.
// lineEnd: the paragraph's CR (or the end of the text) after pos.
int32_t MTextEdit::wrap_point(int32_t pos, int32_t lineEnd, int32_t hangColumns, int32_t room, bool& overflow,
                              int32_t& tooWide) {
  overflow = false;
  mWrapMeasured.clear();
  const int32_t length = lineEnd - pos;
  if (length < 2) return lineEnd;
  // guide[n]: the guessed width of the first n characters, made as far as
  // the search looks.
  std::vector<int32_t>& guide = mWrapGuide;
  guide.assign(1, 0);
  const int32_t tab = std::max(mTabStop, 1);
  int32_t column = hangColumns, lastStyle = -1;
  const std::array<int32_t, 256>* widths = nullptr;
  auto guess = [&](int32_t n) {
    while (int32_t(guide.size()) <= n) {
      const int32_t at = pos + int32_t(guide.size()) - 1;
      if (const int style = StyleIndexAt(at); style != lastStyle) {
        widths = &character_widths(style);
        lastStyle = style;
      }
      int32_t w = 0;
      if (mText[at] == kTab) {
        const int32_t next = next_tab_column(column, tab);
        w = (next - column) * (*widths)[uint8_t(' ')];
        column = next;
      } else {
        w = (*widths)[uint8_t(mText[at])];
        ++column;
      }
      guide.push_back(guide.back() + w);
    }
    return guide[std::size_t(n)];
  };
  // The answer lies in fits + 1 .. wide: fits is a count within room (or
  // below 2, which always fits); wide a count measured too wide, or 0 while
  // none is (up to the line's length).
  int32_t fits = 1, wide = 0;
  auto measure = [&](int32_t n) {
    const int32_t measured = MeasureTextWidth(pos, n, hangColumns);
    mWrapMeasured.emplace_back(n, measured);
    // How far the guess was off, per 1024 characters, for the next guess
    // (of this line or the next).
    mWrapCorrection = int32_t((int64_t(measured) - guess(n)) * 1024 / n);
    if (measured > room)
      wide = n;
    else
      fits = n;
  };
  // The count the guess expects first too wide, after fits. Characters a
  // pixel wide at least, no more than room + 1 of them fit: the guess looks
  // no further past fits (it may be corrected below what any text takes).
  auto expected = [&] {
    const int64_t most = int64_t(fits) + std::max(room, 0) + 1;
    const int32_t last = int32_t(std::min<int64_t>(wide != 0 ? wide - 1 : length, most));
    for (int32_t m = fits + 1; m <= last; ++m)
      if (guess(m) + int64_t(m) * mWrapCorrection / 1024 > room) return m;
    return last;
  };
  // The word (or other character) at a count's last character, as counts:
  // its start (0 when it starts at pos or before) and its end, looked for
  // up to the count reach (reach when it goes on past that).
  auto word_of = [&](int32_t n, int32_t reach, int32_t& start, int32_t& end) {
    int s = 0, e = 0;
    word_within(pos + n - 1, pos, pos + std::max(reach, n), s, e);
    start = s - pos;
    end = e - pos;
  };
  // The break is known once every count left ends in one word that starts
  // after pos (the line breaks before it), or the count is known: where.
  auto settled = [&](int32_t& at) {
    if (wide == 0) return false;
    int32_t start = 0, end = 0;
    word_of(fits + 1, wide, start, end);
    if (end >= wide && start > 0) {
      at = pos + start;
      return true;
    }
    at = pos + wide - 1;
    return wide - fits == 1;
  };
  int32_t at = 0;
  for (int tries = 0; tries < 4; ++tries) {
    const int32_t n = expected();
    if (wide == 0 && n == length) {
      measure(length);
      if (wide == 0) return lineEnd;
    } else {
      // The ends of the word of the character expected not to fit, its end
      // looked for a little past that character (a word going on further
      // is measured there: it does not fit either way).
      const int32_t reach = int32_t(std::min<int64_t>(length, int64_t(n) + std::max(16, n / 4)));
      int32_t start = 0, end = 0;
      word_of(n, reach, start, end);
      if (start == 0) {
        // The line's first word does not fit: the character the guess
        // names.
        if (n > fits && (wide == 0 || n < wide)) measure(n);
      } else {
        if (start > fits && (wide == 0 || start < wide)) measure(start);
        if (end > fits && (wide == 0 || end < wide)) measure(end);
      }
    }
    if (settled(at)) {
      overflow = true;
      tooWide = pos + wide - 1;
      return at;
    }
  }
  // The character itself: the counts left halved (or doubled up to one
  // too wide).
  while (!settled(at)) {
    measure(wide != 0 ? fits + (wide - fits) / 2 : int32_t(std::min<int64_t>(int64_t(fits) * 2, length)));
    if (wide == 0 && fits == length) return lineEnd;
  }
  overflow = true;
  tooWide = pos + wide - 1;
  return at;
}

// Each character's width alone in a style, measured once per font, size
// and face.
const std::array<int32_t, 256>& MTextEdit::character_widths(int style) {
  const TextStyle st = StyleOf(style);
  for (const auto& [key, widths] : mCharacterWidths)
    if (key.font == st.font && key.size == st.size && key.face == st.face) return widths;
  // A table changed many times keeps the widths of the styles used last.
  if (mCharacterWidths.size() >= 16) mCharacterWidths.erase(mCharacterWidths.begin());
  std::array<int32_t, 256> widths{};
  for (int c = 0; c < 256; ++c) widths[std::size_t(c)] = MeasureText(st, FontCharUTF8(uint8_t(c)));
  mCharacterWidths.emplace_back(st, widths);
  return mCharacterWidths.back().second;
}

// Replaces the measured widths of the lines from firstLine up to lastLine
// by their horizontal positions.
void MTextEdit::layout_alignment(int firstLine, int paragraph, int lastLine) {
  const int32_t wrapWidth = WrapWidth();
  for (int line = firstLine; line < lastLine; ++line) {
    const bool first = IsFirstLineOfParagraph(line);
    if (line > firstLine && first) ++paragraph;
    const ParagraphInfo* format = ParagraphFormat(paragraph);
    if (!format) {
      mLineOffsets[line] = 0;
      continue;
    }
    const int32_t left = format->leftIndent + (format->numbering == nsBullet ? kBulletWidth : 0);
    const int32_t start = left + (first ? format->firstIndent : 0);
    const int32_t available = AvailableWidth(format, first, wrapWidth);
    const int32_t width = mLineOffsets[line];
    if (format->alignment == kAlignLeft) {
      mLineOffsets[line] = start;
    } else if (format->alignment == kAlignCentre) {
      mLineOffsets[line] = start + (available - width) / 2;
    } else {
      mLineOffsets[line] = start + available - width;
    }
  }
}

// Offsets, lines and paragraphs.

int MTextEdit::CharToLineNum(int offset) {
  if (offset >= mTextLength) return mTextLength == 0 || mText[mTextLength - 1] == kCR ? mLineCount : mLineCount - 1;
  if (mLineCount == 0 || offset <= 0) return 0;
  // The last line whose start is not after the offset.
  const int32_t* starts = mLineStarts.get();
  return int(std::upper_bound(starts, starts + mLineCount, offset) - starts) - 1;
}

int MTextEdit::CharToLineStart(int offset) {
  if (offset >= mTextLength) {
    if (mTextLength > 0 && mText[mTextLength - 1] != kCR && mLineCount > 0) return mLineStarts[mLineCount - 1];
    return mTextLength;
  }
  return mLineStarts[std::max(CharToLineNum(offset), 0)];
}

int MTextEdit::CharToLineEnd(int offset) {
  if (offset < 0) return 0;
  const int line = CharToLineNum(offset);
  if (mLineCount < 2 || line >= mLineCount - 1) return mTextLength;
  return mLineStarts[line + 1] - 1;
}

int MTextEdit::CharToParagraphNum(int offset) {
  if (offset < 0) return 0;
  const int line = std::min(CharToLineNum(offset), mLineCount);
  int paragraph = 0;
  for (int l = 1; l <= line; ++l)
    if (mText[mLineStarts[l] - 1] == kCR) ++paragraph;
  return paragraph;
}

int MTextEdit::LineToChar(int line) {
  if (line < 0) return 0;
  return line < mLineCount ? mLineStarts[line] : mTextLength;
}

int MTextEdit::LineLength(int line) {
  if (line < 0 || line >= mLineCount) return 0;
  const int32_t start = mLineStarts[line], next = mLineStarts[line + 1];
  return next - start - (next > start && mText[next - 1] == kCR ? 1 : 0);
}

void MTextEdit::FindWord(int offset, int* start, int* end) {
  offset = std::clamp(offset, 0, mTextLength);
  *start = *end = offset;
  if (offset < mTextLength && !IsWordBreakAt(offset)) word_within(offset, 0, mTextLength, *start, *end);
}

bool MTextEdit::IsWordBreakAt(int offset) const { return !is_word_char(mText[offset]); }

void MTextEdit::word_within(int offset, int from, int to, int& start, int& end) const {
  start = offset;
  end = offset + 1;
  if (IsWordBreakAt(offset)) return;
  while (start > from && !IsWordBreakAt(start - 1)) --start;
  while (end < to && !IsWordBreakAt(end)) ++end;
}

// Points and rectangles.

int32_t MTextEdit::line_left(int line) { return mLeftMargin + mLineOffsets[line] + HangingIndentWidth(line); }

int32_t MTextEdit::line_top(int line) {
  if (mUniformStyle) return mTopMargin + line * mStyles[StyleIndexAt(-1)].Height();
  int32_t top = mTopMargin;
  for (int l = 0; l < line; ++l) top += GetLineHeight(l);
  return top;
}

void MTextEdit::FindCharContainingPoint(SPoint32 point, int& offset) {
  offset = 0;
  if (mTextLength == 0 || point.v < mTopMargin) return;
  int line = -1;
  if (mUniformStyle) {
    // A point on the boundary of two lines belongs to the upper one.
    const int32_t h = mStyles[StyleIndexAt(-1)].Height();
    line = point.v == mTopMargin ? 0 : (point.v - mTopMargin - 1) / std::max(h, 1);
    if (line >= mLineCount) line = -1;
  } else {
    int32_t bottom = mTopMargin;
    for (int l = 0; l < mLineCount; ++l) {
      bottom += GetLineHeight(l);
      if (bottom >= point.v) {
        line = l;
        break;
      }
    }
  }
  if (line < 0) {
    offset = mTextLength;
    return;
  }
  const int32_t start = mLineStarts[line], next = mLineStarts[line + 1];
  const int32_t left = line_left(line);
  const int32_t hang = IsFirstLineOfParagraph(line) ? 0 : mHangingIndent;
  if (sGeneralMeasure) {
    for (int32_t i = start; i < next; ++i) {
      if (mText[i] == kCR || left + MeasureTextWidth(start, i + 1 - start, hang) > point.h) {
        offset = i;
        return;
      }
    }
    offset = next;
    return;
  }
  // The first character (before a CR) whose right edge lies beyond the
  // point, by the widths of the line's first characters.
  const int32_t cr = int32_t(std::find(mText.get() + start, mText.get() + next, kCR) - mText.get());
  const int32_t n = count_wider(start, cr - start, hang, int64_t(point.h) - left);
  offset = n <= cr - start ? start + n - 1 : cr;
}

void MTextEdit::GetCharRectangle(int offset, SRect32& rect) {
  offset = std::clamp(offset, 0, mTextLength);
  const int line = std::max(CharToLineNum(offset), 0);
  rect.top = line_top(line);
  rect.bottom = rect.top + GetLineHeight(line);
  const int32_t start = mLineStarts[line];
  const int32_t left = line_left(line);
  const int32_t hang = IsFirstLineOfParagraph(line) ? 0 : mHangingIndent;
  rect.left = left + MeasureTextWidth(start, offset - start, hang);
  rect.right = offset == mTextLength || mText[offset] == kCR ? rect.left
                                                             : left + MeasureTextWidth(start, offset + 1 - start, hang);
}

void MTextEdit::ShowTextEnd() {
  if (mRedrawSuppressed) return;
  SRect32 r;
  GetCharRectangle(mTextLength, r);
  SRect32 visible;
  CalcFrameRect32(visible);
  if (HorizontalBarShown()) visible.bottom -= BarWidth();
  SPoint32 pos;
  GetScrollPosition(pos);
  int32_t dv = r.bottom - (visible.bottom - mBottomMargin);
  if (int64_t(pos.v) + dv < 0) dv = -pos.v;
  const int32_t dh = -pos.h;
  if (dh == 0 && dv == 0) return;
  if (mCaretVisible) HideInsertionPoint();
  ScrollImageBy(dh, dv, true);
  AdjustBars();
}

void MTextEdit::ShowCharPosition(int offset) {
  if (mRedrawSuppressed) return;
  SRect32 r;
  GetCharRectangle(std::clamp(offset, 0, mTextLength), r);
  if (offset > mTextLength) {
    const int32_t h = GetLineHeight(mLineCount - 1);
    r.top += h;
    r.bottom += h;
  }
  SRect32 visible;
  CalcFrameRect32(visible);
  if (HorizontalBarShown()) visible.bottom -= BarWidth();
  if (VerticalBarShown()) visible.right -= BarWidth();
  int32_t dh = 0, dv = 0;
  if (r.left < visible.left + mLeftMargin) {
    dh = r.left - (visible.left + mLeftMargin);
  } else if (r.right > visible.right - mRightMargin) {
    dh = r.right - (visible.right - mRightMargin);
  }
  if (r.top < visible.top + mTopMargin) {
    dv = r.top - (visible.top + mTopMargin);
  } else if (r.bottom > visible.bottom - mBottomMargin) {
    dv = r.bottom - (visible.bottom - mBottomMargin);
    if (r.top - dv < visible.top + mTopMargin) dv = 0;
  }
  if (dh == 0 && dv == 0) return;
  if (mCaretVisible) HideInsertionPoint();
  ScrollImageBy(dh, dv, true);
  AdjustBars();
}

void MTextEdit::GetVisibleRange(int& first, int& last) {
  SRect32 frame;
  CalcFrameRect32(frame);
  FindCharContainingPoint(SPoint32{frame.left, frame.top}, first);
  FindCharContainingPoint(SPoint32{frame.right, frame.bottom}, last);
  if (last >= mTextLength && mTextLength > 0) last = mTextLength - 1;
}

void MTextEdit::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LView::ResizeFrameBy(dw, dh, false);
  FitBars();
  const bool allLeft = std::all_of(mParaFormats.get(), mParaFormats.get() + mParaFormatCount,
                                   [](const ParagraphInfo& f) { return f.alignment == kAlignLeft; });
  if (!HasAttribute(kTextWordWrap) && allLeft) {
    AdjustBars();
  } else {
    HideInsertionPoint();
    relayout(false, 0);
  }
  if (refresh) Refresh();
}

}  // namespace zolt
