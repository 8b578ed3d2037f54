// The format primitives: monadic ⍕ (the session's display of the argument as
// a character array), dyadic ⍕ and ⍺ (numbers formatted column by column by
// widths and decimals or by a picture). Handlers of the mixed primitive
// tables: the offsets of the arguments' type fields, the function entry and
// the call flags; each pushes its result.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

void fmt_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void fmt_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);
void alpha(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws);

}  // namespace zolt
