// ⎕CHART R and L ⎕CHART R: a quick chart of the array R in the environment's
// chart window, laid out by the keywords L; the title is R's variable name
// when a variable holds R. A shy empty vector; the host's refusal is raised
// as its APL error.
#pragma once

#include "interp/kernel/ws.h"

namespace zolt {

int sfchart_monadic(Ws& ws);
int sfchart_dyadic(Ws& ws);

}  // namespace zolt
