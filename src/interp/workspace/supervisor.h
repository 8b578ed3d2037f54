// Supervisor calls: the interpreter's way to the host.
#pragma once

#include <cstdint>
#include <string_view>

#include "interp/kernel/ws.h"
#include "interp/workspace/attention.h"

namespace zolt {

// Writes the system-error dump, reports "system error" and clears the
// workspace; never returns.
[[noreturn]] void sup_syser(Ws& ws);
// Clears the workspace and enters the immediate-execution loop; never returns.
[[noreturn]] void sup_clear(Ws& ws);
[[noreturn]] void my_clear(Ws& ws);
// The clear image itself: what a clear leaves in the workspace block.
void clear_ws_image(Ws& ws);
// Points the eight scratch-buffer fields at the task header's buffers.
void setup_wstmp_rhos(Ws& ws);
// Ends the output line and enters the immediate-execution loop.
[[noreturn]] void intptr(Ws& ws);
// Sends one character to the task's output without polling attention; keeps
// `outcol` (0 after code 13, one more after a character that is not a
// control).
void sup_csend(uint8_t ch, Ws& ws);
// Polls for attention (a pending interrupt does not return), then sends the
// character as sup_csend does.
void sup_snd1c(uint8_t ch, Ws& ws);
// Advances the output column without output: a code above 15 adds 1, code 13
// sets it to 0.
void sup_logch(uint8_t ch, Ws& ws);
// Writes a host message (internal code) with istate 0x10 set while printing.
void msgout(std::basic_string_view<uint8_t> text, Ws& ws);
void msgout(std::string_view ascii, Ws& ws);

}  // namespace zolt
