// The boolean functions on 32 packed booleans at once: each bit of a word
// is one element, so a ≥ b is a ∨ not b, and so on. The word loops of the
// logical and relational functions on booleans, and reduce and scan on
// booleans, use them.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"
#include "interp/scalar/scalar_labels.h"

namespace zolt {

// a op b on whole words for an operation of `_prims_scalar_dyadic_b_bb`.
template <uint32_t Label>
constexpr uint32_t bool_word(uint32_t a, uint32_t b) {
  if constexpr (Label == BB_OR) return a | b;
  if constexpr (Label == BB_NAND) return ~(a & b);
  if constexpr (Label == BB_AND) return a & b;
  if constexpr (Label == BB_NOR) return ~(a | b);
  if constexpr (Label == BB_EQ) return ~(a ^ b);
  if constexpr (Label == BB_NE) return a ^ b;
  if constexpr (Label == BB_GE) return a | ~b;
  if constexpr (Label == BB_LT) return b & ~a;
  if constexpr (Label == BB_GT) return a & ~b;
  if constexpr (Label == BB_LE) return b | ~a;
}

// The word functions: a := a op b.
void orb(uint32_t& a, uint32_t b, Ws& ws);
void nandb(uint32_t& a, uint32_t b, Ws& ws);
void andb(uint32_t& a, uint32_t b, Ws& ws);
void norb(uint32_t& a, uint32_t b, Ws& ws);
void equalb(uint32_t& a, uint32_t b, Ws& ws);
void nequalb(uint32_t& a, uint32_t b, Ws& ws);
void gteb(uint32_t& a, uint32_t b, Ws& ws);
void ltb(uint32_t& a, uint32_t b, Ws& ws);
void gtb(uint32_t& a, uint32_t b, Ws& ws);
void lteb(uint32_t& a, uint32_t b, Ws& ws);
void notb(uint32_t& a);

// a op b on 32 bits for the primitive at offset primoff, through the word
// function that `_prims_scalar_dyadic_b_bb` names; a label outside ∨ to ≤
// is an internal fault.
uint32_t scalar_opt_b_bb(uint32_t primoff, uint32_t b, uint32_t a, Ws& ws);

}  // namespace zolt
