// What the name commands share with )COPY and the environment's queries.
#pragma once

#include <cstdint>
#include <string>

#include "interp/kernel/ws.h"

namespace zolt {

// The name of the symbol entry at absolute offset e (via fmtbuf).
std::basic_string<uint8_t> symbol_name(wsoff e, Ws& ws);

// Removes the global value of symbol `sym` as )ERASE does: a function is
// marked on the state indicator, a group with `members` loses its members
// first, a shared variable is retracted, and the use the value held goes
// (the last use takes the name out of the table). Labels and system names
// are kept. True when state-indicator damage was marked.
bool remove_global_value(uint16_t sym, bool members, Ws& ws);

}  // namespace zolt
