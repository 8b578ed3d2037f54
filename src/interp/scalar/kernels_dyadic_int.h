// Dyadic typed loops with integer results: integer or boolean arguments
// (names: xdy, then the right type, the left type and the result type).
// Arguments (kernel flag word, primitive offset, result cursor, left cursor,
// right cursor, left step, right step, count, ws); they return 0 (done), 4
// or 8 (an integer result does not fit: redo with a float result) or -1 (no
// loop for this primitive).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

int xdyiii(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdybii(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdyibi(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdybbi(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);

// The whole-vector routine that `_prims_superopt_i_ii` names by `label`,
// called with the cursors, advance flags and count.
int call_superopt_i_ii(uint32_t label, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv,
                       uint32_t radv, uint32_t count, Ws& ws);

}  // namespace zolt
