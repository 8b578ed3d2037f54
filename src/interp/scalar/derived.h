// Derived functions: the calls of operator results, the set-up of defined
// operators, and the completion of every primitive or derived call (parser
// state 2). Each returns the parser's next state.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int do_xmnopd(Ws& ws);
int do_xmn_derfn(Ws& ws);
int do_xdy_derfn(Ws& ws);
int do_xumnop(Ws& ws);
int do_xudyop(Ws& ws);
// A dyadic operator name between two entries of the same class.
int dyop_nasty(Ws& ws);

}  // namespace zolt
