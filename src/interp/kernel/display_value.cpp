// Showing a value, simple or nested, as the session shows it, and ending
// its line.
#include "interp/kernel/display.h"

#include "interp/kernel/nested_display.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

using namespace wsf;

void display_array(wsoff slot, Ws& ws) {
  const wsoff o = ws.u32(slot);
  int r;
  if (o != 0 && obj_type(ws, o) == T_NEST)
    r = display_nested(slot, ws);
  else
    r = exprn(o, ws);
  if (r == 4) {
    ws[dflags] &= uint8_t(~0x20);
    return;
  }
  if (ws[dflags] & 0x20)
    ws[dflags] &= uint8_t(~0x20);
  else if (!(ws[xflags] & 0x80))
    cdisp(13, ws);
}

}  // namespace zolt
