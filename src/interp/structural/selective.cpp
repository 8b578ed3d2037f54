// Selective specification. Minimal for now: NONCE ERROR.
#include "interp/structural/selective.h"

#include "interp/kernel/errors.h"

namespace zolt {

int sel_asgn_return(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
