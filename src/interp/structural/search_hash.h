// The tables of index of and membership: integer hash tables, the direct
// tables of characters, and the hash table of nested items. Tables are laid
// in the free space above the heap top, never allocated, and live only for
// one call, while nothing allocates.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The slot of a nonzero integer in a table of T slots: from its low 16 bits
// v, ((v × 16807) mod 32767) × v in 31 bits, halved until it is below T.
uint32_t elhash(uint32_t x, uint32_t T);

// The hash of an item of a nested array: its kind, rank and element count
// and a sample of its first elements (characters; booleans and integers by
// value when `numbers` is set). Items that match hash alike: numbers of
// different storage types share a kind, and numbers are sampled only when
// no floating-point item takes part.
uint32_t hash_variable(wsoff item, bool numbers, const Ws& ws);

// The free bytes above the heap top that a table may use, and where it goes.
uint64_t table_room(const Ws& ws);
uint8_t* table_base(Ws& ws);

// Index of among 32-bit integers: out[j] = io + the first position of R[j]
// in L, or io + n. Uses 24n bytes at `table`.
void index_of_int_hashed(const uint8_t* L, uint32_t n, const uint8_t* R, uint32_t m, int32_t io,
                         uint8_t* out, uint8_t* table);
// Membership among 32-bit integers: bit i of the boolean data `out` is set
// when L[i] occurs in R. Uses 12m bytes at `table`.
void member_int_hashed(const uint8_t* L, uint32_t n, const uint8_t* R, uint32_t m, uint8_t* out,
                       uint8_t* table);

// Index of / membership of nested items through a hash table of 4 entries
// an item of the tabled argument (48 bytes an item at `table`). False when
// a probe came round to its start: the caller searches linearly instead.
// `numbers` as for hash_variable.
bool index_of_nested_hashed(wsoff L, wsoff R, int32_t io, wsoff out, bool numbers, uint8_t* table, Ws& ws);
bool member_nested_hashed(wsoff L, wsoff R, wsoff out, bool numbers, uint8_t* table, Ws& ws);

}  // namespace zolt
