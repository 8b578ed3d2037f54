// Minimal for now: the 80-bit power routine refuses until the elementary
// functions are in.
#include "interp/kernel/errors.h"
#include "interp/scalar/elem_power.h"

namespace zolt {

void stard(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
