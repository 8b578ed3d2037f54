// Dyadic typed loops with float results: every pair of boolean, integer and
// double arguments (names: xdy, then the right type, the left type, f).
// Same arguments as the other dyadic loops; they return 0 when done or -1
// for a primitive without a double element operation. Every stored double
// is checked: a negative zero is stored as +0.0, an infinite or
// not-a-number result is DOMAIN ERROR.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

int xdyfff(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdyiff(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdyfif(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdyiif(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdybif(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdyibf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdybff(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdyfbf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
int xdybbf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);

// The whole-vector double routine that `_prims_superopt_f_ff` names by
// `label`, called with the cursors, advance flags and count.
int call_superopt_f_ff(uint32_t label, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv,
                       uint32_t radv, uint32_t count, Ws& ws);

// One step of the double element operations of `_prims_scalar_dyadic_f_ff`
// (left a, right b), unchecked; the reduction kernels share it.
double dyadic_flt_op(uint32_t label, double a, double b, Ws& ws);

}  // namespace zolt
