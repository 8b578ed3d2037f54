// The scalar functions + - × ⌈ ⌊ < ≤ = ≥ > ≠ (and | on integers, ∧ ∨ on
// booleans) on one-element numbers, computed directly as the typed kernels
// compute them: the result's value and storage type, and whether an integer
// result overflowed and was redone in floating point. Whatever these do not
// decide exactly (a float comparison, which ⎕CT governs; an error; another
// function) is refused, and the caller runs the general path.
#pragma once

#include <cmath>
#include <cstdint>

#include "interp/kernel/primtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/fastpath_int.h"

namespace zolt::one {

enum Op : uint8_t {
  OP_NONE, OP_PLUS, OP_MINUS, OP_TIMES, OP_MAX, OP_MIN, OP_LT, OP_LE, OP_EQ, OP_GE, OP_GT, OP_NE,
  OP_RES, OP_AND, OP_OR,  // on integers (|) and booleans (∧ ∨) only
  OP_RHO, OP_COMPRESS,    // A⍴B and A/B (the statement reader's, with A 0 or 1)
};

// The function of a primitive's token code.
[[gnu::always_inline]] inline Op op_of(uint8_t code) {
  switch (code) {
    case 91: return OP_PLUS;
    case 191: return OP_MINUS;
    case 123: return OP_TIMES;
    case 167: return OP_MAX;
    case 137: return OP_MIN;
    case 71: return OP_LT;
    case 73: return OP_LE;
    case 75: return OP_EQ;
    case 189: return OP_GE;
    case 77: return OP_GT;
    case 85: return OP_NE;
    case 155: return OP_RES;
    case 83: return OP_AND;
    case 81: return OP_OR;
    case 165: return OP_RHO;
    case 95: return OP_COMPRESS;
    default: return OP_NONE;
  }
}

[[gnu::always_inline]] inline int64_t apply(Op op, int64_t a, int64_t b) {
  switch (op) {
    case OP_PLUS: return a + b;
    case OP_MINUS: return a - b;
    case OP_TIMES: return a * b;
    case OP_MAX: return a > b ? a : b;
    case OP_MIN: return a < b ? a : b;
    case OP_LT: return a < b;
    case OP_LE: return a <= b;
    case OP_EQ: return a == b;
    case OP_GE: return a >= b;
    case OP_GT: return a > b;
    case OP_NE: return a != b;
    case OP_AND: return a & b;
    case OP_OR: return a | b;
    default: return 0;
  }
}

// A one-element number: its storage type (T_BOOL, T_INT or T_FLT) and value.
struct Num {
  uint8_t type;
  int32_t i;  // booleans and integers
  double d;   // floats

  double as_double() const { return type == T_FLT ? d : double(i); }
};

// z ← a op z for a scalar function (op not OP_RHO or OP_COMPRESS) whose flag
// word is `flags`. False, z unchanged, where the general path must decide.
// `redone`: the integer result overflowed and was redone in floating point.
[[gnu::always_inline]] inline bool dyadic(Op op, uint32_t flags, const Num& a, Num& z, bool& redone) {
  redone = false;
  if (flags & OF_FLOATRES) return false;
  if (op == OP_AND || op == OP_OR) {
    if (a.type != T_BOOL || z.type != T_BOOL) return false;
    z.i = int32_t(apply(op, a.i, z.i));
    return true;
  }
  if (op == OP_RES) {
    // The typed loop's residue, which gives up (and the primitive is redone
    // in floating point) on ¯2147483648 and where q × A leaves 32 bits.
    if (a.type != T_INT || z.type != T_INT) return false;
    int32_t l = a.i;
    Ws unused;  // (the routine reads nothing of the workspace)
    if (resfd(l, z.i, unused) != 0) return false;
    z.i = l;
    return true;
  }
  // The result type rule of the scalar functions: booleans where the
  // function gives them, else integers while both arguments are, else floats.
  const bool arith = op == OP_PLUS || op == OP_MINUS || op == OP_TIMES;
  if (a.type != T_FLT && z.type != T_FLT) {
    const int64_t v = apply(op, a.i, z.i);
    if (flags & OF_BOOLRES) {
      if (v != 0 && v != 1) return false;
      z.type = T_BOOL;
      z.i = int32_t(v);
      return true;
    }
    if (v == int32_t(v)) {
      z.type = T_INT;
      z.i = int32_t(v);
      return true;
    }
    if (!arith) return false;
    redone = true;  // the overflow's redo: the same operation on doubles
  } else if (!arith || (flags & OF_BOOLRES)) {
    return false;
  }
  const double x = a.as_double(), y = z.as_double();
  const double v = op == OP_PLUS ? x + y : op == OP_MINUS ? x - y : x * y;
  if (std::isnan(v) || std::isinf(v)) {  // DOMAIN ERROR on the general path
    redone = false;
    return false;
  }
  z.type = T_FLT;
  z.d = v + 0.0;  // never a negative zero
  return true;
}

}  // namespace zolt::one
