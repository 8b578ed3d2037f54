// Replicate (compress) and expand: the slices of the right argument along
// one axis selected, repeated or spaced out with fill under control of an
// integer left argument (/ ⌿ and \ ⍀, with or without an axis).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_cmprs = 0x1004;
inline constexpr uint32_t L_expnd = 0x1005;

// L/R: a positive element repeats its slice, 0 drops it, a negative one
// puts fill slices in its place.
void cmprs(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L\R: a positive element takes the next slice that many times, 0 or a
// negative one puts in one or |x| fill slices.
void expnd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
