// Branching. Minimal for now: NONCE ERROR until branches and control
// structures are built.
#include "interp/kernel/branch.h"

#include "interp/kernel/errors.h"

namespace zolt {

int do_xbrnch(Ws& ws) { noncer_1(ws); }
void xbrn(Ws& ws) { noncer_1(ws); }
int xbrn3(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
