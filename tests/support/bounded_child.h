// A piece of a test run in a child process that cannot run away, for work
// that waits for ever or computes for ever when it goes wrong (opening a
// FIFO, reading a device, a loop): the test then fails instead of hanging.
// Its bound on computing is processor time, which a loaded machine does not
// use up; the bound on waiting is a wall clock far beyond what the work
// takes however loaded the machine is.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace zolt::test {

// The child's bounds: two minutes of processor time (the sanitizers' share
// included), ten minutes of waiting.
inline constexpr rlim_t kBoundedChildProcessorSeconds = 120;
inline constexpr unsigned kBoundedChildWallSeconds = 600;

// Runs `work` in a forked child and answers what it returned (0 to 255), or
// -1 when the child ended otherwise: killed by one of its bounds, or
// crashed.
inline int run_bounded(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    // A forked child starts with no processor time of its own.
    const rlimit computing{kBoundedChildProcessorSeconds, kBoundedChildProcessorSeconds + 5};
    ::setrlimit(RLIMIT_CPU, &computing);
    ::alarm(kBoundedChildWallSeconds);
    ::_exit(work() & 255);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zolt::test
