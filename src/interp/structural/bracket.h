// Bracket lists and axes: the executor's gathering of the sections of a
// bracket `[I;J]` (or of a semicolon list `(X;Y)`) into one index list, the
// turning of an index list that follows a function into that function's axis
// descriptor, and the decoding of axes by the primitives that take several.
//
// The axis descriptor has three forms. A single axis lives in the function's
// own stack entry: the axis byte (counted from 1 whatever ⎕IO is; 0 none)
// and the fraction flag (the axis lay between axis byte and axis byte + 1).
// The file primitives keep a 16-bit library number in the same two bytes. A
// list of axes (none or several, or any axis of a derived function) lives in
// a derived-function record: a count and that many axes counted from 1.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Gathers the sections between the stack top and the nearest entry of the
// closing class (4 for `]`, 5 for `)`) into an index list: a nested vector
// with a copy of each section's value, slot 0 for an elided section. The
// list's entry replaces the closing entry and everything above it. Returns 1
// when a section was elided, else 0.
int bndx(uint8_t closing, Ws& ws);

// The executor's actions; each returns the next parser state (9).
int do_xbuild_index(Ws& ws);  // the token `[` meets both bindings 0
int do_xbuild_nest(Ws& ws);   // the token `(` with no `)` directly below the top
int do_xempty_index(Ws& ws);  // `[` on top of `]`
int do_xaxis(Ws& ws);         // a function on top of an index list

// Decodes the axes given to a primitive into the axis list (the buffer that
// `axisbuf` addresses), zero-based in the order given; returns their number
// (0 when none was given). r4 is the argument's rank times 4. AXIS ERROR
// for an axis not below the rank, a repeated axis or a fractional single
// axis; RANK ERROR for a list of more than 63.
uint32_t multiple_axis(uint32_t r4, uint32_t flags, wsoff fn, Ws& ws);
// Axis i of the axis list.
uint32_t axis_list(uint32_t i, const Ws& ws);

// Fills the multiplier buffer (`mulbuf`) with the row-major weight of each
// axis of the object: m(r-1) = 1, m(k) = m(k+1) × d(k+1). Returns the rank.
// RANK ERROR for a scalar.
uint32_t build_multiplier(wsoff o, Ws& ws);
// Weight i of the multiplier buffer.
uint32_t multiplier(uint32_t i, const Ws& ws);

}  // namespace zolt
