// Randomised cross-check of the 80-bit software arithmetic against the host's
// x87 long double (the same number layout), over more than a million cases.
// The software truncates where the hardware rounds, so each result must lie
// within the error bound that the truncation rules allow.
#include <cmath>
#include <cstring>
#include <random>

#include "interp/kernel/typedmove.h"
#include "interp/scalar/flt80.h"
#include "support/testkit.h"

namespace zolt {
namespace {

static_assert(std::numeric_limits<long double>::digits == 64, "needs the x87 extended format");

long double to_ld(flt80 v) {
  uint8_t b[sizeof(long double)] = {};
  std::memcpy(b, &v.m, 8);
  std::memcpy(b + 8, &v.se, 2);
  long double x;
  std::memcpy(&x, b, sizeof x);
  return x;
}

flt80 from_ld(long double x) {
  uint8_t b[sizeof(long double)];
  std::memcpy(b, &x, sizeof x);
  flt80 v;
  std::memcpy(&v.m, b, 8);
  std::memcpy(&v.se, b + 8, 2);
  return v;
}

// |got - want| in units of 2^(e - 16383 - 63), e a biased exponent.
long double units(long double got, long double want, int e) {
  return std::fabs(got - want) / std::ldexp(1.0L, e - 16383 - 63);
}

class Random {
 public:
  explicit Random(uint64_t seed) : g_(seed) {}
  uint64_t bits() { return g_(); }
  int range(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g_); }
  flt80 value(int exp) {
    const uint64_t m = bits() | uint64_t(1) << 63;
    return mk80(uint16_t(exp | (bits() & 1 ? kSign80 : 0)), m);
  }

 private:
  std::mt19937_64 g_;
};

constexpr int kAddCases = 400000;
constexpr int kMulCases = 250000;
constexpr int kDivCases = 250000;
constexpr int kConvCases = 100000;

// The sum the truncation rules define, computed exactly in long double: A
// without its two low bits, plus B without its two low bits, brought down
// (towards minus infinity) to A's grid of four units. The sum has at most 63
// significant bits, so long double holds it exactly.
long double truncated_sum(flt80 l, flt80 r) {
  const bool lbig = l.exp() > r.exp() || (l.exp() == r.exp() && l.m >= r.m);
  const flt80 a = lbig ? l : r, b = lbig ? r : l;
  if (b.se == 0 || a.exp() - b.exp() > 61) return to_ld(a);
  const long double grid = std::ldexp(1.0L, int(a.exp()) - 16446 + 2);
  const long double ta = to_ld(mk80(a.se, a.m & ~uint64_t(3)));
  const long double tb = to_ld(mk80(b.se, b.m & ~uint64_t(3)));
  return ta + std::floor(tb / grid) * grid;
}

TEST(Flt80CrossCheck, Add) {
  Random rnd(1);
  int failures = 0;
  for (int i = 0; i < kAddCases && failures < 10; i++) {
    const int ea = rnd.range(16383 - 300, 16383 + 300);
    flt80 a = rnd.value(ea);
    // Exponent differences around the 61-place limit and equal exponents
    // (heavy cancellation) are the interesting ones.
    flt80 b = rnd.value(ea - rnd.range(-66, 66));
    if (i % 16 == 0) b.m = a.m ^ (rnd.bits() & 0xFFFF);  // nearly equal mantissas
    if (i % 1000 == 0) b = flt80{};
    flt80 z;
    ASSERT_EQ(add80(a, b, z), 4);
    // Exactly the truncated sum, normalised, and within 9 units of the
    // larger operand's last place of the rounded hardware sum.
    const long double want = to_ld(a) + to_ld(b);
    const int top = std::max(a.exp(), b.exp());
    const long double err = units(to_ld(z), want, top);
    if (to_ld(z) != truncated_sum(a, b) || err > 9 || (z.se != 0 && !(z.m >> 63))) {
      ADD_FAILURE() << std::hex << a.se << ":" << a.m << " + " << b.se << ":" << b.m << " -> "
                    << z.se << ":" << z.m << " error " << double(err);
      failures++;
    }
    if (z.m == 0) {
      EXPECT_EQ(z.se, 0);
    }
  }
}

TEST(Flt80CrossCheck, Subtract) {
  // minusd is plusd on the negated right operand.
  Random rnd(2);
  for (int i = 0; i < kAddCases / 4; i++) {
    const int ea = rnd.range(16000, 16800);
    const flt80 a = rnd.value(ea), b = rnd.value(ea - rnd.range(-3, 3));
    flt80 z;
    ASSERT_EQ(add80(a, neg80(b), z), 4);
    ASSERT_EQ(to_ld(z), truncated_sum(a, neg80(b))) << i;
    ASSERT_LE(units(to_ld(z), to_ld(a) - to_ld(b), std::max(a.exp(), b.exp())), 9) << i;
  }
}

TEST(Flt80CrossCheck, Multiply) {
  Random rnd(3);
  for (int i = 0; i < kMulCases; i++) {
    const flt80 a = rnd.value(rnd.range(16383 - 5000, 16383 + 5000));
    const flt80 b = rnd.value(rnd.range(16383 - 5000, 16383 + 5000));
    flt80 z;
    ASSERT_EQ(mul80(a, b, z), 4);
    const long double want = to_ld(a) * to_ld(b);
    ASSERT_TRUE(z.m >> 63);
    ASSERT_EQ(z.neg(), a.neg() != b.neg());
    // The upper half of the product, truncated: never above the exact
    // magnitude, less than two units below it.
    const long double below = (std::fabs(want) - std::fabs(to_ld(z))) / std::ldexp(1.0L, z.exp() - 16446);
    ASSERT_GE(below, -0.5L) << i;
    ASSERT_LE(below, 2.5L) << i;
  }
}

TEST(Flt80CrossCheck, Divide) {
  Random rnd(4);
  for (int i = 0; i < kDivCases; i++) {
    const flt80 a = rnd.value(rnd.range(16383 - 5000, 16383 + 5000));
    const flt80 b = rnd.value(rnd.range(16383 - 5000, 16383 + 5000));
    flt80 z;
    ASSERT_EQ(div80(a, b, z), 4);
    ASSERT_TRUE(z.m >> 63);
    ASSERT_EQ(z.neg(), a.neg() != b.neg());
    // Halved mantissas and a dropped remainder: a few units either way.
    ASSERT_LE(units(to_ld(z), to_ld(a) / to_ld(b), z.exp()), 6) << i;
  }
}

TEST(Flt80CrossCheck, IntegerConversions) {
  Random rnd(5);
  for (int i = 0; i < kConvCases; i++) {
    const int32_t n = i < 64 ? int32_t(uint32_t(1) << (i % 32)) * (i < 32 ? 1 : -1)
                             : int32_t(uint32_t(rnd.bits()) >> rnd.range(0, 31));
    const flt80 f = intflt(n);
    ASSERT_EQ(to_ld(f), (long double)n) << n;
    ASSERT_EQ(intdbl(n), double(n)) << n;
    int32_t back;
    ASSERT_EQ(fltint(f, back), 4);
    ASSERT_EQ(back, n);
  }
}

TEST(Flt80CrossCheck, IntegralTestMargins) {
  // Values a few hundred thousand units of the last place from an integer:
  // integral when at most 0x80000 units above or 0x7FFFF below one, within
  // the 32-bit range.
  Random rnd(6);
  int accepted = 0;
  for (int i = 0; i < kConvCases; i++) {
    const int64_t k = int64_t(int32_t(rnd.bits())) >> rnd.range(0, 31);
    const int64_t k2 = i % 50 == 0 ? k + (int64_t(1) << 31) * (k < 0 ? -1 : 1) : k;
    const long double base = (long double)k2;
    const int e = k2 == 0 ? rnd.range(-60, 0) : int(std::ilogb(base));
    const long double ulp = std::ldexp(1.0L, e - 63);
    const long double x = base + ulp * rnd.range(-0x100000, 0x100000);
    const flt80 f = from_ld(x);
    int32_t got = 0;
    const int r = fltint(f, got);
    bool want_ok;
    long double want = 0;
    const int fe = int(f.exp()) - 16383;
    if (f.se == 0 || fe <= -47) {
      want_ok = true;
    } else {
      want = std::nearbyint(x);
      const long double diff = x - want, u = std::ldexp(1.0L, fe - 63);
      want_ok = want >= -2147483648.0L && want <= 2147483647.0L &&
                (diff >= 0 ? diff <= 0x80000 * u : -diff <= 0x7FFFF * u);
    }
    ASSERT_EQ(r, want_ok ? 4 : 0) << double(x);
    if (want_ok) {
      ASSERT_EQ(got, (long double)want) << double(x);
      accepted++;
    }
  }
  // Both outcomes occur often enough to test the margins.
  EXPECT_GT(accepted, kConvCases / 5);
  EXPECT_LT(accepted, kConvCases * 4 / 5);
}

TEST(Flt80CrossCheck, DoubleConversions) {
  test::Workspace w;
  Ws& ws = w.ws();
  Random rnd(7);
  for (int i = 0; i < kConvCases; i++) {
    // A normal double: exact as flt80.
    uint64_t bits = rnd.bits();
    const uint64_t ex = 1 + bits % 2046;
    bits = (bits & 0x800FFFFFFFFFFFFFull) | ex << 52;
    const double d = std::bit_cast<double>(bits);
    const flt80 f = fltdbl(d);
    ASSERT_EQ(to_ld(f), (long double)d);
    ASSERT_EQ(dblflt(f, ws), d);
    // A flt80 inside the double range comes back truncated towards zero.
    const flt80 g = rnd.value(rnd.range(16383 - 1022, 16383 + 1023));
    const long double x = to_ld(g);
    double want = double(x);
    if (std::fabs((long double)want) > std::fabs(x)) want = std::nextafter(want, 0.0);
    ASSERT_EQ(dblflt(g, ws), want);
    int32_t n, m;
    ASSERT_EQ(dblint(d, n), fltint(f, m));
  }
}

}  // namespace
}  // namespace zolt
