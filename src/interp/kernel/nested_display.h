// Display of nested values.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Shows a nested value as display_array does a simple one; 4 when nothing
// more is to be written (an empty array of rank 2 or more), else 0.
int display_nested(wsoff value, Ws& ws);

}  // namespace zolt
