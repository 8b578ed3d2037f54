// Lexical errors. The full display (echoed line and caret) belongs to the
// tokeniser; until then the error is signalled with its numbers.
#include "interp/kernel/lexerr.h"

#include "interp/kernel/errors.h"

namespace zolt {

void limit(int32_t /*textpos*/, wsoff /*tokcur*/, Ws& ws) { error_et(E_LIMIT, 1, 13, ws); }
void wsfull(int32_t /*textpos*/, wsoff /*tokcur*/, Ws& ws) { error_et(E_WSFULL, 1, 3, ws); }

}  // namespace zolt
