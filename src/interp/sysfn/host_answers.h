// System functions whose answer the host builds as a value above the heap
// top: the adoption of such an answer as the pending result, and ⎕SQL.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Adopts the value the host laid out at the heap top (within the room it was
// given) as the pending result on the execution stack; a nested answer whose
// items are all simple scalars of one kind becomes the simple array.
void sfwi_fixup(Ws& ws);

// ⎕SQL R and L ⎕SQL R: R a keyword (a character vector) or a nested vector
// of the keyword and its arguments; L the tie number (0 for the monadic
// form). A failure the host reports is raised as its APL error.
int sfsql_monadic(Ws& ws);
int sfsql_dyadic(Ws& ws);

}  // namespace zolt
