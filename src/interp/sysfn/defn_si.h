// The state indicator as the definition code sees it: the global meaning of
// a name that running functions have localised, the frames of a function,
// and marking them damaged ("SI DAMAGE") when its lines change under them.
#pragma once

#include <cstdint>
#include <functional>

#include "interp/kernel/ws.h"

namespace zolt {

// Calls f(F) for every state-indicator frame, the newest first; stops when f
// returns false.
void for_each_frame(const Ws& ws, const std::function<bool(wsoff)>& f);
// The number of localisation records below frame F.
uint32_t frame_records(wsoff frame, const Ws& ws);

// Where the global value of a name lies: its symbol entry (the offset of the
// entry) when no frame has localised it, else the record of the outermost
// frame that did. Both hold the value at +4 and the kind at +8.
wsoff gtglbl(uint16_t sym, const Ws& ws);

// Marks the frames of function `sym` whose saved line number is not yet -1
// (from frame `first` outwards): 1 when one was marked.
int sier2(uint16_t sym, wsoff first, Ws& ws);
// Prints "SI DAMAGE" (unless quiet) and marks the function's frames.
int sier(uint16_t sym, Ws& ws);

// The definition objects of the running and suspended functions: true when
// `fn` is one of them.
bool function_on_si(wsoff fn, const Ws& ws);

}  // namespace zolt
