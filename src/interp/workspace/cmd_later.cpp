// The handlers of the name-listing, state-indicator, )COPY and transfer-file
// commands answer NONCE ERROR until they are built; their syntax is already
// checked by the dispatcher.
#include "interp/kernel/errors.h"
#include "interp/workspace/cmd_handlers.h"
#include "interp/workspace/syscmd.h"

namespace zolt {

namespace {

// Gives every handler here one shared failure path: the error is displayed first, then the result
// of cmd_failed is handed back unchanged as the handler's own. The handlers read none of their
// other arguments, so each form of a command, with or without a list or number, ends the same way.
int nonce(Ws& ws) {
  display_error(E_NONCE, ws);
  return cmd_failed(ws);
}

}  // namespace

int ccopy_args(uint16_t, Ws& ws) { return nonce(ws); }
// The list text is never read, so its pointer and length have no effect on the answer.
int ccopy_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cpcopy_args(uint16_t, Ws& ws) { return nonce(ws); }
int cpcopy_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cgroup_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cerase_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cfns_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int cfns_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cvars_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int cvars_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cgrps_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int cgrps_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cgrp_args(uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cops_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int cops_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int cnms_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int cnms_list(const uint8_t*, uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int csi_no_args(uint16_t, Ws& ws) { return nonce(ws); }
// The number is ignored: 0 and 5 give the same answer, and no frame is walked here.
int csi_args(uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int csiv_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int csiv_args(uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
int csis_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int csis_args(uint32_t, uint16_t, Ws& ws) { return nonce(ws); }
// No frame is removed here, so a caller must not count on an emptied state indicator afterwards.
int csicl_no_args(uint16_t, Ws& ws) { return nonce(ws); }
int csicl_args(uint32_t, uint16_t, Ws& ws) { return nonce(ws); }

}  // namespace zolt
