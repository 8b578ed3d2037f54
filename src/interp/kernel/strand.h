// Strand notation: two values side by side join into one vector whose items
// they are. A strand is built by prepending (X Y Z is Y Z, then X joined to
// it); every strand result carries the strand mark, the same bit as the mark
// of a numeric constant, so that a strand is extended element by element.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Joins the two values on the top of the stack into one; returns parser
// state 9.
int do_xnest(Ws& ws);
// Appends the whole object of the operand block `blk` as the next item of
// the nested result of `argz`.
void enclose_copy(wsoff blk, Ws& ws);

}  // namespace zolt
