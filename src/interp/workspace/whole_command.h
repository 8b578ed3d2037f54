// Commands that end whole or are not made at all, whenever the user
// interrupts them: a load, a copy, )IN and )PIN, a save. Up to its point of
// no return (the first change to the active workspace or its name, or the
// write that replaces a file) such a command is not made when an interrupt
// is pending: it is refused with INTERRUPT. From that point on the command
// ends every one of its steps (the lines it prints among them): attention
// handling is off, and the interrupts that come meanwhile wait for the next
// prompt, which they end as one typed there does.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The command's point of no return: whether the user interrupted it before
// (while it read its file, say). Then the interrupt is taken here, and the
// command, not made, is to end refused (kCmdFailed): INTERRUPT is shown at
// once when it was typed, and is the error (⎕ET 1 1) of the executed text
// that ran it otherwise.
bool whole_command_interrupted(Ws& ws);
// From the point of no return: attention handling switched off (what the
// command runs switches nothing) until whole_command_end; returns the
// switch it replaced.
int16_t whole_command_begin(Ws& ws);
// The command has ended every step: the interrupts that came since it began
// are kept for the next prompt, and attention handling is switched to `sw`.
void whole_command_end(int16_t sw, Ws& ws);
// Before the immediate-execution loop reads a line: an interrupt kept for
// its prompt is made pending again.
void give_prompt_its_interrupts(Ws& ws);
// A clear (after a copy that could not bring the active workspace back, a
// system error) ends any command under way: attention is the clear's.
void end_whole_commands(Ws& ws);

// A command's steps from its point of no return (whole_command_begin) to
// their end: end() or, however the scope is left, the end of the scope,
// which switches attention back as the command found it.
class WholeCommand {
 public:
  explicit WholeCommand(Ws& ws) : ws_(ws), before_(whole_command_begin(ws)) {}
  ~WholeCommand() { end(before_); }
  WholeCommand(const WholeCommand&) = delete;
  WholeCommand& operator=(const WholeCommand&) = delete;
  // The steps have ended: attention switched to `sw` (the first call only).
  void end(int16_t sw) {
    if (ended_) return;
    ended_ = true;
    whole_command_end(sw, ws_);
  }

 private:
  Ws& ws_;
  int16_t before_;
  bool ended_ = false;
};

}  // namespace zolt
