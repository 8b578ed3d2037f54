// The edit text: a single-line text field. It holds at most a given number
// of characters, a selection (empty: the caret) that the mouse and the arrow
// keys set, takes typing while it is the target, cuts, copies and pastes
// through the clipboard ('utxt', and 'TEXT' in the font code), and posts
// each change to its window's undoer. The caret blinks while the field is
// the active target; text wider than the field scrolls to keep the caret in
// view. Every change the user makes calls UserChangedText, which broadcasts
// the field's message; changes made by the program (SetDescriptor) do not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/broadcaster.h"
#include "platform/commander.h"
#include "platform/control_text.h"
#include "platform/exception.h"
#include "platform/pane.h"
#include "platform/periodical.h"

namespace zolt {

class LEditTextAction;

class LEditText : public LPane, public LCommander, public LBroadcaster, public LControlText, public LPeriodical {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("etxt");
  // Ticks the caret stays shown, then hidden.
  static constexpr uint32_t kCaretTicks = 32;

  LEditText(const SPaneInfo& pane, LCommander* super, std::string text, int16_t maxChars, MessageT message,
            int16_t textTraits = 0);
  // The pane, the text, the most characters (int16) and the message (int32).
  explicit LEditText(LStream* stream);
  ~LEditText() override;

  // The text (UTF-8).
  std::string GetDescriptor() const override { return mText; }
  // Replaces the text (cut to the most characters) and puts the caret at
  // its end; not a user change.
  void SetDescriptor(std::string_view text) override;
  int16_t GetMaxChars() const { return mMaxChars; }
  void SetMaxChars(int16_t n) { mMaxChars = n; }
  MessageT GetValueMessage() const { return mMessage; }
  void SetValueMessage(MessageT m) { mMessage = m; }

  // Offsets count characters from 0.
  int32_t GetTextLength() const;
  // Start and end of the selection, start <= end.
  void GetSelection(int32_t& start, int32_t& end) const;
  // Selects from start to end (clamped to the text; the end is where
  // shift-arrows move); redraws.
  void SetSelection(int32_t start, int32_t end);
  void SelectAll() { SetSelection(0, GetTextLength()); }
  std::string GetSelectedText() const;
  // Replaces the selection as the user would (the most characters checked,
  // posted for undo, UserChangedText); false (and a beep) when it would not
  // fit.
  bool ReplaceSelection(std::string_view utf8, bool typing = false);
  // The character offset nearest a local horizontal position.
  int32_t OffsetAt(int h) const;
  // The local horizontal position of the caret before a character.
  int CaretPosition(int32_t offset) const;
  bool CaretShown() const { return mCaretOn; }

  bool HandleKeyPress(const EventRecord& e) override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  // Switches the target to the field, then tracks the mouse.
  void ClickSelf(const SMouseDownEvent& e) override;
  // Follows the mouse until the button goes up, selecting (by words after a
  // double click; from the selection's far end with shift); the mouse-up is
  // taken. True.
  virtual bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers);
  void DrawSelf() override;
  int CursorShape() const override;
  void SpendTime(const EventRecord& e) override;
  // After every change the user makes: broadcasts the message (with the
  // field) when there is one.
  virtual void UserChangedText();

 protected:
  void BeTarget() override;
  void DontBeTarget() override;
  void ActivateSelf() override;
  void DeactivateSelf() override;
  void TextStyleChanged() override { Refresh(); }
  // The text area inside the frame, local coordinates.
  Rect TextRect() const;

 private:
  friend class LEditTextAction;
  std::size_t byte_of(int32_t offset) const;
  // Puts back a text and selection (undo and redo): a user change.
  void restore(const std::string& text, int32_t anchor, int32_t caret);
  void move_caret(int32_t to, bool extend);
  // Byte offsets of the characters, and the text's end.
  std::vector<std::size_t> char_starts() const;
  int32_t word_start(int32_t from) const;
  int32_t word_end(int32_t from) const;
  // The word at an offset, or the one character there when it is no word's.
  void word_bounds(int32_t offset, int32_t& start, int32_t& end) const;
  void scroll_to_caret();
  void show_caret_now();

  std::string mText;
  int16_t mMaxChars;
  MessageT mMessage;
  int32_t mAnchor = 0, mCaret = 0;  // the selection's fixed and moving ends
  int mScroll = 0;                  // pixels of text scrolled off the left
  bool mCaretOn = false;
  uint32_t mCaretTick = 0;
  LEditTextAction* mLastAction = nullptr;
};

}  // namespace zolt
