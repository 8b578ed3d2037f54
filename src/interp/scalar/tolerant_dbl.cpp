// Tolerant comparison of doubles.
#include "interp/scalar/tolerant_dbl.h"

#include "interp/kernel/typedmove.h"
#include "interp/scalar/flt80.h"

namespace zolt {

double get_qct(Ws& ws) {
  return dblflt(load80(ws, wsf::qct), ws);
}

}  // namespace zolt
