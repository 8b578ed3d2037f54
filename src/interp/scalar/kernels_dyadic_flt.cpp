// Dyadic typed loops with float results.
#include "interp/scalar/kernels_dyadic_flt.h"

#include <algorithm>
#include <type_traits>

#include <emmintrin.h>

#include "interp/kernel/fast_paths.h"
#include "interp/scalar/fastpath_dbl.h"
#include "interp/scalar/fastpath_vec.h"
#include "interp/scalar/kernel_support.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"

namespace zolt {

using namespace kern;

namespace {

// Readers of one argument's elements as doubles.
struct DblArg {
  uint8_t* p;
  uint32_t step;
  double value() const { return ldd(p); }
  void advance() { p += step; }
};
struct IntArg {
  uint8_t* p;
  uint32_t step;
  double value() const { return double(ldi(p)); }
  void advance() { p += step; }
};
// Elements are taken from bit 31 downwards. After the 32nd, pos goes back to 31 and p moves to the
// next word; after 40 elements p is 4 bytes on and pos is 23. The load happens in value, so moving
// past the last element reads nothing.
struct BitArg {
  uint8_t* p;
  bool single;
  int pos = 31;
  double value() const { return (ldw(p) >> pos) & 1 ? 1.0 : 0.0; }
  void advance() {
    if (!single && --pos < 0) {
      pos = 31;
      p += 4;
    }
  }
};

// These must be the same labels that dyadic_flt_op handles: element_loop declines the others here,
// and one let through by mistake would trap there.
bool has_element_op(uint32_t label) {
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
    case DF_DIV: return true;
    default: return false;
  }
}

// The loop over the elements with the operation op(a, b).
template <class L, class R, class Op>
int element_run(uint8_t*& z, L la, R ra, uint8_t*& l, uint8_t*& r, uint32_t count, Op op, Ws& ws) {
  // The arguments are walked through copies, and z, l and r are set only after the last element.
  uint8_t* zp = z;
  Countdown poll(count);
  for (uint32_t i = 0; i < count; ++i) {
    std8(zp, dblchk(op(la.value(), ra.value()), ws));
    zp += 8;
    la.advance();
    ra.advance();
    poll.step(ws);
  }
  z = zp;
  l = la.p;
  r = ra.p;
  return 0;
}

// × + - of two integer arguments into doubles, the retry after a 32-bit
// overflow: each result is the double of the exact value or its rounding,
// never infinite, so of the check of every stored double only the negative
// zero made positive is left. Two elements at a time (SSE2, which every
// x86-64 has), then a last one; a single argument is read once.
struct TimesD {
  // The one operation of the three that can give a negative zero: 0 times -5 is -0.0 in doubles.
  // Its largest magnitude is 2 to the power 62, so the result may be rounded but stays finite. f
  // and v must compute the same function, as f handles the last odd element.
  static double f(double a, double b) { return a * b; }
  static __m128d v(__m128d a, __m128d b) { return _mm_mul_pd(a, b); }
};
// Sums and differences of two 32-bit integers are at most 2 to the power 32 in size, so a double
// holds them exactly.
struct PlusD {
  static double f(double a, double b) { return a + b; }
  static __m128d v(__m128d a, __m128d b) { return _mm_add_pd(a, b); }
};
struct MinusD {
  static double f(double a, double b) { return a - b; }
  static __m128d v(__m128d a, __m128d b) { return _mm_sub_pd(a, b); }
};

template <class Op, bool LAdv, bool RAdv>
void int_pair_run(uint8_t* zp, const uint8_t* lp, const uint8_t* rp, size_t n) {
  // Loads exactly 8 bytes, two integers, so a pair never reads beyond its second element, and
  // widens them to two doubles.
  auto two = [](const uint8_t* p) { return _mm_cvtepi32_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))); };
  const __m128d zero = _mm_setzero_pd();
  // Element 0 of both arguments is read here, even of an advancing one, so n must be at least 1;
  // int_pair_loop sends counts below 2 elsewhere.
  const __m128d ls = _mm_set1_pd(double(ldi(lp))), rs = _mm_set1_pd(double(ldi(rp)));
  size_t i = 0;
  for (; i + 2 <= n; i += 2) {
    const __m128d v = Op::v(LAdv ? two(lp + 4 * i) : ls, RAdv ? two(rp + 4 * i) : rs);
    // Adding +0.0 turns -0.0 into +0.0 and leaves other values alone, the vector counterpart of
    // poszero. The unaligned store puts no 16-byte demand on zp.
    _mm_storeu_pd(reinterpret_cast<double*>(zp + 8 * i), _mm_add_pd(v, zero));
  }
  // An odd count leaves one element: with n = 5 the pairs start at 0 and 2, and i is 4 here.
  if (i < n)
    std8(zp + 8 * i, poszero(Op::f(double(ldi(lp + (LAdv ? 4 * i : 0))), double(ldi(rp + (RAdv ? 4 * i : 0))))));
}

template <class Op>
int int_pair_loop(uint8_t*& z, const IntArg& la, const IntArg& ra, uint8_t*& l, uint8_t*& r, uint32_t count,
                  Ws& ws) {
  // int_pair_run is not instantiated for two single arguments, so these and counts below 2 take
  // the ordinary element loop with its full check.
  if ((la.step == 0 && ra.step == 0) || count < 2)
    return element_run(z, la, ra, l, r, count, [](double a, double b) { return Op::f(a, b); }, ws);
  if (la.step == 0)
    int_pair_run<Op, false, true>(z, la.p, ra.p, count);
  else if (ra.step == 0)
    int_pair_run<Op, true, false>(z, la.p, ra.p, count);
  else
    int_pair_run<Op, true, true>(z, la.p, ra.p, count);
  // The cursors are worked out from the count, in size_t so that the byte offset is not cut to 32
  // bits; a step of 0 leaves a single argument's cursor in place.
  z += 8 * size_t(count);
  l = la.p + size_t(la.step) * count;
  r = ra.p + size_t(ra.step) * count;
  poll_run(count, 0, count, ws);
  return 0;
}

// The element loop of a primitive; the plain arithmetic ones (which the
// retry of an integer overflow reaches with integer arguments) with the
// operation inline, the others through dyadic_flt_op.
template <class L, class R>
int element_loop(uint32_t primoff, uint8_t*& z, L la, R ra, uint8_t*& l, uint8_t*& r,
                 uint32_t count, Ws& ws) {
  const uint32_t label = prim_label(_prims_scalar_dyadic_f_ff, primoff);
  if (!has_element_op(label)) return K_ELEMENT_PATH;
  if constexpr (std::is_same_v<L, IntArg> && std::is_same_v<R, IntArg>) {
    // With fast_paths.arith off the selector is 0, so × + - end up in dyadic_flt_op below with the
    // same arithmetic. This needs the three labels to be non-zero.
    switch (fast_paths.arith ? label : 0) {
      case DF_TIMES: return int_pair_loop<TimesD>(z, la, ra, l, r, count, ws);
      case DF_PLUS: return int_pair_loop<PlusD>(z, la, ra, l, r, count, ws);
      case DF_MINUS: return int_pair_loop<MinusD>(z, la, ra, l, r, count, ws);
      default: break;
    }
  }
  switch (fast_paths.arith ? label : 0) {
    case DF_TIMES: return element_run(z, la, ra, l, r, count, [](double a, double b) { return a * b; }, ws);
    case DF_PLUS: return element_run(z, la, ra, l, r, count, [](double a, double b) { return a + b; }, ws);
    case DF_MINUS: return element_run(z, la, ra, l, r, count, [](double a, double b) { return a - b; }, ws);
    default:
      return element_run(z, la, ra, l, r, count,
                         [&](double a, double b) { return dyadic_flt_op(label, a, b, ws); }, ws);
  }
}

}  // namespace

double dyadic_flt_op(uint32_t label, double a, double b, Ws& ws) {
  switch (label) {
    case DF_FILL: return 0.0;
    case DF_TIMES: return a * b;
    case DF_PLUS: return a + b;
    case DF_MINUS: return a - b;
    case DF_MIN: return std::min(a, b);
    case DF_MAX: return std::max(a, b);
    case DF_LOG: return logffd(a, b, ws);
    case DF_POW: return starffd(a, b, ws);
    case DF_RES: return resffd(a, b, ws);
    case DF_CIRCLE: return circlffd(a, b, ws);
    case DF_DIV:
      // Zero is tested before dividing, since the quotient would be infinite or not-a-number: 0 ÷
      // 0 is defined as 1, and 3 ÷ 0 is a DOMAIN ERROR.
      if (b == 0.0) {
        if (a != 0.0) domner(ws);
        return 1.0;
      }
      return a / b;
    default: _qnd_flow_error_trap();
  }
}

int call_superopt_f_ff(uint32_t label, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv,
                       uint32_t radv, uint32_t count, Ws& ws) {
  switch (label) {
    case SF_TIMES: return mult_f_ff(z, l, r, ladv, radv, count, ws);
    case SF_PLUS: return plus_f_ff(z, l, r, ladv, radv, count, ws);
    case SF_MINUS: return minus_f_ff(z, l, r, ladv, radv, count, ws);
    case SF_MAX: return max_f_ff(z, l, r, ladv, radv, count, ws);
    case SF_MIN: return min_f_ff(z, l, r, ladv, radv, count, ws);
    case SF_DIV: return divd_f_ff(z, l, r, ladv, radv, count, ws);
    default: _qnd_flow_error_trap();
  }
}

int xdyfff(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  if (const uint32_t sup = prim_label(_prims_superopt_f_ff, primoff)) {
    call_superopt_f_ff(sup, z, l, r, lstep, rstep, count, ws);
    return 0;
  }
  return element_loop(primoff, z, DblArg{l, lstep}, DblArg{r, rstep}, l, r, count, ws);
}

int xdyiff(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  const uint32_t sup = prim_label(_prims_superopt_f_ff, primoff);
  // The whole-vector routines read doubles on both sides, so an integer argument qualifies only
  // when it is single and can be converted once. An advancing one is converted element by element
  // in element_loop.
  if (sup && rstep == 0) {  // the single integer as a double in a local word
    uint8_t local[8];
    std8(local, double(ldi(r)));
    // rl is a cursor of its own, so whatever the routine does to it, r stays on the caller's
    // integer.
    uint8_t* rl = local;
    call_superopt_f_ff(sup, z, l, rl, lstep, 0, count, ws);
    return 0;
  }
  return element_loop(primoff, z, DblArg{l, lstep}, IntArg{r, rstep}, l, r, count, ws);
}

int xdyfif(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  const uint32_t sup = prim_label(_prims_superopt_f_ff, primoff);
  if (sup && lstep == 0) {
    uint8_t local[8];
    std8(local, double(ldi(l)));
    uint8_t* ll = local;
    call_superopt_f_ff(sup, z, ll, r, 0, rstep, count, ws);
    return 0;
  }
  return element_loop(primoff, z, IntArg{l, lstep}, DblArg{r, rstep}, l, r, count, ws);
}

int xdyiif(uint32_t, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t lstep,
           uint32_t rstep, uint32_t count, Ws& ws) {
  // × + - can reach int_pair_loop from here, the one typed loop with IntArg on both sides.
  return element_loop(primoff, z, IntArg{l, lstep}, IntArg{r, rstep}, l, r, count, ws);
}

int xdybif(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t, uint32_t count, Ws& ws) {
  // The right step is left unnamed: a byte step cannot describe packed bits, and the flag decides
  // whether the bit repeats.
  return element_loop(primoff, z, IntArg{l, lstep}, BitArg{r, (kflags & KF_RIGHT_SINGLE) != 0},
                      l, r, count, ws);
}

int xdyibf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t,
           uint32_t rstep, uint32_t count, Ws& ws) {
  return element_loop(primoff, z, BitArg{l, (kflags & KF_LEFT_SINGLE) != 0}, IntArg{r, rstep},
                      l, r, count, ws);
}

int xdybff(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r,
           uint32_t lstep, uint32_t, uint32_t count, Ws& ws) {
  return element_loop(primoff, z, DblArg{l, lstep}, BitArg{r, (kflags & KF_RIGHT_SINGLE) != 0},
                      l, r, count, ws);
}

int xdyfbf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t,
           uint32_t rstep, uint32_t count, Ws& ws) {
  return element_loop(primoff, z, BitArg{l, (kflags & KF_LEFT_SINGLE) != 0}, DblArg{r, rstep},
                      l, r, count, ws);
}

int xdybbf(uint32_t kflags, uint32_t primoff, uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t,
           uint32_t, uint32_t count, Ws& ws) {
  // Each BitArg keeps its own position, so one side may repeat its bit while the other advances
  // through its words.
  return element_loop(primoff, z, BitArg{l, (kflags & KF_LEFT_SINGLE) != 0},
                      BitArg{r, (kflags & KF_RIGHT_SINGLE) != 0}, l, r, count, ws);
}

}  // namespace zolt
