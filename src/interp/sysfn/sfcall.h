// The handlers of the system functions by their labels, as the call actions
// find them in the label tables of the ⎕-name table, and the lookup of a
// system name given as text at run time.
//
// Handler convention: a niladic handler pushes its value with oprslt; a
// monadic or dyadic handler finds its arguments set up in `argr` (and
// `argl`), pushes its result with oprslt and returns the parser's state (2).
// A handler that fails signals its error and does not return.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Runs a label of `_sftab_niladic`, `_sftab_monadic` or `_sftab_dyadic`.
// SFL_NONCE is NONCE ERROR, SFL_VALENCE VALENCE ERROR; a handler that is not
// built yet answers NONCE ERROR; a label found in no table is an internal
// fault.
void run_sftab_niladic(uint32_t label, Ws& ws);
int run_sftab_monadic(uint32_t label, Ws& ws);
int run_sftab_dyadic(uint32_t label, Ws& ws);

// Evaluates the system variable or niladic system name of `len` characters
// at `name` (⎕ first; the text must not lie in the heap): pushes its value
// on the stack as an owned temporary and returns the value's offset, or
// returns 0 without pushing when the name is neither.
wsoff evaluate_quad(const uint8_t* name, uint32_t len, Ws& ws);

}  // namespace zolt
