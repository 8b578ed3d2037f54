// The each operator (¨): the operand applied to every element of the
// argument (monadic) or to corresponding elements of the two arguments
// (dyadic), one call at a time on the operator-frame protocol; empty
// arguments apply a fill function to the argument prototypes so that the
// empty result has a meaningful prototype. Routines returning int return
// the parser's next state.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Continuations.
int each_mon_return(Ws& ws);
int each_dy_return(Ws& ws);
int each_mon_empret(Ws& ws);
int each_dy_empret(Ws& ws);

// Builds the result from the element results above frame F (or the empty
// result) and finishes.
int each_done(wsoff F, Ws& ws);
// Pushes a frame link, the next right element, the operand function and the
// next left element.
void setup_each_dyadic(wsoff F, Ws& ws);
// Push the prototype of the right or left argument of frame F.
void get_right_proto(wsoff F, Ws& ws);
void get_left_proto(wsoff F, Ws& ws);
// Chooses and pushes the fill function of frame F's operand; valence 0 for
// monadic and 16 for dyadic use. `rec` receives the operand's record (0 for
// a plain function). Returns 0 when a function was pushed, 1 when there is
// none.
int stack_fill_fn(wsoff F, uint32_t valence, wsoff& rec, Ws& ws);
// Sets every simple element of the object to 0 or blank, through its
// nested items (each level takes one unit of `nestlim`).
void clear_proto(wsoff object, Ws& ws);

}  // namespace zolt
