// External functions declared with ⎕NA: calling one.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Calls the external function of the call frame (a function object whose
// flags byte has 0x20); returns the parser's next state.
int run_external(Ws& ws);

}  // namespace zolt
