// Typed reduction loops.
#include "interp/scalar/kernels_reduce.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/scalar_one.h"
#include "interp/scalar/fastpath_int.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/kernels_dyadic_flt.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"

namespace zolt {

using namespace kern;

namespace {

// The sum of n 32-bit integers and the sum of their magnitudes, in 64 bits
// (neither can overflow for a count that fits a workspace).
struct IntSum {
  int64_t sum;
  uint64_t magnitudes;
};
// (Vectorised: the plain loop, which the compiler unrolls into lanes.)
[[gnu::optimize("O3")]] IntSum int_sum(const uint8_t* p, uint32_t n) {
  int64_t sum = 0;
  uint64_t magnitudes = 0;
  for (uint32_t i = 0; i < n; ++i) {
    int32_t x;
    std::memcpy(&x, p + 4 * size_t(i), 4);
    sum += x;
    magnitudes += uint64_t(x < 0 ? -int64_t(x) : int64_t(x));
  }
  return {sum, magnitudes};
}

// The sum found for the items at `p` when it passed the 32-bit range: the
// redo in floating point that follows takes it instead of adding again.
// Set only just before the integer loop asks for the redo, and cleared at
// the start of every integer loop and by the redo that reads it.
struct RedoSum {
  const uint8_t* p = nullptr;
  uint32_t n = 0;
  IntSum s{};
};
thread_local RedoSum redo_sum;

// The walk over the results: the index of each result's last item, moving
// on by one and, when the positions run out, past the other n - 1 items of
// the outer block. `f(index, k)` computes and stores result k; a non-zero
// code from it ends the walk. The count in argz falls per stored result.
template <class F>
int walk(uint32_t start, uint32_t positions, uint32_t stride, Ws& ws, F f) {
  const wsoff cnt = wsf::argz + ac::acount;
  uint32_t count = ws.u32(cnt);
  uint64_t idx = start;
  uint32_t pos = positions;
  for (uint64_t k = 0; count > 0; ++k) {
    if (const int rc = f(idx, k)) {
      ws.w32(cnt, count);
      return rc;
    }
    --count;
    ++idx;
    if (--pos == 0) {
      idx += start;
      pos = stride;
    }
  }
  ws.w32(cnt, 0);
  return 0;
}

// Whether some bit in [lo, hi] equals `want`, looked for from hi down, a
// word at a time, stopping at the first found.
bool any_bit(const uint8_t* a, uint64_t lo, uint64_t hi, uint32_t want) {
  const uint32_t flip = want ? 0u : ~0u;
  uint64_t wlo = lo / 32, whi = hi / 32;
  auto word = [&](uint64_t w) { return ldw(a + 4 * w) ^ flip; };
  const uint32_t lomask = ~0u >> (lo % 32);         // bits from lo on
  const uint32_t himask = ~0u << (31 - hi % 32);    // bits up to hi
  if (wlo == whi) return (word(whi) & lomask & himask) != 0;
  if (word(whi) & himask) return true;
  uint64_t w = whi;
  while (w - wlo > 8) {  // eight words at a time between the ends
    uint32_t any = 0;
    for (int j = 1; j <= 8; ++j) any |= word(w - j);
    if (any) return true;
    w -= 8;
  }
  while (--w > wlo)
    if (word(w)) return true;
  return (word(wlo) & lomask) != 0;
}

// The number of ones in bits [lo, hi].
uint32_t count_ones(const uint8_t* a, uint64_t lo, uint64_t hi) {
  uint64_t wlo = lo / 32, whi = hi / 32;
  const uint32_t lomask = ~0u >> (lo % 32);
  const uint32_t himask = ~0u << (31 - hi % 32);
  if (wlo == whi) return std::popcount(ldw(a + 4 * wlo) & lomask & himask);
  uint32_t c = std::popcount(ldw(a + 4 * wlo) & lomask) + std::popcount(ldw(a + 4 * whi) & himask);
  for (uint64_t w = wlo + 1; w < whi; ++w) c += std::popcount(ldw(a + 4 * w));
  return c;
}

// Whether some item of the result whose last item is at idx equals `want`,
// walking back along the axis and stopping at the first found.
bool any_item(const uint8_t* a, uint64_t idx, uint32_t n, uint32_t stride, uint32_t want) {
  if (stride == 1) return any_bit(a, idx - (n - 1), idx, want);
  for (uint32_t k = 0; k < n; ++k)
    if (xrdbld(idx - uint64_t(k) * stride, a) == want) return true;
  return false;
}

using ElementRoutine = int (*)(int32_t&, int32_t, Ws&);

ElementRoutine int_routine(uint32_t label) {
  switch (label) {
    case DI_FILL: return sfillfi;
    case DI_TIMES: return multfd;
    case DI_PLUS: return plusdf;
    case DI_MINUS: return minusf;
    case DI_MAX: return maxfd;
    case DI_MIN: return minfd;
    case DI_RES: return resfd;
    case DI_POW: return starfd;
    case DI_BINOM: return factfd;
    default: _qnd_flow_error_trap();
  }
}

// The common walk with an element routine: e op accumulator, the earlier
// item in place and the accumulator as the right value.
template <class Item>
int routine_chain(ElementRoutine f, Item item, uint64_t idx, uint32_t n, uint32_t stride,
                  int32_t& acc, Ws& ws) {
  acc = item(idx);
  for (uint32_t k = 1; k < n; ++k) {
    int32_t e = item(idx - uint64_t(k) * stride);
    if (const int rc = f(e, acc, ws)) return rc;
    acc = e;
  }
  return 0;
}

// The largest (smallest) of n >= 1 integers, kBlock running extremes at a
// time so that the compiler vectorises the pass.
template <bool Max>
int32_t extreme_run(const uint8_t* __restrict p, size_t n) {
  auto pick = [](int32_t x, int32_t y) { return Max ? std::max(x, y) : std::min(x, y); };
  int32_t m = ldi(p);
  int32_t acc[kBlock];
  for (size_t j = 0; j < kBlock; ++j) acc[j] = m;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) acc[j] = pick(acc[j], ldi(p + 4 * (i + j)));
  for (size_t j = 0; j < kBlock; ++j) m = pick(m, acc[j]);
  for (; i < n; ++i) m = pick(m, ldi(p + 4 * i));
  return m;
}
int32_t max_run(const uint8_t* p, size_t n) { return extreme_run<true>(p, n); }
int32_t min_run(const uint8_t* p, size_t n) { return extreme_run<false>(p, n); }

}  // namespace

int xrdbb(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws) {
  uint32_t decisive;  // the item value that decides the result (and is it)
  if (primoff == zolt::primoff(P_OR))
    decisive = 1;
  else if (primoff == zolt::primoff(P_AND))
    decisive = 0;
  else
    return K_ELEMENT_PATH;
  uint32_t word = 0;
  int bitpos = 31;
  uint8_t* zp = z;
  const uint32_t total = ws.u32(wsf::argz + ac::acount);
  const int rc = walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
    const uint32_t found = any_item(a, idx, n, stride, decisive);
    const uint32_t bit = found ? decisive : 1 - decisive;
    word |= bit << bitpos;
    if (--bitpos < 0 || k + 1 == total) {
      stw(zp, word);
      zp += 4;
      word = 0;
      bitpos = 31;
    }
    return 0;
  });
  return rc;
}

int xrdbi(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws) {
  const uint32_t label = prim_label(_prims_scalar_dyadic_i_ii, primoff);
  if (label == 0) return K_ELEMENT_PATH;
  switch (label) {
    case DI_PLUS:
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        uint32_t c = 0;
        if (stride == 1)
          c = count_ones(a, idx - (n - 1), idx);
        else
          for (uint32_t j = 0; j < n; ++j) c += xrdbld(idx - uint64_t(j) * stride, a);
        sti(z + 4 * k, int32_t(c));
        return 0;
      });
    case DI_TIMES:
    case DI_MIN:
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        sti(z + 4 * k, any_item(a, idx, n, stride, 0) ? 0 : 1);
        return 0;
      });
    case DI_MAX:
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        sti(z + 4 * k, any_item(a, idx, n, stride, 1) ? 1 : 0);
        return 0;
      });
    default: {
      const ElementRoutine f = int_routine(label);
      auto item = [&](uint64_t i) { return int32_t(xrdbld(i, a)); };
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        int32_t acc;
        if (const int rc = routine_chain(f, item, idx, n, stride, acc, ws)) return rc;
        sti(z + 4 * k, acc);
        poll_tick(ws);
        return 0;
      });
    }
  }
}

int xrdii(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws) {
  const uint32_t label = prim_label(_prims_scalar_dyadic_i_ii, primoff);
  if (label == 0) return K_ELEMENT_PATH;
  const size_t step = 4 * size_t(stride);
  redo_sum.p = nullptr;
  switch (label) {
    case DI_PLUS:
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        // When the magnitudes add up to 2^31 - 1 or less, no sum on the way
        // passes the 32-bit range: the sum in any order is the result. When
        // the items are all of one sign, the sums on the way grow towards the
        // last, which passes the range exactly when one of them does. (A
        // few items are added at once the plain way.)
        if (stride == 1 && n >= 16 && fast_paths.reduce) {
          const IntSum s = int_sum(a + 4 * (idx - (n - 1)), n);
          const bool one_sign = s.magnitudes == uint64_t(s.sum < 0 ? -s.sum : s.sum);
          if (s.magnitudes <= uint64_t(INT32_MAX) || (one_sign && s.sum == int32_t(s.sum))) {
            sti(z + 4 * k, int32_t(s.sum));
            return 0;
          }
          if (one_sign) {
            redo_sum = {a + 4 * (idx - (n - 1)), n, s};
            return int(K_REDO_FLOAT);
          }
        }
        const uint8_t* p = a + 4 * idx;
        int32_t acc = ldi(p);
        for (uint32_t j = 1; j < n; ++j) {
          p -= step;
          if (__builtin_add_overflow(ldi(p), acc, &acc)) return int(K_REDO_FLOAT);
        }
        sti(z + 4 * k, acc);
        return 0;
      });
    case DI_TIMES:
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        const uint8_t* p = a + 4 * idx;
        int32_t acc = ldi(p);
        for (uint32_t j = 1; j < n; ++j) {
          p -= step;
          if (mul32(acc, ldi(p))) return int(K_REDO_FLOAT);
        }
        sti(z + 4 * k, acc);
        return 0;
      });
    case DI_MAX:
    case DI_MIN: {
      const bool max = label == DI_MAX;
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        const uint8_t* last = a + 4 * idx;
        int32_t acc = ldi(last);
        if (stride == 1) {  // the order does not matter: one pass forwards
          const uint8_t* first = last - 4 * size_t(n - 1);
          acc = max ? max_run(first, n) : min_run(first, n);
        } else {
          for (uint32_t j = 1; j < n; ++j) {
            const int32_t e = ldi(last - j * step);
            acc = max ? std::max(e, acc) : std::min(e, acc);
          }
        }
        sti(z + 4 * k, acc);
        return 0;
      });
    }
    default: {
      const ElementRoutine f = int_routine(label);
      auto item = [&](uint64_t i) { return ldi(a + 4 * i); };
      return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
        int32_t acc;
        if (const int rc = routine_chain(f, item, idx, n, stride, acc, ws)) return rc;
        sti(z + 4 * k, acc);
        return 0;
      });
    }
  }
}

namespace {

template <class Item>
int float_reduce(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride,
                 uint32_t primoff, uint8_t* z, Item item, Ws& ws) {
  const uint32_t label = prim_label(_prims_scalar_dyadic_f_ff, primoff);
  switch (label) {
    case DF_FILL:
    case DF_TIMES:
    case DF_PLUS:
    case DF_MINUS:
    case DF_MIN:
    case DF_MAX:
    case DF_LOG:
    case DF_POW:
    case DF_RES:
    case DF_CIRCLE:
    case DF_DIV: break;
    default: return K_ELEMENT_PATH;
  }
  if (label == DF_PLUS && fast_paths.reduce)
    return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
      // Each item added to the sum of those on its right, in the element
      // routine's order. The routine makes a zero positive and stops at a sum
      // that is not finite after every addition; here both are done once at
      // the end: a zero's sign never changes a later sum, and a sum that is
      // not finite stays so (infinite or NaN) whatever is added to it.
      double acc = item(idx);
      if (n < 2) {
        std8(z + 8 * k, acc);
        return 0;
      }
      if (stride == 1) {
        for (uint64_t i = idx; i-- > idx - (n - 1);) acc = item(i) + acc;
      } else {
        for (uint32_t j = 1; j < n; ++j) acc = item(idx - uint64_t(j) * stride) + acc;
      }
      std8(z + 8 * k, dblchk(acc, ws));
      return 0;
    });
  return walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
    double acc = item(idx);
    for (uint32_t j = 1; j < n; ++j)
      acc = dblchk(dyadic_flt_op(label, item(idx - uint64_t(j) * stride), acc, ws), ws);
    std8(z + 8 * k, acc);
    return 0;
  });
}

}  // namespace

int xrdif(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws) {
  // Integers added in floating point from the right: while the magnitudes
  // add up to 2^53 or less every sum on the way is an integer held exactly,
  // so the 64-bit integer sum, in any order, is the same number.
  if (fast_paths.reduce && stride == 1 && prim_label(_prims_scalar_dyadic_f_ff, primoff) == DF_PLUS) {
    bool exact = true;
    const uint32_t count = ws.u32(wsf::argz + ac::acount);
    const RedoSum found = redo_sum;
    redo_sum.p = nullptr;
    const int rc = walk(start, positions, stride, ws, [&](uint64_t idx, uint64_t k) {
      const uint8_t* first = a + 4 * (idx - (n - 1));
      const IntSum s = found.p == first && found.n == n ? found.s : int_sum(first, n);
      if (s.magnitudes > (uint64_t(1) << 53)) {
        exact = false;
        return 1;
      }
      std8(z + 8 * k, double(s.sum));
      return 0;
    });
    if (exact) return rc;
    ws.w32(wsf::argz + ac::acount, count);  // the walk again from the start
  }
  return float_reduce(start, positions, n, stride, primoff, z,
                      [a](uint64_t i) { return double(ldi(a + 4 * i)); }, ws);
}

int xrdff(uint32_t start, uint32_t positions, uint32_t n, uint32_t stride, uint32_t primoff,
          uint8_t* z, const uint8_t* a, Ws& ws) {
  return float_reduce(start, positions, n, stride, primoff, z,
                      [a](uint64_t i) { return ldd(a + 8 * i); }, ws);
}

namespace {

template <one::Op op>
bool int_steps(const uint8_t* a, uint32_t n, int32_t& result) {
  int32_t acc;
  std::memcpy(&acc, a + 4 * size_t(n - 1), 4);
  for (uint32_t k = n - 1; k-- > 0;) {
    int32_t e;
    std::memcpy(&e, a + 4 * size_t(k), 4);
    const int64_t v = one::apply(op, e, acc);
    if (v != int32_t(v)) return false;
    acc = int32_t(v);
  }
  result = acc;
  return true;
}

}  // namespace

bool int_reduction(uint8_t code, const uint8_t* a, uint32_t n, int32_t& result) {
  switch (one::op_of(code)) {
    case one::OP_PLUS: return int_steps<one::OP_PLUS>(a, n, result);
    case one::OP_MINUS: return int_steps<one::OP_MINUS>(a, n, result);
    case one::OP_TIMES: return int_steps<one::OP_TIMES>(a, n, result);
    case one::OP_MAX: return int_steps<one::OP_MAX>(a, n, result);
    case one::OP_MIN: return int_steps<one::OP_MIN>(a, n, result);
    default: return false;
  }
}

}  // namespace zolt
