// The 80-bit element routines of power and exponential (*), logarithm (⍟),
// factorial and binomial (!), with the polynomial evaluator and the rational
// approximations they share. Each reads L and/or R and leaves its result in
// Z; failures raise DOMAIN ERROR.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// Labels of the routines in the scalar dispatch tables.
enum PowerLabel : uint16_t {
  L_STARD = 0x1141,   // dyadic *
  L_LOGD = 0x1154,    // dyadic ⍟
  L_BC = 0x1155,      // dyadic !
  L_LOG_4 = 0x115D,   // monadic ⍟
  L_STAR_4 = 0x115E,  // monadic *
  L_FACT_4 = 0x1160,  // monadic !
};

// Z := P(R) by Horner's rule for the n coefficients at table (highest power
// first); R is unchanged, L is overwritten.
void polval(const flt80* table, int n, Ws& ws);

// ln((1+s)/(1-s)), that is 2 x artanh s, for s² <= 0.0295 by the
// logarithm's rational function; the inverse hyperbolic functions share it.
flt80 lnratio(Ws& ws, flt80 s);

void log_4(Ws& ws);   // Z := ln R
void logd(Ws& ws);    // Z := (ln R) / ln L; 1 when both logarithms are 0
void star_4(Ws& ws);  // Z := e*R
void stard(Ws& ws);   // Z := L*R
void strlfe(Ws& ws);  // Z := e*(R x ln L), the power of a positive base
// For a negative base L and a non-integral exponent R: flag := 1 when R is
// taken as a fraction with an odd denominator, else 0; returns 1 when the
// power is then negative (odd numerator). L and R are left as they were.
int raprx(int& flag, Ws& ws);
void fact_4(Ws& ws);     // Z := !R, the gamma function at R + 1
// Z := (the product in fltwork +96) x !t for the fraction t in fltwork +56.
void apl_gamma(Ws& ws);
void bc(Ws& ws);  // Z := L!R
// Classifies the value at slot as an integer or not: appends the 16-bit class
// at cursor (0 with a fraction, FF00 a non-negative integer, FFFF a negative
// one), advances cursor by 2 and returns slot + 10.
wsoff bcsub(wsoff slot, wsoff& cursor, Ws& ws);

}  // namespace zolt
