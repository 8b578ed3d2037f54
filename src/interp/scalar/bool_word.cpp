// The boolean word functions and their dispatcher.
#include "interp/scalar/bool_word.h"

#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_typed_tables.h"

namespace zolt {

// Applies a logical or relational function to 32 booleans per call, by bitwise operations alone.
// The dispatcher turns a primitive's offset into a label and calls the matching word function,
// which overwrites its first operand. That operand is the dispatcher's own by-value copy, which it
// then returns.
void orb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_OR>(a, b); }
void nandb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_NAND>(a, b); }
void andb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_AND>(a, b); }
void norb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_NOR>(a, b); }
void equalb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_EQ>(a, b); }
void nequalb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_NE>(a, b); }
void gteb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_GE>(a, b); }
void ltb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_LT>(a, b); }
void gtb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_GT>(a, b); }
void lteb(uint32_t& a, uint32_t b, Ws&) { a = bool_word<BB_LE>(a, b); }
void notb(uint32_t& a) { a = ~a; }

// The right operand b precedes a in the parameters, and the order matters for ≥, <, > and ≤: a =
// 1100 and b = 1010 give 0100 for BB_GT.
uint32_t scalar_opt_b_bb(uint32_t primoff, uint32_t b, uint32_t a, Ws& ws) {
  switch (prim_label(_prims_scalar_dyadic_b_bb, primoff)) {
    case BB_OR: orb(a, b, ws); break;
    case BB_NAND: nandb(a, b, ws); break;
    case BB_AND: andb(a, b, ws); break;
    case BB_NOR: norb(a, b, ws); break;
    case BB_EQ: equalb(a, b, ws); break;
    case BB_NE: nequalb(a, b, ws); break;
    case BB_GE: gteb(a, b, ws); break;
    case BB_LT: ltb(a, b, ws); break;
    case BB_GT: gtb(a, b, ws); break;
    case BB_LE: lteb(a, b, ws); break;
    default: _qnd_flow_error_trap();
  }
  return a;
}

}  // namespace zolt
