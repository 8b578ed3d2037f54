// ⎕FX and ⎕CR. Minimal for now: NONCE ERROR until fixing and listing of
// defined functions are built.
#include "interp/kernel/errors.h"
#include "interp/sysfn/fix.h"

namespace zolt {

int sffx_monadic(Ws& ws) { noncer_1(ws); }
int sffx_dyadic(Ws& ws) { noncer_1(ws); }
int sfcr_monadic(Ws& ws) { noncer_1(ws); }
int sfcr_dyadic(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
