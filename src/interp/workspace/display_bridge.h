// The boxed display of a value for )DISPLAY (and ⎕DISPLAY): the builder is
// the environment's; this bridge carries its result into the workspace.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// A builder lays out the boxed display of the value at `value` as a complete
// character-matrix object image in `out`, or returns an APL error number.
using DisplayBuilder = std::function<int(wsoff value, std::vector<uint8_t>& out, Ws& ws)>;
// Installs the builder (an empty one: none, and the display is NONCE ERROR).
void set_display_builder(DisplayBuilder builder);

// Builds the display of `value` into `room` bytes at `buffer`: 0, 4 when it
// does not fit (its size must be below the room), or the builder's error.
int get_apl_display(wsoff value, wsoff buffer, uint32_t room, Ws& ws);

}  // namespace zolt
