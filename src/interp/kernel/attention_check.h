// The poll counter's attention check: long loops lower the 16-bit counter
// `atncnt` and call check_attention when it passes below zero.
#pragma once

#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_header.h"

namespace zolt {

// Polls for an interrupt (which may raise INTERRUPT) and reloads the poll
// counter from `atnint`; returns the poll's result.
int check_attention(Ws& ws);

// The poll past its quiet case: atntrp, then the counter reloaded.
int attention_trap(Ws& ws);

// check_attention in place (where every pass polls: a function line's
// start): the quiet poll, with no interrupt held and the task's poll only
// counting down, answers 0 without a call.
inline int line_poll(Ws& ws) {
  if (ws.task != nullptr && ws.host<int16_t>(th::attncount) == 0 && poll_skipped(*ws.task)) {
    ws[wsf::atncnt] = ws[wsf::atnint].get();
    return 0;
  }
  return attention_trap(ws);
}

// One tick of the poll counter: lowers `atncnt` and runs check_attention when
// the counter reaches -1.
inline void poll_tick(Ws& ws) {
  const uint16_t c = uint16_t(ws[wsf::atncnt] - 1);
  ws[wsf::atncnt] = c;
  if (c == 0xFFFF) check_attention(ws);
}

// The poll of a loop whose passes do much work each (the result rows of an
// inner product): the check runs after a pass once 65536 elements of work
// or more have been done since the last check; a lighter pass only ticks
// the poll counter. So a long loop answers an interrupt while it runs,
// however few passes it makes.
class WorkPoll {
  uint64_t work_ = 0;

 public:
  void after(uint64_t elements, Ws& ws) {
    work_ += elements;
    if (work_ < 65536) {
      poll_tick(ws);
      return;
    }
    work_ = 0;
    check_attention(ws);
  }
};

}  // namespace zolt
