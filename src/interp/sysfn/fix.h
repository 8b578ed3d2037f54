// ⎕FX and ⎕CR: fixing a function from its text and listing it. The handlers
// read their arguments from `argl` and `argr` and return parser state 2 after
// pushing their result.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int sffx_monadic(Ws& ws);
int sffx_dyadic(Ws& ws);
int sfcr_monadic(Ws& ws);
int sfcr_dyadic(Ws& ws);

}  // namespace zolt
