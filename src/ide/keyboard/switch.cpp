// The Switch Keyboard command in the environment's dialogs.
#include "ide/keyboard/switch.h"

#include "host/preferences.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"

namespace zolt {

// Serves a single command: one function gives its menu item's state and name, the other makes the
// switch, and both return false for other commands so that the caller can pass them on.
bool KeyboardSwitchStatus(CommandT command, bool& enabled, std::string* name) {
  if (command != cmd_SwitchKeyboard) return false;
  enabled = true;
  if (name) *name = prefs.apl_keyboard ? "Switch to Non-APL Keyboard" : "Switch to APL Keyboard";
  return true;
}

bool ObeyKeyboardSwitch(CommandT command) {
  if (command != cmd_SwitchKeyboard) return false;
  // The layout is set before message 103 goes out, so windows hear of it afterwards.
  SetKeyboardLayout(prefs.apl_keyboard ? 4 : 3);
  if (APLShellRegistry* first = APLShellRegistry::First()) first->BroadcastMsg(kAllWindows, 103, 0, nullptr);
  return true;
}

}  // namespace zolt
