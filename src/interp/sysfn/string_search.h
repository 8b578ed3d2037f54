// ⎕SS: string search and replace.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The argument in `argr`: (text search) gives the positions of the matches
// (a vector, or for several search strings a matrix of position and string
// number); (text search replacement) the text with every match replaced.
// The result is pushed.
void qss_common(Ws& ws);
int qss_monadic(Ws& ws);

}  // namespace zolt
