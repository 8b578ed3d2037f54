// Enclose (monadic ⊂), with or without an axis.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_enclose_monadic = 0x1018;

// ⊂R: a nested scalar holding R (a simple scalar stays itself). ⊂[X]R: an
// array shaped by the axes of R not in X whose items are the sub-arrays
// along the axes X, in the order given.
void enclose_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
