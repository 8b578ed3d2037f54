// ⎕BOX: delimited rows of a vector to the rows of a matrix and back.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The conversion, with the delimiter and fill from the left argument in
// `argl` when dyadic (blank and blank, or 0 and 0, by default); the right
// argument is in `argr`, the result is pushed.
void sfbox_common(bool dyadic, Ws& ws);
int sfbox_monadic(Ws& ws);
int sfbox_dyadic(Ws& ws);

}  // namespace zolt
