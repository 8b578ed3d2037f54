// Attention: how the interpreter learns that the user asked for an
// interrupt, and decides when it is taken.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The attention poll: a pending interrupt is counted; a second one, or one
// outside a line, is raised (and does not return), a first one inside a line
// only held. Returns what the task's poll answered.
int atntrp(Ws& ws);
// The poll of a line start that is to run without its own frame: as atntrp,
// but an interrupt it takes is only counted, for the next atntrp to raise.
// True when one is counted (the line must then run the general way, whose
// poll raises it where it always has).
bool poll_counted(Ws& ws);
// Switches attention handling on or off (0 also drops a pending interrupt).
void sup_attn(int16_t sw, Ws& ws);
// ⎕DL: waits ms milliseconds (less when an interrupt is held); returns the
// milliseconds that passed, measured on the monotonic clock.
int32_t sup_dl(int32_t ms, Ws& ws);

// The task's own poll (the task layer's entry point, its
// `check_event_attention` hook): 1 when the user has asked for an interrupt
// (the poll takes it), else 0; 0 when the thread runs no task.
int check_event_attention();

}  // namespace zolt
