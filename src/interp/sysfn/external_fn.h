// External functions: ⎕NA makes a name stand for a routine of a shared
// library, and a call of such a function goes to the host.
//
// An external function is a defined function whose header is its name alone
// and whose one line is the declaration, kept as a comment. Marks: the
// function object's flags byte has 0x20 (calls go to run_external); its
// header word has the result bit when a blank stands before the | of the
// declaration; the name's kind is monadic when anything but blanks follows
// the routine's name, niladic otherwise.
#pragma once

#include <cstdint>
#include <vector>

#include "interp/kernel/ws.h"

namespace zolt {

// ⎕NA R (the function takes the routine's name) and L ⎕NA R (it takes the
// name L); R in argr, L in argl. The result is an empty character matrix;
// the handlers return parser state 2.
int sfna_monadic(Ws& ws);
int sfna_dyadic(Ws& ws);

// The declaration of the external function object `fn` (internal code,
// without terminator); false when it is not external or has none.
bool external_declaration(wsoff fn, std::vector<uint8_t>& out, const Ws& ws);

// Calls the external function of the call frame (a function object whose
// flags byte has 0x20); returns the parser's next state.
int run_external(Ws& ws);

}  // namespace zolt
