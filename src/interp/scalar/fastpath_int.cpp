// Integer element routines of the scalar primitives.
#include "interp/scalar/fastpath_int.h"

#include <algorithm>
#include <bit>

#include "interp/kernel/errors.h"
#include "interp/scalar/kernels_int.h"

namespace zolt {

// Computes scalar primitives on 32-bit integers, writing the result over the left (or only)
// operand and returning 0. A return of 4 means no integer result was produced, mostly because a
// value would not fit. The operand may by then be overwritten, as in minusf, so a second attempt
// needs a saved copy. Only factfm raises an error itself, for a negative argument.
int plusdf(int32_t& l, int32_t r, Ws&) { return add32(l, r) ? 4 : 0; }

int minusf(int32_t& l, int32_t r, Ws&) {
  const int64_t d = int64_t(l) - r;
  l = int32_t(uint32_t(d));
  return d != l ? 4 : 0;
}

int multfd(int32_t& l, int32_t r, Ws&) { return mul32(l, r) ? 4 : 0; }

int maxfd(int32_t& l, int32_t r, Ws&) {
  l = std::max(l, r);
  return 0;
}

int minfd(int32_t& l, int32_t r, Ws&) {
  l = std::min(l, r);
  return 0;
}

int sfillfi(int32_t& l, int32_t, Ws&) {
  l = 0;
  return 0;
}

int resfd(int32_t& l, int32_t r, Ws&) {
  if (l == 0) {  // 0|r is r
    l = r;
    return 0;
  }
  // INT32_MIN has no positive int32_t counterpart, so the negations below would overflow.
  if (l == INT32_MIN) return 4;
  if (r == 0) {
    l = 0;
    return 0;
  }
  if (r == INT32_MIN) return 4;
  const uint32_t al = uint32_t(l < 0 ? -l : l), ar = uint32_t(r < 0 ? -r : r);
  int32_t q = int32_t(ar / al);
  // Rounds the quotient toward minus infinity, so the residue takes the sign of l: 3|¯7 has q = 2,
  // then ¯3, and ¯7 + 9 = 2.
  if ((l < 0) != (r < 0)) {
    if (uint64_t(ar) != uint64_t(uint32_t(q)) * al) q += 1;
    q = -q;
  }
  if (mul32(q, l)) return 4;  // q × l
  l = int32_t(uint32_t(r) - uint32_t(q));
  return 0;
}

int starfd(int32_t& l, int32_t r, Ws&) {
  int32_t b = l;
  int32_t n = r;
  if (n == 0) {
    l = 1;
    return 0;
  }
  if (n == 1) return 0;
  if (n < 0) return 4;
  if (b == 0 || b == 1) return 0;  // their powers are themselves
  if (n >= 31) return 4;
  switch (b) {  // powers of two by shifting
    case 2:
    case 4:
    case 8:
    case 16:
    case 32: {
      const int k = std::countr_zero(uint32_t(b));
      if (k * n > 30) return 4;
      l = int32_t(1) << (k * n);
      return 0;
    }
    default:
      break;
  }
  int32_t result = 1;
  while (n > 0) {
    if (n & 1) {
      if (mul32(result, b)) return 4;
    }
    n >>= 1;
    // The last squaring is skipped because its unused value could overflow: 3*16 ends with b =
    // 43046721.
    if (n > 0 && mul32(b, b)) return 4;
  }
  l = result;
  return 0;
}

int factfd(int32_t& l, int32_t r, Ws& ws) {
  const int32_t a = l, b = r;
  if (a < 0 && b < 0) {
    if (a > b) {
      l = 0;
      return 0;
    }
    // Widened because -b overflows for INT32_MIN. With a = ¯4, b = ¯3 this takes 2!3 = 3, negated
    // as b - a is odd.
    int32_t t = int32_t(-(int64_t(b) + 1));  // |b+1| ! |a+1|
    const int32_t u = int32_t(-(int64_t(a) + 1));
    if (factfd(t, u, ws)) return 4;
    l = ((int64_t(b) - a) & 1) ? -t : t;
    return 0;
  }
  if (a < 0) {  // b >= 0
    l = 0;
    return 0;
  }
  if (b < 0) {  // a ! (a - b - 1)
    const int64_t m = int64_t(a) - b - 1;
    if (m > INT32_MAX) return 4;
    int32_t t = a;
    if (factfd(t, int32_t(m), ws)) return 4;
    l = (a & 1) ? -t : t;
    return 0;
  }
  if (a > b) {
    l = 0;
    return 0;
  }
  if (a == b || a == 0) {
    l = 1;
    return 0;
  }
  const int32_t k = std::min(a, b - a), m = std::max(a, b - a);
  // 12! is the largest factorial that fits. For 5!10, 10×9×8×7×6 = 30240, over 120, gives 252; an
  // overflowing product returns 4 even if the quotient would fit.
  if (k > 12) return 4;
  // b × (b-1) × ... × (m+1), k factors, then divided exactly by k!.
  int32_t p = 1;
  for (int32_t f = b; f > m; --f)
    if (mul32(p, f)) return 4;
  l = p / the_answer[k];
  return 0;
}

int factfm(int32_t& x, Ws& ws) {
  if (x > 12) return 4;
  if (x < 0) domner(ws);
  x = the_answer[x];
  return 0;
}

int minusfm(int32_t& x, Ws&) {
  if (x == INT32_MIN) return 4;
  x = -x;
  return 0;
}
int resfm(int32_t& x, Ws&) {
  if (x == INT32_MIN) return 4;
  if (x < 0) x = -x;
  return 0;
}
int multfm(int32_t& x, Ws&) {
  x = (x > 0) - (x < 0);
  return 0;
}
int plusmf(int32_t&, Ws&) { return 0; }
int maxfm(int32_t&, Ws&) { return 0; }
int minfm(int32_t&, Ws&) { return 0; }
int sfillfim(int32_t& x, Ws&) {
  x = 0;
  return 0;
}

}  // namespace zolt
