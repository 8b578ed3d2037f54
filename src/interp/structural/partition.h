// Partition (dyadic ⊂): the slices of the right argument along one axis
// grouped into items by the runs of a non-negative integer left argument.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_partition = 0x101f;

// L⊂R: a partition starts where L is not 0 and greater than its
// predecessor, and runs while L stays non-zero and does not grow; slices
// under a 0 are left out. Each item is a vector along the axis.
void partition(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
