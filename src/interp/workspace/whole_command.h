// System commands end whole or are not made at all, whenever the user
// interrupts them. Up to its point of no return (the command's start; for a
// load, a copy, )IN and )PIN, a save, the first change to the active
// workspace or its name, or the write that replaces a file) a command is not
// made when an interrupt is pending: it is refused with INTERRUPT, said
// once however many came. From that point on the command ends every one of
// its steps (the lines it prints among them): attention handling is off,
// and an interrupt that comes meanwhile is kept. Once the command has ended
// the first attention poll of what runs after it takes the interrupt (the
// rest of the executed text, the function that ran the command, ⎕LX), so
// that a program stops there with INTERRUPT as at any line; after a command
// typed at the prompt, the prompt's read takes it, as one typed there.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The command's point of no return: whether the user interrupted it before
// (while it read its file, say). Then the interrupt is taken here, and the
// command, not made, is to end refused (kCmdFailed), as
// refuse_interrupted_command says.
bool whole_command_interrupted(Ws& ws);
// A command stopped by the user's interrupt, not made: its error is
// INTERRUPT (⎕ET 1 1), shown at once on a line of its own when it was
// typed and the error of the executed text that ran it otherwise. The
// interrupts pending or kept meanwhile are answered by it: none is left for
// later.
void refuse_interrupted_command(Ws& ws);
// From the point of no return: attention handling switched off (what the
// command runs switches nothing) until whole_command_end; returns the
// switch it replaced.
int16_t whole_command_begin(Ws& ws);
// The command has ended every step: the interrupts that came since it began
// are kept for what runs next, and attention handling is switched to `sw`.
void whole_command_end(int16_t sw, Ws& ws);
// Work of the running system command (a file moved through the link, a
// host command's program) was stopped by the user's interrupt: the command
// ends as after a failure and is then refused as interrupted (syscmd).
// Nothing without a command running.
void note_command_interrupted(Ws& ws);
// Whether a command is between its point of no return and its end (a file
// it reads then is read to its end, whatever the user interrupts).
bool whole_command_under_way(const Ws& ws);
// Before the immediate-execution loop reads a line: an interrupt kept for
// what ran is made pending again, for the read.
void give_prompt_its_interrupts(Ws& ws);
// A clear (a command's own, after a copy that could not bring the active
// workspace back, a system error) ends any command under way: attention is
// the clear's, and an interrupt kept is dropped as pending ones are.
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
