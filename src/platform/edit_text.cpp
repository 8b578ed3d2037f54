// The edit text: selection, keys, mouse, clipboard commands, undo, the
// blinking caret and drawing.
#include "platform/edit_text.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/controls.h"
#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/scrap.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "platform/undo.h"
#include "platform/window.h"

namespace zolt {

namespace {

// Keeps one line of UTF-8 text with a selection, and edits, scrolls and draws it. Offsets are
// counted in characters throughout and turned into byte positions only where the string is cut or
// measured. The selection runs between an anchor, which stays, and a caret, which moves; when the
// two are equal there is just an insertion point. Keys, paste and cut change the text through
// ReplaceSelection, which checks the length limit, records an undo action and announces the
// change. Undo and redo come back through restore. After a change the caret is shown afresh,
// scrolled into view and the pane refreshed, in that order.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Each character has exactly one byte that is not a continuation, so counting those counts
// characters.
int32_t count_chars(std::string_view s) {
  int32_t n = 0;
  for (char c : s) n += !is_continuation(c);
  return n;
}

// The first n characters of a text.
std::string_view first_chars(std::string_view s, int32_t n) {
  // Stops at the first byte of character n, so a character is never split: two characters of "aéb"
  // are three bytes. A negative n never matches and would give the whole text, which is why
  // callers raise the limit to at least 0.
  std::size_t i = 0;
  for (int32_t k = 0; i < s.size(); ++i) {
    if (!is_continuation(s[i]) && k++ == n) break;
  }
  return s.substr(0, i);
}

// Callers pass the first byte of a character, so everything beyond ASCII counts as part of a word.
bool is_word_char(char32_t c) { return c == '_' || c >= 0x80 || (c < 0x80 && std::isalnum(int(c))); }

// A single line of pasted text: line ends become blanks (a CR LF pair one).
std::string one_line(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // Skipping the CR leaves its LF to become the single blank: "a\r\nb" gives "a b", while
    // "a\n\nb" gets two blanks.
    if (s[i] == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
    out += (s[i] == '\r' || s[i] == '\n') ? ' ' : s[i];
  }
  return out;
}

Point mouse_in(const LPane& p) {
  Host* host = CurrentHost();
  Point m = host ? host->GetMouse() : Point{};
  p.GlobalToPortPoint(m);
  p.PortToLocalPoint(m);
  return m;
}

}  // namespace

// A change of the field's text and selection, undone and redone by putting
// back the text and selection of either side. Consecutive typing grows one
// action.
class LEditTextAction : public LAction {
 public:
  LEditTextAction(LEditText* edit, std::string description, bool typing)
      : LAction(std::move(description)), mTyping(typing), mEdit(edit) {}
  // The field must not keep a pointer to a deleted action; one that has since been replaced leaves
  // the newer pointer alone.
  ~LEditTextAction() override {
    if (mEdit && mEdit->mLastAction == this) mEdit->mLastAction = nullptr;
  }
  // Cuts the tie to the field, after which undo and redo do nothing.
  void Forget() { mEdit = nullptr; }
  bool mTyping;
  // Whole texts are kept rather than differences, so either side can be put back without working
  // out what changed.
  std::string mBefore, mAfter;
  int32_t mBeforeAnchor = 0, mBeforeCaret = 0, mAfterAnchor = 0, mAfterCaret = 0;

 protected:
  void UndoSelf() override {
    if (mEdit) mEdit->restore(mBefore, mBeforeAnchor, mBeforeCaret);
  }
  void RedoSelf() override {
    if (mEdit) mEdit->restore(mAfter, mAfterAnchor, mAfterCaret);
  }

 private:
  // Null once Forget has run; not owned.
  LEditText* mEdit;
};

LEditText::LEditText(const SPaneInfo& pane, LCommander* super, std::string text, int16_t maxChars,
                     MessageT message, int16_t textTraits)
    : LPane(pane), LCommander(super), LControlText(textTraits), mMaxChars(maxChars), mMessage(message) {
  mText = std::string(first_chars(text, std::max<int32_t>(mMaxChars, 0)));
  mAnchor = mCaret = GetTextLength();
}

LEditText::LEditText(LStream* stream) : LPane(stream), LCommander(LCommander::GetDefaultCommander()) {
  // The reads follow the stream's layout after the pane's own part: the text, the limit, then the
  // message. Changing their order would misread the data.
  std::string text = stream->ReadPString();
  mMaxChars = stream->ReadInt16();
  mMessage = stream->ReadInt32();
  mText = std::string(first_chars(text, std::max<int32_t>(mMaxChars, 0)));
  mAnchor = mCaret = GetTextLength();
}

LEditText::~LEditText() {
  // The action may outlive the field, so it is told not to call back.
  if (mLastAction) mLastAction->Forget();
}

// Sets the text from the program: cut to the limit, caret at the end, with no undo action and no
// message sent.
void LEditText::SetDescriptor(std::string_view text) {
  mText = std::string(first_chars(text, std::max<int32_t>(mMaxChars, 0)));
  mAnchor = mCaret = GetTextLength();
  mScroll = 0;
  scroll_to_caret();
  Refresh();
}

int32_t LEditText::GetTextLength() const { return count_chars(mText); }

// An offset at or past the end gives the byte length of the text.
std::size_t LEditText::byte_of(int32_t offset) const { return first_chars(mText, offset).size(); }

void LEditText::GetSelection(int32_t& start, int32_t& end) const {
  start = std::min(mAnchor, mCaret);
  end = std::max(mAnchor, mCaret);
}

void LEditText::SetSelection(int32_t start, int32_t end) {
  int32_t n = GetTextLength();
  // Start becomes the anchor and end the caret, so a start greater than the end is allowed; both
  // are brought into the text.
  mAnchor = std::clamp(start, 0, n);
  mCaret = std::clamp(end, 0, n);
  show_caret_now();
  scroll_to_caret();
  Refresh();
}

std::string LEditText::GetSelectedText() const {
  int32_t s, e;
  GetSelection(s, e);
  std::size_t b0 = byte_of(s), b1 = byte_of(e);
  return mText.substr(b0, b1 - b0);
}

bool LEditText::ReplaceSelection(std::string_view utf8, bool typing) {
  int32_t s, e;
  GetSelection(s, e);
  // The selected characters make room for the new ones: with a limit of 10, replacing 2 of 9
  // characters by 4 would give 11, so it beeps and changes nothing.
  if (GetTextLength() - (e - s) + count_chars(utf8) > mMaxChars) {
    if (Host* host = CurrentHost()) host->SysBeep();
    return false;
  }
  std::string before = mText;
  int32_t beforeAnchor = mAnchor, beforeCaret = mCaret;
  std::size_t b0 = byte_of(s), b1 = byte_of(e);
  mText.replace(b0, b1 - b0, utf8);
  // The caret lands after the inserted text with nothing selected.
  mAnchor = mCaret = s + count_chars(utf8);
  // Typing right after typing grows the same action.
  if (typing && mLastAction && mLastAction->mTyping && mLastAction->IsDone() && mLastAction->mAfter == before &&
      mLastAction->mAfterCaret == beforeCaret && mLastAction->mAfterAnchor == beforeAnchor) {
    // Only the later side moves on, so one undo takes back the whole run of typing. The
    // comparisons above end the run when the text was changed elsewhere, the caret was moved or
    // the action was undone.
    mLastAction->mAfter = mText;
    mLastAction->mAfterAnchor = mAnchor;
    mLastAction->mAfterCaret = mCaret;
  } else {
    auto* action = new LEditTextAction(this, typing ? "Typing" : "Edit", typing);
    action->mBefore = std::move(before);
    action->mBeforeAnchor = beforeAnchor;
    action->mBeforeCaret = beforeCaret;
    action->mAfter = mText;
    action->mAfterAnchor = mAnchor;
    action->mAfterCaret = mCaret;
    // The older action loses its hold on the field before the new one takes its place.
    if (mLastAction) mLastAction->Forget();
    // Set before posting: if PostAction deletes the action, its destructor clears this pointer
    // again.
    mLastAction = action;
    // PostAction deletes the action when nobody takes it.
    PostAction(action);
  }
  show_caret_now();
  scroll_to_caret();
  Refresh();
  UserChangedText();
  return true;
}

// Both undo and redo end here. No new action is recorded, but listeners are told as for any other
// change.
void LEditText::restore(const std::string& text, int32_t anchor, int32_t caret) {
  mText = text;
  int32_t n = GetTextLength();
  mAnchor = std::clamp(anchor, 0, n);
  mCaret = std::clamp(caret, 0, n);
  show_caret_now();
  scroll_to_caret();
  Refresh();
  UserChangedText();
}

void LEditText::UserChangedText() {
  if (mMessage != msg_Nothing) BroadcastMessage(mMessage, this);
}

Rect LEditText::TextRect() const {
  Rect r;
  CalcLocalFrameRect(r);
  return MakeRect(r.left + 3, r.top + 2, r.right - 3, r.bottom - 2);
}

// The text starts one pixel inside the text rectangle, shifted left by the scroll. Measuring the
// text up to the offset makes this the exact inverse of what OffsetAt searches.
int LEditText::CaretPosition(int32_t offset) const {
  return TextRect().left + 1 - mScroll +
         int(MeasureText(GetTextStyle(), std::string_view(mText).substr(0, byte_of(offset))));
}

int32_t LEditText::OffsetAt(int h) const {
  TextStyle st = GetTextStyle();
  std::vector<std::size_t> at = char_starts();
  int32_t n = int32_t(at.size()) - 1;
  // The point relative to the unscrolled start of the text, comparable with the widths below.
  int rel = h - (TextRect().left + 1 - mScroll);
  auto width = [&](int32_t i) { return int(MeasureText(st, std::string_view(mText).substr(0, at[std::size_t(i)]))); };
  // The last offset whose caret is at or left of the point, then the nearer
  // of it and the next.
  int32_t lo = 0, hi = n;
  while (lo < hi) {
    // Rounding up makes lo advance when only two candidates are left; rounding down would loop for
    // ever.
    int32_t mid = (lo + hi + 1) / 2;
    if (width(mid) <= rel) {
      lo = mid;
    } else {
      hi = mid - 1;
    }
  }
  // With carets at 0, 10 and 20, a point at 16 stops the search at 1, then moves to 2 because 6 is
  // more than 4. At 15 the distances are equal and the left one stays.
  if (lo < n && rel - width(lo) > width(lo + 1) - rel) ++lo;
  return lo;
}

void LEditText::scroll_to_caret() {
  Rect t = TextRect();
  int width = RectWidth(t) - 2;
  if (width <= 0) return;
  int total = int(MeasureText(GetTextStyle(), mText));
  // Adding the scroll back gives the caret's place in the unscrolled text. In a width of 100, a
  // caret at 130 moves the scroll from 0 to 30.
  int at = CaretPosition(mCaret) + mScroll - (t.left + 1);
  if (at - mScroll > width) mScroll = at - width;
  if (at < mScroll) mScroll = at;
  // Never scrolled further than the text needs.
  mScroll = std::clamp(mScroll, 0, std::max(0, total - width));
}

// Restarts the blink, so the caret is visible right after each move instead of possibly being in
// its dark half.
void LEditText::show_caret_now() {
  mCaretOn = IsTarget() && IsActive();
  mCaretTick = TickCount();
}

void LEditText::move_caret(int32_t to, bool extend) {
  to = std::clamp(to, 0, GetTextLength());
  mCaret = to;
  // Leaving the anchor where it is extends the selection; otherwise it collapses at the caret.
  if (!extend) mAnchor = to;
  show_caret_now();
  scroll_to_caret();
  Refresh();
}

std::vector<std::size_t> LEditText::char_starts() const {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < mText.size(); ++i)
    if (!is_continuation(mText[i])) starts.push_back(i);
  // The end of the text is added as a last entry, so there is one more entry than characters and
  // each offset, the end included, has a byte position.
  starts.push_back(mText.size());
  return starts;
}

// Skips back over separators, then over the word before them: in "ab, cd" offset 4 gives 0.
int32_t LEditText::word_start(int32_t from) const {
  std::vector<std::size_t> at = char_starts();
  auto word = [&](int32_t i) { return is_word_char(static_cast<unsigned char>(mText[at[std::size_t(i)]])); };
  int32_t i = from;
  while (i > 0 && !word(i - 1)) --i;
  while (i > 0 && word(i - 1)) --i;
  return i;
}

// The mirror of word_start: in "ab, cd" offset 2 skips the comma and blank and gives 6.
int32_t LEditText::word_end(int32_t from) const {
  std::vector<std::size_t> at = char_starts();
  int32_t n = int32_t(at.size()) - 1;
  auto word = [&](int32_t i) { return is_word_char(static_cast<unsigned char>(mText[at[std::size_t(i)]])); };
  int32_t i = from;
  while (i < n && !word(i)) ++i;
  while (i < n && word(i)) ++i;
  return i;
}

void LEditText::word_bounds(int32_t offset, int32_t& start, int32_t& end) const {
  std::vector<std::size_t> at = char_starts();
  int32_t n = int32_t(at.size()) - 1;
  if (n == 0) {
    start = end = 0;
    return;
  }
  // A click behind the last character counts as one on it.
  offset = std::clamp(offset, 0, n - 1);
  auto word = [&](int32_t i) { return is_word_char(static_cast<unsigned char>(mText[at[std::size_t(i)]])); };
  start = offset;
  end = offset + 1;
  if (!word(offset)) return;
  while (start > 0 && word(start - 1)) --start;
  while (end < n && word(end)) ++end;
}

bool LEditText::HandleKeyPress(const EventRecord& e) {
  uint8_t code = uint8_t(e.message & charCodeMask);
  uint8_t key = uint8_t((e.message & keyCodeMask) >> 8);
  bool shift = (e.modifiers & shiftKey) != 0;
  bool command = (e.modifiers & cmdKey) != 0;
  bool option = (e.modifiers & optionKey) != 0;
  if (command) {
    // The editing commands' keys, when no menu took them.
    CommandT c = cmd_Nothing;
    switch (code) {
      case 'x': case 'X': c = cmd_Cut; break;
      case 'c': case 'C': c = cmd_Copy; break;
      case 'v': case 'V': c = cmd_Paste; break;
      case 'a': case 'A': c = cmd_SelectAll; break;
      case 'z': case 'Z': c = cmd_Undo; break;
      default: break;
    }
    if (c != cmd_Nothing) {
      bool enabled = false, usesMark = false;
      uint16_t mark = 0;
      // Asks for the status first, as a menu would, so a command that is not available beeps
      // instead of running.
      ProcessCommandStatus(c, enabled, usesMark, mark, nullptr);
      if (enabled) {
        ProcessCommand(c, nullptr);
      } else if (Host* host = CurrentHost()) {
        host->SysBeep();
      }
      // Taken even when disabled, so the key is not handled a second time further up.
      return true;
    }
    if (code != kLeftArrowCharCode && code != kRightArrowCharCode && code != kUpArrowCharCode &&
        code != kDownArrowCharCode)
      return LCommander::HandleKeyPress(e);
  }
  // Comes after the command keys, because copying is still allowed in a disabled field.
  if (!IsEnabled()) return LCommander::HandleKeyPress(e);
  int32_t s, end;
  GetSelection(s, end);
  int32_t n = GetTextLength();
  switch (code) {
    case kLeftArrowCharCode:
      if (command) return move_caret(0, shift), true;
      if (option) return move_caret(word_start(mCaret), shift), true;
      // With a selection, a plain arrow only collapses it to that side and does not step further.
      if (!shift && s != end) return move_caret(s, false), true;
      return move_caret(mCaret - 1, shift), true;
    case kRightArrowCharCode:
      if (command) return move_caret(n, shift), true;
      if (option) return move_caret(word_end(mCaret), shift), true;
      if (!shift && s != end) return move_caret(end, false), true;
      return move_caret(mCaret + 1, shift), true;
    case kUpArrowCharCode:
    case kHomeCharCode: return move_caret(0, shift), true;
    case kDownArrowCharCode:
    case kEndCharCode: return move_caret(n, shift), true;
    case kBackspaceCharCode:
      if (s == end) {
        if (s == 0) return true;
        // With nothing selected, the character or word before the caret is selected first, so that
        // ReplaceSelection can delete it. That also makes undo bring it back selected.
        mAnchor = option ? word_start(s) : s - 1;
        mCaret = s;
      }
      ReplaceSelection("");
      return true;
    case kDeleteCharCode:
      // The code alone does not settle it: it must be the forward delete key or a real delete
      // character. Anything else goes on to the typing test below.
      if (key != kVK_ForwardDelete && e.character != 0x7F) break;
      if (s == end) {
        if (s == n) return true;
        mAnchor = s;
        mCaret = option ? word_end(s) : s + 1;
      }
      ReplaceSelection("");
      return true;
    default: break;
  }
  // The full character is preferred; the one-byte code serves only when there is none. Control
  // codes such as Return and Tab fail the next test and go to the commander.
  char32_t ch = e.character ? e.character : char32_t(code);
  if (ch >= 0x20 && ch != 0x7F) {
    ReplaceSelection(UTF8Of(ch), true);
    return true;
  }
  return LCommander::HandleKeyPress(e);
}

bool LEditText::ObeyCommand(CommandT command, void* param) {
  int32_t s, e;
  GetSelection(s, e);
  switch (command) {
    case cmd_Cut:
    case cmd_Copy: {
      // An empty selection leaves the clipboard as it was.
      if (s == e) return true;
      // In the font code, then whole in UTF-16 (the flavour the system
      // clipboard takes last).
      std::string sel = GetSelectedText();
      UScrap::SetData(kScrapFlavorTypeText, UTF8ToFontText(sel), true);
      UScrap::SetData(kScrapFlavorTypeUnicode, UTF8ToUTF16BE(sel), false);
      // Removed only after both flavours are stored, from the copy taken above.
      if (command == cmd_Cut) ReplaceSelection("");
      return true;
    }
    case cmd_Paste: {
      // Unicode text when there is some, else text in the font code.
      std::vector<uint8_t> data;
      std::string text;
      if (UScrap::GetData(kScrapFlavorTypeUnicode, &data) > 0) {
        text = UTF16BEToUTF8(data);
      } else if (UScrap::GetData(kScrapFlavorTypeText, &data) > 0) {
        text = FontTextToUTF8(data);
      } else {
        return true;
      }
      // The field has a single line, so line ends are replaced first; a paste over the limit is
      // refused whole, not cut short.
      ReplaceSelection(one_line(text));
      return true;
    }
    case cmd_Clear:
      if (s != e) ReplaceSelection("");
      return true;
    case cmd_SelectAll: SelectAll(); return true;
    default: return LCommander::ObeyCommand(command, param);
  }
}

void LEditText::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                  std::string* name) {
  int32_t s, e;
  GetSelection(s, e);
  switch (command) {
    case cmd_Cut:
    // Commands that change the text need an enabled field, while copying needs only a selection.
    // ObeyCommand does not repeat the enabled test.
    case cmd_Clear: enabled = s != e && IsEnabled(); break;
    case cmd_Copy: enabled = s != e; break;
    case cmd_Paste:
      enabled = IsEnabled() && (UScrap::HasData(kScrapFlavorTypeUnicode) || UScrap::HasData(kScrapFlavorTypeText));
      break;
    case cmd_SelectAll: enabled = GetTextLength() > 0; break;
    default: LCommander::FindCommandStatus(command, enabled, usesMark, mark, name); break;
  }
}

bool LEditText::TrackHotSpot(int16_t, Point local, int16_t modifiers) {
  Host* host = CurrentHost();
  bool words = sClickCount == 2;
  int32_t at = OffsetAt(local.h);
  int32_t fixed0 = at, fixed1 = at;
  if (words) {
    // A double click selects the word (or the one other character) there,
    // and a drag goes on by words.
    word_bounds(at, fixed0, fixed1);
    mAnchor = fixed0;
    mCaret = fixed1;
  } else if (modifiers & shiftKey) {
    // The end farther from the click stays.
    GetSelection(fixed0, fixed1);
    // With 2 to 8 selected, a click at 4 keeps 8 as the anchor, as 2 is not more than 4; a click
    // at 7 keeps 2.
    mAnchor = fixed0 = fixed1 = (at - fixed0 > fixed1 - at) ? fixed0 : fixed1;
    mCaret = at;
  } else {
    mAnchor = mCaret = at;
  }
  // Moves the selection to the mouse. By words, the first word always stays selected: from a word
  // at 4 to 7, dragging into one at 10 to 14 gives 4 to 14, and into one at 0 to 3 puts the anchor
  // at 7 and the caret at 0.
  auto follow = [&](int h) {
    int32_t now = OffsetAt(h);
    if (!words) {
      mCaret = now;
      return;
    }
    int32_t ws, we;
    word_bounds(now, ws, we);
    if (ws < fixed0) {
      mAnchor = fixed1;
      mCaret = ws;
    } else {
      mAnchor = fixed0;
      mCaret = std::max(fixed1, we);
    }
  };
  show_caret_now();
  scroll_to_caret();
  Refresh();
  while (host && host->StillDown()) {
    follow(mouse_in(*this).h);
    scroll_to_caret();
    // Drawn and flushed at once, because this loop holds control until the button goes up.
    if (FocusDraw()) DrawSelf();
    if (LWindow* w = GetWindow()) w->GetMacWindow()->Flush();
    host->TrackingPause();
  }
  Point up;
  // The release point may differ from the last one polled, so the selection follows it once more.
  if (host && host->TakeMouseUp(&up)) {
    GlobalToPortPoint(up);
    PortToLocalPoint(up);
    follow(up.h);
  }
  show_caret_now();
  scroll_to_caret();
  Refresh();
  return true;
}

void LEditText::ClickSelf(const SMouseDownEvent& e) {
  // The field must become the target first; if the switch is refused, the click does nothing.
  if (!IsTarget() && !SwitchTarget(this)) return;
  TrackHotSpot(1, e.whereLocal, int16_t(e.macEvent.modifiers));
}

int LEditText::CursorShape() const { return IsEnabled() && IsActive() ? kCursorIBeam : kCursorArrow; }

// Blinks the caret while the field is the active target; otherwise it is hidden once, with a
// single refresh.
void LEditText::SpendTime(const EventRecord&) {
  bool should = IsTarget() && IsActive();
  if (!should) {
    if (mCaretOn) {
      mCaretOn = false;
      Refresh();
    }
    return;
  }
  if (TickCount() - mCaretTick >= kCaretTicks) {
    mCaretOn = !mCaretOn;
    mCaretTick = TickCount();
    Refresh();
  }
}

void LEditText::BeTarget() {
  // Idle time is what drives the blink in SpendTime, so it is requested only while the field is
  // the target.
  StartIdling();
  show_caret_now();
  Refresh();
}

void LEditText::DontBeTarget() {
  StopIdling();
  mCaretOn = false;
  Refresh();
}

void LEditText::ActivateSelf() {
  show_caret_now();
  Refresh();
}

void LEditText::DeactivateSelf() {
  mCaretOn = false;
  Refresh();
}

void LEditText::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  bool focused = IsTarget() && IsActive();
  bool enabled = IsEnabled();
  EraseRect(r);
  RGBForeColor(enabled ? kBlackColor : look::kDisabled);
  if (focused) {
    RGBForeColor(look::kSelection);
    PenSize(2, 2);
  }
  FrameRect(r);
  PenNormal();

  Rect t = TextRect();
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  RectRgn(clip, t);
  // Intersected with the clip already set, so scrolled text stays off the frame without showing
  // where the caller had excluded drawing.
  SectRgn(clip, saved, clip);
  SetClip(clip);

  UseTextStyle();
  FontInfo fi;
  GetFontInfo(&fi);
  RGBColor ink = enabled ? GetTextColour() : look::kDisabled;
  // Centres the line: a height of 20 with ascent 10 and descent 3 puts the baseline 13 below the
  // top, leaving the text from 3 to 16.
  int base = r.top + (RectHeight(r) + fi.ascent - fi.descent) / 2;
  int32_t s, e;
  GetSelection(s, e);
  std::string_view text = mText;
  std::size_t b0 = byte_of(s), b1 = byte_of(e);
  int x0 = t.left + 1 - mScroll;
  // A selection is shown only with the focus. The three pieces are placed by CaretPosition, so
  // they line up with the highlight and with clicks.
  if (focused && s != e) {
    int xs = CaretPosition(s), xe = CaretPosition(e);
    RGBForeColor(look::kSelection);
    PaintRect(MakeRect(xs, base - fi.ascent, xe, base + fi.descent));
    RGBForeColor(ink);
    MoveTo(x0, base);
    DrawText(text.substr(0, b0));
    RGBForeColor(kWhiteColor);
    MoveTo(xs, base);
    DrawText(text.substr(b0, b1 - b0));
    RGBForeColor(ink);
    MoveTo(xe, base);
    DrawText(text.substr(b1));
  } else {
    RGBForeColor(ink);
    MoveTo(x0, base);
    DrawText(text);
  }
  if (focused && s == e && mCaretOn) {
    int x = CaretPosition(mCaret);
    RGBForeColor(kBlackColor);
    MoveTo(x, base - fi.ascent);
    // One less than the descent, because a line draws its end point too.
    LineTo(x, base + fi.descent - 1);
  }
  // The saved clip goes back before its region is disposed of.
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
