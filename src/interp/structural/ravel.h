// Ravel (monadic , with or without an axis) and enlist (monadic ∊).
#pragma once

#include <array>
#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_ravel = 0x1017;
inline constexpr uint32_t L_enlist = 0x1012;

// ,R: the elements of R as a vector; ,[k]R keeps the shape; ,[k+0.5]R
// inserts an axis of length 1; ,[list]R merges consecutive axes (an empty
// list adds a last axis of length 1).
void ravel(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// ∊R: the simple elements of R, at every depth, as a vector.
void enlist(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// Element counts of the leaves of a nested array by storage type: boolean,
// integer, floating point, character and 16-byte.
using EnlistCounts = std::array<uint64_t, 5>;
// Adds the element count of each simple leaf of o to its type's counter.
void enlist_explore(EnlistCounts& counts, wsoff o, Ws& ws);
// Moves every leaf element of o, in order, into the result of argz.
void enlist_copy(wsoff o, Ws& ws);

}  // namespace zolt
