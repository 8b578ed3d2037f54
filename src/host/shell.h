// Shell commands: one host command line run by the user's shell in a child
// process, its output (standard output and standard error on one pipe)
// either collected as text in a buffer (⎕HOST) or streamed to the task's
// session as it comes ()HOST). The child is killed when the user interrupts,
// when the output overflows the buffer, or when no output has come for the
// time-out.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "interp/workspace/workspace_services.h"

namespace zolt {

// What a command run asks of the task that runs it. `calling_task_shell()`
// gives the calling task's entry points; tests put their own.
struct ShellTask {
  std::function<void()> flush;                  // write pending session output
  std::function<void(std::span<const uint8_t>)> send;  // host text (UTF-8) to the session
  std::function<bool()> interrupted;            // an interrupt is pending and attention is on
  std::function<void(int ms)> sleep;            // sleep the task's thread
  std::function<int64_t()> now_ms;              // a monotonic clock in milliseconds
};

// The calling task's: output reaches its session in the internal code.
ShellTask calling_task_shell();

// Results besides the byte count: kShellNoRoom, kShellNoPipe and
// kShellRefused (workspace_services.h).
// The status of a child whose shell could not be run.
inline constexpr int kShellNotRun = 127;
// At most this many bytes of a command are run.
inline constexpr size_t kShellCommandMax = 511;

// Runs a command (host text; at most its first 511 bytes, up to a NUL) with
// $SHELL -c (else /bin/sh). capacity 0 is session mode: each chunk of output
// goes to task.send with its line ends as CR, and the result is 0. Any other
// capacity is buffer mode: at most capacity - 1 bytes are stored in `output`
// with LF turned into CR and one final CR dropped; the result is the count,
// or kShellNoRoom. A time-out of t seconds kills a child silent for more
// than t seconds. `status` (when given) receives the child's exit status:
// 128 + the signal when a signal ended it, kShellNotRun when the shell could
// not be run, -1 when no child was made. A non-zero status is a failure the
// caller reports.
int32_t run_shell_command(std::string_view command, uint8_t* output, int32_t capacity,
                          int32_t timeout_s, const ShellTask& task, int* status = nullptr);

// A command of the interpreter (internal code, NUL-terminated; a first byte
// 0x55 or 0x59 is a marker of the caller's and is dropped) run for the
// calling task as run_shell_command runs it. In buffer mode the output is
// stored in the internal code and the result is its length in characters.
int32_t exec_cmd(const uint8_t* command, uint8_t* output, int32_t capacity, int32_t timeout_s,
                 int* status = nullptr);
int32_t exec_cmd(const uint8_t* command, uint8_t* output, int32_t capacity, int32_t timeout_s,
                 const ShellTask& task, int* status = nullptr);

}  // namespace zolt
