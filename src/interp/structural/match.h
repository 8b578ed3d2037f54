// Match (dyadic ≡): whether two arrays agree in shape, kind and values,
// comparing floating-point values with ⎕CT and nested arrays item by item at
// any depth; depth (monadic ≡): how deeply an array is nested.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Labels of the handlers in the mixed primitive tables.
inline constexpr uint32_t L_match = 0x1020;
inline constexpr uint32_t L_depth_monadic = 0x1019;

// Whether the objects a and b match. Each level walked takes one unit of the
// depth allowance, which the caller resets first (SYSTEM LIMIT beyond it).
bool check_match(wsoff a, wsoff b, Ws& ws);
// The depth of the object: 0 for a simple scalar, 1 for any other simple
// array, 1 + the greatest depth of the items of a nested array (of its
// stored prototype when it is empty, 0 when it has none). The caller resets
// the depth allowance first.
uint32_t get_depth(wsoff o, Ws& ws);

// The handlers: a boolean scalar, an integer scalar.
void match(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void depth_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
