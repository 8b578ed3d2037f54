// Squad `L⌷R`: indexing by a left argument that holds the indices as data,
// one per axis of R, or with an axis `L⌷[X]R` one per listed axis, the other
// axes taken whole. It runs the bracket-indexing engine.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The dyadic handler (the argument objects' type fields, the function entry,
// the call flags).
void squid_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
