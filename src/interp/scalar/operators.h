// The primitive operators as the parser meets them: the actions that fold
// an operator token and its operand(s) into a derived function, and the
// resumption of an operator whose operand call has finished. Each returns
// the parser's next state. (Each: each.cpp; products: product.cpp; reduce
// and scan: reduce.cpp; the resumption: opframe.cpp.)
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int do_xeach(Ws& ws);
int do_xprod(Ws& ws);
int do_xprod_res(Ws& ws);
int do_xrdce(Ws& ws);
int x_do_next_opr(Ws& ws);

}  // namespace zolt
