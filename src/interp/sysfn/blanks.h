// ⎕DBR: delimited blank removal. Leading and trailing blanks go and runs of
// blanks shrink to one; with delimiters given, the blanks next to a
// delimiter go and other runs stay whole, unless the blank is a delimiter.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The handlers (the text in argr, the delimiters in argl); each pushes the
// character vector and returns parser state 2.
int qdbr_monadic(Ws& ws);
int qdbr_dyadic(Ws& ws);

}  // namespace zolt
