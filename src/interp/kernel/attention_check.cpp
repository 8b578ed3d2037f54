// The poll counter's attention check.
#include "interp/kernel/attention_check.h"

#include "interp/kernel/task_state.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_header.h"

namespace zolt {

int attention_trap(Ws& ws) {
  const int r = atntrp(ws);
  // poll_tick calls the check only on reaching 0xFFFF; left there without this reload, the counter
  // would need 65536 more ticks.
  ws[wsf::atncnt] = ws[wsf::atnint].get();
  return r;
}

int check_attention(Ws& ws) { return line_poll(ws); }

}  // namespace zolt
