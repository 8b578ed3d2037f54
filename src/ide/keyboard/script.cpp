// The recorded keyboard layout of the Roman script.
#include "ide/keyboard/script.h"

#include "platform/events.h"
#include "platform/host.h"
#include "platform/keys.h"

namespace zolt {

namespace {
// Keeps the Roman script's layout and icon as plain numbers in file-level variables, beside a
// count of KeyScript calls. Setting a variable does not count as a switch, and KeyScript counts
// without changing the layout. GetKeys uses none of this state: it builds the key map afresh from
// the current modifier flags.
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

void GetKeys(uint32_t keys[4]) {
  keys[0] = keys[1] = keys[2] = keys[3] = 0;
  const uint16_t m = GetCurrentKeyModifiers();
  // Key code 56, for example, goes to word 56 / 32 = 1 as bit 56 % 32 = 24.
  auto set = [&](uint8_t key) { keys[key / 32] |= uint32_t(1) << (key % 32); };
  if (m & cmdKey) set(kVK_Command);
  // Left and right keys share one bit, so the map does not tell them apart.
  if (m & (shiftKey | rightShiftKey)) set(kVK_Shift);
  if (m & alphaLock) set(kVK_CapsLock);
  if (m & (optionKey | rightOptionKey)) set(kVK_Option);
  if (m & (controlKey | rightControlKey)) set(kVK_Control);
}

void ResetKeyboardScript() {
  layout = icon = kUserKeyboardLayout;
  switches = 0;
}

}  // namespace zolt
