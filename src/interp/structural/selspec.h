// Selective specification: what the assignment action and the parser ask
// of it. Minimal for now.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The whole assignment of a parenthesised target that applies a function to
// a name: the name has been pushed on the stack and the token register holds
// the function token (or the right bracket of its axis). Returns the parser's
// next state (10).
int sel_asgn(Ws& ws);
// Continues a selective specification whose target's parenthesis closed;
// returns the next parser state.
int sel_asgn_return(Ws& ws);

}  // namespace zolt
