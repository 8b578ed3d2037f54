// Selective specification. Minimal for now: NONCE ERROR until selective
// specification is built.
#include "interp/structural/selspec.h"

#include "interp/kernel/errors.h"

namespace zolt {

int sel_asgn(Ws& ws) { noncer_1(ws); }
int sel_asgn_return(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
