// The shared-variable functions ⎕SVO ⎕SVR ⎕SVC ⎕SVQ: the kernel's side of
// shared variables (name lists, the coupling kept in the symbol table),
// the answers being the host's (supervisor.h). Handlers in the convention
// of sfcall.h.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// L ⎕SVO R offers the names of R to the processors of L; ⎕SVO R reports the
// degree of coupling of each name.
int qsvo_dyadic(Ws& ws);
int qsvo_monadic(Ws& ws);
// ⎕SVR R retracts the names of R.
int qsvr_monadic(Ws& ws);
// ⎕SVC R reports the access-control bits of each name; L ⎕SVC R sets them.
int qsvc_monadic(Ws& ws);
int qsvc_dyadic(Ws& ws);
// ⎕SVQ ⍬ lists the processors; ⎕SVQ P the names P offers (none).
int qsvq_monadic(Ws& ws);

}  // namespace zolt
