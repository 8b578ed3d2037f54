// MTextEdit's editing: inserting and deleting characters with their styles
// and paragraph formats, the change notifications around every change, the
// whole-text and selection accessors and Clear. Every other way of changing
// the text ends here.
#include <algorithm>
#include <cstring>
#include <new>

#include "forms/beep.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr char kCR = '\r';
constexpr char kLF = '\n';

template <class T>
std::unique_ptr<T[]> try_allocate(int64_t n) {
  if (n <= 0 || n > INT32_MAX) return nullptr;
  return std::unique_ptr<T[]>(new (std::nothrow) T[std::size_t(n)]());
}

}  // namespace

void MTextEdit::ContentsAboutToChange(int, int, bool& allow) { allow = true; }

// The CRs before the offset, counted from the nearer end of the text (the
// text holds mLastParagraph of them): appending at the end counts none.
int MTextEdit::paragraph_of(int offset) const {
  const char* text = mText.get();
  if (offset <= mTextLength / 2) return int(std::count(text, text + offset, kCR));
  return mLastParagraph - int(std::count(text + offset, text + mTextLength, kCR));
}

int32_t MTextEdit::stored_length(const char* text, int count) const {
  int32_t n = count;
  for (int i = 0; i + 1 < count; ++i)
    if (text[i] == kCR && text[i + 1] == kLF) --n;
  return n;
}

int64_t MTextEdit::TextRoom() const {
  return mMaxLength != 0 ? std::min<int64_t>(mMaxLength, kMaxTextLength) : kMaxTextLength;
}

int64_t MTextEdit::LengthWith(const char* text, int count, bool whole) const {
  const int64_t kept = whole ? 0 : int64_t(mTextLength) - (mSelEnd - mSelStart);
  return kept + (count > 0 && text ? stored_length(text, count) : 0);
}

// Makes room for storedLength more characters; false when the arrays could
// not grow (they stay as they were).
bool MTextEdit::grow_text(int32_t storedLength) {
  const int64_t needed = int64_t(mTextLength) + storedLength + 1;
  if (needed <= mTextCapacity) return true;
  if (needed > int64_t(kMaxTextLength) + 1) return false;
  const int64_t capacity = int64_t(mTextCapacity) + storedLength + 10000;
  auto text = try_allocate<char>(capacity);
  auto styles = text ? try_allocate<uint16_t>(capacity) : nullptr;
  if (!text || !styles) return false;
  std::copy_n(mText.get(), mTextLength, text.get());
  std::copy_n(mCharStyles.get(), mTextLength, styles.get());
  mText = std::move(text);
  mCharStyles = std::move(styles);
  mTextCapacity = int32_t(capacity);
  return true;
}

// count new paragraphs after paragraph p, in its format; the index has room.
void MTextEdit::insert_paragraphs(int paragraph, int count) {
  uint16_t* index = mParaIndex.get();
  std::copy_backward(index + paragraph + 1, index + mLastParagraph + 1, index + mLastParagraph + 1 + count);
  std::fill_n(index + paragraph + 1, count, index[paragraph]);
  mLastParagraph += count;
}

// Removes count entries of the paragraph index from entry start.
void MTextEdit::remove_paragraphs(int start, int count) {
  uint16_t* index = mParaIndex.get();
  start = std::clamp(start, 0, mLastParagraph);
  count = std::min(count, mLastParagraph + 1 - start);
  if (count <= 0) return;
  std::copy(index + start + count, index + mLastParagraph + 1, index + start);
  mLastParagraph -= count;
  if (mLastParagraph < 0) {
    mLastParagraph = 0;
    index[0] = 0;
  }
}

// Redraws after an edit at start: with word wrap from the line before the
// one that held it to the end; else from start (from its line's start in a
// paragraph that is not left-aligned) to the end of its line, or to the end
// of the text when the number of lines changed.
void MTextEdit::redraw_after_edit(int start, int oldLineCount, int lineBefore) {
  if (mRedrawSuppressed) return;
  start = std::clamp(start, 0, mTextLength);
  if (HasAttribute(kTextWordWrap)) {
    const int from = LineToChar(std::max(lineBefore - 1, 0));
    RedrawTextRange(from, mTextLength - from, true);
    return;
  }
  int from = start;
  if (format_at(start).alignment != kAlignLeft) from = CharToLineStart(start);
  if (mLineCount != oldLineCount) {
    RedrawTextRange(from, mTextLength - from, true);
  } else {
    const int end = std::max(CharToLineEnd(start), from);
    RedrawTextRange(from, end - from, false);
  }
}

void MTextEdit::InsertText(const char* text, int count, int style) {
  mInsertRemoved = false;
  mInsertStored = 0;
  if (count < 0 || (count > 0 && !text)) count = 0;
  bool allow = true;
  ContentsAboutToChange(mSelStart, mSelEnd - mSelStart, allow);
  if (!allow) return;
  const int32_t stored = stored_length(text, count);
  const int32_t selected = mSelEnd - mSelStart;
  const int newParagraphs = int(std::count(text, text + count, kCR) + std::count(text, text + count, kLF)) -
                            (count - stored);
  // Every array that must grow grows before anything changes, the
  // selection it replaces included: on failure nothing is inserted and the
  // selection stays.
  if (stored > 0 && !(mMaxLength != 0 && int64_t(mTextLength) - selected + stored > mMaxLength)) {
    if (!grow_text(stored - selected)) {
      Beep();
      return;
    }
    if (newParagraphs > 0 && int64_t(mLastParagraph) + newParagraphs + 1 > mParaIndexCapacity) {
      const int64_t capacity = int64_t(mParaIndexCapacity) + newParagraphs + 100;
      auto index = try_allocate<uint16_t>(capacity);
      if (!index) {
        Beep();
        return;
      }
      std::copy_n(mParaIndex.get(), mLastParagraph + 1, index.get());
      mParaIndex = std::move(index);
      mParaIndexCapacity = int32_t(capacity);
    }
  }
  if (mSelEnd > mSelStart) {
    DeleteText(mSelStart, mSelEnd - mSelStart, true);
    mInsertRemoved = true;
  }
  auto finish_without_insert = [this] {
    if (mInsertRemoved) tell(Notice::kChanged);
  };
  if (stored == 0) return finish_without_insert();
  if (mMaxLength != 0 && int64_t(mTextLength) + stored > mMaxLength) {
    tell(Notice::kLimitReached);
    return finish_without_insert();
  }
  if (style < 0 || style >= mStyleCount) style = mCurrentStyle;
  HideInsertionPoint();

  const int32_t at = std::clamp(mInsertionPoint, 0, mTextLength);
  const int32_t oldLength = mTextLength;
  // The room made above is still there (a deletion only gives room back).
  if (!grow_text(stored)) {
    Beep();
    return finish_without_insert();
  }
  const int lineBefore = CharToLineNum(at);
  const int oldLineCount = mLineCount;
  const int paragraph = paragraph_of(at);

  if (newParagraphs > 0) keep_paragraphs();
  std::copy_backward(mText.get() + at, mText.get() + mTextLength, mText.get() + mTextLength + stored);
  std::copy_backward(mCharStyles.get() + at, mCharStyles.get() + mTextLength,
                     mCharStyles.get() + mTextLength + stored);
  char* out = mText.get() + at;
  for (int i = 0; i < count; ++i) {
    const char c = text[i];
    if (c == kCR && i + 1 < count && text[i + 1] == kLF) ++i;
    *out++ = c == kLF ? kCR : c;
  }
  std::fill_n(mCharStyles.get() + at, stored, uint16_t(style));
  mTextLength += stored;
  mModified = 1;
  ++mTextStamp;
  mInsertStored = stored;
  kept_insertion(at, stored);
  if (newParagraphs > 0) insert_paragraphs(paragraph, newParagraphs);
  measures_edited(at, at, at + stored);
  restyled_edited(at, at, at + stored);

  // Typing at the end of uniform text lays out its last line again; any
  // other insertion the lines it touches.
  if (at == oldLength && mUniformStyle) {
    RecalculateText(true, at);
  } else {
    lay_out_edit(at, at, at + stored, false);
  }
  SetInsertionPoint(at + stored, false);
  redraw_after_edit(at, oldLineCount, lineBefore);
  tell(Notice::kChanged);
}

void MTextEdit::InsertString(const char* text, int style) {
  InsertText(text, text ? int(std::min<std::size_t>(std::strlen(text), INT32_MAX)) : 0, style);
}

void MTextEdit::DeleteText(int start, int count, bool noCheck) {
  if (start < 0 || start >= mTextLength) return;
  count = int(std::min<int64_t>(count, int64_t(mTextLength) - start));
  if (count <= 0) return;
  if (!noCheck) {
    bool allow = true;
    ContentsAboutToChange(start, count, allow);
    if (!allow) return;
  }
  HideInsertionPoint();
  const int end = start + count;
  const int crs = int(std::count(mText.get() + start, mText.get() + end, kCR));
  const int paragraph = paragraph_of(start);
  const bool atParagraphStart = start == 0 || mText[start - 1] == kCR;
  const int lineBefore = CharToLineNum(start);
  const int oldLineCount = mLineCount;
  kept_deletion(start, count);
  if (crs > 0) keep_paragraphs();
  std::copy(mText.get() + end, mText.get() + mTextLength, mText.get() + start);
  std::copy(mCharStyles.get() + end, mCharStyles.get() + mTextLength, mCharStyles.get() + start);
  mTextLength -= count;
  mModified = 1;
  ++mTextStamp;
  // A range that starts inside a paragraph keeps that paragraph's format
  // for the joined text; one that starts at a paragraph's start gives the
  // joined text the format of the paragraph where it ended.
  if (crs > 0) remove_paragraphs(atParagraphStart ? paragraph : paragraph + 1, crs);
  measures_edited(start, end, start);
  restyled_edited(start, end, start);

  const int32_t oldCaret = mInsertionPoint;
  {
    const int32_t wasSuppressed = mRedrawSuppressed;
    mRedrawSuppressed = 1;
    int selStart = mSelStart, selEnd = mSelEnd;
    if (selStart >= end) {
      selStart -= count;
      selEnd -= count;
    } else if (selStart < start && selEnd > start) {
      selEnd = start;
    } else if (selStart >= start) {
      selStart = start;
      selEnd = std::max(start, selEnd - count);
    }
    // Its notice waits for the lines laid out below.
    mSelectionNoticeHeld = true;
    mSelectionNoticeDue = false;
    SetSelectionRange(selStart, selEnd);
    mSelectionNoticeHeld = false;
    mRedrawSuppressed = wasSuppressed;
  }

  // The lines the deletion touched are laid out again (lines trimmed from
  // the start of a session only move).
  if (!trim_lines(start, count)) lay_out_edit(start, end, start, crs > 0 && !atParagraphStart);
  redraw_after_edit(start, oldLineCount, lineBefore);

  if (mSelStart == mSelEnd) {
    // The caret was placed with the selection; now that the lines are laid
    // out it is scrolled into view and its column taken.
    ShowCharPosition(mInsertionPoint);
    if (!mRecalcSuppressed) CalculateIdealInsertionColumn();
  } else {
    // The anchor of a selection moves with the text, the selection stays.
    int32_t caret = oldCaret;
    if (caret >= end) {
      caret -= count;
    } else if (caret > start) {
      caret = start;
    }
    mInsertionPoint = std::clamp(caret, mSelStart, mSelEnd);
  }
  if (mSelectionNoticeDue) {
    mSelectionNoticeDue = false;
    tell(Notice::kSelectionChanged);
  }
  if (!noCheck) tell(Notice::kChanged);
}

void MTextEdit::Clear() {
  DeleteText(0, mTextLength, false);
  // Refused (protected text): the characters keep their styles.
  if (mTextLength != 0) return;
  if (mCurrentStyle != 0 && mCurrentStyle < mStyleCount) mStyles[0] = mStyles[mCurrentStyle];
  mStyles[0].protectedText = false;
  mCurrentStyle = 0;
  mStyleCount = 1;
}

int MTextEdit::GetTextBuf(char* buffer, int size) {
  if (size < 1 || !buffer) return 0;
  const int n = std::min(size - 1, mTextLength);
  std::copy_n(mText.get(), n, buffer);
  buffer[n] = 0;
  return n;
}

void MTextEdit::SetTextBuf(const char* text) {
  DeleteText(0, mTextLength, false);
  InsertString(text, mCurrentStyle);
}

int MTextEdit::GetSelTextBuf(char* buffer, int size) {
  if (size < 1 || !buffer) return 0;
  const int n = std::min(size - 1, mSelEnd - mSelStart);
  std::copy_n(mText.get() + mSelStart, std::max(n, 0), buffer);
  buffer[std::max(n, 0)] = 0;
  return std::max(n, 0);
}

void MTextEdit::SetSelTextBuf(const char* text) { InsertString(text, mCurrentStyle); }

void MTextEdit::ClearSelection() {
  if (!IsEnabled() || !HasAttribute(kTextEditable) || mSelEnd <= mSelStart) return;
  if (!UserMayChange(mSelStart, mSelEnd - mSelStart)) return;
  SaveUndoInfo();
  const uint32_t stamp = mTextStamp;
  DeleteText(mSelStart, mSelEnd - mSelStart, false);
  if (stamp == mTextStamp) {
    if (mUndoEnabled) forget_undo();
    return;
  }
  UserChangedText();
}

void MTextEdit::SelectAll() { SetSelectionRange(0, mTextLength); }

}  // namespace zolt
