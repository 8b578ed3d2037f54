// Minimal for now: the scalar functions with an axis and the non-scalar
// primitives without a handler yet refuse with NONCE ERROR; no selective
// specification exists yet, so no argument is a model.
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"

namespace zolt {

int scalax(uint32_t, wsoff, Ws& ws) { noncer_1(ws); }
void check_not_model(Ws&) {}
void handler_not_built(wsoff, wsoff, wsoff, uint32_t, Ws& ws) { noncer_1(ws); }
void handler_not_built_monadic(wsoff, wsoff, uint32_t, Ws& ws) { noncer_1(ws); }

}  // namespace zolt
