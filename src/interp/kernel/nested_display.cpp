// Display of nested values. Minimal for now: NONCE ERROR until the display
// of nested values is built.
#include "interp/kernel/nested_display.h"

#include "interp/kernel/errors.h"

namespace zolt {

int display_nested(wsoff /*value*/, Ws& ws) { noncer_1(ws); }

}  // namespace zolt
