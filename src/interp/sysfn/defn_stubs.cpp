// Function definition in the line editor: minimal for now. Definitions are
// refused with NONCE ERROR; the definition state is cleared first so that
// the following lines are tokenised normally again.
#include "interp/kernel/errors.h"
#include "interp/sysfn/defn.h"

namespace zolt {

namespace {

[[noreturn]] void refuse(Ws& ws) {
  ws[wsf::dfnstate] = 0;
  ws[wsf::istate] &= uint16_t(~IS_DEFN);
  noncer_1(ws);
}

}  // namespace

int dfnent(Ws& ws) { refuse(ws); }

void dfnhfx(const uint8_t*& /*textcur*/, uint32_t& /*textcount*/, Ws& ws) { refuse(ws); }

int lbrksv(const uint8_t*& /*textcur*/, uint32_t& /*textcount*/, wsoff& /*tokcur*/,
           uint32_t& /*bytecount*/, wsoff& /*lenfield*/, Ws& ws) {
  refuse(ws);
}

uint8_t dfnfmt(Ws& ws) { refuse(ws); }
void dfnend(Ws& ws) { ws[wsf::dfnstate] = 0; }
// No defined function can run yet: it has no lines.
int xffndl(wsoff& line, int32_t /*n*/, Ws& /*ws*/) {
  line = 0;
  return 0;
}

}  // namespace zolt
