// Catenate and laminate (dyadic , and ⍪): joining two arrays along an
// existing axis, or along a new one for a fractional axis.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_catd = 0x101c;

// L,R  L⍪R  L,[k]R  L,[k.5]R.
void catd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// Allocates the result of `rank` dimensions `dims` and `type` (compacting
// first for a nested one), writes its dimensions and answers the rank times
// 4. WS FULL when the product of the dimensions passes the largest count,
// unless a later dimension is 0.
uint32_t catalc(uint8_t type, const uint32_t* dims, uint32_t rank, Ws& ws);

}  // namespace zolt
