// Supervisor calls of shared variables. Only processor 3 and processors
// above 99 are served, by the host's shared-variable code; any other number
// answers VALUE ERROR at once. Minimal for now: the host's shared-variable
// code is not built yet, so every processor answers as an unserved one.
#include "interp/kernel/errors.h"
#include "interp/workspace/supervisor.h"

namespace zolt {

uint32_t sup_svref(uint32_t /*processor*/, uint32_t /*share*/, wsoff /*buf*/, uint32_t /*room*/,
                   Ws& /*ws*/) {
  return E_VALUE;
}

uint32_t sup_svspc(uint32_t /*processor*/, uint32_t /*share*/, wsoff /*value*/, uint32_t /*size*/,
                   Ws& /*ws*/) {
  return E_VALUE;
}

uint32_t sup_svr(uint32_t /*processor*/, uint32_t /*share*/, Ws& /*ws*/) { return 1; }

}  // namespace zolt
