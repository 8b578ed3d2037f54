// Selective specification: assignment to a selection expression such as
// (2↑V)←X, run on models of the target.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Continues a selective specification whose target's parenthesis closed;
// returns the next parser state. Minimal for now: NONCE ERROR until
// selective specification is built.
int sel_asgn_return(Ws& ws);

}  // namespace zolt
