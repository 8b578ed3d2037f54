// Assignment: the parser's action for the arrow.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Returns the parser's next state.
int do_xasgn(Ws& ws);

}  // namespace zolt
