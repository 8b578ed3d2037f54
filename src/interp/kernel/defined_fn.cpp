// Defined-function call and exit. Minimal for now: defined functions cannot
// be called yet (NONCE ERROR); the exit pops the frame as an execute frame is
// popped, since no function frame can exist yet.
#include "interp/kernel/defined_fn.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/si_frames.h"

namespace zolt {

int xfnc(Ws& ws) { noncer_1(ws); }

uint8_t xfnclr(Ws& ws) {
  const uint8_t kind = uint8_t(ws[wsf::fnstate] >> 24);
  uint16_t type;
  wsoff frame;
  quadus(type, frame, ws);
  return kind;
}

void xfarg(Ws& /*ws*/) {}

}  // namespace zolt
