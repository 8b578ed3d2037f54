// Dyadic typed loops with packed boolean results: the logical functions on
// booleans and the six comparisons on every pair of storage types. Same
// arguments as the other dyadic loops. After each of them the result cursor
// rests on the partial last word when there is one, else just past the last
// word. They return 0 when done and -1 when the primitive is not theirs
// (the element path then computes it).
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Boolean with boolean, 32 elements per word operation; bits past the last
// element hold the operation applied to the argument words' pad bits.
int xdybbb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
// Integer with integer, through the integer comparison routines; -1 for any
// other primitive (a logical function: the element path checks the values).
int xdyiib(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
// Boolean right (advancing) with integer left, exactly, bit against integer;
// any other primitive goes to xdyxxb.
int xdybib(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
// Integer right with boolean left (advancing), the mirror of xdybib.
int xdyibb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
// Any numeric pair with a float: the comparisons under ⎕CT; for a logical
// function the values are fetched as packed words (DOMAIN ERROR unless 0 or
// 1) before the primitive is declined.
int xdyxxb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
// Character with character, = and ≠ on the unsigned codes; for ≠ the pad
// bits of a partial last word are 1.
int xdyccb(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);
// A character against a number: all 1 for ≠, all 0 otherwise; DOMAIN ERROR
// for a logical function. The arguments are not read.
int xdyfalse(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
             uint32_t lstep, uint32_t rstep, uint32_t count, Ws& ws);

}  // namespace zolt
