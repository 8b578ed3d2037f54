// External functions. Minimal for now: ⎕NA cannot declare one yet, so a call
// is NONCE ERROR.
#include "interp/sysfn/external_fn.h"

#include "interp/kernel/errors.h"

namespace zolt {

int run_external(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
