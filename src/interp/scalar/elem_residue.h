// The 80-bit element routines of magnitude and residue (|), floor and
// ceiling, minimum and maximum (⌊ ⌈), the boolean functions (∧ ∨ ⍲ ⍱ ~) and
// the zero-fill primitive. Each reads L and/or R and leaves its result in Z.
//
// Tolerant floor and ceiling (a floating-point element only) follow the rule
// of the double-precision tier, which keeps ⌊x <= ⌈x under any ⎕CT: with
// f = ⌊x exactly, the ceiling is f when x - f < ⎕CT x |f| and x - f < 0.1,
// else f + 1; the floor is c = f + 1 when c - x < ⎕CT x |c| and c - x < 0.1,
// else f; |x| <= ⎕CT gives 0 for both.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/flt80.h"

namespace zolt {

// Labels of the routines in the scalar dispatch tables.
enum ResidueLabel : uint16_t {
  L_RESD = 0x1147,    // dyadic |
  L_SFILLO = 0x1148,  // dyadic zero-fill
  L_ORO = 0x114A,     // ∨
  L_NANDO = 0x114B,   // ⍲
  L_ANDO = 0x114C,    // ∧
  L_NORO = 0x114D,    // ⍱
  L_MAXD = 0x1152,    // dyadic ⌈
  L_MIND = 0x1153,    // dyadic ⌊
  L_SFILLO_MONADIC = 0x1157,
  L_NOTO = 0x115A,  // ~
  L_MAXM = 0x115B,  // monadic ⌈
  L_MINM = 0x115C,  // monadic ⌊
  L_RESM = 0x115F,  // monadic |
};

void resm(Ws& ws);  // Z := |R
// Z := R residue L (L the divisor), tolerant; leaves L in fltwork +56 and R
// in +66.
void resd(Ws& ws);
void maxm(Ws& ws);  // Z := tolerant ⌈R
void minm(Ws& ws);  // Z := tolerant ⌊R
// The first step of floor and ceiling: Z := 0 and L := ⎕CT; returns 0 when
// |R| <= ⎕CT. Otherwise slot := R, R and Z := ⌊R exactly, integral := 1
// when R had no fraction (else 0), and returns 4.
int frelct(flt80& slot, Ws& ws, int& integral);
void maxd(Ws& ws);  // Z := the larger of L and R, exactly
void mind(Ws& ws);  // Z := the smaller of L and R, exactly
void ando(Ws& ws);
void oro(Ws& ws);
void nando(Ws& ws);
void noro(Ws& ws);
void noto(Ws& ws);  // Z := ~R
void rnot(Ws& ws);  // Z := 1 when Z is 0, else 0, unchecked
// DOMAIN ERROR unless the value at slot is exactly 0 or 1.
void ckbin(wsoff slot, Ws& ws);
// DOMAIN ERROR unless L and R are both exactly 0 or 1. out := R's
// sign-and-exponent word and the top 16 bits of its mantissa as one word;
// returns the same word of L (3FFF8000 for 1, 0 for 0).
uint32_t dckbin(uint32_t& out, Ws& ws);
void sfillo(Ws& ws);          // Z := 0
void sfillo_monadic(Ws& ws);  // Z := 0

}  // namespace zolt
