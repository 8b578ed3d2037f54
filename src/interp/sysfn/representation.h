// Data representation: the storage type of a value as ⎕DR reports it.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

// Monadic ⎕DR: the integer scalar (type - 3) / 2 of the storage type of the
// argument in `argr` (1 boolean, 2 integer, 3 floating, 4 character, 5
// 16-byte elements, 6 nested, 8 progression); an empty integer vector whose
// object is not the 16 bytes of its plain form gives 5. Returns state 2.
int sfdr_monadic(Ws& ws);

}  // namespace zolt
