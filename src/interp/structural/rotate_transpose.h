// Rotate (dyadic ⌽ and ⊖) and transpose (monadic and dyadic ⍉): they move
// the elements of the right argument without looking at their values.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_rotd = 0x130c;
inline constexpr uint32_t L_trans_monadic = 0x1307;
inline constexpr uint32_t L_trans_dyadic = 0x130d;

// L⌽R, L⊖R, L⌽[k]R: each vector along the axis rotated by its element of L
// (one element of L serves every vector).
void rotd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// ⍉R: the axes reversed.
void trans_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L⍉R: right axis i goes to result axis L[i]-⎕IO; axes that meet take the
// diagonal.
void trans_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
