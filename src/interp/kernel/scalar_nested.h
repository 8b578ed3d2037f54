// Scalar functions on nested arrays: the function pervades its nested
// argument item by item to any depth, and the result, built as one block in
// the nesting area above the heap top, has the argument's nesting. The
// argument-control blocks of the outer levels wait on the save stack while
// an item is computed.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Fills the items of the nested result described by argz from argl and argr
// (the nesting area open); an empty result receives its prototype. Sets the
// result's size word to cover everything built for it and returns the result.
wsoff xdy_nest_nest(Ws& ws);
// The same for a monadic scalar function on argr.
wsoff xmn_nest_nest(Ws& ws);

// Sets the block up over its argument's current item: a nested argument's
// item (its offset stored in `itemword`, which the block's slot then names)
// is returned; a simple argument paired with a nested one is pinned as a
// single element repeated for the whole item (0 is returned).
wsoff get_sub_arg(uint32_t mode, wsoff blk, wsoff itemword, Ws& ws);

// Builds at `at` the zero prototype of the object `src` within `room` free
// bytes: its structure, every simple array replaced by boolean zeros of the
// same shape. Advances `at` and returns the room left. WS FULL when it does
// not fit, SYSTEM LIMIT beyond the depth allowance.
uint32_t zero_prototype(uint32_t room, wsoff& at, wsoff src, Ws& ws);

// The redo of a simple item in the nesting area: ors 0x10 into opflags,
// frees the item (lowering nestlo by its size) and rewinds the argument
// blocks that the caller does not position or pin. `item` receives the
// item's offset; returns the new opflags.
uint32_t xoproe_nest(wsoff& item, Ws& ws);

}  // namespace zolt
