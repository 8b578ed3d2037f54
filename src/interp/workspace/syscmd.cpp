// The system-command dispatcher. Minimal for now: no command is built yet,
// so every command word is an unknown one (INCORRECT COMMAND, result 12).
#include "interp/workspace/syscmd.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/session_output.h"
#include "interp/kernel/tokeniser.h"

namespace zolt {

using namespace wsf;

void display_error(int code, Ws& ws) {
  ws[istate] |= IS_REPORTED;
  crlm(0, ws);
  for (char c : _ertab[(code / 4) % kErrCount]) cdisp(uint8_t(c), ws);
  ptcr(ws);
  ws[istate] &= uint16_t(~IS_REPORTED);
}

int syscmd(const uint8_t* text, uint32_t len, Ws& ws) {
  uint8_t c;
  getchr(c, len, text);  // the )
  if (skipsp(len, text)) {
    sixsp(ws);
    return 8;
  }
  display_error(E_INCORRECT, ws);
  return 12;
}

}  // namespace zolt
