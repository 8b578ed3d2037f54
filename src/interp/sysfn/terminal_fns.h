// System functions of the task's terminal and settings: ⎕CC (terminal
// control), ⎕CONF (configuration items) and ⎕MOUNT (the library table).
// Handlers in the convention of sfcall.h.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// ⎕CC R: a character R is sent to the terminal unchanged; a numeric R is a
// list of control codes performed from the left (¯1 reads a key, 20 reports
// the caret, 0 L C moves it, a code from 1 up is the terminal's operation).
int qcc_monadic(Ws& ws);
// L ⎕CONF R: reads and sets configuration item L (0 to 8).
int qconf_dyadic(Ws& ws);
// ⎕MOUNT R: replaces the first rows of the library table with the rows of
// the character array R and returns the whole 10 by 255 table.
int qmt_monadic(Ws& ws);

}  // namespace zolt
