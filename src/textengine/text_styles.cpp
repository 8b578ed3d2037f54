// MTextEdit's styles and paragraph formats: finding or adding table entries,
// resetting the whole text to one font, changing a range's face, colour,
// font or size, and a range of paragraphs' indents, alignment or numbering.
#include <algorithm>
#include <new>

#include "forms/beep.h"
#include "forms/colour.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

// Grows a table to capacity + step entries, keeping the count in use; false
// (the table as it was) when memory is short.
template <class T>
bool grow_table(std::unique_ptr<T[]>& table, int32_t count, int32_t& capacity, int32_t step) {
  // The trailing () zeroes the new entries. The old table is freed after the copy, so references
  // into it end with a successful call.
  std::unique_ptr<T[]> bigger(new (std::nothrow) T[std::size_t(capacity) + std::size_t(step)]());
  if (!bigger) return false;
  std::copy_n(table.get(), count, bigger.get());
  table = std::move(bigger);
  capacity += step;
  return true;
}

}  // namespace

TextStyle MTextEdit::StyleOf(int index) const {
  // An index outside the table falls back to entry 0, as elsewhere in these lookups, so the table
  // must hold at least one entry.
  if (index < 0 || index >= mStyleCount) index = 0;
  const StyleInfo& s = mStyles[index];
  return TextStyle{int16_t(s.fontNumber), int16_t(s.pointSize), int16_t(s.face)};
}

int32_t MTextEdit::StyleIndexAt(int offset) const {
  // An offset outside the text, such as -1 or the text's length, answers the typing style;
  // lay_out_edit passes -1 on purpose to get the one style of a uniform text.
  int32_t index = offset >= 0 && offset < mTextLength ? mCharStyles[offset] : mCurrentStyle;
  return index < mStyleCount ? index : 0;
}

int MTextEdit::GetStyleIndex(int fontNumber, int pointSize, int face, uint32_t windowsColour, bool protectedText) {
  // Equal styles share one entry, so comparing indexes is enough to compare styles. Faces are
  // compared as 16 bits because they are stored that way: a face of -1 is kept as 65535 and still
  // matches.
  for (int32_t i = 0; i < mStyleCount; ++i) {
    const StyleInfo& s = mStyles[i];
    if (s.fontNumber == fontNumber && s.pointSize == pointSize && int16_t(s.face) == int16_t(face) &&
        s.windowsColour == windowsColour && s.protectedText == protectedText)
      return i;
  }
  // Indexes are 16 bits: a table that holds them all takes no more.
  if (mStyleCount >= kMaxTableEntries) {
    // Failure is answered with 0, a valid index: the caller cannot tell it from a match on entry
    // 0, and the text then takes that entry's style.
    Beep();
    return 0;
  }
  // Growing moves the table, so a caller must not use a StyleInfo reference it took before this
  // call.
  if (mStyleCount >= mStyleCapacity && !grow_table(mStyles, mStyleCount, mStyleCapacity, 50)) {
    Beep();
    return 0;
  }
  // The entry is filled while still beyond the count, and counted in the return below.
  StyleInfo& s = mStyles[mStyleCount];
  ConvertToMacColour(windowsColour, s.colour);
  s.fontNumber = fontNumber;
  s.pointSize = pointSize;
  s.windowsColour = windowsColour;
  s.face = uint16_t(face);
  s.protectedText = protectedText;
  s.fontInfo = MeasureFont(TextStyle{int16_t(fontNumber), int16_t(pointSize), int16_t(face)});
  return mStyleCount++;
}

void MTextEdit::SetAllTextToFont(const TextTraitsRecord& traits) {
  // Entry 0 is rewritten in place and the table cut to that one entry. All other indexes lose
  // their meaning, which is why every character and the typing style are set to 0 below.
  StyleInfo& s = mStyles[0];
  s.face = 0;
  s.protectedText = false;
  s.colour = traits.color;
  s.windowsColour = ConvertToWindowsColour(&traits.color);
  s.fontNumber = traits.fontNumber;
  s.pointSize = traits.size;
  mStyleCount = 1;
  // Must come before the fill: under a rollback this copies the characters' old indexes, which the
  // fill overwrites.
  keep_styles();
  std::fill_n(mCharStyles.get(), mTextLength, uint16_t(0));
  mCurrentStyle = 0;
  mUniformStyle = 1;

  // Measured in the traits' own face.
  const TextStyle measured{traits.fontNumber, traits.size, traits.style};
  s.fontInfo = MeasureFont(measured);
  const int32_t h = s.Height();
  // A narrow and a wide character of equal width are taken as the sign of a monospaced font.
  mMonoSpaced = MeasureText(measured, "|") == MeasureText(measured, "M");
  mCharWidth = int16_t(MeasureText(measured, " "));
  // Margins that were not set explicitly follow the new font, but one that is zero stays zero.
  // This comes before the layout, which depends on them.
  if (!mMarginsSet) {
    if (mTopMargin != 0) mTopMargin = h;
    if (mLeftMargin != 0) mLeftMargin = mCharWidth;
  }
  RecalculateText(false, 0);
  mScrollUnit = SPoint32{mCharWidth, h};
  AdjustBars();
  if (!mRedrawSuppressed) {
    Refresh();
    ShowCharPosition(mInsertionPoint);
  }
}

void MTextEdit::SetBackgroundColour(const RGBColor& colour) {
  mColour = colour;
  Refresh();
}

// The common steps of the range setters: the range clamped, the typing
// style alone changed for an empty range, else every character whose style
// differs in the changed value moved to the style with that value (one
// lookup per run of equal old indexes), and the typing style following the
// text. Answers the range, or an empty one when only the typing style
// changed.
template <class Change>
void MTextEdit::change_styles(int start, int count, Change change) {
  if (start < 0) start = 0;
  start = std::min(start, mTextLength);
  // A count of -1 means up to the text's end. The sum is made in 64 bits so that a huge count
  // cannot overflow: with 10 characters, start 4 and count 20 give 24, cut to 10. A count of -5
  // gives -1, raised to 4, an empty range.
  const int end = count == -1 ? mTextLength : int(std::clamp<int64_t>(int64_t(start) + count, start, mTextLength));
  auto restyled = [&](int index) {
    // A copy, because other characters may share the entry and because GetStyleIndex may move the
    // table. The answer -1 means that the style already has the wanted value.
    StyleInfo s = mStyles[index < mStyleCount ? index : 0];
    if (!change(s)) return -1;
    return GetStyleIndex(s.fontNumber, s.pointSize, s.face, s.windowsColour, s.protectedText);
  };
  if (end <= start) {
    const int index = restyled(mCurrentStyle);
    if (index >= 0) mCurrentStyle = index;
    return;
  }
  // No character has index -1, so the first one always causes a lookup. Old indexes 2 2 2 5 5 cost
  // two lookups, not five.
  int oldIndex = -1, newIndex = -1;
  // Starts as an inverted range, which stands for no change until a character is restyled.
  int changedFrom = end, changedTo = start;
  for (int i = start; i < end; ++i) {
    if (mCharStyles[i] != oldIndex) {
      oldIndex = mCharStyles[i];
      newIndex = restyled(oldIndex);
    }
    // The second test matters when the table is full: GetStyleIndex then answers 0, and characters
    // already at 0 are not counted as changed.
    if (newIndex >= 0 && newIndex != mCharStyles[i]) {
      // Needed before the first write; once the styles are kept, further calls return at once.
      keep_styles();
      mCharStyles[i] = uint16_t(newIndex);
      changedFrom = std::min(changedFrom, i);
      changedTo = i + 1;
    }
  }
  // Runs are measured apart where the style changes: the widths measured
  // across a changed character are measured again.
  if (changedFrom < changedTo) {
    forget_measures(changedFrom, changedTo);
    // Joined with the range still waiting for a layout, gap included: 10 to 20 and 30 to 40 become
    // 10 to 40. lay_out_edit widens its change by this range and then empties it.
    if (mRestyledFrom >= mRestyledTo) {
      mRestyledFrom = changedFrom;
      mRestyledTo = changedTo;
    } else {
      mRestyledFrom = std::min(mRestyledFrom, changedFrom);
      mRestyledTo = std::max(mRestyledTo, changedTo);
    }
  }
  // The typing style is that of the character before the caret, or of the first character when the
  // caret is at 0. For a range of 3 to 8, a caret at 8 follows character 7, while a caret at 3
  // looks to character 2, outside the range, and keeps its style.
  if (mInsertionPoint == 0) {
    if (mTextLength > 0) mCurrentStyle = mCharStyles[0];
  } else if (mInsertionPoint - 1 >= start && mInsertionPoint - 1 < end) {
    mCurrentStyle = mCharStyles[mInsertionPoint - 1];
  }
}

namespace {

// The range a setter works on, as change_styles clamps it.
struct Range {
  int start, end;
};
// The setters need the range for their redraw. Restyling leaves the text's length alone, so it
// holds before and after change_styles.
Range clamped_range(int start, int count, int length) {
  if (start < 0) start = 0;
  start = std::min(start, length);
  const int end = count == -1 ? length : int(std::clamp<int64_t>(int64_t(start) + count, start, length));
  return Range{start, end};
}

}  // namespace

void MTextEdit::SetTextStyle(int start, int count, int face) {
  if (!(start == 0 && count == mTextLength)) mMonoSpaced = 0;
  const Range r = clamped_range(start, count, mTextLength);
  change_styles(start, count, [face](StyleInfo& s) {
    if (int16_t(s.face) == int16_t(face)) return false;
    s.face = uint16_t(face);
    return true;
  });
  // With an empty range just the typing style changed, so there is nothing to lay out or redraw.
  if (r.end <= r.start) return;
  RecalculateText(false, 0);
  // A new face can change widths and so shift what follows on the last line; the redraw therefore
  // runs to that line's end. From 5 to a line end at 12 it covers 12 - 5 + 1 = 8 characters.
  RedrawTextRange(r.start, CharToLineEnd(r.end - 1) - r.start + 1, false);
}

void MTextEdit::SetTextColour(int start, int count, uint32_t windowsColour) {
  const Range r = clamped_range(start, count, mTextLength);
  change_styles(start, count, [windowsColour](StyleInfo& s) {
    if (s.windowsColour == windowsColour) return false;
    s.windowsColour = windowsColour;
    return true;
  });
  if (r.end <= r.start) return;
  // Colour changes no widths, so there is no layout here. change_styles has still noted the range
  // as restyled, and the next lay_out_edit includes it.
  RedrawTextRange(r.start, r.end - r.start, false);
}

void MTextEdit::SetTextProtected(int start, int count, bool on) {
  // Nothing shows: protection changes no drawing.
  change_styles(start, count, [on](StyleInfo& s) {
    if (s.protectedText == on) return false;
    s.protectedText = on;
    return true;
  });
}

bool MTextEdit::UserMayChange(int start, int count) const {
  const Range r = clamped_range(start, count, mTextLength);
  auto is_protected = [this](int offset) {
    const int index = mCharStyles[offset];
    return mStyles[index < mStyleCount ? index : 0].protectedText;
  };
  for (int i = r.start; i < r.end; ++i)
    if (is_protected(i)) return false;
  // An empty range is an insertion, refused when the characters on both sides are protected. With
  // characters 3 to 6 protected, inserting at 5 is refused, but at 3 it is allowed, as is
  // inserting at either end of the text.
  return !(r.end == r.start && r.start > 0 && r.start < mTextLength && is_protected(r.start - 1) &&
           is_protected(r.start));
}

int MTextEdit::UserInsertStyle() {
  const StyleInfo& s = mStyles[mCurrentStyle < mStyleCount ? mCurrentStyle : 0];
  if (!s.protectedText) return mCurrentStyle;
  // Typed text gets the same style without protection, adding an entry if there is none. The
  // arguments are copied before the table can move, and mCurrentStyle itself stays as it is.
  return GetStyleIndex(s.fontNumber, s.pointSize, s.face, s.windowsColour, false);
}

// A font or size change of exactly the whole text: the reference width and
// the monospaced flag from the new font, and one style height for all lines.
void MTextEdit::whole_text_font_changed(int fontNumber, int pointSize) {
  // Runs before change_styles, so the face comes from the typing style as it was before the
  // change.
  const StyleInfo& typing = mStyles[mCurrentStyle < mStyleCount ? mCurrentStyle : 0];
  const TextStyle st{int16_t(fontNumber), int16_t(pointSize), int16_t(typing.face)};
  mCharWidth = int16_t(MeasureText(st, "|"));
  mMonoSpaced = mCharWidth == MeasureText(st, "M");
  mUniformStyle = 1;
}

void MTextEdit::SetTextFontNumber(int start, int count, int fontNumber) {
  if (start == 0 && count == mTextLength) {
    const StyleInfo& typing = mStyles[mCurrentStyle < mStyleCount ? mCurrentStyle : 0];
    whole_text_font_changed(fontNumber, typing.pointSize);
  } else {
    // Lines may now differ in height, so lay_out_edit has to add them up one by one instead of
    // multiplying a single height. The flag drops even if no character ends up changed.
    mUniformStyle = 0;
    mMonoSpaced = 0;
  }
  const Range r = clamped_range(start, count, mTextLength);
  change_styles(start, count, [fontNumber](StyleInfo& s) {
    if (s.fontNumber == fontNumber) return false;
    s.fontNumber = fontNumber;
    return true;
  });
  if (r.end <= r.start) return;
  RecalculateText(false, 0);
  // Asked after the layout, so that it is the new line's start. A new font can change the height
  // of the whole line and move everything below, hence the redraw to the text's end.
  const int from = CharToLineStart(r.start);
  RedrawTextRange(from, mTextLength - from, true);
}

// Follows the same steps as SetTextFontNumber, with the font number taken from the typing style
// and the size given.
void MTextEdit::SetTextFontPointSize(int start, int count, int pointSize) {
  if (start == 0 && count == mTextLength) {
    const StyleInfo& typing = mStyles[mCurrentStyle < mStyleCount ? mCurrentStyle : 0];
    whole_text_font_changed(typing.fontNumber, pointSize);
  } else {
    mUniformStyle = 0;
    mMonoSpaced = 0;
  }
  const Range r = clamped_range(start, count, mTextLength);
  change_styles(start, count, [pointSize](StyleInfo& s) {
    if (s.pointSize == pointSize) return false;
    s.pointSize = pointSize;
    return true;
  });
  if (r.end <= r.start) return;
  RecalculateText(false, 0);
  const int from = CharToLineStart(r.start);
  RedrawTextRange(from, mTextLength - from, true);
}

int MTextEdit::GetTextFontNumber(int offset) { return mStyles[StyleIndexAt(offset)].fontNumber; }
int MTextEdit::GetTextFontPointSize(int offset) { return mStyles[StyleIndexAt(offset)].pointSize; }
int MTextEdit::GetTextStyle(int offset) { return mStyles[StyleIndexAt(offset)].face; }
uint32_t MTextEdit::GetTextColour(int offset) { return mStyles[StyleIndexAt(offset)].windowsColour; }
bool MTextEdit::GetTextProtected(int offset) { return mStyles[StyleIndexAt(offset)].protectedText; }

// Paragraph formats.

int MTextEdit::GetParagraphStyleIndex(const ParagraphInfo& format) {
  for (int32_t i = 0; i < mParaFormatCount; ++i)
    if (mParaFormats[i] == format) return i;
  if (mParaFormatCount >= kMaxTableEntries) {
    Beep();
    return 0;
  }
  // The format passed in must not lie in mParaFormats itself, since growing frees the old table
  // before the entry is copied; set_paragraph_field passes a local copy.
  if (mParaFormatCount >= mParaFormatCapacity &&
      !grow_table(mParaFormats, mParaFormatCount, mParaFormatCapacity, 10)) {
    Beep();
    return 0;
  }
  mParaFormats[mParaFormatCount] = format;
  return mParaFormatCount++;
}

const ParagraphInfo* MTextEdit::ParagraphFormat(int paragraph) const {
  // Answers null for a paragraph or index out of range, where format_at falls back to a valid
  // entry. The pointer holds until the table grows.
  if (paragraph < 0 || paragraph > mLastParagraph) return nullptr;
  const int index = mParaIndex[paragraph];
  return index < mParaFormatCount ? &mParaFormats[index] : nullptr;
}

template <class Field>
void MTextEdit::set_paragraph_field(int start, int count, Field field) {
  const int first = CharToParagraphNum(start);
  // A count of 0 means the paragraph holding start. Otherwise the last character counts, not the
  // one after it: start 10 and count 5 look up character 14, so a paragraph beginning at 15 is
  // left alone.
  const int last = std::min(count == 0 ? first : CharToParagraphNum(int(int64_t(start) + count - 1)), mLastParagraph);
  int oldIndex = -1, newIndex = 0;
  if (first <= last) keep_paragraphs();
  for (int p = std::max(first, 0); p <= last; ++p) {
    if (mParaIndex[p] != oldIndex) {
      oldIndex = mParaIndex[p];
      // The field is changed in a copy, so paragraphs outside the range that share the old entry
      // keep their format.
      ParagraphInfo format = mParaFormats[oldIndex < mParaFormatCount ? oldIndex : 0];
      field(format);
      newIndex = GetParagraphStyleIndex(format);
    }
    mParaIndex[p] = uint16_t(newIndex);
  }
  // Indents, alignment and tabs can move any line of these paragraphs and all below, so the whole
  // text is laid out and redrawn.
  RecalculateText(false, 0);
  RedrawTextRange(0, mTextLength, true);
}

void MTextEdit::SetParagraphLeftIndent(int start, int count, int pixels) {
  set_paragraph_field(start, count, [pixels](ParagraphInfo& f) { f.leftIndent = pixels; });
}
void MTextEdit::SetParagraphRightIndent(int start, int count, int pixels) {
  set_paragraph_field(start, count, [pixels](ParagraphInfo& f) { f.rightIndent = pixels; });
}
void MTextEdit::SetParagraphFirstIndent(int start, int count, int pixels) {
  set_paragraph_field(start, count, [pixels](ParagraphInfo& f) { f.firstIndent = pixels; });
}
void MTextEdit::SetParagraphAlignment(int start, int count, int alignment) {
  set_paragraph_field(start, count, [alignment](ParagraphInfo& f) { f.alignment = int16_t(alignment); });
}
void MTextEdit::SetParagraphNumberingStyle(int start, int count, TNumberingStyle numbering) {
  set_paragraph_field(start, count, [numbering](ParagraphInfo& f) { f.numbering = numbering; });
}
void MTextEdit::SetParagraphTabs(int start, int count, std::span<const int32_t> stops) {
  // Stops beyond kMaxTabStops are dropped.
  const std::size_t n = std::min<std::size_t>(stops.size(), kMaxTabStops);
  set_paragraph_field(start, count, [stops, n](ParagraphInfo& f) {
    // Clears the earlier stops, so that none linger in the slots after the new count.
    f.tabs.fill(0);
    std::copy_n(stops.begin(), n, f.tabs.begin());
    f.tabCount = int16_t(n);
  });
}

// The format of the paragraph holding an offset; entry 0 for an index beyond
// the table.
const ParagraphInfo& MTextEdit::format_at(int offset) {
  const int p = std::clamp(CharToParagraphNum(offset), 0, mLastParagraph);
  const int index = mParaIndex[p];
  return mParaFormats[index < mParaFormatCount ? index : 0];
}

int MTextEdit::GetParagraphLeftIndent(int offset) { return format_at(offset).leftIndent; }
int MTextEdit::GetParagraphRightIndent(int offset) { return format_at(offset).rightIndent; }
int MTextEdit::GetParagraphFirstIndent(int offset) { return format_at(offset).firstIndent; }
int MTextEdit::GetParagraphAlignment(int offset) { return format_at(offset).alignment; }
TNumberingStyle MTextEdit::GetParagraphNumberingStyle(int offset) { return format_at(offset).numbering; }
std::vector<int32_t> MTextEdit::GetParagraphTabs(int offset) {
  const ParagraphInfo& f = format_at(offset);
  // The count is clamped so that the end of the copied range stays within the array.
  return std::vector<int32_t>(f.tabs.begin(), f.tabs.begin() + std::clamp<int>(f.tabCount, 0, kMaxTabStops));
}

}  // namespace zolt
