// Workspace-level services on names: fixing new long names into the heap,
// counting entries, changing the symbol-table capacity.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Makes the long-name objects made below `lnametop` (which the caller set to
// `stktop` rounded down to a word before making them) part of the heap,
// next to its last object.
void fxnms(Ws& ws);
// Number of user symbol entries in use.
uint32_t csymct(Ws& ws);
// The capacity change of )SYMBOLS n: refused (-1) when n is outside 1..32022,
// any user entry is in use or there is no room; else returns the old capacity.
// The heap's objects (a system variable's value, say) move with the table.
int32_t set_symbol_capacity(int32_t n, Ws& ws);

}  // namespace zolt
