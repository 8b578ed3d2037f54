// Shape (monadic ⍴) and reshape (dyadic ⍴).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_rho_monadic = 0x1016;
inline constexpr uint32_t L_rhod = 0x101b;

// The dimensions of the argument as an integer vector.
void rho_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L⍴R: the elements of R, repeated cyclically, in the shape L; the result
// has R's storage type.
void rhod(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// Fills the data of the reshape result allocated in argz from argr: `count`
// elements, r4 the result's rank times 4.
void rhodz2(uint32_t r4, uint32_t count, Ws& ws);

}  // namespace zolt
