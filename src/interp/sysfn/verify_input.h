// ⎕VI (verify input) and ⎕FI (formatted input): blank- or tab-separated
// fields of a character vector judged as numbers.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The common routine: ⎕VI (values false) gives a boolean vector, 1 for each
// field that is one number; ⎕FI (values true) the numbers, 0 for the other
// fields, as integers unless a number needs floating point. The argument is
// in `argr`; the result is pushed.
void sfvi_common(bool values, Ws& ws);
int sfvi_monadic(Ws& ws);
int sffi_monadic(Ws& ws);

}  // namespace zolt
