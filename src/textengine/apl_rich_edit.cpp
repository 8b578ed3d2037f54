// MRichEdit: its line operations, the session's keys and the Help key, APL
// names as words, the line count the gutter follows, and its registration
// for layouts.
#include "textengine/apl_rich_edit.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "forms/beep.h"
#include "platform/exception.h"
#include "platform/keys.h"
#include "platform/reanimator.h"
#include "textengine/apl_names.h"
#include "textengine/font_text.h"

namespace zolt {

// Consulted in session_key, for a right arrow without modifiers, with nothing selected and the
// caret at the end of the text or just before a CR.
bool gRightArrowExtendsSession = false;

namespace {

constexpr char kCR = '\r';
// The six blanks of the APL prompt that begin a fresh input line.
constexpr const char* kPromptIndent = "\r      ";

// The modifier keys held (the button and activation bits are not keys).
uint16_t modifier_keys(const EventRecord& e) { return uint16_t(e.modifiers & ~(btnState | activeFlag)); }

}  // namespace

MRichEdit::MRichEdit(LStream* stream) : TRichEdit(stream) {}
MRichEdit::MRichEdit(TComponent* owner) : TRichEdit(owner) {}

// The line table leaves out the empty line after a final CR, so it is added here: "ab\r" is one
// display line and gives 2. Empty text gives 0.
int MRichEdit::GetLineCountWithCR() {
  if (mTextLength == 0) return 0;
  return mLineCount + (mText[mTextLength - 1] == kCR ? 1 : 0);
}

int MRichEdit::GetLine(int line, char* buffer, int size) {
  if (size < 1 || !buffer) return 0;
  int n = 0;
  if (line >= 0 && line < mLineCount) {
    const int start = mLineStarts[line];
    // The table has an entry past the last line, so the last line finds its end the same way as
    // the others.
    int end = mLineStarts[line + 1];
    // A line that ends by wrapping has no CR to drop. For "abc\r" with size 3, end goes from 4 to
    // 3 and n is 2, so the buffer gets "ab" and a NUL.
    if (end > start && mText[end - 1] == kCR) --end;
    n = std::min(end - start, size - 1);
    std::copy_n(mText.get() + start, n, buffer);
  }
  buffer[n] = 0;
  return n;
}

int MRichEdit::GetTextRange(int start, int size, char* buffer) {
  if (size < 1 || !buffer) return 0;
  int n = 0;
  if (start >= 0 && start < mTextLength) {
    n = std::min(size - 1, mTextLength - start);
    std::copy_n(mText.get() + start, n, buffer);
  }
  buffer[n] = 0;
  return n;
}

int MRichEdit::GetWordAt(int offset, char* buffer, int size) {
  if (size < 1 || !buffer) return 0;
  int start = 0, end = 0;
  FindWord(offset, &start, &end);
  // At the end of the text FindWord leaves an empty range, so n is 0 and the buffer holds just the
  // NUL.
  const int n = std::clamp(std::min(end - start, size - 1), 0, size - 1);
  std::copy_n(mText.get() + start, n, buffer);
  buffer[n] = 0;
  return n;
}

char* MRichEdit::GetTextCopy() {
  char* copy = new (std::nothrow) char[std::size_t(GetTextLen()) + 1];
  if (!copy) throw LException(err_NilPointer);
  GetTextBuf(copy, GetTextLen() + 1);
  return copy;
}

// Every byte counts as one cell of mCharWidth, so the result holds for a fixed-pitch font: three
// characters at width 8 give 24.
int MRichEdit::GetTextWidth(const char* text) { return text ? int(std::strlen(text)) * mCharWidth : 0; }

int MRichEdit::CharFromPoint(int x, int y) {
  int offset = 0;
  FindCharContainingPoint(SPoint32{x - mImageLocation.h, y - mImageLocation.v}, offset);
  return offset;
}

int MRichEdit::GetFirstVisibleLine() {
  int first = 0, last = 0;
  GetVisibleRange(first, last);
  return CharToLineNum(first);
}

int MRichEdit::GetLastVisibleLine() {
  int first = 0, last = 0;
  GetVisibleRange(first, last);
  return CharToLineNum(last);
}

void MRichEdit::ScrollBy(int lines) {
  if (lines == 0) return;
  const int line = lines < 0 ? std::max(GetFirstVisibleLine() + lines, 0)
                             : std::min(GetLastVisibleLine() + lines, int(mLineCount));
  ShowCharPosition(LineToChar(line));
}

void MRichEdit::InsertAt(int offset, const char* text) {
  const int start = mSelStart, end = mSelEnd;
  SetInsertionPoint(offset, false);
  SetSelTextBuf(text);
  SetSelectionRange(start, end);
}

void MRichEdit::AddLine(const char* text) {
  SetInsertionPoint(mTextLength, false);
  if (mTextLength > 0 && mText[mTextLength - 1] != kCR) InsertString("\r", mCurrentStyle);
  InsertString(text, mCurrentStyle);
}

// Unlike AddLine, this writes its CR whatever the text ends with: adding "x" to "ab\r" gives
// "ab\r\rx" here and "ab\rx" there.
void MRichEdit::AppendLine(const char* text) {
  SetInsertionPoint(mTextLength, false);
  InsertString("\r", mCurrentStyle);
  InsertString(text, mCurrentStyle);
}

void MRichEdit::DeleteLine(int line) {
  if (line < 0 || line >= mLineCount) return;
  // The range runs to the next line's start, so the line's CR goes with it.
  const int start = mLineStarts[line];
  DeleteText(start, mLineStarts[line + 1] - start, false);
}

void MRichEdit::SetFontSize(int size) { mFont.Size = size; }

void MRichEdit::SetNewColour(unsigned long colour) { SetTextColour(mInsertionPoint, 0, uint32_t(colour)); }

FontInfo MRichEdit::GetLineMetrics() { return Style(StyleIndexAt(-1)).fontInfo; }

int32_t MRichEdit::GetVerticalScrollPosition() {
  SRect32 frame;
  CalcFrameRect32(frame);
  return frame.top;
}

bool MRichEdit::SetRedraw(bool on) {
  if (mLineNumScroller) mLineNumScroller->SetRedraw(on);
  return TRichEdit::SetRedraw(on);
}

// Keys.

bool MRichEdit::keep_session_log() {
  // A selection that stops at the start of the next line already counts as reaching beyond one
  // line: 0 to 3 in "ab\rcd". Callers should ask this last, because a true answer has already
  // dropped the selection and moved the caret.
  if (!mSessionWindow || mSelEnd <= mSelStart || CharToLineNum(mSelStart) == CharToLineNum(mSelEnd)) return false;
  SetSelectionRange(mTextLength, mTextLength);
  ShowCharPosition(mTextLength);
  return true;
}

void MRichEdit::session_home_end(bool home, bool extend) {
  const int anchor = mInsertionPoint;
  // The insertion point is the fixed end of the selection, so the opposite end is the one that
  // moves. With nothing selected both are the caret.
  const int moving = mInsertionPoint == mSelEnd ? mSelStart : mSelEnd;
  const int line = CharToLineNum(moving);
  const int start = LineToChar(line), end = start + LineLength(line);
  int target = end;
  if (home) {
    int text = start;
    while (text < end && (mText[text] == ' ' || mText[text] == '\t')) ++text;
    // Home alternates between two places. On a line starting at 100 with six blanks, it goes from
    // 110 to 106, from 106 to 100, and from 100 back to 106.
    target = moving == text ? start : text;
  }
  if (extend && HasAttribute(kTextSelectable)) {
    SetSelectionRange(std::min(anchor, target), std::max(anchor, target));
    // The next Shift+Home or Shift+End reads its anchor from the insertion point, so the fixed end
    // is put back there after the range is set.
    if (mSelStart != mSelEnd) mInsertionPoint = anchor;
  } else {
    SetInsertionPoint(target, true);
  }
  ShowCharPosition(target);
}

bool MRichEdit::session_key(const EventRecord& e) {
  uint8_t ch = uint8_t(e.message & charCodeMask);
  const uint16_t mods = modifier_keys(e);
  if (ch == 0 && e.character >= 0x80) ch = FontCharOfUnicode(e.character);
  if ((ch == kUpArrowCharCode || ch == kDownArrowCharCode) && (mods & (cmdKey | controlKey | rightControlKey))) {
    mSessionWindow->RecallLastLine(ch == kUpArrowCharCode);
    return true;
  }
  if ((ch == kHomeCharCode || ch == kEndCharCode) && !(mods & cmdKey)) {
    session_home_end(ch == kHomeCharCode, (mods & (shiftKey | rightShiftKey)) != 0);
    return true;
  }
  // Typing, Backspace and Delete over a selection that reaches beyond one
  // line: typing goes to the end of the text, a deletion deletes nothing.
  const bool deletes = ch == kBackspaceCharCode || ch == kDeleteCharCode;
  const bool types = ch == kTabCharCode || (ch >= 32 && ch != kDeleteCharCode);
  // keep_session_log stands last because it moves the caret. A deletion then returns true and ends
  // here; typing returns false, so HandleKeyPress passes the key on to TRichEdit with the caret
  // now at the end of the text.
  if (!(mods & cmdKey) && (deletes || types) && HasAttribute(kTextEditable) && keep_session_log()) return deletes;
  // From here on a held modifier or a selection leaves the key to TRichEdit, so Shift with an
  // arrow can still extend a selection.
  if (mods != 0 || mSelStart != mSelEnd) return false;
  if (ch == kDownArrowCharCode && CharToLineNum(mInsertionPoint) == CharToLineNum(mTextLength)) {
    SetInsertionPoint(mTextLength, false);
    InsertString(kPromptIndent, mCurrentStyle);
    return true;
  }
  if (ch == kRightArrowCharCode && gRightArrowExtendsSession &&
      (mInsertionPoint == mTextLength || mText[mInsertionPoint] == kCR)) {
    InsertString(" ", mCurrentStyle);
    return true;
  }
  return false;
}

bool MRichEdit::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_Cut:
      // Cut of a selection a session keeps is a copy.
      if (mSessionWindow && mSelEnd > mSelStart && CharToLineNum(mSelStart) != CharToLineNum(mSelEnd)) {
        // The copy must come before keep_session_log, which drops the selection. That is why the
        // condition is tested separately above instead of by calling it.
        CopyToClipboard();
        keep_session_log();
        return true;
      }
      break;
    case cmd_Clear:
      if (keep_session_log()) return true;
      break;
    // The answer is not needed: the paste goes on either way, at the end of the text if the
    // selection spanned lines, otherwise over the selection.
    case cmd_Paste: keep_session_log(); break;
    default: break;
  }
  return TRichEdit::ObeyCommand(command, param);
}

bool MRichEdit::HandleKeyPress(const EventRecord& e) {
  // A key that types a character the set does not have (one it stands for
  // comes as its font code): refused in a text window.
  if ((e.message & charCodeMask) == 0 && e.character >= 0x80 && !(modifier_keys(e) & cmdKey) &&
      TypedFontChar(e.character) < 0 && in_text_window()) {
    RefuseCharacter(e.character);
    return true;
  }
  if (mSessionWindow && session_key(e)) return true;
  // The command does not use up the key, which still goes on to TRichEdit.
  if ((e.message & charCodeMask) == kHelpCharCode) ObeyCommand(kCommandHelpOnSelection, nullptr);
  return TRichEdit::HandleKeyPress(e);
}

void MTextWindowMark::ShowRefusedCharacter(char32_t c) {
  if (c != 0) Beep();
}

void MRichEdit::RefuseCharacter(char32_t c) {
  MTextWindowMark* window = text_window();
  if (!window) {
    Beep();
    return;
  }
  window->ShowRefusedCharacter(c);
  // Recorded only when a text window shows the mark; after a plain beep there is nothing for
  // SelectionChanged to take down.
  mRefusedLine = CharToLineNum(mSelStart);
}

void MRichEdit::SelectionChanged() {
  TRichEdit::SelectionChanged();
  if (mRefusedLine < 0 || CharToLineNum(mSelStart) == mRefusedLine) return;
  // Cleared before the window is told, so a selection change arising from that call returns at the
  // test above.
  mRefusedLine = -1;
  if (MTextWindowMark* window = text_window()) window->ShowRefusedCharacter(0);
}

void MRichEdit::FindWord(int offset, int* start, int* end) {
  const int pos = std::clamp(offset, 0, int(mTextLength));
  *start = *end = pos;
  if (pos < mTextLength) word_within(pos, 0, mTextLength, *start, *end);
}

bool MRichEdit::IsWordBreakAt(int offset) const { return IsWordBreak(mText.get(), offset, mTextLength) != 0; }

void MRichEdit::ContentsChanged() {
  TRichEdit::ContentsChanged();
  const int lines = GetLineCountWithCR();
  if (lines == mLineCountSeen) return;
  // Stored even without a gutter, so the count stays current and later edits that keep the number
  // of lines return early.
  mLineCountSeen = lines;
  if (mLineNumScroller && GetSuperView() == mLineNumScroller) mLineNumScroller->SubImageChanged(this);
}

void RegisterTextEngineClasses() {
  TRegistrar<MTextEdit>::Register();
  TRegistrar<MRichEdit>::Register();
}

}  // namespace zolt
