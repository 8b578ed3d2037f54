// Assignment: the parser's action for the arrow, to a name, a parenthesised
// list of names or a system variable, and the fixing of a variable by name.
// A variable owns its value alone: a temporary is handed over, another
// variable's value is copied.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The assignment to the target in the token register, the arrow on top of
// the stack and the value below it. Returns the parser's next state.
int do_xasgn(Ws& ws);

// Assigns the value entry `value` to the name held by the entry-shaped place
// `target` (the register, or a name entry of a list). Position 0 is a simple
// assignment (the arrow and the value entry are popped, state 10); a
// non-zero position is an element of a name list whose value entry is
// `list` (nothing is popped). Returns the parser's next state.
int xasgn_common(wsoff target, wsoff value, wsoff list, uint32_t position, Ws& ws);

// Releases the value of the variable `sym` (its entry's offset; symbol
// reference ref) and leaves the name without value. A reference to it
// pending on the current line takes the object over; otherwise the object is
// freed. The search runs from the entry `from` towards older entries up to
// the line start; when the list entry `list` takes the object, the right
// argument block is pointed at it. A name that is not localised loses the use
// its value held.
void release_old_value(wsoff sym, uint16_t ref, wsoff from, wsoff list, Ws& ws);

// Gives the variable sym (reference ref, of kind K_VAR or K_NOVALUE) the
// object o: the old value released as above, the kind and use count set, o
// owned by the symbol.
void bind_value(wsoff sym, uint16_t ref, wsoff o, wsoff from, wsoff list, Ws& ws);

// Gives the existing object `value` to the variable of the name of `len`
// characters at `name` (not inside the heap): 0, or an error number with
// ⎕ET set (8 the name is no variable, 104 system limit, 108 symbol table
// full).
int assign_var(uint32_t len, const uint8_t* name, wsoff value, Ws& ws);

}  // namespace zolt
