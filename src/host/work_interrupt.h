// Whether work done for a task's request should stop: long work in the
// host's and the platform's code (an image decoded in a process of its own)
// asks here, between its steps, whether the user has interrupted the task
// or the task is told to end. The layer that runs a request for a task
// installs the question for the while (on the thread that runs it); without
// one the answer is no.
//
// Long work on the thread of the program's event loop holds the loop: the
// user's interrupt (a key, a menu choice) waits unseen among the desktop's
// events. The program installs a look at those events for that thread; the
// task's own question (APLTask::StopAsked, which every question of work
// done for a task comes down to) looks first, so that the interrupt
// reaches the work there as it does on a task's thread.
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

// The look at the desktop's waiting events, for the calling thread (the
// program's event loop's): it takes the user's interrupts from them, the
// rest staying for the loop. Empty: none (the one there was is removed).
void SetDesktopLook(std::function<void()> look);
// Runs the look when called on its thread, at most once every
// kDesktopLookMs milliseconds and never within itself; elsewhere nothing.
void LookAtTheDesktop();
inline constexpr int kDesktopLookMs = 10;

}  // namespace zolt
