// The APL keyboard as a chart of the character keys, for a terminal: each
// key shows its Shift and Alt+Shift characters above its plain and Alt ones.
#pragma once

#include <string>

#include "host/keyboard_table.h"

namespace zolt {

// The chart as UTF-8 lines, each ended by a line end.
std::string keyboard_chart(const KeyboardTable& table);

}  // namespace zolt
