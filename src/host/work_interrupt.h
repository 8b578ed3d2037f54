// Whether work done for a task's request should stop: long work in the
// host's and the platform's code (an image decoded in a process of its own)
// asks here, between its steps, whether the user has interrupted the task
// or the task is told to end. The layer that runs a request for a task
// installs the question for the while (on the thread that runs it); without
// one the answer is no.
#pragma once

#include <functional>

namespace zolt {

class WorkInterruptQuestion {
 public:
  explicit WorkInterruptQuestion(std::function<bool()> interrupted);
  ~WorkInterruptQuestion();
  WorkInterruptQuestion(const WorkInterruptQuestion&) = delete;
  WorkInterruptQuestion& operator=(const WorkInterruptQuestion&) = delete;

 private:
  std::function<bool()> interrupted_;
  const WorkInterruptQuestion* outer_;
  friend bool WorkInterrupted();
  friend std::function<bool()> CurrentWorkInterrupt();
};

// The answer of the question installed last on this thread; false without
// one.
bool WorkInterrupted();
// That question, to be asked from other threads working for this one while
// it is installed (an empty answer without one).
std::function<bool()> CurrentWorkInterrupt();

}  // namespace zolt
