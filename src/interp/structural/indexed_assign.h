// Indexed assignment `A[I;J;…]←V`, the assignment branch of bracket
// indexing, and the store it shares with selective specification: the
// conformance of the value to the selection, the stores in place with their
// type rules, and the widening of the target or its rebuilding as a nested
// array.
//
// The store works on the target described by `argl` (its slot is the place
// that holds the target's object: a variable's value word, or a stack
// entry) and the value described by `argr`, at the ravel offsets that an
// index walk yields. Every offset is checked and every widening is done
// before the first element is stored, so a store that fails leaves the
// target as it was.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/structural/indexing.h"

namespace zolt {

// The value (argr) against the selection's shape s (srank lengths): lengths
// 1 on either side are passed over, the others must agree in order. RANK
// ERROR when one side has a length other than 1 left over, LENGTH ERROR
// when two lengths differ. Not called for a single-element value.
void check_assign_shape(const uint32_t* s, uint32_t srank, Ws& ws);

// Stores the value's elements (a single element repeated) into the target
// at the w.total offsets of the walk.
void store_elements(IndexWalk& w, Ws& ws);

// The array owned by the top stack entry becomes the target's value (in the
// slot of `argl`): it takes the old value's owner, the old value is freed,
// the entry is popped and `argl` is set over the new value.
void replace_target(Ws& ws);

// Fetches the value's next element and stores it as element i of the
// target's data (of `type`, at byte offset `byteoff` from `data`); counts
// `remaining` down. Returns 0 to go on, 4 when `remaining` reaches 0, 8
// when the element does not fit the type (nothing stored).
int mvval(uint8_t type, wsoff data, uint32_t byteoff, uint32_t i, uint32_t& remaining, Ws& ws);

// The walks of the rebuild as a nested array `res` (the object whose offset
// the word at `rslot` holds; items go to the nesting area): the value's
// elements as scalar items (simp) or its items copied whole (nest) into the
// selected slots; then the target's elements as scalar items, or its items
// copied whole, into the slots still empty.
void xinda_simp_right(IndexWalk& w, wsoff rslot, Ws& ws);
void xinda_nest_right(IndexWalk& w, wsoff rslot, Ws& ws);
void xinda_simp_left(wsoff rslot, Ws& ws);
void xinda_nest_left(wsoff rslot, Ws& ws);

}  // namespace zolt
