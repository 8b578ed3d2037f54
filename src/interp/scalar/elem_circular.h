// The 80-bit element routines of ○: pi times, and the circular, hyperbolic
// and square-root functions chosen by the left argument. Each reads L and/or
// R and leaves its result in Z; failures raise DOMAIN ERROR.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Labels of the routines in the scalar dispatch tables.
enum CircularLabel : uint16_t {
  L_CIRCLD = 0x1156,  // dyadic ○
  L_CIRCLM = 0x1161,  // monadic ○
};

void circlm(Ws& ws);  // Z := pi x R
// Z := the function L of R: ¯7 artanh, ¯6 arcosh, ¯5 arsinh, ¯4 (x²-1)*.5,
// ¯3 arctan, ¯2 arccos, ¯1 arcsin, 0 (1-x²)*.5, 1 sin, 2 cos, 3 tan,
// 4 (1+x²)*.5, 5 sinh, 6 cosh, 7 tanh.
void circld(Ws& ws);

// The functions of circld, each on x = R.
void apl_sin(Ws& ws);
void apl_cos(Ws& ws);
void apl_tan(Ws& ws);
void arcsin(Ws& ws);
void arccos(Ws& ws);
void arctan(Ws& ws);
void apl_sinh(Ws& ws);
void apl_cosh(Ws& ws);
void apl_tanh(Ws& ws);
void apl_asinh(Ws& ws);
void apl_acosh(Ws& ws);
void apl_atanh(Ws& ws);
void circ0(Ws& ws);   // (1 - x²)*0.5
void circ4(Ws& ws);   // (1 + x²)*0.5
void circ4u(Ws& ws);  // (x² - 1)*0.5

// Z := R - L x ⌊R ÷ L, exactly; Z := R when L or R is zero.
void sinres(Ws& ws);
// L := e*R and R := e*-R.
void sinhs(Ws& ws);
// L := R x R and R := 1.
void circsb(Ws& ws);

}  // namespace zolt
