// The window interface's event functions as they meet the kernel.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The continuation of ⎕WE resumed from its operator frame after a callback
// has run; returns the parser's next state.
int sfwe_return(Ws& ws);

}  // namespace zolt
