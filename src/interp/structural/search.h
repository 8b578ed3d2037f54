// The index generator (monadic ⍳) and the primitives that look the elements
// of one array up in another: index of (dyadic ⍳), membership (dyadic ∊),
// find (⍷) and without (~). They share the element equality of match.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

inline constexpr uint32_t L_iota_monadic = 0x1015;
inline constexpr uint32_t L_iotad = 0x101a;
inline constexpr uint32_t L_membership = 0x101e;
inline constexpr uint32_t L_findd = 0x1021;
inline constexpr uint32_t L_without = 0x1013;

// ⍳N: ⎕IO, ⎕IO+1, …, ⎕IO+N-1; as the value of a :For … :In, a progression
// vector (type 19) of length N from ⎕IO.
void iota_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L⍳R: for each element of R, ⎕IO plus the position of its first
// occurrence in the vector L, or ⎕IO plus the length of L.
void iotad(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L∊R: for each element of L, whether it occurs in R.
void membership(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L⍷R: where L occurs as a sub-array of R.
void findd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// L~R: the elements of the vector L that do not occur in R.
void without(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// How index of and membership search: by the size rules (Auto), always
// element by element (Linear), or by a hash or direct table wherever the
// argument types have one and its room is free (Table). The result is the
// same; the choice exists for tests and benchmarks.
enum class SearchPath { Auto, Linear, Table };
// The bodies of index of and membership, with argl and argr set up.
void iotad_path(SearchPath path, Ws& ws);
void membership_path(SearchPath path, Ws& ws);

}  // namespace zolt
