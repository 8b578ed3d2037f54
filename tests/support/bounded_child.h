// A piece of a test run in a child process that cannot outlive a minute, for
// work that waits for ever when it goes wrong (opening a FIFO, reading a
// device): the test then fails instead of hanging.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

namespace zolt::test {

// Runs `work` in a forked child and answers what it returned (0 to 255), or
// -1 when the child ended otherwise: killed by its alarm after a minute, or
// crashed.
inline int run_bounded(const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ::alarm(60);
    ::_exit(work() & 255);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace zolt::test
