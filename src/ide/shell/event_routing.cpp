// Event routing with the window-interface masks, key translation (keys with
// Alt through the APL keyboard tables by position, other keys as the
// desktop's layout gives them), command keys, function keys, keyboard
// switching and the menu picks of APL-defined menus.
#include <cctype>

#include "forms/form.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/window.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Window-interface event codes.
enum WiEvent : int {
  // The numbers also give the bit positions in the pass and report masks and are the codes put in
  // the event queue, so they cannot be renumbered here alone.
  kWiNone = 0, kWiKeyDown = 1, kWiKeyUp = 2, kWiMouseDown = 3, kWiMouseUp = 4, kWiMenuBar = 5, kWiDisk = 6,
  kWiActivate = 7, kWiDeactivate = 8, kWiUpdate = 9, kWiCloseBox = 10, kWiDrag = 11, kWiGrow = 12, kWiZoom = 13,
};

// Codes count from 1 and bits from 0: kWiKeyDown is bit 0, kWiZoom bit 12. kWiNone would shift by
// -1, so DispatchEvent returns before it gets here.
uint32_t bit_of(int code) { return uint32_t(1) << (code - 1); }

// A key without Alt (or the key held as it) types the character the
// desktop's keyboard layout and input method give it, when it gives one
// that is no control: national layouts and the desktop's own APL layout
// type what they show. The APL keyboard is by position, with Alt.
bool types_desktop_character(const EventRecord& e) {
  // Command is not tested, so a command key can also count as a desktop character; DispatchEvent
  // treats it apart where that matters.
  if (e.modifiers & (optionKey | rightOptionKey | controlKey | rightControlKey)) return false;
  const char32_t c = e.character;
  // An event without a character has 0 here and so falls to the translation by key position.
  if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
  return SpecialCharCode(uint8_t((e.message & keyCodeMask) >> 8)) == 0;
}

// The shift state of the key record: 1 shift, 2 option, 4 control, 8
// command.
int32_t shift_state(uint16_t m) {
  int32_t s = 0;
  // Left and right keys count alike and the bits add up: Shift with Option is 3. Caps lock has no
  // bit.
  if (m & (shiftKey | rightShiftKey)) s |= 1;
  if (m & (optionKey | rightOptionKey)) s |= 2;
  if (m & (controlKey | rightControlKey)) s |= 4;
  if (m & cmdKey) s |= 8;
  return s;
}

// The event's code and the window it concerns.
int classify(const EventRecord& e, HostWindow*& window) {
  Host* host = CurrentHost();
  switch (e.what) {
    case mouseDown:
    case mouseUp:
      // The event's own window comes before a search by point. With neither, the event gets no
      // code and goes to the framework unmasked.
      window = e.window ? e.window : host ? host->FindWindow(e.where) : nullptr;
      if (!window) return kWiNone;
      return e.what == mouseDown ? kWiMouseDown : kWiMouseUp;
    case keyDown:
    case autoKey:
    case keyUp:
      // The window the key was typed into (Host::KeysStayElsewhere).
      window = e.window && host && host->follows_typing() ? e.window : host ? host->FrontWindow() : nullptr;
      return e.what == keyUp ? kWiKeyUp : kWiKeyDown;
    case diskEvt: window = host ? host->FrontWindow() : nullptr; return kWiDisk;
    case updateEvt: window = e.window; return kWiUpdate;
    case activateEvt: window = e.window; return (e.modifiers & activeFlag) ? kWiActivate : kWiDeactivate;
    case windowCloseEvt: window = e.window; return kWiCloseBox;
    case windowZoomEvt: window = e.window; return kWiZoom;
    case windowBoundsEvt: {
      window = e.window;
      if (!window) return kWiNone;
      const Rect now = window->ContentBounds();
      // Only the sizes are compared: a different width or height is a grow, even if the window
      // also moved; equal sizes make it a drag.
      const bool resized = (now.right - now.left) != (e.bounds.right - e.bounds.left) ||
                           (now.bottom - now.top) != (e.bounds.bottom - e.bounds.top);
      return resized ? kWiGrow : kWiDrag;
    }
    case menuSelectEvt: window = host ? host->FrontWindow() : nullptr; return kWiMenuBar;
    default: return kWiNone;
  }
}

}  // namespace

// The event is classified, given its masks, translated if it is a key, then passed on or held
// back, and last reported to the task's queue. Passing and reporting are independent: an event may
// have both, either or neither.
void CZOLT::DispatchEvent(const EventRecord& e) {
  HostWindow* window = nullptr;
  const int code = classify(e, window);
  if (code == kWiNone) {
    TApplication::DispatchEvent(e);
    return;
  }
  TForm* form = dynamic_cast<TForm*>(LWindow::FetchWindowObject(window));
  // A window without a task of its own, or no window at all, counts for the first task.
  APLTask* task = form && form->OwningTask ? form->OwningTask : APLTask::sFirstTask;
  const long handle = form ? form->TieNumber : 0;

  // Without masks everything passes and nothing is reported. The system object's masks hold while
  // the task awaits input; at other times the form's own masks hold, if there is a form.
  uint32_t pass = 0xFFFFFFFFu, report = 0;
  if (task && task->system_object && task->IsAwaitingInput()) {
    pass = uint32_t(task->system_object->pass_mask);
    report = uint32_t(task->system_object->report_mask);
  } else if (form) {
    pass = uint32_t(form->EventMask[0]);
    report = uint32_t(form->EventMask[1]);
  }
  const bool passes = (pass & bit_of(code)) != 0;
  const bool reports = (report & bit_of(code)) != 0;

  long x = 0, y = 0, button = 0;
  if ((code == kWiMouseDown || code == kWiMouseUp) && reports) {
    // The point is turned into the form's client coordinates; without a form it is reported as 0
    // 0.
    if (form) {
      TPoint p{e.where.h, e.where.v};
      form->ScreenToClient(p);
      x = p.x;
      y = p.y;
    }
    button = (e.modifiers & btnState) ? 1 : 0;
  }

  EventRecord copy = e;
  uint8_t translated = 0;
  // A key of the desktop's layout that types a character the set does not
  // have: a text window refuses it (and names it) instead of taking it.
  TAPLShellText* refusing = nullptr;
  if (code == kWiKeyDown || code == kWiKeyUp) {
    const uint8_t ch = uint8_t(e.message & charCodeMask);
    const int key = int((e.message & keyCodeMask) >> 8);
    const bool desktop = types_desktop_character(e);
    // A desktop character goes straight to its code in the font, past the keyboard tables; any
    // other key goes through TranslateKey. The flag mKeyTranslated must still be off here, or that
    // call would return the key as it came.
    translated = desktop ? FontCharOfUnicode(e.character) : uint8_t(TranslateKey(char(ch), key, e.modifiers));
    // Command keys are exempt, since they pick commands and put no text in the window.
    if (desktop && !(e.modifiers & cmdKey) && TypedFontChar(e.character) < 0)
      if (auto* text = dynamic_cast<TAPLShellText*>(form); text && text->Contents) refusing = text;
    if (task) {
      task->key_record.key_code = key;
      task->key_record.char_code = ch;
      task->key_record.internal = fontin(translated);
      task->key_record.shift_state = shift_state(e.modifiers);
    }
    uint8_t shown = translated;
    // Command with a capital is passed on as the small letter, so Shift or caps lock does not
    // change it: "C" arrives as "c". Codes from 128 up are left alone. The key record and the
    // report keep the code before this step.
    if ((e.modifiers & cmdKey) && shown < 128) shown = uint8_t(std::tolower(shown));
    // Only the character byte is replaced; the key code beside it stays for the handlers.
    copy.message = (copy.message & ~charCodeMask) | shown;
  }

  if (passes && refusing) {
    // The key up of a refused character is dropped silently, so one press is refused once.
    if (code == kWiKeyDown) refusing->Contents->RefuseCharacter(e.character);
  } else if (passes) {
    // The key arrives translated: the framework's own translation leaves it.
    mKeyTranslated = code == kWiKeyDown || code == kWiKeyUp;
    try {
      TApplication::DispatchEvent(copy);
    } catch (...) {
      // The flag must be cleared on this way out too; left on, it would make TranslateKey hand
      // later keys back untranslated.
      mKeyTranslated = false;
      throw;
    }
    mKeyTranslated = false;
  } else if (code == kWiUpdate && window) {
    // An update that is held back is still marked as done, or the window would go on asking for
    // it.
    window->BeginUpdate();
    window->EndUpdate();
  }

  // The report comes after the dispatch, so that a menu pick made during it can be read below. The
  // system object is tested again because the report mask may have come from the form, with a task
  // that has none.
  if (!task || !reports || !task->system_object) return;
  long a[4] = {0, 0, 0, 0};
  switch (code) {
    case kWiKeyDown:
    case kWiKeyUp:
      a[0] = long(e.message & charCodeMask);
      a[1] = fontin(translated);
      a[2] = long((e.message & keyCodeMask) >> 8);
      a[3] = shift_state(e.modifiers);
      break;
    case kWiMouseDown:
    case kWiMouseUp:
      a[0] = x;
      a[1] = y;
      a[2] = button;
      break;
    case kWiMenuBar:
      // ClickMenuBar leaves zero here for a standard menu or a pick already dealt with, and then
      // there is nothing to report.
      if (task->client_vars.last_menu_choice == 0) return;
      // The menu id is in the high half and the item in the low half: 0x000C0003 is item 3 of menu
      // 12.
      a[0] = (task->client_vars.last_menu_choice >> 16) & 0xFFFF;
      a[1] = task->client_vars.last_menu_choice & 0xFFFF;
      break;
    case kWiDisk:
      a[0] = long(e.message & 0xFFFF);
      a[1] = long(e.message >> 16);
      break;
    case kWiDrag:
      if (form) a[0] = form->Left, a[1] = form->Top;
      break;
    case kWiGrow:
      if (form) a[0] = form->Width, a[1] = form->Height;
      break;
    default: break;
  }
  task->system_object->AddEventToQueue(code, handle, a[0], a[1], a[2], a[3]);
}

char CZOLT::TranslateKey(char c, int keyCode, uint16_t modifiers) {
  // DispatchEvent has already translated this key; a second pass through the table would turn it
  // into another character.
  if (mKeyTranslated) return c;
  const uint8_t ch = uint8_t(c);
  // Key code 127 gives internal code 254 whatever the modifiers, before any table is looked at.
  if (keyCode == 127) return char(fontout(254));
  const bool control = (modifiers & (controlKey | rightControlKey)) != 0;
  // Backspace keeps its code unless Control is held; then it goes through the table like other
  // keys.
  if (ch == kBackspaceCharCode && !control) return char(kBackspaceCharCode);
  const uint8_t character = ch == kEnterCharCode ? uint8_t(kReturnCharCode) : ch;
  // The tables hold keys 0 to 78. Outside that range, or with the APL keyboard off, the character
  // stays as it is, apart from Enter having become Return.
  if (!prefs.apl_keyboard || keyCode > 78 || keyCode < 0) return char(character);
  const uint8_t* table = prefs.unified_keyboard ? uni_key_map : std_key_map;
  int held = 0;
  if (modifiers & (shiftKey | rightShiftKey)) held |= 1;
  if (modifiers & alphaLock) held |= 2;
  if (modifiers & (optionKey | rightOptionKey) || control) held |= 4;
  // Shift wins over caps lock, and caps lock has no effect with Option or Control, which count as
  // the same key. Shift with Option on key 10 makes held 5, column 4, and so byte 10 * 6 + 4 = 64
  // of the table.
  static constexpr int kColumn[8] = {0, 1, 2, 1, 3, 4, 3, 4};
  if (!table) return char(character);
  return char(fontout(table[keyCode * 6 + kColumn[held]]));
}

CommandT CZOLT::AppFindKeyCommand(const EventRecord& e, int32_t& menuChoice) {
  menuChoice = 0;
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  if (!(e.modifiers & cmdKey) || !bar) return cmd_Nothing;
  const char32_t ch = e.character ? e.character : char32_t(e.message & charCodeMask);
  menuChoice = bar->MenuKey(ch);
  // A value below 0x10000 has no menu id in its high half, so no menu item has this key.
  if (menuChoice < 0x10000) return cmd_Nothing;
  // Q gives the quit command whichever item the menu bar found for it, but only when it found one.
  if (ch == U'q' || ch == U'Q') return cmd_Quit;
  return bar->FindCommand(int16_t(menuChoice >> 16), int16_t(menuChoice & 0xFFFF));
}

int CZOLT::HandleFunctionKey(int key, uint16_t modifiers) {
  // Shift moves to the second half of the thirty texts: key 3 gives text 3, with Shift text 18.
  // The range test below guards the index into the array.
  const int number = key + ((modifiers & (shiftKey | rightShiftKey)) ? 15 : 0);
  TForm* front = GetFrontForm();
  if (!front || number < 0 || number > 29) return 0;
  const AnsiString& text = mFunctionKeyTexts[size_t(number)];
  if (auto* session = dynamic_cast<TAPLSessionWin*>(front)) {
    // Each character as if typed: the session may take it (Return enters
    // the line); one it leaves goes in at the caret.
    for (int i = 0; i < text.Length(); ++i) {
      char key = text.c_str()[i];
      session->ContentsKeyPress(this, key);
      // A key set to zero was taken by the session; anything else is inserted, in the form the
      // call left it.
      if (key != 0) session->Contents->InsertText(&key, 1, -1);
    }
    return 1;
  }
  if (auto* window = dynamic_cast<TAPLShellText*>(front)) {
    // Other text windows take the whole text at once, without the key handling of the session.
    window->Contents->InsertString(text.c_str(), -1);
    return 1;
  }
  return 0;
}

void CZOLT::KeyboardChanged() {
  if (!prefs.apl_keyboard) {
    // Nothing is switched when the saved layout is already in force, so the call can be repeated
    // freely.
    if (mCurrentKeyboardLayout != mSavedKeyboardLayout) {
      SetScriptVariable(0, kScriptKeyboardLayout, mSavedKeyboardLayout);
      SetScriptVariable(0, kScriptKeyboardIcon, mSavedKeyboardIcon);
      KeyScript(0);
      mCurrentKeyboardLayout = mSavedKeyboardLayout;
    }
  } else if (mCurrentKeyboardLayout != kAPLKeyboardLayout) {
    // Layout and icon are set first; KeyScript then makes the script take them up.
    SetScriptVariable(0, kScriptKeyboardLayout, kAPLKeyboardLayout);
    SetScriptVariable(0, kScriptKeyboardIcon, kAPLKeyboardLayout);
    KeyScript(0);
    mCurrentKeyboardLayout = kAPLKeyboardLayout;
  }
}

void CZOLT::EventSuspend(const EventRecord& e) {
  // The user's own layout goes back while another application is in front. Recording it as current
  // lets KeyboardChanged see on resume that the APL layout must be installed again.
  if (mCurrentKeyboardLayout != mSavedKeyboardLayout) {
    SetScriptVariable(0, kScriptKeyboardLayout, mSavedKeyboardLayout);
    SetScriptVariable(0, kScriptKeyboardIcon, mSavedKeyboardIcon);
    KeyScript(0);
    mCurrentKeyboardLayout = mSavedKeyboardLayout;
  }
  TApplication::EventSuspend(e);
}

void CZOLT::EventResume(const EventRecord& e) {
  // While the current layout is still -1, nothing is switched on resume.
  if (mCurrentKeyboardLayout != -1) KeyboardChanged();
  TApplication::EventResume(e);
}

void CZOLT::ClickMenuBar(const EventRecord& e) {
  TForm* front = GetFrontForm();
  APLTask* task = APLTask::sFirstTask;
  if (front) {
    // The items are brought up to date before the menu is tracked, so that it opens showing the
    // state of the front window.
    front->UpdateMenuItems();
    UpdateMenus();
    if (front->OwningTask) task = front->OwningTask;
  }
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  if (!bar) return;
  int32_t choice = 0;
  const CommandT command = bar->MenuCommandSelection(e, choice);
  if (task) {
    ClientTaskVars& v = task->client_vars;
    const int id = (choice >> 16) & 0xFFFF;
    const int item = choice & 0xFFFF;
    // Ids 10 to 99 belong to APL-defined menus. A click that picks nothing has choice 0, hence id
    // 0, and clears the earlier pick as well.
    if (id < 10 || id > 99) {
      // A standard menu: no APL menu was chosen, and a later menu-bar
      // report must not repeat an earlier pick.
      v.last_menu_id = v.last_menu_item = v.last_menu_choice = 0;
    } else {
      v.last_menu_choice = choice;
      v.last_menu_id = id;
      v.last_menu_item = item;
      // A result of 3 ends the matter: the pick is cleared, so DispatchEvent reports no menu event
      // for it, and no command is carried out.
      if (task->system_object && task->system_object->HasChildren() &&
          task->system_object->CheckMenuEvent(front, id, item) == 3) {
        v.last_menu_id = v.last_menu_item = v.last_menu_choice = 0;
        return;
      }
    }
  }
  if (command != cmd_Nothing) {
    if (LCommander* target = LCommander::GetTarget()) {
      // The command may change which items are enabled, so their status is marked for renewal
      // before it runs.
      SetUpdateCommandStatus(true);
      target->ProcessCommand(command, &choice);
    }
  }
}

}  // namespace zolt
