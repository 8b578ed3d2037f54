// MTextEdit's whole text laid out ahead: the lines a long text will have,
// found before it replaces the text (the old text staying in place, so
// that the work can be ended part way with nothing changed), then taken by
// the layouts of the change itself when what they lay out is exactly what
// was laid out ahead.
#include <algorithm>
#include <new>

#include "textengine/text_edit.h"

namespace zolt {

namespace {

using Runs = std::vector<std::pair<int32_t, uint16_t>>;

// An array of indexes as runs of equal values.
Runs runs_of(const uint16_t* values, int32_t count) {
  Runs runs;
  for (int32_t i = 0; i < count; ++i)
    if (runs.empty() || values[i] != runs.back().second) runs.emplace_back(i, values[i]);
  return runs;
}

bool same_runs(const uint16_t* values, int32_t count, const Runs& runs) {
  std::size_t r = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (r + 1 < runs.size() && runs[r + 1].first == i) ++r;
    if (r >= runs.size() || values[i] != runs[r].second) return false;
  }
  return r + 1 == runs.size() || (runs.empty() && count == 0);
}

// What a layout reads of a style: the font, size and face it measures in
// and the heights of its lines.
bool same_measures(const StyleInfo& a, const StyleInfo& b) {
  return a.fontNumber == b.fontNumber && a.pointSize == b.pointSize && a.face == b.face &&
         a.fontInfo.ascent == b.fontInfo.ascent && a.fontInfo.descent == b.fontInfo.descent &&
         a.fontInfo.leading == b.fontInfo.leading && a.fontInfo.widMax == b.fontInfo.widMax;
}

template <class T>
std::unique_ptr<T[]> zeroed(int64_t n) {
  return std::unique_ptr<T[]>(new T[std::size_t(n)]());
}

}  // namespace

void MTextEdit::swap_contents(TextContents& c) {
  std::swap(mStyles, c.styles);
  std::swap(mStyleCount, c.styleCount);
  std::swap(mStyleCapacity, c.styleCapacity);
  std::swap(mCurrentStyle, c.currentStyle);
  std::swap(mUniformStyle, c.uniformStyle);
  std::swap(mInsertionPoint, c.insertionPoint);
  std::swap(mSelStart, c.selStart);
  std::swap(mSelEnd, c.selEnd);
  std::swap(mText, c.text);
  std::swap(mTextLength, c.textLength);
  std::swap(mTextCapacity, c.textCapacity);
  std::swap(mCharStyles, c.charStyles);
  std::swap(mParaIndex, c.paraIndex);
  std::swap(mLastParagraph, c.lastParagraph);
  std::swap(mParaIndexCapacity, c.paraIndexCapacity);
  std::swap(mLineStarts, c.lineStarts);
  std::swap(mLineOffsets, c.lineOffsets);
  std::swap(mLineWidths, c.lineWidths);
  std::swap(mLineReach, c.lineReach);
  std::swap(mLineCount, c.lineCount);
  std::swap(mLineCapacity, c.lineCapacity);
  std::swap(mLinesStale, c.linesStale);
  std::swap(mMeasures, c.measures);
}

std::array<int32_t, 12> MTextEdit::layout_settings() {
  return {mAttributes, mLeftMargin,  mRightMargin, mTopMargin,          mBottomMargin, mHangingIndent,
          mTabStop,    mMonoSpaced,  mCharWidth,   mFrameSize.width,    WrapWidth(),   mParaFormatCount};
}

bool MTextEdit::PrepareWholeText(std::span<const uint8_t> text, std::span<const uint8_t> record,
                                 const std::function<bool()>& interrupted) {
  DropPreparedText();
  if (mRecalcSuppressed) return !interrupted();
  std::unique_ptr<PreparedText> prepared;
  try {
    prepared = std::make_unique<PreparedText>();
    TextContents& c = prepared->contents;
    const char* in = reinterpret_cast<const char*>(text.data());
    const int32_t count = int32_t(std::min<std::size_t>(text.size(), INT32_MAX));
    const int32_t n = stored_length(in, count);
    // Longer than a text holds: the insertion is refused, nothing to lay out.
    if (n > kMaxTextLength) return !interrupted();
    // As Clear leaves them: the typing style the only style, unprotected;
    // one paragraph in the format of the last.
    c.styleCapacity = std::max(mStyleCapacity, 1);
    c.styles = zeroed<StyleInfo>(c.styleCapacity);
    c.styles[0] = mStyles[mCurrentStyle != 0 && mCurrentStyle < mStyleCount ? mCurrentStyle : 0];
    c.styles[0].protectedText = false;
    c.styleCount = 1;
    c.currentStyle = 0;
    c.uniformStyle = mUniformStyle;
    // Then the text inserted as InsertText stores it, the caret after it.
    c.text = zeroed<char>(int64_t(n) + 1);
    c.charStyles = zeroed<uint16_t>(int64_t(n) + 1);
    char* out = c.text.get();
    for (int32_t i = 0; i < count; ++i) {
      const char ch = in[i];
      if (ch == '\r' && i + 1 < count && in[i + 1] == '\n') ++i;
      *out++ = ch == '\n' ? '\r' : ch;
    }
    c.textLength = c.textCapacity = n;
    c.insertionPoint = c.selStart = c.selEnd = n;
    c.lastParagraph = int32_t(std::count(c.text.get(), c.text.get() + n, '\r'));
    c.paraIndexCapacity = c.lastParagraph + 1;
    c.paraIndex = zeroed<uint16_t>(c.paraIndexCapacity);
    std::fill_n(c.paraIndex.get(), c.paraIndexCapacity, mParaIndex[mLastParagraph]);
    c.lineCapacity = c.lastParagraph + 1000;
    c.lineStarts = zeroed<int32_t>(c.lineCapacity);
    c.lineOffsets = zeroed<int32_t>(c.lineCapacity);
    c.lineWidths = zeroed<int32_t>(c.lineCapacity);
    c.lineReach = zeroed<int32_t>(c.lineCapacity);
  } catch (const std::bad_alloc&) {
    // Laid out as always, when the change comes.
    return !interrupted();
  }

  // The new contents in place for their layouts, nothing drawn; the
  // engine's own put back whatever happens.
  TextContents& c = prepared->contents;
  swap_contents(c);
  const int32_t wasRedraw = mRedrawSuppressed;
  mRedrawSuppressed = 1;
  prepared->paragraphRuns = runs_of(mParaIndex.get(), mLastParagraph + 1);
  prepared->formats.assign(mParaFormats.get(), mParaFormats.get() + mParaFormatCount);
  prepared->settings = layout_settings();
  auto lay_out = [&] {
    LayoutExtent extent;
    if (!make_lines(layout_from(false, 0), &interrupted, extent)) return false;
    finish_lines(extent);
    PreparedLines lines;
    lines.styles.assign(mStyles.get(), mStyles.get() + mStyleCount);
    lines.currentStyle = mCurrentStyle;
    lines.uniformStyle = mUniformStyle;
    lines.styleRuns = runs_of(mCharStyles.get(), mTextLength);
    lines.starts.assign(mLineStarts.get(), mLineStarts.get() + mLineCount + 1);
    lines.offsets.assign(mLineOffsets.get(), mLineOffsets.get() + mLineCount + 1);
    lines.widths.assign(mLineWidths.get(), mLineWidths.get() + mLineCount);
    lines.reach.assign(mLineReach.get(), mLineReach.get() + mLineCount);
    lines.measures = mMeasures;
    lines.lineCount = mLineCount;
    lines.extent = extent;
    prepared->layouts.push_back(std::move(lines));
    return true;
  };
  bool done = false;
  try {
    done = lay_out();
    if (done && !record.empty() && mTextLength > 0) {
      // The style runs go on as the change applies them, and the text is
      // laid out again.
      mRecalcSuppressed = 1;
      ApplyTextStyleFromScrap(record, 0, mTextLength);
      mRecalcSuppressed = 0;
      done = lay_out();
    }
  } catch (const std::bad_alloc&) {
    // What was laid out ahead stays; the rest is laid out as always.
    mRecalcSuppressed = 0;
    done = true;
  }
  mRedrawSuppressed = wasRedraw;
  swap_contents(c);
  if (!done) return false;
  mPrepared = std::move(prepared);
  return true;
}

void MTextEdit::DropPreparedText() { mPrepared.reset(); }

bool MTextEdit::same_as_prepared(const PreparedLines& lines) const {
  if (mCurrentStyle != lines.currentStyle || mUniformStyle != lines.uniformStyle ||
      mStyleCount != int32_t(lines.styles.size()))
    return false;
  for (int32_t i = 0; i < mStyleCount; ++i)
    if (!same_measures(mStyles[i], lines.styles[std::size_t(i)])) return false;
  return same_runs(mCharStyles.get(), mTextLength, lines.styleRuns);
}

bool MTextEdit::sNoLinesAhead = false;

bool MTextEdit::take_prepared_lines(bool atEnd, int insertPos) {
  if (!mPrepared || sNoLinesAhead) return false;
  // A layout from the last line on keeps the lines before it.
  if (atEnd && insertPos >= 1 && mUniformStyle && mLineCount > 0) return false;
  const PreparedText& p = *mPrepared;
  const TextContents& c = p.contents;
  if (mTextLength != c.textLength || mLastParagraph != c.lastParagraph ||
      !std::equal(mText.get(), mText.get() + mTextLength, c.text.get()) ||
      !same_runs(mParaIndex.get(), mLastParagraph + 1, p.paragraphRuns) || p.settings != layout_settings() ||
      !std::equal(p.formats.begin(), p.formats.end(), mParaFormats.get(), mParaFormats.get() + mParaFormatCount))
    return false;
  for (const PreparedLines& lines : p.layouts) {
    if (!same_as_prepared(lines)) continue;
    if (mLineCapacity - 2 <= lines.lineCount && !grow_lines(int64_t(lines.lineCount) + 1000)) return false;
    std::copy(lines.starts.begin(), lines.starts.end(), mLineStarts.get());
    std::copy(lines.offsets.begin(), lines.offsets.end(), mLineOffsets.get());
    std::copy(lines.widths.begin(), lines.widths.end(), mLineWidths.get());
    std::copy(lines.reach.begin(), lines.reach.end(), mLineReach.get());
    mLineCount = lines.lineCount;
    mLinesStale = 0;
    mRestyledFrom = mRestyledTo = 0;
    // The widths measured along the lines come with them.
    mMeasures = lines.measures;
    fit_image(lines.extent.totalHeight, lines.extent.widest);
    ++mPreparedTaken;
    return true;
  }
  return false;
}

}  // namespace zolt
