// Execute and traps. Minimal for now: no execute or trap frame can exist
// before execute, ⎕EA and ⎕EC are built, so these are never reached; the
// error path returns to the prompt and the others are NONCE ERROR.
#include "interp/structural/execute.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/session_output.h"

namespace zolt {

void xeqer(Ws& ws) {
  ws[wsf::istate] = uint16_t((ws[wsf::istate] | IS_IMMED) & ~(IS_EXEC | IS_XEQ | IS_EVAL));
  crlm(0, ws);
  resume_apl(18, ws);
}
int xeqe(Ws& ws) { noncer_1(ws); }
// The trap is dropped first, so that the error does not come back here.
void quadec_0(Ws& ws) {
  ws[wsf::trapst] = 0;
  noncer_1(ws);
}
int quadec_1(const uint8_t* /*value_entry*/, Ws& ws) { noncer_1(ws); }
int quadec_3(Ws& ws) { noncer_1(ws); }
int quadec_4(int32_t, Ws& ws) { noncer_1(ws); }
int quadec_5(Ws& ws) { noncer_1(ws); }
void qea_left(Ws& ws) {
  ws[wsf::trapst] = 0;
  noncer_1(ws);
}

}  // namespace zolt
