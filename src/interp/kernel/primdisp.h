// Primitive dispatch: the parser's calls of primitive functions. Each returns
// the parser's next state.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// A dyadic call: left argument at `stktop`, the function entry `fn`, the
// right argument below it.
int xdyop_common(uint32_t callflags, wsoff fn, Ws& ws);
// A monadic call: the function entry `fn` on top, the argument below it.
int xmnop_common(uint32_t callflags, wsoff fn, Ws& ws);
int do_xdyop(Ws& ws);
int do_xmnop(Ws& ws);
// Looks the primitive of the entry up in `_opflg`: stores the flag word in
// `flags`, ors it into the call flags and `opflags`, sets `primno`; returns
// 4k. SYNTAX ERROR (⎕ET 2 3) for a code that is no function.
uint32_t xopsu(uint32_t& flags, uint32_t& callflags, wsoff fn, Ws& ws);
// Makes the arguments private copies when the function is not a primitive
// (entry class other than 0) or is ⍎.
void make_arg_temp(uint32_t callflags, wsoff fn, Ws& ws);

// A scalar function on simple arguments whose blocks are set up (argl and
// argr, or argr with argl's type 0): allocates the result by the shape donor
// and the type rule, runs the driver (xdy_scalar / xmn_scalar unless
// another is given) and redoes the primitive once in floating point when
// an integer result does not fit. Returns the parser state 2.
using ScalarDriver = int (*)(Ws& ws);
int scalar_simple_dyadic(Ws& ws, ScalarDriver driver = nullptr);
int scalar_simple_monadic(Ws& ws, ScalarDriver driver = nullptr);
// A dyadic scalar function without an axis, its blocks set up: the nested
// pervasion when an argument is nested, else the simple application (DOMAIN
// ERROR for data no scalar function takes). Returns the parser state 2.
int scalar_dyadic_apply(uint32_t flags, Ws& ws);

// Parser state after a primitive has pushed its result.
inline constexpr int kStateCallDone = 2;

// Function-entry flags set by the operator actions.
enum FnEntryFlag : uint8_t {
  FE_FIRSTAXIS = 0x08, // with FE_REDUCE: the first-axis form (⌿ ⍀)
  FE_SCAN = 0x10,      // with FE_REDUCE: scan
  FE_REDUCE = 0x20,   // reduction family
  FE_EACH = 0x40,     // each
  FE_PRODUCT = 0x80,  // outer or inner product
};

}  // namespace zolt
