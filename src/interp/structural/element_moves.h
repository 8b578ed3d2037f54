// Element moves of the structural primitives: element addresses, results
// allocated like an argument, single elements moved into the result under
// construction, and results that are copies of an argument.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/kernel/wsobj.h"

namespace zolt {

// The offset of element i of the array described by the control block (for
// booleans the 32-bit word holding it); elements are sized by get_inc.
wsoff ptel(uint32_t i, wsoff blk, const Ws& ws);

// Allocates a result (oprslt) of the given count, rank and type with the
// right argument's dimensions (when the ranks agree); a nested result also
// receives a copy of the right argument's item area at its own item area.
// Returns the offset of the result's data.
wsoff create_similar(uint32_t count, uint32_t r4, uint8_t type, Ws& ws);

// Moves element i of the block's array into element j of the result under
// construction (argz), which has the block's type.
void movit_common(uint32_t i, uint32_t j, wsoff blk, Ws& ws);
// movit_common with the right argument's block.
inline void movit(uint32_t i, uint32_t j, Ws& ws) { movit_common(i, j, wsf::argr, ws); }

// The result is a copy of the right (zisb) or left (zisa) argument, items
// and stored prototype included. Returns the rank times 4.
uint32_t zisb(Ws& ws);
uint32_t zisa(Ws& ws);

}  // namespace zolt

