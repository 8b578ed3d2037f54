// Minimal for now: the call of a defined operator comes with the defined
// functions; until then a derived function of a defined operator gives NONCE
// ERROR when called.
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"

namespace zolt {

int xdyfn_uop(Ws& ws) { noncer_1(ws); }
int xmnfn_uop(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
