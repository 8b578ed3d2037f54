// The transfer-form error exit: ends a ⎕TF or )IN operation after an error.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Clears the definition and trap state and the error fields, reports "ws
// full", "symbol table full" or "data damaged", and leaves. Minimal for now:
// transfer files are not built, so it returns to the prompt instead of to the
// transfer command's recovery point.
[[noreturn]] void tf_error(int n, Ws& ws);

}  // namespace zolt
