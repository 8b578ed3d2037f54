// The Switch Keyboard command in the environment's dialogs: its menu item's
// state and name, and the switch itself.
#pragma once

#include <string>

#include "platform/commander.h"

namespace zolt {

// For the Switch Keyboard command: enabled, named after the keyboard it
// switches to; false for any other command.
bool KeyboardSwitchStatus(CommandT command, bool& enabled, std::string* name);
// For the Switch Keyboard command: the APL keyboard switched on or off and
// every window told (message 103); false for any other command.
bool ObeyKeyboardSwitch(CommandT command);

}  // namespace zolt
