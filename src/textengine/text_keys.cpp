// MTextEdit's keys and Edit commands: which keys type, delete, move the
// caret or scroll and which go on up the commander chain; the cursor moves
// by character, word, line, paragraph and text with the selection's anchor
// kept; the six standard Edit commands and when they are enabled.
#include <algorithm>

#include "forms/beep.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "textengine/font_text.h"
#include "textengine/text_edit.h"

namespace zolt {

namespace {

constexpr char kCR = '\r';
constexpr char kTab = '\t';

bool is_space(char c) { return c == ' ' || c == kTab || c == kCR; }

enum class KeyClass { kPrintable, kDelete, kCursor, kExtra, kPassOn };

KeyClass classify(uint8_t ch, uint8_t key) {
  if (ch == kTabCharCode) return KeyClass::kPrintable;
  if (ch == kBackspaceCharCode) return KeyClass::kDelete;
  if (ch >= kLeftArrowCharCode && ch <= kDownArrowCharCode) return KeyClass::kCursor;
  if (ch == kHomeCharCode || ch == kEndCharCode || ch == kPageUpCharCode || ch == kPageDownCharCode ||
      ch == kDeleteCharCode || (ch == kEscapeCharCode && key == kVK_ANSI_KeypadClear))
    return KeyClass::kExtra;
  if (ch < 32) return KeyClass::kPassOn;
  return KeyClass::kPrintable;
}

// The Edit command of a Ctrl key: Cut, Copy, Paste, Select All, Undo.
CommandT edit_command_of(uint8_t ch) {
  switch (ch) {
    case 'x': case 'X': return cmd_Cut;
    case 'c': case 'C': return cmd_Copy;
    case 'v': case 'V': return cmd_Paste;
    case 'a': case 'A': return cmd_SelectAll;
    case 'z': case 'Z': return cmd_Undo;
    default: return cmd_Nothing;
  }
}

}  // namespace

bool MTextEdit::HandleKeyPress(const EventRecord& e) {
  uint8_t ch = uint8_t(e.message & charCodeMask);
  const uint8_t key = uint8_t((e.message & keyCodeMask) >> 8);
  // A character beyond ASCII comes without a character code of its own: it
  // is typed in the font code, through the one Unicode table.
  if (ch == 0 && e.character >= 0x80) ch = FontCharOfUnicode(e.character);
  KeyClass kind = classify(ch, key);
  // Ctrl-Home and Ctrl-End move the caret (CursorKeyPressed).
  if ((e.modifiers & cmdKey) && (ch == kHomeCharCode || ch == kEndCharCode)) kind = KeyClass::kCursor;
  if (((e.modifiers & cmdKey) && kind != KeyClass::kCursor) || kind == KeyClass::kPassOn) {
    if (ch == kReturnCharCode || ch == kEnterCharCode) {
      ch = kReturnCharCode;
      kind = KeyClass::kPrintable;
    } else {
      kind = KeyClass::kPassOn;
    }
  }
  if (!HasAttribute(kTextEditable) &&
      (kind == KeyClass::kPrintable || kind == KeyClass::kDelete || ch == kDeleteCharCode))
    kind = KeyClass::kPassOn;

  bool handled = true;
  switch (kind) {
    case KeyClass::kPrintable: {
      if (!IsEnabled() || !UserMayChange(mSelStart, mSelEnd - mSelStart)) break;
      const bool newRun = mInsertionPoint != mUndoStart + mUndoTypedLength || mSelStart != mSelEnd;
      if (newRun) SaveUndoInfo();
      const char c = char(ch);
      InsertText(&c, 1, UserInsertStyle());
      if (mUndoEnabled) {
        if (newRun) {
          // A refused character starts no run; a selection it removed is
          // what Undo puts back.
          mUndoTypedLength = mInsertStored;
          if (!mInsertRemoved) mUndoDeletedLength = 0;
        } else {
          mUndoTypedLength += mInsertStored;
        }
      }
      if (mInsertRemoved || mInsertStored) UserChangedText();
      break;
    }
    case KeyClass::kDelete:
    case KeyClass::kExtra:
      if (ch == kBackspaceCharCode || ch == kDeleteCharCode) {
        if (!IsEnabled()) break;
        const bool backwards = ch == kBackspaceCharCode;
        int start = 0, count = 0;
        if (mSelEnd > mSelStart) {
          start = mSelStart;
          count = mSelEnd - mSelStart;
        } else if (backwards ? mInsertionPoint > 0 : mInsertionPoint < mTextLength) {
          start = backwards ? mInsertionPoint - 1 : mInsertionPoint;
          count = 1;
        }
        if (count == 0 || !UserMayChange(start, count)) break;
        // Protection is asked first, so that a refused key leaves the undo
        // record as it was.
        bool allow = true;
        ContentsAboutToChange(start, count, allow);
        if (!allow) break;
        if (mSelEnd > mSelStart) {
          SaveUndoInfo();
        } else {
          if (mInsertionPoint != mUndoStart + mUndoTypedLength) SaveUndoInfo();
          ExtendUndoInfo(backwards);
        }
        DeleteText(start, count, true);
        tell(Notice::kChanged);
        UserChangedText();
      } else if (ch != kEscapeCharCode) {
        CursorKeyPressed(e);
      }
      break;
    case KeyClass::kCursor: CursorKeyPressed(e); break;
    case KeyClass::kPassOn:
      // The editing commands' keys, when no menu took them (a window
      // without an Edit menu: an APL program's form).
      if (const CommandT c = (e.modifiers & cmdKey) ? edit_command_of(ch) : cmd_Nothing; c != cmd_Nothing) {
        bool enabled = false, usesMark = false;
        uint16_t mark = 0;
        ProcessCommandStatus(c, enabled, usesMark, mark, nullptr);
        if (enabled) {
          ProcessCommand(c, nullptr);
          break;
        }
      }
      handled = LCommander::HandleKeyPress(e);
      break;
  }
  if (handled) ObscureCursor();
  return handled;
}

// Word, paragraph and line positions for the cursor keys.

int MTextEdit::word_left(int position) {
  if (position <= 0) return 0;
  int start = position, end = position;
  FindWord(position, &start, &end);
  if (start < position) return start;
  int q = position - 1;
  while (q > 0 && is_space(mText[q])) --q;
  if (q <= 0) return 0;
  FindWord(q, &start, &end);
  return std::min(start, q);
}

int MTextEdit::word_right(int position) {
  if (position >= mTextLength) return mTextLength;
  int start = 0, end = 0;
  FindWord(position > 0 ? position - 1 : 0, &start, &end);
  if (end > position) return end;
  int q = position;
  while (q < mTextLength && is_space(mText[q])) ++q;
  if (q >= mTextLength) return mTextLength;
  FindWord(q, &start, &end);
  return std::max(end, q + 1);
}

int MTextEdit::paragraph_up(int position) {
  auto start_of = [this](int p) {
    while (p > 0 && mText[p - 1] != kCR) --p;
    return p;
  };
  position = std::clamp(position, 0, mTextLength);
  const int start = start_of(position);
  if (start < position || start == 0) return start;
  return start_of(start - 1);
}

int MTextEdit::paragraph_down(int position) {
  if (position >= mTextLength) return mTextLength;
  if (mText[position] == kCR) ++position;
  const char* end = std::find(mText.get() + position, mText.get() + mTextLength, kCR);
  return int(end - mText.get());
}

// The offset of a display line's last character: before its CR, before the
// final character of a wrapped line, the end of the text on the last line.
int MTextEdit::line_last_offset(int line) {
  if (line >= mLineCount) return mTextLength;
  const int32_t next = mLineStarts[line + 1];
  if (line == mLineCount - 1 && (mTextLength == 0 || mText[mTextLength - 1] != kCR)) return mTextLength;
  return std::max(next - 1, mLineStarts[line]);
}

// The offset on the line above or below the origin's at the ideal column.
int MTextEdit::vertical_target(int origin, bool up) {
  const int line = CharToLineNum(origin);
  const int lastLine = mTextLength == 0 || mText[mTextLength - 1] == kCR ? mLineCount : mLineCount - 1;
  if (up && line <= 0) return 0;
  if (!up && line >= lastLine) return mTextLength;
  const int target = up ? line - 1 : line + 1;
  const int32_t tabStop = std::max(mTabStop, 1);
  int offset = LineToChar(target);
  const int last = line_last_offset(target);
  int32_t column = 0;
  while (column < mIdealColumn && offset < last) {
    column = mText[offset] == kTab ? ((column + tabStop) / tabStop) * tabStop : column + 1;
    ++offset;
  }
  return offset;
}

void MTextEdit::page_scroll(bool down) {
  SRect32 frame;
  CalcFrameRect32(frame);
  int topLeft = 0, bottomRight = 0;
  FindCharContainingPoint(SPoint32{frame.left, frame.top}, topLeft);
  FindCharContainingPoint(SPoint32{frame.right, frame.bottom}, bottomRight);
  bottomRight = std::min(bottomRight, std::max(mTextLength - 1, 0));
  const int t = CharToLineNum(topLeft), b = CharToLineNum(bottomRight);
  const int n = b - t + 1;
  int line = 0;
  if (down) {
    line = std::min(b + n - (n < 4 ? 1 : 3), mLineCount);
  } else {
    line = std::max(t - n + (n < 4 ? 1 : 3), 0);
  }
  ShowCharPosition(LineToChar(line));
}

void MTextEdit::CursorKeyPressed(const EventRecord& e) {
  uint8_t ch = uint8_t(e.message & charCodeMask);
  const uint16_t mods = e.modifiers;
  // Ctrl-Home and Ctrl-End go to the text's start and end (Shift selects),
  // as Ctrl-Up and Ctrl-Down do; a selection does not stop them (an arrow
  // only collapses it).
  const bool textEnd = (mods & cmdKey) && (ch == kHomeCharCode || ch == kEndCharCode);
  if (textEnd) ch = ch == kHomeCharCode ? kUpArrowCharCode : kDownArrowCharCode;
  const bool extend = (mods & (shiftKey | rightShiftKey)) && HasAttribute(kTextSelectable);
  const bool command = (mods & cmdKey) != 0;
  const bool option = (mods & (optionKey | rightOptionKey)) != 0;
  const bool arrow = ch >= kLeftArrowCharCode && ch <= kDownArrowCharCode;

  switch (ch) {
    case kHomeCharCode: ShowCharPosition(0); break;
    case kEndCharCode: ShowCharPosition(mTextLength); break;
    case kPageUpCharCode: page_scroll(false); break;
    case kPageDownCharCode: page_scroll(true); break;
    default: break;
  }
  if (arrow && !extend && mSelEnd > mSelStart && !textEnd) {
    SetInsertionPoint(mInsertionPoint, true);
  } else if (arrow) {
    const int anchor = mInsertionPoint;
    const int moving = mInsertionPoint == mSelEnd ? mSelStart : mSelEnd;
    const bool vertical = ch == kUpArrowCharCode || ch == kDownArrowCharCode;
    const bool plainVertical = vertical && !command && !option;
    int p = moving;
    switch (ch) {
      case kLeftArrowCharCode:
        p = command ? CharToLineStart(moving) : option ? word_left(moving) : std::max(moving - 1, 0);
        break;
      case kRightArrowCharCode:
        p = command ? line_last_offset(CharToLineNum(moving))
            : option ? word_right(moving)
                     : std::min(moving + 1, int(mTextLength));
        break;
      case kUpArrowCharCode:
        p = command ? 0 : option ? paragraph_up(moving) : vertical_target(moving, true);
        break;
      default:
        p = command ? mTextLength : option ? paragraph_down(moving) : vertical_target(moving, false);
        break;
    }
    const int32_t ideal = mIdealColumn;
    const bool topLine = plainVertical && ch == kUpArrowCharCode && CharToLineNum(moving) <= 0;
    if (!extend) {
      SetInsertionPoint(p, true);
      if (plainVertical) mIdealColumn = topLine ? 0 : ideal;
    } else if (plainVertical || (vertical && command)) {
      // Command up selects from 0 to the anchor, command down from the
      // anchor to the end.
      SetSelectionRange(std::min(p, anchor), std::max(p, anchor));
      mInsertionPoint = anchor;
      ShowCharPosition(p);
      if (topLine && mSelStart == mSelEnd) mIdealColumn = 0;
    } else {
      // The moving end does not pass the anchor.
      const bool passes = moving <= anchor ? p > anchor : p < anchor;
      if (passes && !(option && !command && ch == kRightArrowCharCode)) {
        SetSelectionRange(anchor, anchor);
      } else if (passes) {
        SetSelectionRange(p, p);
      } else {
        SetSelectionRange(std::min(p, anchor), std::max(p, anchor));
        if (mSelStart != mSelEnd) mInsertionPoint = anchor;
        ShowCharPosition(p);
      }
    }
    // The text's end or start is shown with its line from the line's start
    // (the session's prompt, not the columns a scroll to the right left
    // out), the caret still in view.
    if (textEnd) {
      ShowCharPosition(CharToLineStart(p));
      ShowCharPosition(p);
    }
  }
  if (mSelStart == mSelEnd && !mCaretVisible) {
    mLastBlinkTicks = int32_t(TickCount());
    ToggleInsertionPoint();
  }
}

bool MTextEdit::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_Undo:
      if (!mUndoEnabled) return false;
      Undo();
      return true;
    case cmd_Cut: CutToClipboard(); return true;
    case cmd_Copy: CopyToClipboard(); return true;
    case cmd_Paste: PasteFromClipboard(); return true;
    case cmd_Clear: ClearSelection(); return true;
    case cmd_SelectAll: SelectAll(); return true;
    default: return LCommander::ObeyCommand(command, param);
  }
}

void MTextEdit::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                  std::string* name) {
  const bool editable = IsEnabled() && IsVisible() && HasAttribute(kTextEditable);
  const bool selection = mSelEnd > mSelStart;
  switch (command) {
    case cmd_Undo:
      if (!mUndoEnabled) return LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
      enabled = editable && CanUndo();
      break;
    case cmd_Cut:
    case cmd_Clear: enabled = editable && selection; break;
    case cmd_Copy: enabled = IsVisible() && selection; break;
    case cmd_Paste: enabled = PasteFromClipboardPossible(); break;
    case cmd_SelectAll: enabled = HasAttribute(kTextSelectable) && mTextLength > 0 && IsVisible(); break;
    default: return LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
  usesMark = false;
}

}  // namespace zolt
