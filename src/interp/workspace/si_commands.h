// The state-indicator display, for the commands, ⎕SI and the environment.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Prints at most n entries of the state indicator, the newest first. Mode
// bits: 1 the local names of each function, 2 no star on the first entry,
// 4 the statements. 0, or 12 after INCORRECT COMMAND for a negative count.
int csie(int32_t n, int mode, Ws& ws);

// The display of csie(depth, mode) as a NUL-terminated text at the heap top
// (valid until the next allocation): its offset, or 0 when it did not fit.
wsoff get_state_indicator(Ws& ws, int32_t depth, int mode);

// Niladic ⎕SI: the )SI display as a character vector, the entries separated
// by carriage returns.
void sfsi(Ws& ws);

}  // namespace zolt
