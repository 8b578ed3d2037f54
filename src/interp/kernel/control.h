// Control structures: what the parser asks of them when a statement begins.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The control-structure level record of the current line (0 when none).
wsoff sc_find_local_data(Ws& ws);
// An :ElseIf whose :If has already run a branch; the parser's state.
int sc_elseif_redundant(Ws& ws);

}  // namespace zolt
