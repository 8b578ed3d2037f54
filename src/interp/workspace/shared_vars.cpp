// Supervisor calls of shared variables. Processor 3 and the processors
// above 99 are served by the host's auxiliary processors (processor 800
// among them, shared between tasks); the supervisor answers every other
// processor itself: degree 1 for an offer, VALUE ERROR for a reference or
// an assignment. The host keeps no access control: a served variable has
// all four access bits.
#include <algorithm>
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/shared_var.h"
#include "interp/kernel/wsobj.h"
#include "interp/workspace/byte_order.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/workspace_services.h"

namespace zolt {

namespace {

bool served(uint32_t processor) { return processor == 3 || (processor > 99 && processor <= INT32_MAX); }

// The handle of a processor that is not served, which no slot holds.
constexpr uint32_t kUnserved = 0x80000000u;

}  // namespace

uint32_t sup_svo(uint32_t processor, uint32_t length, const uint8_t* name, wsoff value, uint32_t& handle,
                 Ws& ws) {
  if (!served(processor)) {
    handle = kUnserved;
    return 1;
  }
  uint8_t surrogate[31] = {};
  std::memcpy(surrogate, name, std::min<uint32_t>(length, 30));
  const uint32_t degree =
      uint32_t(workspace_services().svar_offer(int32_t(processor), handle, surrogate, ws.p(0)));
  // A variable shared between tasks takes the value it is offered with when
  // it has none yet.
  if (degree != 0 && processor == uint32_t(kCommonProcessor) && value != 0 &&
      !workspace_services().common_svar_has_value(handle))
    workspace_services().common_svar_specified(handle, ws.p(value));
  return degree;
}

uint32_t sup_svqs(uint32_t processor, uint32_t /*share*/, Ws& /*ws*/) { return served(processor) ? 2 : 1; }

uint32_t sup_svc(uint32_t processor, uint32_t /*share*/, uint32_t /*control*/, Ws& /*ws*/) {
  return served(processor) ? 15 : 0;
}

uint32_t sup_svcq(uint32_t processor, uint32_t /*share*/, Ws& /*ws*/) { return served(processor) ? 15 : 0; }

std::vector<int32_t> sup_svtf(Ws& /*ws*/) { return {3}; }

uint32_t sup_svr(uint32_t processor, uint32_t share, Ws& ws) {
  if (!served(processor)) return 1;
  return uint32_t(workspace_services().svar_retract(int32_t(processor), share, ws.p(0)));
}

uint32_t retract_record(wsoff record, Ws& ws) {
  if (record == 0) return 1;
  return sup_svr(ws.u32(record + svrec::processor), ws.u32(record + svrec::handle), ws);
}

uint32_t sup_svref(uint32_t processor, uint32_t share, wsoff buf, uint32_t room, Ws& ws) {
  if (!served(processor)) return E_VALUE;
  const int rc = workspace_services().svar_referenced(int32_t(processor), share, ws.p(buf),
                                                      int32_t(std::min<uint32_t>(room, INT32_MAX)), ws.p(0));
  if (rc != 0) return uint32_t(rc);
  // A processor's answer is taken only when it is a sound value.
  const uint32_t size = ws.u32(buf + obj::size);
  if (size < obj::dims || size > room || !value_sound(ws.p(buf), size)) return E_DOMAIN;
  return 0;
}

uint32_t sup_svspc(uint32_t processor, uint32_t share, wsoff value, uint32_t /*size*/, Ws& ws) {
  if (!served(processor)) return E_VALUE;
  return uint32_t(workspace_services().svar_specified(int32_t(processor), share, ws.p(value), ws.p(0)));
}

}  // namespace zolt
