// ⎕DL: waits through the supervisor's wait, which an interrupt cuts short.
#include "interp/sysfn/delay.h"

#include <cmath>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

int sfdl_monadic(Ws& ws) {
  using namespace wsf;
  const wsoff o = arg_object(argr, ws);
  if (obj_type(ws, o) == T_CHR) domner(ws);
  if (ws.u32(argr + ac::acount) != 1) ranker(ws);
  const wsoff d = ws.u32(argr + ac::astart) + o;
  double secs;
  switch (ws.u8(argr + ac::atype)) {
    case T_BOOL: secs = ws.u32(d) >> 31; break;
    case T_INT: secs = ws.i32(d); break;
    case T_FLT: secs = ws.at<double>(d); break;
    default: domner(ws);
  }
  if (!(secs >= 0)) domner(ws);
  // The wait in whole milliseconds, which must fit 32 bits: the fewest whose
  // seconds, as the answer gives them, are no fewer than asked, so that the
  // answer is never less than R (a decimal such as 0.01 reads as a little
  // less than written, and its floor in milliseconds would be one short).
  double ms = std::ceil(secs * 1000);
  if (!(ms <= 2147483647.0)) domner(ws);
  while (ms > 0 && (ms - 1) / 1000.0 >= secs) ms -= 1;
  while (ms / 1000.0 < secs) ms += 1;
  if (!(ms <= 2147483647.0)) domner(ws);
  const int32_t elapsed = sup_dl(int32_t(ms), ws);
  const wsoff dims = oprslt(1, 0, T_FLT, 0, ws);
  ws.at<double>(dims) = elapsed / 1000.0;
  return PS_CALLDONE;
}

}  // namespace zolt
