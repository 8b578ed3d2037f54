// The equality of elements shared by match and the search primitives:
// exact for characters, booleans and integers, tolerant under ⎕CT (the
// 80-bit registers and ckeq) as soon as a floating-point element takes part,
// 16-byte elements through the registers too; a character never equals a
// number. Whole arrays are compared by match (`check_match`).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// Element i of simple data of `type` at `data` as an 80-bit value: a
// boolean as 0 or 1, an integer or double exactly, a character as its code
// in the first byte, a 16-byte element as its first ten bytes.
flt80 element80(uint8_t type, wsoff data, uint32_t i, const Ws& ws);

// Whether element li of the simple data ld (type lt) equals element ri of
// rd (type rt).
bool simple_equal(uint8_t lt, wsoff ld, uint32_t li, uint8_t rt, wsoff rd, uint32_t ri, Ws& ws);

// The tolerant equality ckeq of two 80-bit values of the given element
// types, through the registers L and R (argl's and argr's type bytes are
// set for the test and restored).
bool regs_equal(uint8_t lt, flt80 l, uint8_t rt, flt80 r, Ws& ws);

// Whether element li of the array a equals element ri of the array b, either
// of which may be nested: two nested items match (check_match, the depth
// allowance reset); a simple element equals an item only when the item is a
// simple scalar equal to it.
bool element_equal(wsoff a, uint32_t li, wsoff b, uint32_t ri, Ws& ws);

}  // namespace zolt
