// Lexical errors reported by the tokeniser's error display.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Error 104 "system limit" (⎕ET 1 13) at the given text position.
[[noreturn]] void limit(int32_t textpos, wsoff tokcur, Ws& ws);

}  // namespace zolt
