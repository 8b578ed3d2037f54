// Matrix divide (⌹): B⌹A is the X that solves A+.×X = B, exactly for a
// square non-singular A and in the least-squares sense for an A with more
// rows than columns; ⌹A is I⌹A. Two square matrices of one order go to the
// double-precision solver first; every other problem, and every one that
// solver declines, is solved in 80-bit arithmetic by Householder reduction
// with column and row pivoting, in scratch carved from the free space.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Handlers of the primitive dispatch (argl and argr set up); each pushes
// its result.
void domdy(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void domino_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
