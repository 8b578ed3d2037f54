// Execute and the trapped expressions of ⎕EA and ⎕EC: what the parser and
// the error exit ask of them.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The error exit inside execute: the report continues in the enclosing
// context; never returns.
[[noreturn]] void xeqer(Ws& ws);
// An executed line that left an empty owned value; the parser's state.
int xeqe(Ws& ws);
// ⎕EC: the error turned into its result; a value (its 6-byte entry) as
// the result; the end of a line without a value.
void quadec_0(Ws& ws);
int quadec_1(const uint8_t* value_entry, Ws& ws);
int quadec_3(Ws& ws);
// ⎕EC left by a branch: a branch to `target` (return code 4) and a
// niladic branch (return code 5); each returns the parser's next state.
int quadec_4(int32_t target, Ws& ws);
int quadec_5(Ws& ws);
// ⎕EA: runs the alternative expression.
void qea_left(Ws& ws);

}  // namespace zolt
