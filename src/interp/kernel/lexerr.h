// Lexical errors: the tokeniser's error display. The line being built is
// closed and freed, the error text is shown, the text typed so far is echoed
// with a caret under the place of the error, and control returns to the
// line-entry recovery point (or the transfer-form error exit).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// The counted caret string: line feed, ^, carriage return.
extern const uint8_t _carrat[4];

// Shows the error recorded in errnum and abandons the line. textpos is the
// place of the error as an index into the text being tokenised (the task's
// lexsrc); 0 or negative: no echo. tokcur is the token cursor at which an
// unclosed line is closed.
[[noreturn]] void ercrt(int32_t textpos, wsoff tokcur, Ws& ws);

// One error each: they set errnum, ⎕ET and ⎕EN and call ercrt.
// Error 104 "system limit" (⎕ET 1 13).
[[noreturn]] void limit(int32_t textpos, wsoff tokcur, Ws& ws);
// Error 4 "ws full" (⎕ET 1 3).
[[noreturn]] void wsfull(int32_t textpos, wsoff tokcur, Ws& ws);
// Error 108 "symbol table full" (⎕ET 1 4).
[[noreturn]] void symtfl(int32_t textpos, wsoff tokcur, Ws& ws);
// Error 112 "defn error" (⎕ET 0 2).
[[noreturn]] void dfn1er(int32_t textpos, wsoff tokcur, Ws& ws);

}  // namespace zolt
