// Monadic typed loops with floating point: boolean, integer or float to
// float, and float to integer. Arguments and answers as for the other
// monadic loops; only xmnfi answers 4 (a floor or ceiling beyond the 32-bit
// range: redo with a float result).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

int xmnbf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);
int xmnif(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);
int xmnff(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);
int xmnfi(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& r, uint32_t rstep,
          uint32_t count, Ws& ws);

}  // namespace zolt
