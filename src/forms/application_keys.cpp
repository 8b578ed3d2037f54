// The application's key routing: key handlers of the target control, menu
// key equivalents, Return and Enter to the button that has the keyboard or
// else the front form's default button,
// Escape and Cmd-period to its cancel button, function keys, Tab, and the
// key-press handler of the target.
#include "forms/application.h"
#include "forms/button.h"
#include "forms/form.h"
#include "forms/tab_group.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/window.h"

namespace zolt {

namespace {

// The command of the context-help key equivalent.
constexpr CommandT kCommandContextHelp = 13202;

uint8_t char_of(const EventRecord& e) { return uint8_t(e.message & charCodeMask); }
uint8_t key_of(const EventRecord& e) { return uint8_t((e.message & keyCodeMask) >> 8); }

// The form a key was typed into: its window's, else the front form.
TForm* key_form(TApplication& app, const EventRecord& e) {
  if (auto* form = dynamic_cast<TForm*>(LApplication::TypedInto(e))) return form;
  return app.GetFrontForm();
}

// The control that has the keys of the window a key was typed into: the
// active control, unless another window has come forward since the key was
// typed; then the control the typed-into window gives its keys to.
TComponent* key_control(const EventRecord& e) {
  if (LWindow* w = LApplication::TypedInto(e); w && !w->IsActive())
    return dynamic_cast<TComponent*>(WindowKeysTarget(w));
  return TComponent::GetActiveControl();
}

}  // namespace

void TApplication::EventKeyDown(const EventRecord& e) {
  EventRecord copy = e;
  auto target_component = [&] { return dynamic_cast<TComponent*>(KeyTarget(e)); };
  TForm* front = key_form(*this, e);
  if ((e.modifiers & cmdKey) && front) {
    front->UpdateMenuItems();
    UpdateMenus();
  }
  if (TComponent* target = target_component()) target->EvtKeyDown(copy);
  if (!(copy.modifiers & cmdKey) || !LMenuBar::GetCurrentMenuBar()) {
    KeyPressed(copy);
    return;
  }
  int32_t choice = 0;
  CommandT command = AppFindKeyCommand(copy, choice);
  if (command == cmd_Nothing) {
    switch (char_of(copy)) {
      case 'q':
      case 'Q': command = cmd_Quit; break;
      case 'i':
      case 'I': command = kCommandContextHelp; break;
      default: KeyPressed(copy); return;
    }
  }
  if (LCommander* target = KeyTarget(e)) {
    SetUpdateCommandStatus(true);
    target->ProcessCommand(command, &choice);
  }
}

void TApplication::EventAutoKey(const EventRecord& e) {
  EventRecord copy = e;
  if (auto* target = dynamic_cast<TComponent*>(KeyTarget(e))) target->EvtKeyDown(copy);
  KeyPressed(copy);
}

void TApplication::EventKeyUp(const EventRecord& e) {
  EventRecord copy = e;
  if (auto* target = dynamic_cast<TComponent*>(KeyTarget(e))) target->EvtKeyUp(copy);
}

CommandT TApplication::AppFindKeyCommand(const EventRecord& e, int32_t& menuChoice) {
  LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  if (!(e.modifiers & cmdKey) || !bar) return cmd_Nothing;
  return bar->FindKeyCommand(e, menuChoice);
}

char TApplication::TranslateKey(char c, int, uint16_t) { return c; }

void TApplication::press_button(TButton* button, const EventRecord& e) {
  TComponent* old = GetActiveControl();
  SetActiveControl(button);
  if (old && old != button && old->OnExit) {
    old->EvtExit();
    if (GetActiveControl() != button) return;
  }
  if (!button->IsEnabled()) return;
  button->SimulateHotSpotClick(1);
  button->EvtClick(e);
}

void TApplication::KeyPressed(const EventRecord& e) {
  uint8_t ch = char_of(e);
  if (TForm* form = key_form(*this, e)) {
    if (ch == kReturnCharCode || ch == kEnterCharCode) {
      TComponent* active = key_control(e);
      // A button the keyboard was brought to (by Tab) is the one pressed,
      // while it is enabled; once disabled (Clear in a dialog, after it
      // cleared) the default button takes the key.
      if (auto* focused = dynamic_cast<TButton*>(KeyTarget(e)); focused && focused->IsEnabled())
        return press_button(focused, e);
      TButton* button = form->DefaultButton;
      if (!(active && active->WantReturns)) {
        if (button) return press_button(button, e);
        // An active control that does not take Return, and no default
        // button: the key is used up.
        if (active) return;
      }
    } else if (ch == kEscapeCharCode || (ch == '.' && (e.modifiers & cmdKey))) {
      // A control busy with an edit of its own (a grid cell's editor) takes
      // the key first: it ends that edit, and the next Escape is the form's.
      TComponent* active = key_control(e);
      TButton* button = form->CancelButton;
      if (button && !(active && active->WantEscape)) return press_button(button, e);
    }
  }
  LCommander* target = KeyTarget(e);
  if (!target) return;
  if (ch == kFunctionKeyCharCode) {
    int n = FunctionKeyNumber(key_of(e));
    if (n >= 0 && HandleFunctionKey(n, e.modifiers) != 0) return;
  }
  if (ch == kTabCharCode && CTabGroup::HandleTab(e)) return;
  EventRecord copy = e;
  uint8_t translated = uint8_t(TranslateKey(char(ch), key_of(e), e.modifiers));
  copy.message = (copy.message & ~charCodeMask) | translated;
  if (auto* component = dynamic_cast<TComponent*>(target)) {
    auto* pane = dynamic_cast<LPane*>(target);
    TForm* form = pane ? dynamic_cast<TForm*>(pane->GetWindow()) : nullptr;
    if (component->EvtKeyPress(copy)) return;
    // A handler that closed its form (a window that closes at the first
    // key) freed the target with it: the key ends there.
    if (form && TForm::sDeletedForm == form) return;
  }
  target->ProcessKeyPress(copy);
}

}  // namespace zolt
