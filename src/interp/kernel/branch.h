// Branching: the branch arrow with a value moves execution to a line of the
// running defined function, the arrow alone leaves the most recent
// suspension; the same parser action dispatches the control keywords.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The action of a branch arrow or control keyword on top of the execution
// stack (with its operand below it, if any); the parser's next state.
int do_xbrnch(Ws& ws);
// The niladic branch with its trace output: leaves every function and
// evaluation frame down to the most recent immediate-execution level, or at
// an empty state indicator clears the error state.
int xbrn(Ws& ws);
// The niladic branch without trace output.
int xbrn3(Ws& ws);
// On a traced line: the trace prefix and the arrow are printed, 4 returned;
// 0 (nothing printed) otherwise.
int xbrtrc(Ws& ws);

// Printed after the arrow when a traced branch has an empty operand: ⍳0 and
// a new line.
inline constexpr uint8_t _bri0[3] = {73, 48, 13};

}  // namespace zolt
