// The session's interrupt (Ctrl-C) as the readers of its lines meet it: it
// ends a wait for input, and it is kept apart from the keys typed after it.
// An interrupt counts itself (a number only ever raised, safely from a
// signal handler) and makes a descriptor readable, which ends a wait; a
// read notes the count as it begins. Bytes that a read gets from the system
// once the count has moved are kept for the next read, and the read ends as
// interrupted: the interrupt came before them (the kernel makes the signal
// before the bytes typed after it can be read, and runs its handler on the
// reading thread before the read returns), so it belongs to the prompt (or
// to what ran before), never to the line typed after it. Taking lines that
// were read already costs no system call.
#pragma once

#include <atomic>
#include <cstdint>

namespace zolt {

// What a read watches: the count of interrupts, its value when the read
// began, and the descriptor that an interrupt makes readable (-1: none).
struct ReadInterrupt {
  const std::atomic<uint32_t>* made = nullptr;
  uint32_t seen = 0;
  int wake_fd = -1;
  // Whether an interrupt has been made since the read began.
  bool came() const { return made != nullptr && made->load() != seen; }
};

// The interrupts of one session: raised by its signal handler, watched by
// its reads.
class InterruptSignal {
 public:
  InterruptSignal();
  ~InterruptSignal();
  InterruptSignal(const InterruptSignal&) = delete;
  InterruptSignal& operator=(const InterruptSignal&) = delete;
  // Counts one interrupt and ends a wait: async-signal-safe (errno kept).
  void raise() noexcept;
  // What a read that begins now watches.
  ReadInterrupt watch() const { return ReadInterrupt{&made_, made_.load(), read_fd_}; }

 private:
  std::atomic<uint32_t> made_{0};
  int read_fd_ = -1, write_fd_ = -1;
};

enum class InputWait { Ready, Interrupted, TimedOut };

// Waits until `fd` can be read (input, its end or an error, which the read
// then gives), an interrupt comes, or `timeout_ms` passes (below 0: no
// bound). Interrupted at once when one has come since the read began; the
// wake-ups of interrupts already counted are taken on the way.
InputWait wait_for_input(int fd, const ReadInterrupt& interrupt, int timeout_ms);

}  // namespace zolt
