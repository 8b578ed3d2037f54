// Transfer forms (⎕TF): what the parser and the error exit ask of them.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Continues fixing a transfer-form text that ran as an expression; returns
// the parser's next state.
int sftf2_resume(int state, Ws& ws);

}  // namespace zolt
