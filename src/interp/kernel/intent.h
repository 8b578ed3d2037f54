// The immediate-execution loop: a task's top level. It reads one line at a
// time (a pending line, or one typed after the prompt), tokenises it and runs
// it through the parser. Errors, interrupts and traps come back to its two
// recovery points (resume.h); it never returns.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

[[noreturn]] void intent(Ws& ws);
// The text runs as the next input line, without a prompt.
[[noreturn]] void inten4(const uint8_t* text, uint32_t len, Ws& ws);
// The loop entered afresh; `intptr` ends the output line first.
[[noreturn]] void inten_runtime(Ws& ws);
[[noreturn]] void intptr(Ws& ws);
// Abandons the line: back to the prompt.
[[noreturn]] void sinten(Ws& ws);
// Abandons execution after an interrupt.
[[noreturn]] void intptr_attn(Ws& ws);
// Raises the interrupt (INTERRUPT, or evaluated input asked for again).
[[noreturn]] void synatn(uint16_t state, Ws& ws);

}  // namespace zolt
