// Transfer forms. Minimal for now: NONCE ERROR until ⎕TF is built (its
// resume flag is never set yet).
#include "interp/sysfn/transfer.h"

#include "interp/kernel/errors.h"

namespace zolt {

int sftf2_resume(int /*state*/, Ws& ws) { noncer_1(ws); }

}  // namespace zolt
