// System variables. Minimal for now: referencing and assigning them is NONCE
// ERROR until the system variables are built.
#include "interp/kernel/sysvars.h"

#include "interp/kernel/errors.h"

namespace zolt {

int xsvref(Ws& ws) { noncer_1(ws); }
int xsvspc(Ws& ws) { noncer_1(ws); }
void qfc_default(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
