// The recorded keyboard layout of the Roman script.
#include "ide/keyboard_script.h"

namespace zolt {

namespace {
// Keeps the Roman script's layout and icon as recorded numbers, with a count of KeyScript calls,
// until ResetKeyboardScript puts all three back. For another script or selector a read gives 0 and
// a write gives -1 and changes nothing. KeyScript ignores its argument and only counts.
int32_t layout = kUserKeyboardLayout;
int32_t icon = kUserKeyboardLayout;
int switches = 0;
}  // namespace

int32_t GetScriptVariable(int script, int selector) {
  if (script != 0) return 0;
  if (selector == kScriptKeyboardLayout) return layout;
  if (selector == kScriptKeyboardIcon) return icon;
  return 0;
}

int SetScriptVariable(int script, int selector, int32_t value) {
  if (script != 0) return -1;
  if (selector == kScriptKeyboardLayout) {
    layout = value;
    return 0;
  }
  if (selector == kScriptKeyboardIcon) {
    icon = value;
    return 0;
  }
  return -1;
}

void KeyScript(int) { ++switches; }

int KeyScriptSwitches() { return switches; }

void ResetKeyboardScript() {
  layout = icon = kUserKeyboardLayout;
  switches = 0;
}

}  // namespace zolt
