// Monadic typed loops without floating point: boolean to boolean (~),
// boolean to integer, integer or float to boolean (~), integer to integer.
// Arguments (kernel flag word, primitive offset, result cursor, right
// cursor, right step, count, ws); they return 0 (done, cursors past the
// data), -1 (no loop for this primitive: nothing stored) or 4 (a result does
// not fit a 32-bit integer: redo with a float result).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

int xmnbb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);
int xmnbi(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);
int xmnxb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);
int xmnii(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);

}  // namespace zolt
