// The attention poll: how long computations ask whether the user has
// requested an interrupt.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The attention check of the supervisor: asks the host whether an attention
// came and raises INTERRUPT when one is to be taken. Minimal for now: no
// attention is ever reported, and it returns 0.
int atntrp(Ws& ws);

// The task's own poll (the task layer's entry point): non-zero when the user
// has asked for an interrupt. Reached through the current task's
// `event_attention` hook; 0 when the thread runs no task or none is set.
int check_event_attention();

}  // namespace zolt
