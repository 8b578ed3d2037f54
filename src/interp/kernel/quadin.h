// Evaluated input (⎕) and character input (⍞).
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Asks for evaluated input (again); returns the parser's state.
int do_quadin(int state, Ws& ws);

}  // namespace zolt
