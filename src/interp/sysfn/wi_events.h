// The window interface as the kernel meets it: ⎕WI, ⎕WE and the event
// values, and the continuation of ⎕WE's wait.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// ⎕WI R and L ⎕WI R: a property read, a property write, a method call or an
// object's creation on the object named by L (the object last named when
// monadic). The answer is the result.
int sfwi_monadic(Ws& ws);
int sfwi_dyadic(Ws& ws);
// ⎕WE R and L ⎕WE R: waits for events (R seconds, forever when negative,
// or until the windows named by R close), running callback texts as they
// come; the first event without callback is the result. L 1 discards the
// queued events first.
int sfwe_monadic(Ws& ws);
int sfwe_dyadic(Ws& ws);
// The continuation of ⎕WE resumed from its operator frame after a callback
// has run; returns the parser's next state.
int sfwe_return(Ws& ws);
// ⎕WSELF, ⎕EV and ⎕WARG: the object whose callback runs, the current event
// and its argument.
void sfwself(Ws& ws);
void sfev(Ws& ws);
void sfwarg(Ws& ws);

}  // namespace zolt
