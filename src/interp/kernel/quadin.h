// Evaluated input (⎕) and character input (⍞).
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// The longest ⍞ line taken.
inline constexpr int64_t kMaxQqLine = 30000;

// Asks for evaluated input (again); returns the parser's state.
int do_quadin(int state, Ws& ws);
// The reference of ⎕ and of ⍞ (the register holds the token): the parser's
// state.
int xsvref_quad(Ws& ws);
int xsvref_qquad(Ws& ws);

}  // namespace zolt
