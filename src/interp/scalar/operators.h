// The primitive operators as parser actions, and the resumption of an
// operator whose operand call has finished. Each returns the parser's state.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int do_xeach(Ws& ws);
int do_xprod(Ws& ws);
int do_xprod_res(Ws& ws);
int do_xrdce(Ws& ws);
int x_do_next_opr(Ws& ws);

}  // namespace zolt
