// Lexical errors reported by the tokeniser's error display.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The tokeniser's error display for one error each: the line is shown with a
// caret under the text position (negative: no position) and abandoned.
// Error 104 "system limit" (⎕ET 1 13).
[[noreturn]] void limit(int32_t textpos, wsoff tokcur, Ws& ws);
// Error 4 "ws full" (⎕ET 1 3).
[[noreturn]] void wsfull(int32_t textpos, wsoff tokcur, Ws& ws);

}  // namespace zolt
