// Attention: how the interpreter learns that the user asked for an
// interrupt, and decides when it is taken.
#pragma once

#include <cstdint>

#include "interp/kernel/task_state.h"
#include "interp/kernel/ws.h"

namespace zolt {

// The quiet side of the task's poll, which comes at every line: while the
// hooks' skip count is above 0 and no interrupt is counted as pending (nor
// kept by a command that ended whole), the poll only lowers the count and
// answers 0. True when it did so here.
inline bool poll_skipped(TaskState& t) {
  TaskHooks& h = t.hooks;
  if (h.poll_skip == nullptr || *h.poll_skip == 0 || t.kept_interrupt ||
      h.interrupt_pending->load(std::memory_order_relaxed) > 0)
    return false;
  --*h.poll_skip;
  return true;
}

// Keeps the attention poll from taking an interrupt while it lives (a
// report is shown whole): one that comes meanwhile stays pending.
class HeldInterrupts {
 public:
  explicit HeldInterrupts(Ws& ws) : task_(ws.task) {
    if (task_) {
      was_ = task_->interrupts_held;
      task_->interrupts_held = true;
    }
  }
  ~HeldInterrupts() {
    if (task_) task_->interrupts_held = was_;
  }
  HeldInterrupts(const HeldInterrupts&) = delete;
  HeldInterrupts& operator=(const HeldInterrupts&) = delete;

 private:
  TaskState* task_;
  bool was_ = false;
};

// The attention poll: a pending interrupt is counted; a second one, or one
// outside a line, is raised (and does not return), a first one inside a line
// only held. Returns what the task's poll answered.
int atntrp(Ws& ws);
// Raises at once an interrupt that atntrp holds until the line ends (a wait
// that the interrupt ended has nothing more to do in the line); returns
// when none is held.
void raise_held_interrupt(Ws& ws);
// The poll of a line start that is to run without its own frame: as atntrp,
// but an interrupt it takes is only counted, for the next atntrp to raise.
// True when one is counted (the line must then run the general way, whose
// poll raises it where it always has).
bool poll_counted(Ws& ws);
// Switches attention handling on or off (0 also drops a pending interrupt),
// except while a command that ends whole runs (whole_command.h).
void sup_attn(int16_t sw, Ws& ws);
// The switch itself, whatever runs.
void switch_attention(int16_t sw, Ws& ws);
// ⎕DL: waits ms milliseconds (less when an interrupt is held); returns the
// milliseconds that passed, measured on the monotonic clock.
int32_t sup_dl(int32_t ms, Ws& ws);

// The task's own poll (the task layer's entry point, its
// `check_event_attention` hook): 1 when the user has asked for an interrupt
// (the poll takes it), else 0; 0 when the thread runs no task.
int check_event_attention();

}  // namespace zolt
