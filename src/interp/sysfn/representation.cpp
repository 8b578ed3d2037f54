// Data representation.
#include "interp/sysfn/representation.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

int sfdr_monadic(Ws& ws) {
  const wsoff o = arg_object(wsf::argr, ws);
  const uint8_t type = obj_type(ws, o);
  int32_t code = (int32_t(type) - 3) / 2;
  if (type == T_INT && obj_rank(ws, o) == 1 && obj_dim(ws, o, 0) == 0 && obj_size(ws, o) != 16) code = 5;
  const wsoff dims = oprslt(1, 0, T_INT, 0, ws);
  ws.at<int32_t>(dims) = code;
  return PS_CALLDONE;
}

}  // namespace zolt
