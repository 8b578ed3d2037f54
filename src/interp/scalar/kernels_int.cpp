// 32-bit integer arithmetic with overflow detection.
#include "interp/scalar/kernels_int.h"

#include <type_traits>

#include "interp/scalar/fastpath_int.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_typed_tables.h"

namespace zolt {

using namespace kern;

int mul32(int32_t& a, int32_t b) {
  const int64_t p = int64_t(a) * b;
  a = int32_t(uint32_t(p));
  return p != a ? 1 : 0;
}

int mulu32(uint32_t& a, uint32_t b) {
  const uint64_t p = uint64_t(a) * b;
  a = uint32_t(p);
  return (p >> 32) ? 1 : 0;
}

int add32(int32_t& a, int32_t b) {
  const uint32_t s = uint32_t(a) + uint32_t(b);
  const int over = int32_t((s ^ uint32_t(a)) & (s ^ uint32_t(b))) < 0;
  a = int32_t(s);
  return over;
}

namespace {

// The element operations of the vector loops: the stored 32 bits, and the
// sticky overflow indicator ORed with a word whose sign bit tells overflow.
struct PlusOp {
  static uint32_t apply(uint32_t a, uint32_t b, uint32_t& ov) {
    const uint32_t s = a + b;
    ov |= (s ^ a) & (s ^ b);
    return s;
  }
};
struct MinusOp {
  static uint32_t apply(uint32_t a, uint32_t b, uint32_t& ov) {
    const uint32_t d = a - b;
    ov |= (a ^ b) & (d ^ a);
    return d;
  }
};
struct MultOp {
  static uint32_t apply(uint32_t a, uint32_t b, uint32_t& ov) {
    const int64_t p = int64_t(int32_t(a)) * int32_t(b);
    ov |= uint32_t(p != int32_t(p)) << 31;
    return uint32_t(p);
  }
  // The low word alone, and a cheap test that the product cannot overflow:
  // both factors of magnitude below 46341 (46340 * 46340 < 2*31).
  static uint32_t low(uint32_t a, uint32_t b) { return a * b; }
  static uint32_t maybe_over(uint32_t a, uint32_t b) {
    return uint32_t(a + 46340u > 92680u) | uint32_t(b + 46340u > 92680u);
  }
};
struct MaxOp {
  static uint32_t apply(uint32_t a, uint32_t b, uint32_t&) {
    return int32_t(a) > int32_t(b) ? a : b;
  }
};
struct MinOp {
  static uint32_t apply(uint32_t a, uint32_t b, uint32_t&) {
    return int32_t(a) < int32_t(b) ? a : b;
  }
};

// One pass over the elements in blocks of a fixed length (so that the
// compiler vectorises the block) and a tail; a single argument is read once.
template <class Op, bool LAdv, bool RAdv>
inline uint32_t vector_run(uint8_t* __restrict zp, const uint8_t* __restrict lp,
                           const uint8_t* __restrict rp, size_t n) {
  uint32_t ov = 0;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) {
      const size_t k = i + j;
      stw(zp + 4 * k, Op::apply(ldw(lp + (LAdv ? 4 * k : 0)), ldw(rp + (RAdv ? 4 * k : 0)), ov));
    }
  for (; i < n; ++i)
    stw(zp + 4 * i, Op::apply(ldw(lp + (LAdv ? 4 * i : 0)), ldw(rp + (RAdv ? 4 * i : 0)), ov));
  return ov;
}

// The product loop: each block stores the low words and tests cheaply
// whether any product could overflow; only such a block is checked exactly,
// and only while no overflow has been found.
template <bool LAdv, bool RAdv>
inline uint32_t mult_run(uint8_t* __restrict zp, const uint8_t* __restrict lp,
                         const uint8_t* __restrict rp, size_t n) {
  uint32_t ov = 0;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    uint32_t maybe = 0;
    for (size_t j = 0; j < kBlock; ++j) {
      const size_t k = i + j;
      const uint32_t a = ldw(lp + (LAdv ? 4 * k : 0)), b = ldw(rp + (RAdv ? 4 * k : 0));
      stw(zp + 4 * k, MultOp::low(a, b));
      maybe |= MultOp::maybe_over(a, b);
    }
    if (maybe && !(ov >> 31))
      for (size_t k = i; k < i + kBlock; ++k)
        MultOp::apply(ldw(lp + (LAdv ? 4 * k : 0)), ldw(rp + (RAdv ? 4 * k : 0)), ov);
  }
  for (; i < n; ++i)
    stw(zp + 4 * i, MultOp::apply(ldw(lp + (LAdv ? 4 * i : 0)), ldw(rp + (RAdv ? 4 * i : 0)), ov));
  return ov;
}

template <class Op, bool LAdv, bool RAdv>
inline uint32_t run(uint8_t* zp, const uint8_t* lp, const uint8_t* rp, size_t n) {
  if constexpr (std::is_same_v<Op, MultOp>)
    return mult_run<LAdv, RAdv>(zp, lp, rp, n);
  else
    return vector_run<Op, LAdv, RAdv>(zp, lp, rp, n);
}

// The three cases (left single, right single, both advancing) as separate
// loops, with no test inside beyond the sticky overflow indicator.
template <class Op>
int vector_loop(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
                uint32_t count) {
  const size_t n = count;
  if (n == 0) return 0;
  uint32_t ov;
  if (ladv == 0) {
    ov = run<Op, false, true>(z, l, r, n);
    r += 4 * n;
  } else if (radv == 0) {
    ov = run<Op, true, false>(z, l, r, n);
    l += 4 * n;
  } else {
    ov = run<Op, true, true>(z, l, r, n);
    l += 4 * n;
    r += 4 * n;
  }
  z += 4 * n;
  return (ov >> 31) ? 8 : 0;
}

}  // namespace

int plus_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws&) {
  return vector_loop<PlusOp>(z, l, r, ladv, radv, count);
}
int minus_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
               uint32_t count, Ws&) {
  return vector_loop<MinusOp>(z, l, r, ladv, radv, count);
}
int mult_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws&) {
  return vector_loop<MultOp>(z, l, r, ladv, radv, count);
}
int max_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws&) {
  return vector_loop<MaxOp>(z, l, r, ladv, radv, count);
}
int min_i_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws&) {
  return vector_loop<MinOp>(z, l, r, ladv, radv, count);
}

int scalar_arith_i_ii(uint32_t primoff, int32_t right, int32_t& left, Ws& ws) {
  switch (prim_label(_prims_scalar_dyadic_i_ii, primoff)) {
    case DI_FILL: return sfillfi(left, right, ws);
    case DI_TIMES: return multfd(left, right, ws);
    case DI_PLUS: return plusdf(left, right, ws);
    case DI_MINUS: return minusf(left, right, ws);
    case DI_MAX: return maxfd(left, right, ws);
    case DI_MIN: return minfd(left, right, ws);
    case DI_RES: return resfd(left, right, ws);
    case DI_POW: return starfd(left, right, ws);
    case DI_BINOM: return factfd(left, right, ws);
    default: _qnd_flow_error_trap();
  }
}

}  // namespace zolt
