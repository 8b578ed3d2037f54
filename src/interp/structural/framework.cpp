// Helpers shared by the structural primitives.
#include "interp/structural/framework.h"

#include "interp/kernel/wsobj.h"

namespace zolt {

uint64_t count_elements(wsoff& o, const Ws& ws) {
  const uint32_t rank = obj_rank(ws, o);
  uint64_t n = 1;
  for (uint32_t i = 0; i < rank; i++) n *= obj_dim(ws, o, i);
  o = obj_data(ws, o);
  return n;
}

}  // namespace zolt
