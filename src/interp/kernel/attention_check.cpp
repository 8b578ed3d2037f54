// The poll counter's attention check.
#include "interp/kernel/attention_check.h"

#include "interp/kernel/task_state.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_header.h"

namespace zolt {

int check_attention(Ws& ws) {
  // The quiet poll, as atntrp has it: with polls still to skip, no interrupt
  // pending and none counted, the task's hook would only count the skip
  // down and answer 0.
  if (ws.task != nullptr) {
    const TaskHooks& h = ws.task->hooks;
    if (h.poll_skip != nullptr && *h.poll_skip > 0 && h.interrupt_pending->load(std::memory_order_relaxed) <= 0 &&
        ws.host<int16_t>(th::attncount) == 0) {
      --*h.poll_skip;
      ws[wsf::atncnt] = ws[wsf::atnint].get();
      return 0;
    }
  }
  const int r = atntrp(ws);
  ws[wsf::atncnt] = ws[wsf::atnint].get();
  return r;
}

}  // namespace zolt
