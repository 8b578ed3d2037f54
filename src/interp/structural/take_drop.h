// Take and drop (dyadic ↑ and ↓), with or without an axis list: drop turns
// its counts into take counts, and take pads with fill where it overtakes.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_taked = 0x130b;
inline constexpr uint32_t L_drop = 0x1300;

void taked(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void drop(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// The checks shared by take (mode 1) and drop (mode 0): the counts, one per
// axis of the result (for an axis list, the full length for take and 0 for
// drop on the axes not listed), and the argument's shape (1 on every axis
// for a scalar). False when the result is the right argument unchanged,
// which has then been delivered.
bool takck(int mode, uint32_t& n, int32_t* counts, uint32_t* shape, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
