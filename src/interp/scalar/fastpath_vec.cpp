// Whole-vector loops of the double fast path and the integer comparisons.
#include "interp/scalar/fastpath_vec.h"

#include "interp/scalar/kernel_support.h"

namespace zolt {

using namespace kern;

namespace {

// Double loops: every result is stored with a negative zero made positive,
// and the test for an infinite or not-a-number result is gathered over the
// whole vector (as a select, so that the loop stays branch-free and
// vectorises); the error raised is the same.
inline double flag_if(bool cond, double bad) { return cond ? 1.0 : bad; }
// v - v is 0 for a finite v and not-a-number for an infinity or a not-a-number, so the comparison
// flags just those. This needs strict IEEE arithmetic: a compiler allowed to fold v - v to 0 would
// lose the error.
struct PlusF {
  static double apply(double a, double b, double& bad) {
    const double v = a + b;
    bad = flag_if(v - v != 0.0, bad);
    return poszero(v);
  }
};
struct MinusF {
  static double apply(double a, double b, double& bad) {
    const double v = a - b;
    bad = flag_if(v - v != 0.0, bad);
    return poszero(v);
  }
};
struct MultF {
  static double apply(double a, double b, double& bad) {
    const double v = a * b;
    bad = flag_if(v - v != 0.0, bad);
    return poszero(v);
  }
};
struct DivF {
  static double apply(double a, double b, double& bad) {
    // A zero divisor is split by dividend: 0 / 0 is set to 1.0 before it can become not-a-number,
    // while 5 / 0 is left to give an infinity, which the next line flags.
    const double v = b == 0.0 ? (a == 0.0 ? 1.0 : a / b) : a / b;
    bad = flag_if(v - v != 0.0, bad);
    return poszero(v);
  }
};
// The choice rests on the sign of b - a, which stays right even when the difference overflows to
// an infinity. Equal operands give b. The result is one of the operands as it stands, so bad is
// left alone.
struct MaxF {
  static double apply(double a, double b, double&) { return b - a >= 0 ? b : a; }
};
struct MinF {
  static double apply(double a, double b, double&) { return b - a <= 0 ? b : a; }
};

// Runs Op over n elements and returns 0.0, or 1.0 once one result has been flagged. An operand
// whose flag is false is reloaded from offset 0 for each element. __restrict promises that the
// result overlaps neither operand. With n = 35 the blocks cover elements 0 to 31 and the tail 32
// to 34.
template <class Op, bool LAdv, bool RAdv>
inline double double_run(uint8_t* __restrict zp, const uint8_t* __restrict lp,
                         const uint8_t* __restrict rp, size_t n) {
  double bad = 0.0;
  size_t i = 0;
  for (; i + kBlock <= n; i += kBlock)
    for (size_t j = 0; j < kBlock; ++j) {
      const size_t k = i + j;
      std8(zp + 8 * k, Op::apply(ldd(lp + (LAdv ? 8 * k : 0)), ldd(rp + (RAdv ? 8 * k : 0)), bad));
    }
  for (; i < n; ++i)
    std8(zp + 8 * i, Op::apply(ldd(lp + (LAdv ? 8 * i : 0)), ldd(rp + (RAdv ? 8 * i : 0)), bad));
  return bad;
}

// Turns the run-time advance flags into template arguments, so the inner loop tests neither. ladv
// is looked at first: with both flags 0, r is still read and moved as a vector. No poll is made
// here; ws serves only to raise the error.
template <class Op>
int double_loop(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
                uint32_t count, Ws& ws) {
  const size_t n = count;
  if (n == 0) return 0;
  double bad;
  if (ladv == 0) {
    bad = double_run<Op, false, true>(z, l, r, n);
    r += 8 * n;
  } else if (radv == 0) {
    bad = double_run<Op, true, false>(z, l, r, n);
    l += 8 * n;
  } else {
    bad = double_run<Op, true, true>(z, l, r, n);
    l += 8 * n;
    r += 8 * n;
  }
  z += 8 * n;
  // The error comes after the whole vector has been stored and the cursors moved, so results
  // before and after the offending element are already in place.
  if (bad != 0.0) domner(ws);
  return 0;
}

struct EqI {
  static bool test(int32_t a, int32_t b) { return a == b; }
};
struct NeI {
  static bool test(int32_t a, int32_t b) { return a != b; }
};
struct LtI {
  static bool test(int32_t a, int32_t b) { return a < b; }
};
struct LeI {
  static bool test(int32_t a, int32_t b) { return a <= b; }
};

// k comparisons (k <= 32) packed into one word, the first in the top bit and
// unused low bits 0: the tests are made into bytes (a loop the compiler
// vectorises) and the bytes packed eight at a time.
template <class Cmp, bool LAdv, bool RAdv>
inline uint32_t compare_word(const uint8_t* __restrict lp, const uint8_t* __restrict rp,
                             uint32_t k) {
  alignas(8) uint8_t t[32];
  // A full word gets its own loop, free of the j < k test. In the other loop that test comes
  // first, so no element past k is loaded and its byte becomes 0. With k = 3 and outcomes 1, 0, 1
  // the word is 0xA0000000.
  if (k == 32) {
    for (uint32_t j = 0; j < 32; ++j)
      t[j] = Cmp::test(ldi(lp + (LAdv ? 4 * j : 0)), ldi(rp + (RAdv ? 4 * j : 0)));
  } else {
    for (uint32_t j = 0; j < 32; ++j)
      t[j] = j < k && Cmp::test(ldi(lp + (LAdv ? 4 * j : 0)), ldi(rp + (RAdv ? 4 * j : 0)));
  }
  return pack32(t);
}

// Works on local copies of the cursors and writes them back at the end. For count = 70, two full
// words move z by 8 bytes, the last 6 results go into a third word that z is left pointing at, and
// an advancing operand moves 280 bytes.
template <class Cmp, bool LAdv, bool RAdv>
void compare_run(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t count, Ws& ws) {
  uint8_t* zp = z;
  const uint8_t* lp = l;
  const uint8_t* rp = r;
  const uint32_t full = count / 32;
  uint64_t done = 0;
  // Whole words, 2048 words (65536 elements) between looks at the poll.
  for (uint32_t w = 0; w < full;) {
    const uint32_t end = w + 2048 < full ? w + 2048 : full;
    for (; w < end; ++w) {
      stw(zp, compare_word<Cmp, LAdv, RAdv>(lp, rp, 32));
      zp += 4;
      if (LAdv) lp += 128;
      if (RAdv) rp += 128;
    }
    // The batch size equals the poll spacing, so a batch holds at most one poll. For count =
    // 100000 the polls fall on elements 34463 and 99999, counted from 0: one in the first batch,
    // one in the second.
    poll_run(count, done, uint64_t(w) * 32, ws);
    done = uint64_t(w) * 32;
  }
  if (const uint32_t rest = count % 32) {
    stw(zp, compare_word<Cmp, LAdv, RAdv>(lp, rp, rest));
    if (LAdv) lp += 4 * rest;
    if (RAdv) rp += 4 * rest;
    poll_run(count, done, count, ws);
  }
  z = zp;
  // The cursor of a single operand stays on its value.
  if (LAdv) l = const_cast<uint8_t*>(lp);
  if (RAdv) r = const_cast<uint8_t*>(rp);
}

template <class Cmp>
int compare_loop(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
                 uint32_t count, Ws& ws) {
  if (ladv == 0)
    compare_run<Cmp, false, true>(z, l, r, count, ws);
  else if (radv == 0)
    compare_run<Cmp, true, false>(z, l, r, count, ws);
  else
    compare_run<Cmp, true, true>(z, l, r, count, ws);
  return 0;
}

}  // namespace

// These entry points only bind the operation at compile time, so that it can be inlined into the
// loop.
int plus_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws) {
  return double_loop<PlusF>(z, l, r, ladv, radv, count, ws);
}
int minus_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
               uint32_t count, Ws& ws) {
  return double_loop<MinusF>(z, l, r, ladv, radv, count, ws);
}
int mult_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws) {
  return double_loop<MultF>(z, l, r, ladv, radv, count, ws);
}
int divd_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
              uint32_t count, Ws& ws) {
  return double_loop<DivF>(z, l, r, ladv, radv, count, ws);
}
int max_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws) {
  return double_loop<MaxF>(z, l, r, ladv, radv, count, ws);
}
int min_f_ff(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws) {
  return double_loop<MinF>(z, l, r, ladv, radv, count, ws);
}

int equal_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
               uint32_t count, Ws& ws) {
  return compare_loop<EqI>(z, l, r, ladv, radv, count, ws);
}
int nequal_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
                uint32_t count, Ws& ws) {
  return compare_loop<NeI>(z, l, r, ladv, radv, count, ws);
}
int lt_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
            uint32_t count, Ws& ws) {
  return compare_loop<LtI>(z, l, r, ladv, radv, count, ws);
}
int lte_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws) {
  return compare_loop<LeI>(z, l, r, ladv, radv, count, ws);
}
int gt_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
            uint32_t count, Ws& ws) {
  // l > r is the same as r < l. Each flag must travel with its cursor; as the cursors are
  // references, the caller's l and r still advance correctly.
  return lt_b_ii(z, r, l, radv, ladv, count, ws);
}
int gte_b_ii(uint8_t*& z, uint8_t*& l, uint8_t*& r, uint32_t ladv, uint32_t radv,
             uint32_t count, Ws& ws) {
  return lte_b_ii(z, r, l, radv, ladv, count, ws);
}

}  // namespace zolt
