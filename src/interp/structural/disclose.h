// Disclose (monadic ⊃): the items of a nested array become subarrays along
// new axes, each padded with its own fill to the largest item shape.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_disclose_monadic = 0x1305;

// ⊃R and ⊃[X]R: the item axes are the last ones, or those named by X. A
// simple argument is its own result.
void disclose_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
