// MTextEdit's layout after an edit: only the lines from the first whose
// layout read a changed character to where the old lines, moved with the
// text, take over again. What it leaves is what laying the whole text out
// gives; an edit in a long text (or near the end of a long word) costs the
// lines it touches.
#include <algorithm>
#include <vector>

#include "textengine/text_edit.h"

namespace zolt {

void MTextEdit::restyled_edited(int32_t at, int32_t oldEnd, int32_t newEnd) {
  if (mRestyledFrom >= mRestyledTo) return;
  const int32_t delta = newEnd - oldEnd;
  auto moved = [&](int32_t offset, int32_t inside) {
    return offset < at ? offset : offset >= oldEnd ? offset + delta : inside;
  };
  mRestyledFrom = moved(mRestyledFrom, at);
  mRestyledTo = mRestyledTo <= at ? mRestyledTo : moved(mRestyledTo, newEnd);
}

void MTextEdit::lay_out_edit(int32_t at, int32_t oldEnd, int32_t newEnd, bool joined) {
  if (mRecalcSuppressed) {
    mLinesStale = 1;
    return;
  }
  const int32_t delta = newEnd - oldEnd;
  const int oldCount = mLineCount;
  // Characters restyled since their lines were laid out count as changed.
  if (mRestyledFrom < mRestyledTo) {
    at = std::min(at, mRestyledFrom);
    newEnd = std::max(newEnd, mRestyledTo);
    oldEnd = newEnd - delta;
  }
  if (sGeneralLayout || sGeneralMeasure || mLinesStale || mPrepared || oldCount == 0 ||
      mLineStarts[oldCount] != mTextLength - delta) {
    relayout(false, 0);
    return;
  }

  // The first line that read a changed character (or the text's end that
  // an insertion there moves): the line holding at, or one before it whose
  // unfitting character lay at or beyond it.
  const int32_t* starts = mLineStarts.get();
  int first = std::max(0, int(std::upper_bound(starts, starts + oldCount, at) - starts) - 1);
  for (int line = first - 1; line >= 0; --line)
    if (mLineReach[line] >= at) first = line;

  LayoutFrom from;
  from.line = first;
  from.pos = starts[first];
  from.startStands = first > 0;
  from.paragraph = paragraph_of(from.pos);
  from.totalHeight = int64_t(mTopMargin) + mBottomMargin;
  if (mUniformStyle) {
    from.totalHeight += int64_t(first) * mStyles[StyleIndexAt(-1)].Height();
  } else {
    for (int line = 0; line < first; ++line) from.totalHeight += GetLineHeight(line);
  }
  from.widest = mLeftMargin + mRightMargin;

  // The old lines after the first, to take over where a new line starts
  // where one of them started (moved with the text), past the change and
  // the character before it, and past the end of a paragraph whose format
  // changed.
  const std::vector<int32_t> oldStarts(starts + first + 1, starts + oldCount + 1);
  const std::vector<int32_t> oldOffsets(mLineOffsets.get() + first + 1, mLineOffsets.get() + oldCount);
  const std::vector<int32_t> oldWidths(mLineWidths.get() + first + 1, mLineWidths.get() + oldCount);
  const std::vector<int32_t> oldReach(mLineReach.get() + first + 1, mLineReach.get() + oldCount);
  std::size_t next = 0;
  from.rejoins = [&](int32_t pos) {
    if (pos <= newEnd) return false;
    const int32_t old = pos - delta;
    while (next + 1 < oldStarts.size() && oldStarts[next] < old) ++next;
    if (next + 1 >= oldStarts.size() || oldStarts[next] != old) return false;
    return !joined || mText[pos - 1] == '\r';
  };

  LayoutExtent extent;
  bool rejoined = false;
  make_lines(from, nullptr, extent, &rejoined);
  int64_t totalHeight = extent.totalHeight;
  if (rejoined) {
    const int line = mLineCount;
    const int tail = int(oldStarts.size() - 1 - next);
    if (mLineCapacity - 2 <= line + tail && !grow_lines(int64_t(line) + tail + 1000)) {
      // Laid out whole, as far as the lines can grow.
      relayout(false, 0);
      return;
    }
    for (int k = 0; k < tail; ++k) {
      const std::size_t o = next + std::size_t(k);
      mLineStarts[line + k] = oldStarts[o] + delta;
      mLineOffsets[line + k] = oldOffsets[o];
      mLineWidths[line + k] = oldWidths[o];
      mLineReach[line + k] = oldReach[o] + delta;
    }
    mLineCount = line + tail;
    mLineStarts[mLineCount] = mTextLength;
    if (mUniformStyle) {
      totalHeight += int64_t(tail) * mStyles[StyleIndexAt(-1)].Height();
    } else {
      for (int l = line; l < mLineCount; ++l) totalHeight += GetLineHeight(l);
    }
  }
  // The widest line of all (what the image's width follows without word
  // wrap).
  int32_t widest = mLeftMargin + mRightMargin;
  for (int line = 0; line < mLineCount; ++line)
    widest = std::max(widest, mLineWidths[line] + mLeftMargin + mRightMargin);
  mLinesStale = 0;
  mRestyledFrom = mRestyledTo = 0;
  fit_image(totalHeight, widest);
  finish_lines(extent);
}

}  // namespace zolt
