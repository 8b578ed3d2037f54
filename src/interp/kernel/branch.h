// Branching and the control keywords as parser actions.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// A branch arrow or control keyword with its operand; the parser's state.
int do_xbrnch(Ws& ws);
// Continue after a branch out of a function left by the callee (the caller's
// `curlno` is negative).
void xbrn(Ws& ws);
int xbrn3(Ws& ws);

}  // namespace zolt
