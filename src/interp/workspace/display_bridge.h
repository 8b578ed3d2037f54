// The boxed display of a value for ⎕DISPLAY and )DISPLAY: the picture built
// on the process heap, carried into the caller's buffer in the workspace.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Builds the display of `value` into `room` bytes at `buffer`: 0, 4 when it
// does not fit (its size must be below the room), or the builder's error.
int get_apl_display(wsoff value, wsoff buffer, uint32_t room, Ws& ws);

}  // namespace zolt
