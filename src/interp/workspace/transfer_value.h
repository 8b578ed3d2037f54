// The value of a nested variable's expression record in a transfer file,
// read without running APL.
#pragma once

#include "interp/kernel/ws.h"
#include "interp/sysfn/itext.h"

namespace zolt {

// Reads `expr`, an expression of constants (numbers, quoted texts),
// parentheses, strands, dyadic ⍴ and monadic ⊂ and ,; builds its value at
// the heap top and pushes a stack entry that owns it. False (nothing pushed)
// for any other text. A value larger than the free workspace is WS FULL
// through the transfer error exit.
bool tf_read_value(itext_view expr, Ws& ws);

}  // namespace zolt
