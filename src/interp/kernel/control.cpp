// Control structures. Minimal for now: no level record exists before the
// control keywords are built, so no statement is skipped.
#include "interp/kernel/control.h"

#include "interp/kernel/errors.h"

namespace zolt {

wsoff sc_find_local_data(Ws& /*ws*/) { return 0; }
int sc_elseif_redundant(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
