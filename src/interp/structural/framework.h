// Helpers shared by the structural primitives.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The element count of the object at o (the product of its dimensions, 1 for
// a scalar); moves o to the object's first data byte. Minimal for now: the
// rest of the structural framework comes with the structural primitives.
uint64_t count_elements(wsoff& o, const Ws& ws);

}  // namespace zolt
