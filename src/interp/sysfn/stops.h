// ⎕STOP and ⎕TRACE: the stop and trace settings of the lines of a defined
// function or operator, two bits of each line's flags byte that the executor
// consults as it runs the lines. Lines count from 1, the first after the
// header, in the order of the chain.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The handlers (the function's name in argr, line numbers in argl); each
// pushes the numbers of the lines that have the setting and returns parser
// state 2.
int sfst_monadic(Ws& ws);
int sfst_dyadic(Ws& ws);
int sftrace_monadic(Ws& ws);
int sftrace_dyadic(Ws& ws);

}  // namespace zolt
