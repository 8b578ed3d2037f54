// Defined-function call, localisation and exit.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Starts the defined function of the call frame; returns the parser's state.
int xfnc(Ws& ws);
// Ends the newest frame (a function's: its local names are restored);
// returns the kind of the frame left.
uint8_t xfnclr(Ws& ws);
// Makes the arguments of a call that name variables private copies.
void xfarg(Ws& ws);

// Calls of a derived function whose operator is a defined operator (the
// call frame on the stack, the derived function's record as the function):
// dyadic and monadic. Return the parser's state.
int xdyfn_uop(Ws& ws);
int xmnfn_uop(Ws& ws);

}  // namespace zolt
