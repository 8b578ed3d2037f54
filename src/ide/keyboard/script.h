// The keyboard layout as the desktop would keep it: the layout and icon of
// the Roman script, read and set by number. There is no system APL layout
// on this platform (keys are translated by the application itself), so the
// layout is a recorded mode: the application installs the APL layout at
// start and when the APL keyboard is chosen, and puts the user's layout
// back at quit, on suspend and when the APL keyboard is turned off.
#pragma once

#include <cstdint>

namespace zolt {

// Script variables of the Roman script (script 0).
inline constexpr int kScriptKeyboardLayout = 32;
inline constexpr int kScriptKeyboardIcon = 34;
// The user's own layout as found at start.
inline constexpr int32_t kUserKeyboardLayout = 0;

int32_t GetScriptVariable(int script, int selector);
// 0 when set; -1 for another script or selector.
int SetScriptVariable(int script, int selector, int32_t value);
// Makes the script's layout the one in use; the number of switches so far.
void KeyScript(int script);
int KeyScriptSwitches();
// The keyboard's state as a map of 128 bits, bit k (of word k / 32, from
// its low end) set while the key with virtual key code k is held. The hosts
// follow the modifier keys (Command, Shift, Caps Lock, Option, Control),
// which are what the environment asks about.
void GetKeys(uint32_t keys[4]);
// Back to the user's own layout, no switches (tests).
void ResetKeyboardScript();

}  // namespace zolt
