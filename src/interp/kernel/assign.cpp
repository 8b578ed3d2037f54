// Assignment. Minimal for now: NONCE ERROR until assignment is built.
#include "interp/kernel/assign.h"

#include "interp/kernel/errors.h"

namespace zolt {

int do_xasgn(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
