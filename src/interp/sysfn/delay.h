// ⎕DL: waiting.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Waits the number of seconds in `argr` and pushes the seconds that passed
// (a floating scalar); returns parser state 2.
int sfdl_monadic(Ws& ws);

}  // namespace zolt
