// MTextEdit's layout after an edit: only the lines from the first whose
// layout read a changed character to where the old lines, moved with the
// text, take over again. What it leaves is what laying the whole text out
// gives; an edit in a long text (or near the end of a long word) costs the
// lines it touches.
#include <algorithm>
#include <cstring>
#include <deque>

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
  keep_lines();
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
  // changed. They are read where they lie; those a new line is about to be
  // written over are kept aside first (no more than the lines the edit
  // added).
  struct OldLine {
    int32_t start, offset, width, reach;
  };
  std::deque<OldLine> kept;  // the old lines from `old` on, as far as kept
  int old = first + 1;       // the first old line not passed
  auto old_line = [&](int i) {
    const std::size_t k = std::size_t(i - old);
    return k < kept.size() ? kept[k] : OldLine{mLineStarts[i], mLineOffsets[i], mLineWidths[i], mLineReach[i]};
  };
  from.before_line = [&](int line) {
    for (int i = old + int(kept.size()); i <= std::min(line + 1, oldCount - 1); ++i)
      kept.push_back(OldLine{mLineStarts[i], mLineOffsets[i], mLineWidths[i], mLineReach[i]});
  };
  from.rejoins = [&](int32_t pos) {
    if (pos <= newEnd) return false;
    const int32_t target = pos - delta;
    for (; old < oldCount && old_line(old).start < target; ++old)
      if (!kept.empty()) kept.pop_front();
    if (old >= oldCount || old_line(old).start != target) return false;
    return !joined || mText[pos - 1] == '\r';
  };

  LayoutExtent extent;
  bool rejoined = false;
  if (!make_lines(from, layout_interrupt(), extent, &rejoined)) throw LayoutInterrupted{};
  int64_t totalHeight = extent.totalHeight;
  if (rejoined) {
    // The old lines from `old` on follow the new ones, moved with the text:
    // those still in the arrays moved into place first, then those kept.
    const int line = mLineCount;
    const int tail = oldCount - old, inKept = int(kept.size()), inPlace = tail - inKept;
    if (mLineCapacity - 2 <= line + tail && !grow_lines(int64_t(line) + tail + 1000)) {
      // Laid out whole, as far as the lines can grow.
      relayout(false, 0);
      return;
    }
    for (int32_t* a : {mLineStarts.get(), mLineOffsets.get(), mLineWidths.get(), mLineReach.get()})
      std::memmove(a + line + inKept, a + old + inKept, std::size_t(inPlace) * sizeof(int32_t));
    for (int k = 0; k < inKept; ++k) {
      mLineStarts[line + k] = kept[std::size_t(k)].start;
      mLineOffsets[line + k] = kept[std::size_t(k)].offset;
      mLineWidths[line + k] = kept[std::size_t(k)].width;
      mLineReach[line + k] = kept[std::size_t(k)].reach;
    }
    mLineCount = line + tail;
    for (int l = line; l < mLineCount; ++l) {
      mLineStarts[l] += delta;
      mLineReach[l] += delta;
    }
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
