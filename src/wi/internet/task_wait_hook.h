// The wait hook of a window-interface object waiting on the network from its
// task's thread: each slice of the wait shows the output the task has
// written and hands the task's turn to the other tasks and the main thread,
// and the wait ends when the user interrupts (while interrupts are on) or
// the task is told to end. Work done for a task on the main thread (an
// image decoded) ends on the same signs.
#pragma once

#include "net/wait_hook.h"

namespace zolt {

class APLTask;

// Whether the user has interrupted the task (while interrupts are on) or
// the task is told to end; false without a task. Read without acting on it
// (the interpreter does that once the request has answered), from any
// thread.
bool TaskInterrupted(const APLTask* t);

class TaskWaitHook : public net::WaitHook {
 public:
  void Blocking(const std::function<void()>& wait) override;
  bool Interrupted() override;
};

}  // namespace zolt
