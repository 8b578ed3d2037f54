// Helpers shared by the structural primitives: element counts, the refusal
// of an axis and the fetch of an integer argument element. Minimal for now:
// the rest of the framework comes with the structural primitives.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The element count of the object at o (the product of its dimensions, 1 for
// a scalar); moves o to the object's first data byte. Minimal for now: the
// rest of the structural framework comes with the structural primitives.
uint64_t count_elements(wsoff& o, const Ws& ws);

// Call flag: the axis argument is an operand image inside a derived-function
// record, whose axis array is to be consulted.
inline constexpr uint32_t CF_AXIS_LIST = 0x40000;

// AXIS ERROR when an axis of any form was given: an axis array in the
// derived-function record (with CF_AXIS_LIST), or a non-zero axis byte or
// fraction flag in the function entry that `axis` addresses.
void noind(uint32_t flags, wsoff axis, Ws& ws);

// The next element of the argument described by the control block at `blk`
// (argl or argr) as a 32-bit integer, advancing the block's cursor: an
// integer as it is, a boolean as 0 or 1, a double when the integral test
// accepts it; anything else is DOMAIN ERROR.
int32_t ftcint(wsoff blk, Ws& ws);

}  // namespace zolt
