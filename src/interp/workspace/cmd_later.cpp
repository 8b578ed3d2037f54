// The handlers of the transfer-file commands answer NONCE ERROR until they
// are built; their syntax is already checked by the dispatcher.
#include "interp/kernel/errors.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/syscmd.h"

namespace zolt {

namespace {

int nonce(Ws& ws) {
  display_error(E_NONCE, ws);
  return cmd_failed(ws);
}

}  // namespace

int cin_args(uint16_t, Ws& ws) { return nonce(ws); }
int cin_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cout_args(uint16_t, Ws& ws) { return nonce(ws); }
int cout_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }

}  // namespace zolt
