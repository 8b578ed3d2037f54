// The session's interrupt as its reads meet it: a count and a wake-up pipe.
#include "host/read_interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace zolt {

InterruptSignal::InterruptSignal() {
  int p[2];
  // Without the pipe a wait still ends when the signal's handler runs on
  // the waiting thread (the wait is a system call the signal ends).
  if (::pipe2(p, O_NONBLOCK | O_CLOEXEC) == 0) {
    read_fd_ = p[0];
    write_fd_ = p[1];
  }
}

InterruptSignal::~InterruptSignal() {
  if (read_fd_ >= 0) ::close(read_fd_);
  if (write_fd_ >= 0) ::close(write_fd_);
}

void InterruptSignal::raise() noexcept {
  // Counted before the wake-up, so that a wait it ends finds it counted.
  made_.fetch_add(1);
  if (write_fd_ < 0) return;
  const int saved = errno;
  // A full pipe has wake-ups enough already.
  (void)!::write(write_fd_, "", 1);
  errno = saved;
}

InputWait wait_for_input(int fd, const ReadInterrupt& interrupt, int timeout_ms) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point until = Clock::now() + std::chrono::milliseconds(timeout_ms > 0 ? timeout_ms : 0);
  int wake = interrupt.wake_fd;
  for (;;) {
    if (interrupt.came()) return InputWait::Interrupted;
    int left = -1;
    if (timeout_ms >= 0) {
      const auto rest = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      left = rest > 0 ? int(rest) : 0;
    }
    pollfd p[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};  // a negative descriptor is passed over
    const int r = ::poll(p, 2, left);
    if (r < 0) {
      if (errno == EINTR) continue;  // the handler ran here: the count says whether it was ours
      return InputWait::Ready;       // the read reports what is wrong
    }
    if (r == 0) return interrupt.came() ? InputWait::Interrupted : InputWait::TimedOut;
    if (p[1].revents & POLLIN) {
      // The wake-ups of interrupts counted so far; the count tells which
      // of them came after the read began.
      char drained[64];
      while (::read(wake, drained, sizeof drained) > 0) {
      }
    } else if (p[1].revents != 0) {
      wake = -1;  // a pipe that can no longer wake anything is no longer watched
    }
    if (p[0].revents != 0) return interrupt.came() ? InputWait::Interrupted : InputWait::Ready;
  }
}

}  // namespace zolt
