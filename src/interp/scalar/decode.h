// Decode (⊥, base value) and encode (⊤, representation): handlers of the
// dyadic primitive dispatch. Each has an exact 32-bit integer path and an
// 80-bit floating-point path; an integer that does not fit abandons the
// integer result and the primitive is redone in floating point.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// left and right are the argument objects' type fields (argl and argr are
// set up); fn is the function entry; flags the primitive's flag word. Each
// pushes its result.
void decode(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void encode(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
