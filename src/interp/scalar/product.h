// The product operators: outer product ∘.g (every element of the left
// argument with every element of the right) and inner product f.g (the
// f-reduction of g along the last axis of the left argument and the first
// of the right). Scalar primitive operands on simple arguments are worked
// in place; otherwise the outer product runs its operand on the operator-
// frame protocol and the inner product is rewritten as (f/)¨ (⊂[r]A) ∘.g
// ⊂[1]B. Routines returning int return the parser's next state.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Inner product of the derived function whose record is `rec` (the call's
// argument blocks set up).
int inner(wsoff rec, Ws& ws);

// Continuations.
int outer_return(Ws& ws);
int inner1_return(Ws& ws);
int inner2_return(Ws& ws);
int inner3_return(Ws& ws);

// Pushes a frame link, the next right element, the operand function and the
// left element of one outer-product application.
void setup_outer(wsoff F, Ws& ws);

}  // namespace zolt
