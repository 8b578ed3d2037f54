// ⎕FMT: the columns of a simple scalar, vector or matrix written by the
// phrases of a format text into a character matrix, one row per row.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Dyadic ⎕FMT: the format text in `argl`, the values in `argr`; pushes the
// result and returns the parser state 2.
int qfmt_dyadic(Ws& ws);

}  // namespace zolt
