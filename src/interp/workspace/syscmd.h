// System commands: the dispatcher the tokeniser hands a line to when its
// first non-blank character is ).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Runs the system command whose text starts at the ) (code 34). Returns 0
// when the command ran or was refused after its syntax was accepted, 12 when
// it failed, 8 for a ) followed by nothing.
int syscmd(const uint8_t* text, uint32_t len, Ws& ws);

// Prints the kernel's error text for an error number on a line of its own.
void display_error(int code, Ws& ws);

}  // namespace zolt
