// The transfer-form error exit.
#include "interp/workspace/tferror.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/task_state.h"
#include "interp/kernel/session_output.h"
#include "interp/sysfn/transfer.h"

namespace zolt {

using namespace wsf;

namespace {

// The interpreter's error state for the task reset, the transfer flag off
// (an error while the report is printed comes to the ordinary exit).
void reset(Ws& ws) {
  ws[dfnstate] = 0;
  ws[trapst] = 0;
  ws[errnum] = 0;
  ws[eflags] &= uint8_t(~(EF_TRANSFER | 0x04 | 0x08));
}

}  // namespace

void tf_error(int n, Ws& ws) {
  reset(ws);
  const std::string_view text = n == E_WSFULL     ? _ertab[E_WSFULL / 4]
                                : n == E_SYMFULL ? _ertab[E_SYMFULL / 4]
                                                 : _ertab[80 / 4];
  // A write the user's interrupt stopped damaged nothing: the command is
  // reported as interrupted when it has ended.
  if (!(ws.task && ws.task->command_interrupted)) {
    crlm(0, ws);
    for (char c : text) cdisp(uint8_t(c), ws);
    ptcr(ws);
  }
  throw TransferAbort{n};
}

void tf_abort(int n, Ws& ws) {
  reset(ws);
  throw TransferAbort{n};
}

}  // namespace zolt
