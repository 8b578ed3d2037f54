// The transfer-form error exit: ends a )IN or )OUT operation after an error.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Thrown by tf_error; the transfer command that is running catches it,
// closes its file and fails with 12.
struct TransferAbort {
  int code;
};

// Clears the definition and trap state and the error fields, reports "ws
// full", "symbol table full" or "data damaged" on a line of its own, and
// leaves to the running transfer command. Reached only while the transfer
// flag is set (the transfer commands alone set it).
[[noreturn]] void tf_error(int n, Ws& ws);
// The same without the report, for a failure already reported (a write
// that the host's IO ERROR line has named: nothing was damaged).
[[noreturn]] void tf_abort(int n, Ws& ws);

}  // namespace zolt
