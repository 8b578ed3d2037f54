// Roll and deal: the random-number primitives, drawing from the generator
// whose state is the workspace's random seed ⎕RL (multiplier 16807, modulus
// 2*31-1). The sequence for a given seed is part of the system's behaviour.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// Labels: deal in the mixed dyadic table, slow_roll in the monadic slow table
// (fast_roll is the operation 0x1000 of the monadic integer table).
inline constexpr uint32_t L_deal = 0x101d;
inline constexpr uint32_t L_slow_roll = 0x1014;

// One step of the generator: seed := 16807 × seed mod 2147483647; answers
// the new seed.
uint32_t getrnd(Ws& ws);
// One step, then a draw below n: ⌊n × seed ÷ 2*31⌋, from 0 to n - 1.
uint32_t dealrl(uint32_t n, Ws& ws);
// Roll of an integer in place: DOMAIN ERROR below 1, else a random integer
// from ⎕IO to ⎕IO + x - 1 (one step).
void fast_roll(int32_t& x, Ws& ws);
// Roll of the element in the R register into Z (the element path).
void slow_roll(Ws& ws);
// Dyadic ?: n?m, n distinct integers drawn from ⍳m. left and right are the
// offsets of the arguments' type bytes (object + 8); the arguments'
// control blocks argl and argr are set up. The result is pushed as the
// pending result (oprslt).
void deal(wsoff left, wsoff right, wsoff axis, uint32_t flags, Ws& ws);

}  // namespace zolt
