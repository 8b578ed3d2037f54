// Minimal for now: ⎕WE comes with the window interface; no frame of it can
// exist before, so its continuation is never reached (NONCE ERROR).
#include "interp/kernel/errors.h"
#include "interp/sysfn/wi_events.h"

namespace zolt {

int sfwe_return(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
