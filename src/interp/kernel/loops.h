// The loops of the control structures: :While … :EndWhile or :Until,
// :Repeat … :EndRepeat or :Until with an optional pass count, the for
// statement :For name :In list … :EndFor, and the exits :Leave and
// :Continue. The end keywords (control.h) perform the next pass.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The handlers, called by the branch action with the keyword's entry on top
// of the execution stack; each returns the parser's next state.
int sc_while(wsoff top, Ws& ws);
int sc_repeat(wsoff top, Ws& ws);
int sc_until(wsoff top, Ws& ws);
// The for statement: the parser reduces :In with the control variable's
// name in the token register, and never reads what stands left of it.
int sc_in(wsoff top, Ws& ws);
// :For reached by the parser (a statement without :In): STRUCTURED CONTROL
// ERROR.
int sc_for(wsoff top, Ws& ws);
int sc_leave(wsoff top, Ws& ws);
int sc_continue(wsoff top, Ws& ws);

// The list operand of :In (the value entry below the keyword).
wsoff sc_check_exp_in(wsoff entry, Ws& ws);
// Assigns the next item of the :For record's list to the control variable;
// true (nothing assigned) when the list is exhausted.
bool sc_in_assign(wsoff record, Ws& ws);
// A new object holding item `index` of the record's list (of storage type
// `type`; a progression gives an integer).
wsoff sc_in_get_next(uint8_t type, uint32_t index, wsoff record, Ws& ws);
// Writes item `index` of the list into the variable's present value, when
// that is a simple scalar of the list's type; false when it is not.
bool sc_in_replace(uint8_t type, uint32_t index, wsoff symbol, wsoff list, Ws& ws);

}  // namespace zolt
