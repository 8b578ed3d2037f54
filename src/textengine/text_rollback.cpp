// MTextEdit's changes made under the question of an interrupt: what such a
// change alters is kept (the small state when it begins, the text's edits
// as they are made, the lines, paragraphs, styles and undo record before
// the first change of each), its layouts ask the question, and a layout
// told to stop takes the whole change back, so that a change whose layout
// takes long (a long line laid out again) can be refused part way with
// the text and its layout as they were.
#include <algorithm>
#include <new>

#include "textengine/text_edit.h"

namespace zolt {

bool MTextEdit::ChangeUnlessInterrupted(const std::function<void()>& change,
                                        const std::function<bool()>& interrupted) {
  if (mRollback) {
    change();
    return true;
  }
  try {
    auto r = std::make_unique<Rollback>();
    r->interrupted = interrupted ? interrupted : [] { return false; };
    r->styleTable.assign(mStyles.get(), mStyles.get() + mStyleCount);
    r->formats.assign(mParaFormats.get(), mParaFormats.get() + mParaFormatCount);
    r->currentStyle = mCurrentStyle;
    r->uniformStyle = mUniformStyle;
    r->monoSpaced = mMonoSpaced;
    r->attributes = mAttributes;
    r->charWidth = mCharWidth;
    r->settings = {mMarginsSet, mLeftMargin, mRightMargin, mTopMargin, mBottomMargin, mTabStop, mHangingIndent,
                   mKeepSelection};
    r->state = {mSelStart,     mSelEnd,         mInsertionPoint, mIdealColumn,   mModified,
                mRestyledFrom, mRestyledTo,     mBarsPending,    mRedrawSuppressed, mRecalcSuppressed,
                mInsertRemoved, mInsertStored,  mWrapCorrection, mLinesStale};
    r->undo = {mUndoStart, mUndoDeletedLength, mUndoTextOffset, mUndoTypedLength, mUndoEnabled};
    r->textStamp = mTextStamp;
    r->measures = mMeasures;
    GetImageSize(r->image);
    GetScrollPosition(r->scrolled);
    GetScrollUnit(r->unit);
    mRollback = std::move(r);
  } catch (const std::bad_alloc&) {
    // Nothing kept: made as always.
    change();
    return true;
  }
  try {
    change();
  } catch (const LayoutInterrupted&) {
    roll_back();
    return false;
  } catch (...) {
    mRollback.reset();
    throw;
  }
  const std::vector<Notice> held = std::move(mRollback->held);
  mRollback.reset();
  for (Notice notice : held) tell(notice);
  return true;
}

bool MTextEdit::InterruptAsked() const {
  const std::function<bool()>* interrupted = layout_interrupt();
  return interrupted && (*interrupted)();
}

void MTextEdit::tell(Notice notice) {
  if (notice == Notice::kSelectionChanged && mSelectionNoticeHeld) {
    mSelectionNoticeDue = true;
    return;
  }
  if (mRollback) {
    try {
      mRollback->held.push_back(notice);
      return;
    } catch (const std::bad_alloc&) {
      // (Told at once.)
    }
  }
  switch (notice) {
    case Notice::kChanged: ContentsChanged(); break;
    case Notice::kSelectionChanged: SelectionChanged(); break;
    case Notice::kLimitReached: CharacterCountLimitReached(); break;
  }
}

void MTextEdit::stop_keeping() {
  if (!mRollback) return;
  mRollback->asking = false;
  mRollback->edits.clear();
  mRollback->starts.clear();
  mRollback->offsets.clear();
  mRollback->widths.clear();
  mRollback->reach.clear();
  mRollback->paraIndex.clear();
  mRollback->undoText.clear();
  mRollback->undoStyles.clear();
}

void MTextEdit::keep_lines() {
  if (!mRollback || !mRollback->asking || mRollback->linesKept) return;
  Rollback& r = *mRollback;
  try {
    r.starts.assign(mLineStarts.get(), mLineStarts.get() + mLineCount + 1);
    r.offsets.assign(mLineOffsets.get(), mLineOffsets.get() + mLineCount + 1);
    r.widths.assign(mLineWidths.get(), mLineWidths.get() + mLineCount);
    r.reach.assign(mLineReach.get(), mLineReach.get() + mLineCount);
  } catch (const std::bad_alloc&) {
    stop_keeping();
    return;
  }
  r.lineCount = mLineCount;
  r.linesKept = true;
}

void MTextEdit::keep_styles() {
  if (!mRollback || !mRollback->asking || mRollback->stylesKept) return;
  try {
    TextEditBack back{TextEditBack::kStyles, 0, 0, {}, {}};
    back.styles.assign(mCharStyles.get(), mCharStyles.get() + mTextLength);
    mRollback->edits.push_back(std::move(back));
  } catch (const std::bad_alloc&) {
    stop_keeping();
    return;
  }
  mRollback->stylesKept = true;
}

void MTextEdit::keep_paragraphs() {
  if (!mRollback || !mRollback->asking || mRollback->paragraphsKept) return;
  try {
    mRollback->paraIndex.assign(mParaIndex.get(), mParaIndex.get() + mLastParagraph + 1);
  } catch (const std::bad_alloc&) {
    stop_keeping();
    return;
  }
  mRollback->lastParagraph = mLastParagraph;
  mRollback->paragraphsKept = true;
}

void MTextEdit::keep_undo() {
  if (!mRollback || !mRollback->asking || mRollback->undoKept) return;
  try {
    mRollback->undoText = mUndoDeletedText;
    mRollback->undoStyles = mUndoDeletedStyles;
  } catch (const std::bad_alloc&) {
    stop_keeping();
    return;
  }
  mRollback->undoKept = true;
}

void MTextEdit::kept_insertion(int32_t at, int32_t count) {
  if (!mRollback || !mRollback->asking) return;
  try {
    mRollback->edits.push_back(TextEditBack{TextEditBack::kInserted, at, count, {}, {}});
  } catch (const std::bad_alloc&) {
    stop_keeping();
  }
}

void MTextEdit::kept_deletion(int32_t at, int32_t count) {
  if (!mRollback || !mRollback->asking) return;
  try {
    TextEditBack back{TextEditBack::kDeleted, at, count, {}, {}};
    back.text.assign(mText.get() + at, std::size_t(count));
    back.styles.assign(mCharStyles.get() + at, mCharStyles.get() + at + count);
    mRollback->edits.push_back(std::move(back));
  } catch (const std::bad_alloc&) {
    stop_keeping();
  }
}

void MTextEdit::roll_back() {
  const std::unique_ptr<Rollback> kept = std::move(mRollback);
  Rollback& r = *kept;
  // The edits of the text, the last first. (The text's arrays never
  // shrink: what was deleted fits again.)
  for (auto it = r.edits.rbegin(); it != r.edits.rend(); ++it) {
    const TextEditBack& e = *it;
    char* text = mText.get();
    uint16_t* styles = mCharStyles.get();
    switch (e.kind) {
      case TextEditBack::kInserted:
        std::copy(text + e.at + e.count, text + mTextLength, text + e.at);
        std::copy(styles + e.at + e.count, styles + mTextLength, styles + e.at);
        mTextLength -= e.count;
        break;
      case TextEditBack::kDeleted:
        std::copy_backward(text + e.at, text + mTextLength, text + mTextLength + e.count);
        std::copy_backward(styles + e.at, styles + mTextLength, styles + mTextLength + e.count);
        std::copy(e.text.begin(), e.text.end(), text + e.at);
        std::copy(e.styles.begin(), e.styles.end(), styles + e.at);
        mTextLength += e.count;
        break;
      case TextEditBack::kStyles: std::copy(e.styles.begin(), e.styles.end(), styles); break;
    }
  }
  if (r.paragraphsKept) {
    std::copy(r.paraIndex.begin(), r.paraIndex.end(), mParaIndex.get());
    mLastParagraph = r.lastParagraph;
  }
  if (r.linesKept) {
    // (The line arrays never shrink either.)
    std::copy(r.starts.begin(), r.starts.end(), mLineStarts.get());
    std::copy(r.offsets.begin(), r.offsets.end(), mLineOffsets.get());
    std::copy(r.widths.begin(), r.widths.end(), mLineWidths.get());
    std::copy(r.reach.begin(), r.reach.end(), mLineReach.get());
    mLineCount = r.lineCount;
  }
  if (r.undoKept) {
    mUndoDeletedText = std::move(r.undoText);
    mUndoDeletedStyles = std::move(r.undoStyles);
  }
  mUndoStart = r.undo[0];
  mUndoDeletedLength = r.undo[1];
  mUndoTextOffset = r.undo[2];
  mUndoTypedLength = r.undo[3];
  mUndoEnabled = r.undo[4];
  // (Both tables only grow between resets: what they held fits again.)
  std::copy(r.styleTable.begin(), r.styleTable.end(), mStyles.get());
  mStyleCount = int32_t(r.styleTable.size());
  std::copy(r.formats.begin(), r.formats.end(), mParaFormats.get());
  mParaFormatCount = int32_t(r.formats.size());
  mCurrentStyle = r.currentStyle;
  mUniformStyle = r.uniformStyle;
  mMonoSpaced = r.monoSpaced;
  mAttributes = r.attributes;
  mCharWidth = r.charWidth;
  mMarginsSet = r.settings[0];
  mLeftMargin = r.settings[1];
  mRightMargin = r.settings[2];
  mTopMargin = r.settings[3];
  mBottomMargin = r.settings[4];
  mTabStop = r.settings[5];
  mHangingIndent = r.settings[6];
  mKeepSelection = r.settings[7];
  mSelStart = r.state[0];
  mSelEnd = r.state[1];
  mInsertionPoint = r.state[2];
  mIdealColumn = r.state[3];
  mModified = r.state[4];
  mRestyledFrom = r.state[5];
  mRestyledTo = r.state[6];
  mBarsPending = r.state[7];
  mRedrawSuppressed = r.state[8];
  mRecalcSuppressed = r.state[9];
  mInsertRemoved = r.state[10] != 0;
  mInsertStored = r.state[11];
  mWrapCorrection = r.state[12];
  // The lines kept are those the change began with (kept before their
  // first layout), and so is their state: a layout held back within the
  // change (styles set run by run) marked them stale since.
  mLinesStale = r.state[13];
  mTextStamp = r.textStamp;
  mMeasures = std::move(r.measures);
  // The view where it was, shown again.
  ResizeImageTo(r.image.width, r.image.height, false);
  ScrollImageTo(r.scrolled.h, r.scrolled.v, false);
  mScrollUnit = r.unit;
  AdjustBars();
  Refresh();
}

}  // namespace zolt
