// Where the primitive dispatcher hands a call on: the operators, the scalar
// functions on nested arguments and with an axis, the selective-
// specification check and the handlers of the non-scalar primitives. Each
// returns the parser's next state (or nothing). Those not built yet are
// minimal for now (NONCE ERROR), in dispatch_standins.cpp; the operators
// are in src/interp/scalar (product.cpp, reduce.cpp, each.cpp).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The operators, entered with the call's argument blocks set up; `fn` is the
// function entry that carries the operator's marks (a derived function's
// entry, whose record holds the operand, or a primitive or defined function
// that is itself the operand); `flags` is the caller's flag word.
// Outer product.
int prod(uint32_t flags, wsoff fn, Ws& ws);
// n-wise reduction.
int nwise_reduce(uint32_t flags, wsoff fn, Ws& ws);
// Reduce and scan, monadic.
int do_reduce(uint32_t flags, wsoff fn, Ws& ws);
// Each.
int each_dyadic(uint32_t flags, wsoff fn, Ws& ws);
int each_monadic(uint32_t flags, wsoff fn, Ws& ws);
// A dyadic scalar function with an axis (in brackets on `fn`, or a list in
// the derived-function record whose operand `fn` is), in scalar_axis.cpp.
int scalax(uint32_t flags, wsoff fn, Ws& ws);
// A scalar function with a nested argument (argl/argr set up), in
// scalar_nested.cpp.
int scalar_nested_dyadic(uint32_t flags, Ws& ws);
int scalar_nested_monadic(uint32_t flags, Ws& ws);
// DOMAIN ERROR when the argument on the stack top is a selective-
// specification model.
void check_not_model(Ws& ws);

// The handlers of the mixed tables: arguments are the offsets of the
// argument objects' type fields (object + 8), the function entry and the
// flag word; they push their result.
using DyadicHandler = void (*)(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
using MonadicHandler = void (*)(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
// The handler of a label of `_prims_mixed_dyadic` / `_prims_mixed_monadic`;
// nullptr for a label that names no handler.
DyadicHandler mixed_dyadic_handler(uint32_t label);
MonadicHandler mixed_monadic_handler(uint32_t label);
// The stand-in of every handler not built yet: NONCE ERROR.
void handler_not_built(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void handler_not_built_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
