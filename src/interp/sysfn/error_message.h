// The error values: the error-message matrix of ⎕EM (the message of an
// error, kept as a character vector whose lines are separated by carriage
// returns, laid out as three blank-padded rows) and the trap line of ⎕ERX.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Allocates (oprslt) the 3-row character matrix of the message whose
// character vector the word at `textslot` names (0: none, which gives a
// 3-by-0 matrix): its first three lines, or, with fewer, a blank row first;
// as wide as its longest line. Inside a nesting area the matrix is placed at
// the area's end.
void sfem_common(wsoff textslot, Ws& ws);

// ⎕EM: the matrix of the message of the most recent error.
void sfem(Ws& ws);

// ⎕ERX: sets the trap line (argr) of the running function and gives the
// previous one as a one-element vector; returns parser state 2. DOMAIN ERROR
// at the immediate-execution level outside execute.
int sferx_monadic(Ws& ws);

}  // namespace zolt
