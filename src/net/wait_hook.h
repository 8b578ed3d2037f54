// The wait hook: how a network wait lets the rest of the system run. The
// engines never block their caller's thread in one long system call: they
// wait in slices, each run through the hook's Blocking (where a task hands
// its turn to the other tasks and the windows), and between the slices ask
// the hook whether the user wants the wait ended.
#pragma once

#include <functional>

namespace zolt::net {

class WaitHook {
 public:
  virtual ~WaitHook() = default;
  // Runs `wait`, a system call that waits at most one slice.
  virtual void Blocking(const std::function<void()>& wait) { wait(); }
  // Asked before each slice: true ends the wait, and the operation fails
  // with kNetInterrupted.
  virtual bool Interrupted() { return false; }
};

// The length of one slice in milliseconds: as long as one step of ⎕DL's
// wait, so that an interrupt is seen as soon as there.
inline constexpr int kWaitSliceMs = 100;

}  // namespace zolt::net
