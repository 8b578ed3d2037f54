// The attention poll of the supervisor and the task's poll.
#include "interp/workspace/attention.h"

#include "interp/kernel/task_state.h"

namespace zolt {

int atntrp(Ws& /*ws*/) { return 0; }

int check_event_attention() {
  Ws* ws = current_ws();
  if (ws == nullptr || ws->task == nullptr || !ws->task->event_attention) return 0;
  return ws->task->event_attention();
}

}  // namespace zolt
