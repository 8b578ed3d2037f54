// Pick (dyadic ⊃) and first (monadic ↑): one element or item taken out of
// an array as a result of its own, and the selection that squad shares.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_pick = 0x130a;
inline constexpr uint32_t L_first = 0x1306;

// L⊃R: the item reached by the path L, one index (simple L) or one index
// vector (nested L) per level of nesting.
void pick(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// ↑R: the first item of R, or its prototype when R is empty.
void first(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// How an item taken out becomes the result: as it stands (pick, first), or
// for squad's selection enclosed when it is not a simple scalar.
enum class PickMode { Value, Squad };

// The result is a copy of the item that lies `off` bytes from the object
// of the control block `blk` (0: the object itself).
void first_nest_common(PickMode mode, uint32_t off, wsoff blk, Ws& ws);

// The position in the array o of the element that the axis list addresses
// (one index a axis, from ⎕IO): INDEX ERROR for an index outside its axis.
uint32_t pick_inner(wsoff o, Ws& ws);
// Delivers element `pos` of the array `off` bytes from the object of `blk`:
// a scalar holding a simple element, or a copy of a nested item.
void pick_found(PickMode mode, wsoff blk, uint32_t off, uint32_t pos, Ws& ws);
// pick_inner and pick_found on the array of `blk` itself: squad's selection
// of one element.
void pick_common(PickMode mode, wsoff blk, Ws& ws);

}  // namespace zolt
