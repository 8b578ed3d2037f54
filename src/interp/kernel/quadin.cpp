// Quad input. Minimal for now: NONCE ERROR until quad input is built (no
// evaluated-input frame can exist yet).
#include "interp/kernel/quadin.h"

#include "interp/kernel/errors.h"

namespace zolt {

int do_quadin(int /*state*/, Ws& ws) { noncer_1(ws); }

}  // namespace zolt
