// Bracket indexing `A[I;J;…]`: the executor's action for a value over an
// index list, the engine that serves reference and (through its set-up)
// indexed assignment, the walk that yields the ravel offset in A of each
// selected element, and the small element routines that sit with it.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"
#include "interp/structural/framework.h"

namespace zolt {

// One section of an index list: an index array, or an elided section (type 0).
struct IndexRecord {
  uint8_t type = 0;      // the index array's storage type; 0 elided
  uint32_t pos = 0;      // the position reached
  uint32_t dataoff = 0;  // the index array's data, from the start of the list
  uint32_t count = 0;    // positions: the index array's count, or the axis length
};

// The state of one indexing operation. The set-up leaves the result shape in
// the buffer that `ndxshape` addresses and the multipliers of A in `mulbuf`.
// In position-list mode (selective specification) the offsets come instead
// from an integer array of markers, each a position with the top bit set.
struct IndexWalk {
  wsoff list_entry = 0;  // the index list's stack entry
  uint32_t rank = 0;     // A's rank: one section per axis
  uint32_t result_rank = 0;
  uint32_t total = 0;    // the number of selected elements
  std::array<uint32_t, kMaxRank + 1> dims{};  // A's dimensions
  std::array<IndexRecord, kMaxRank + 1> rec{};
  bool carry = true;
  uint32_t partial = 0;  // the terms of all axes but the last
  wsoff marker_entry = 0;  // position-list mode: the stack entry of the markers
  uint32_t next_marker = 0;
  // Offset mode: each section's positions as offsets in A's ravel (the
  // index, checked, times the axis's multiplier), section k's from
  // offs[start[k]]; ftind then only adds them up.
  std::vector<uint32_t> offs;
  std::array<uint32_t, kMaxRank + 1> start{};
  bool offset_mode = false;

  // The ravel offset in A of the next selected element (INDEX ERROR for an
  // index outside its axis, DOMAIN ERROR for a non-integral one).
  uint32_t ftind(Ws& ws);
  // Back to the first selected element.
  void rewind();
  bool position_list() const { return marker_entry != 0; }
  // The index along axis k at its current position, less ⎕IO, checked.
  uint32_t ftinds(uint32_t k, wsoff list, Ws& ws);
  // Enters offset mode when the walk selects some element and every section
  // is elided, integer or boolean: every index of every section is then met
  // by the walk, and each can only give INDEX ERROR, so checking them
  // section by section gives the error the walk would (raised here). The
  // positions are rewound. False (nothing changed) otherwise.
  bool find_offsets(Ws& ws);
  // In offset mode: f(offset) for each selected element, in the walk's
  // order (the positions are not moved).
  template <class F>
  void each_offset(F&& f) const {
    const uint32_t last = rank - 1;
    const uint32_t* inner = offs.data() + start[last];
    const uint32_t n = rec[last].count;
    std::array<uint32_t, kMaxRank + 1> pos{};
    for (uint64_t i = 0; i < total; i += n) {
      uint32_t base = 0;
      for (uint32_t k = 0; k < last; k++) base += offs[start[k] + pos[k]];
      for (uint32_t j = 0; j < n; j++) f(base + inner[j]);
      for (uint32_t k = last; k-- > 0;) {
        if (++pos[k] < rec[k].count) break;
        pos[k] = 0;
      }
    }
  }
};

// Action 0x0e03: a value (or system name) on top of an index list.
// Returns the next parser state (9).
int do_xindex(Ws& ws);
// The engine: consumes A, the index list and (for an assignment) the arrow
// and the value; leaves the result, or the assigned value, on the stack.
void xindex_common(Ws& ws);
// The set-up shared by reference and assignment, with an empty result entry
// pushed above A: checks A and the sections, records them and the result
// shape.
void xindex_setup(IndexWalk& w, Ws& ws);
// The assignment branch `A[…]←V`, entered after the set-up (indexed_assign.h).
void xindex_assign(IndexWalk& w, Ws& ws);

// Element routines.
// Element i of simple data of `type` at `data` into the result register Z:
// a number converted exactly, a character's code in the first byte, a
// nested item's slot in the first word; any other type is a system error.
void ftvale(uint32_t i, wsoff data, uint8_t type, Ws& ws);
// ftvale on the left argument's array; the result type becomes its type.
void ftval(uint32_t i, Ws& ws);
// The data offset of the left argument's array; `byteoff` receives the byte
// offset of element i in it (for booleans the word holding bit i).
wsoff ptval(uint32_t i, uint32_t& byteoff, Ws& ws);
// Pops `count` stack entries, freeing the objects they own; returns the value
// of the last entry popped.
uint32_t clrste(uint32_t count, Ws& ws);
// After dropping the top stack entry, allocates a nested array shaped like
// the left argument with every slot 0 and room for `extra` bytes of items.
wsoff create_index_nest(uint64_t extra, Ws& ws);

}  // namespace zolt
