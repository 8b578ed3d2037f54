// The poll counter's attention check.
#include "interp/kernel/attention_check.h"

#include "interp/kernel/task_state.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_header.h"

namespace zolt {

int check_attention(Ws& ws) {
  // The quiet poll with no interrupt held, where atntrp answers 0 at once.
  const int r = ws.task != nullptr && ws.host<int16_t>(th::attncount) == 0 && poll_skipped(ws.task->hooks)
                    ? 0
                    : atntrp(ws);
  ws[wsf::atncnt] = ws[wsf::atnint].get();
  return r;
}

}  // namespace zolt
