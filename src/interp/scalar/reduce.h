// Reduce, scan, n-wise reduce and monadic reverse along one axis, and the
// identity elements of empty reductions. A scalar primitive operand on a
// simple argument is worked in place (typed reduction kernels, integer
// loops, bit loops, or element by element in 80-bit arithmetic); any other
// operand runs on the operator-frame protocol. Routines returning int
// return the parser's next state.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// The reduction and scan driver for the function entry `fn` (its record
// `rec` when it is a derived function, else 0); argr is set up, `nwmode`
// and `nwsize` are set.
int do_reduce_common(wsoff rec, wsoff fn, Ws& ws);
// Scan (mode 0) or reverse (mode 1) of argr along the axis (axis4 = index x 4).
int scan_common(int mode, uint32_t axis4, Ws& ws);
// Monadic ⌽ and ⊖: a handler of the mixed table.
void revm(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

// Continuations: reduce (code 12), scan (16), identities (40).
int reduce_return(Ws& ws);
int scan_return(Ws& ws);
int makei_return(Ws& ws);

// The result shape of the reduction into the shape buffer (`shapebuf`);
// sets `rank` and returns the result element count.
uint32_t get_reduce_shape(uint32_t& rank, Ws& ws);
// A derived function whose operand is an array is replicate or expand: the
// call is rewritten as that primitive's; returns state 3.
int reduce_dogma(wsoff rec, wsoff fn, Ws& ws);

// The identity element of the primitive with code byte `code` (2k+1) into
// Z; false when it has none.
bool idntft(uint8_t code, Ws& ws);
// The element routines: Z := the reduction of `n` elements of the argument
// (data at `data`, storage type `type`), the first taken at index `first`
// and each further one `step` elements before the previous, in 80-bit
// arithmetic (`reduce`) or on 32-bit integers (`reduci`: 4 when done, 0 on
// overflow, the value in `out`).
void reduce(uint64_t first, int64_t step, uint32_t n, wsoff data, uint8_t type, uint8_t ztype, Ws& ws);
int reduci(uint64_t first, int64_t step, uint32_t n, wsoff data, uint8_t type, int32_t& out, Ws& ws);
// Stores Z into element i of the result (argz's object); 4, or 0 when an
// integer result cannot hold it (the result is then abandoned, `xoproe`).
int imvr(uint64_t i, Ws& ws);

// Identity elements of the scalar primitives: the code bytes whose identity
// is 1 and those whose identity is 0 (closed by a 0).
extern const uint8_t _idnt1[8];
extern const uint8_t _idnt0[8];

}  // namespace zolt
