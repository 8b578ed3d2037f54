// Calls of named functions from the parser: niladic names, and monadic and
// dyadic calls of defined and system functions. Each returns the parser's
// next state.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int xnilfn(Ws& ws);
int do_xmnfn(Ws& ws);
int do_xdyfn(Ws& ws);

}  // namespace zolt
