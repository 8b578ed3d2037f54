// System commands that end whole or are not made (whole_command.h): the
// point of no return, the refusal, the end of the steps, and the interrupts
// kept meanwhile.
#include "interp/workspace/whole_command.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/task_state.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/syscmd.h"
#include "interp/workspace/task_header.h"

namespace zolt {

using namespace wsf;

namespace {

// The interrupts pending in the task are taken out of it and kept: one
// interrupt, for what runs after the command.
void keep_interrupts(Ws& ws) {
  if (ws.task == nullptr || ws.task->hooks.interrupt_pending == nullptr) return;
  if (ws.task->hooks.interrupt_pending->exchange(0) > 0) ws.task->kept_interrupt = true;
}

}  // namespace

bool whole_command_interrupted(Ws& ws) {
  if (!poll_counted(ws)) return false;
  refuse_interrupted_command(ws);
  return true;
}

void refuse_interrupted_command(Ws& ws) {
  // Taken here, as a raised interrupt is, with every other one made so far
  // (two Ctrl-Cs in a file's read refuse it once).
  ws.host<int16_t>(th::attncount) = 0;
  ws.host<int16_t>(th::hostreq) = th::REQ_NONE;
  ws[istate] &= uint16_t(~IS_ATTN);
  if (ws.task != nullptr) {
    ws.task->kept_interrupt = false;
    if (ws.task->hooks.interrupt_pending != nullptr) ws.task->hooks.interrupt_pending->store(0);
  }
  // Refused as a command is refused (display_error), but with the
  // interrupt's own ⎕ET.
  ws[errnum] = E_INTERRUPT;
  set_qet(ws, 1, 1);
  ws[qen] = uint32_t(_ertabn[E_INTERRUPT / 4]);
  if (!(ws[istate] & IS_XEQ)) report_line("", E_INTERRUPT, ws);
}

int16_t whole_command_begin(Ws& ws) {
  const int16_t was = ws.host<int16_t>(th::attnswitch);
  // Those pending (with attention off they were not taken) are kept too:
  // switching attention off drops them.
  keep_interrupts(ws);
  if (ws.task != nullptr) ++ws.task->whole_commands;
  switch_attention(0, ws);
  return was;
}

void whole_command_end(int16_t sw, Ws& ws) {
  if (ws.task == nullptr) {
    switch_attention(sw, ws);
    return;
  }
  // Ended already by a clear, whose attention it is.
  if (ws.task->whole_commands == 0) return;
  --ws.task->whole_commands;
  keep_interrupts(ws);
  if (ws.task->whole_commands == 0) switch_attention(sw, ws);
}

void note_command_interrupted(Ws& ws) {
  if (ws.task != nullptr && ws.task->command_running) ws.task->command_interrupted = true;
}

bool whole_command_under_way(const Ws& ws) { return ws.task != nullptr && ws.task->whole_commands > 0; }

void give_prompt_its_interrupts(Ws& ws) {
  if (ws.task == nullptr || !ws.task->kept_interrupt) return;
  ws.task->kept_interrupt = false;
  // One: the prompt's read ends once, as at one typed there.
  if (ws.task->hooks.interrupt_pending != nullptr && ws.task->hooks.interrupt_pending->load() <= 0)
    ws.task->hooks.interrupt_pending->fetch_add(1);
}

void end_whole_commands(Ws& ws) {
  if (ws.task == nullptr) return;
  ws.task->whole_commands = 0;
  ws.task->command_running = false;
  // The clear drops interrupts pending, and so the one kept.
  ws.task->kept_interrupt = false;
}

}  // namespace zolt
