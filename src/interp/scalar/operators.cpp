// Operators. Minimal for now: NONCE ERROR until the operators are built (no
// operator frame can exist yet).
#include "interp/scalar/operators.h"

#include "interp/kernel/errors.h"

namespace zolt {

int do_xeach(Ws& ws) { noncer_1(ws); }
int do_xprod(Ws& ws) { noncer_1(ws); }
int do_xprod_res(Ws& ws) { noncer_1(ws); }
int do_xrdce(Ws& ws) { noncer_1(ws); }
int x_do_next_opr(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
