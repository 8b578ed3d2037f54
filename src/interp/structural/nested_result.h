// Completing a nested result: item slots that refer into a source array are
// turned into copies of the items (or of their prototypes) inside the result;
// a result whose items all turn out to be simple scalars of one kind becomes
// the simple array of their common type. Also the prototype of an array.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// A slot with this bit stands for the prototype of the item it refers to.
inline constexpr uint32_t kFillMark = 0x80000000u;

// Writes the prototype of the object src at dest, within `room` bytes, and
// returns the end of what it wrote: the same rank and dimensions, numeric
// data as boolean zeros, characters as blanks, items as their prototypes
// (an empty nested array keeps its stored prototype as it stands). WS FULL
// when it does not fit; SYSTEM LIMIT beyond the depth allowance.
wsoff make_prototype(wsoff dest, wsoff src, uint64_t room, Ws& ws);

// The storage type of a simple array holding the referenced items, when
// each of the `count` slots at `slots` refers (from `base`, the fill mark
// ignored) to a simple scalar and they are all characters or all numbers:
// 11, or the greatest numeric type; otherwise 15.
uint8_t check_simple(uint32_t count, wsoff slots, wsoff base, const Ws& ws);

// Replaces the nested result of argz, whose slots refer into the object that
// the word at `srcslot` holds, by the simple array of `type` of the
// referenced scalars (a fill-marked slot gives 0 or a blank). Outside a
// nesting area the new array takes over the result's stack entry; inside
// one it takes the result's place and the area ends after it.
void copy_sub_simple(uint8_t type, wsoff srcslot, Ws& ws);

// Completes the nested result of argz (the last object of the heap or of
// the nesting area, its dimensions written, each slot referring into the
// object that the word at `srcslot` holds): the referenced items, or for a
// fill-marked slot their prototypes, are copied into its item area; an empty
// result receives a prototype; an all-simple-scalar result is demoted.
void copy_sub_common(wsoff srcslot, Ws& ws);
// copy_sub_common with the right (left) argument as the source.
void copy_sub_arrays(Ws& ws);
void copy_left_arrays(Ws& ws);

// Items placed at the end of the open nesting area (which moves past them);
// each answers the item's offset. WS FULL when fewer than 1000 bytes would
// stay below the area's limit.
// A copy of the item object at `item`, whole.
wsoff area_copy(wsoff item, Ws& ws);
// Element i of simple data of `type` at `data`, as a scalar item.
wsoff area_scalar(uint8_t type, wsoff data, uint64_t i, Ws& ws);
// The prototype of the object at `src` (make_prototype).
wsoff area_prototype(wsoff src, Ws& ws);
// The fill of a simple type as a scalar item: a blank for characters, else
// a boolean 0.
wsoff area_fill(uint8_t type, Ws& ws);

}  // namespace zolt
