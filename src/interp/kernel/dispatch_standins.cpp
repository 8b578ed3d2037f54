// Minimal for now: the non-scalar primitives without a handler yet refuse
// with NONCE ERROR.
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"

namespace zolt {

void handler_not_built(wsoff, wsoff, wsoff, uint32_t, Ws& ws) { noncer_1(ws); }
void handler_not_built_monadic(wsoff, wsoff, uint32_t, Ws& ws) { noncer_1(ws); }

}  // namespace zolt
