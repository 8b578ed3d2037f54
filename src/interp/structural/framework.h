// Helpers shared by the structural primitives: element counts, the refusal
// of an axis and the fetch of an integer argument element. Minimal for now:
// the rest of the framework comes with the structural primitives.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The element count of the object at o (the product of its dimensions, 1 for
// a scalar); moves o to the object's first data byte. Minimal for now: the
// rest of the structural framework comes with the structural primitives.
uint64_t count_elements(wsoff& o, const Ws& ws);

// Call flag: the axis argument is an operand image inside a derived-function
// record, whose axis array is to be consulted.
inline constexpr uint32_t CF_AXIS_LIST = 0x40000;

// AXIS ERROR when an axis of any form was given: an axis array in the
// derived-function record (with CF_AXIS_LIST), or a non-zero axis byte or
// fraction flag in the function entry that `axis` addresses.
void noind(uint32_t flags, wsoff axis, Ws& ws);

// The next element of the argument described by the control block at `blk`
// (argl or argr) as a 32-bit integer, advancing the block's cursor: an
// integer as it is, a boolean as 0 or 1, a double when the integral test
// accepts it; anything else is DOMAIN ERROR.
int32_t ftcint(wsoff blk, Ws& ws);

// Pops `count` entries off the execution stack, freeing the objects they
// own; returns the object offset held by the last one.
wsoff clrste(uint32_t count, Ws& ws);
// The axis of a reduction or scan (1-origin, 0 for the default: the last
// axis, or the first with the first-axis bit 0x8000 of `opflags`) checked
// against the rank of the right argument (argr): AXIS ERROR beyond it.
// Returns the 0-origin axis and sets the length along it (1 for a scalar).
uint32_t okndx1(uint32_t axis, uint32_t& length, Ws& ws);
// The axis given to a primitive such as reverse through its function entry
// `fn` (or its record's axis list with CF_AXIS_LIST in `flags`), checked
// against argr: one element, integral, within the rank; the default as for
// okndx1. Returns the 0-origin axis and sets the length along it.
uint32_t okndx(uint32_t flags, wsoff fn, uint32_t& length, Ws& ws);
// Z := item `index` of the data at `data` of the given storage type: a
// number, a character's code, a nested item's offset word.
void ftvale(uint64_t index, wsoff data, uint8_t type, Ws& ws);
// The product of the dimensions after `axis` of the array whose offset the
// word at `slot` holds (1 when there are none).
uint64_t idtcx(uint32_t axis, wsoff slot, const Ws& ws);
// Makes a copy of the right argument (argr) the result of the current
// primitive.
void zisb(Ws& ws);
// Allocates a result of `count` elements, rank × 4 and type shaped like the
// right argument (argr); a nested result also receives room for the
// argument's items and, when empty, its prototype. Returns the offset of
// the result's dimension words.
wsoff create_similar(uint32_t count, uint32_t r4, uint8_t type, Ws& ws);
// Moves element `from` of the right argument into element `to` of the
// result (argz); a nested item is copied whole after the items already in
// the result.
void movit(uint64_t from, uint64_t to, Ws& ws);
// Finishes the nested result of argz whose items were collected one by one:
// an empty one receives the right argument's prototype.
void copy_sub_arrays(Ws& ws);

}  // namespace zolt
