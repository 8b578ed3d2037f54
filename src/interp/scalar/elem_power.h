// The 80-bit power, logarithm, exponential, factorial and binomial routines.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Z := L * R on the registers.
void stard(Ws& ws);

}  // namespace zolt
