// The scalar dispatch across storage types and tiers: the tolerance tables in
// the double tier (typed loops) and the 80-bit tier (element path), the same
// values held as booleans, integers and doubles giving the same results, and
// every scalar primitive on every pair of storage types checked against the
// element path on random values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "interp/kernel/wsobj.h"
#include "support/dispatchkit.h"

namespace zolt::test {
namespace {

constexpr uint8_t B = T_BOOL, I = T_INT, F = T_FLT, C = T_CHR;

// Primitive numbers.
enum : uint8_t {
  kNor = 14, kNand = 15, kLog = 21, kFact = 30, kFill = 32, kLt = 35, kLe = 36, kEq = 37, kGt = 38,
  kOr = 40, kAnd = 41, kNe = 42, kDiv = 43, kPlus = 45, kTimes = 61, kFloor = 68, kMag = 77,
  kCircle = 79, kStar = 80, kRoll = 81, kCeil = 83, kNot = 84, kGe = 94, kMinus = 95,
};

class ScalarDispatch : public WsTest {
 protected:
  // Both tiers of one comparison of doubles: the typed loop and the element path.
  void both_tiers(double l, uint8_t k, double r, int expected, const std::string& what) {
    for (bool elements : {false, true}) {
      const Outcome o = call_dyadic(ws, scal(F, l), k, scal(F, r), elements);
      ASSERT_EQ(o.error, 0) << what;
      EXPECT_EQ(o.z.v.at(0), expected) << what << (elements ? " (80-bit tier)" : " (double tier)");
    }
  }
};

TEST_F(ScalarDispatch, ToleranceTablesInBothTiers) {
  const double near = 1 + 1e-14, far = 1 + 1e-12;
  both_tiers(1, kEq, near, 1, "1=1+1E¯14");
  both_tiers(1, kEq, far, 0, "1=1+1E¯12");
  both_tiers(1, kNe, near, 0, "1≠1+1E¯14");
  both_tiers(1, kGe, near, 1, "1≥1+1E¯14");
  both_tiers(1, kLt, near, 0, "1<1+1E¯14");
  both_tiers(near, kLe, 1, 1, "(1+1E¯14)≤1");
  both_tiers(near, kGt, 1, 0, "(1+1E¯14)>1");
  both_tiers(1, kLt, far, 1, "1<1+1E¯12");
  both_tiers(0, kEq, 1e-20, 0, "0=1E¯20");
  both_tiers(0, kEq, -1e-20, 0, "0=¯1E¯20");
  both_tiers(0.99999999999999, kEq, 1, 1, "0.99999999999999=1");
  both_tiers(1e-300, kEq, 1.00000000000001e-300, 1, "relative however small");
  set_ct(ws, 0);
  both_tiers(1, kEq, near, 0, "⎕CT 0: 1=1+1E¯14");
  both_tiers(1, kGe, near, 0, "⎕CT 0: 1≥1+1E¯14");
  both_tiers(1, kLt, near, 1, "⎕CT 0: 1<1+1E¯14");
  both_tiers(2, kEq, 2, 1, "⎕CT 0: 2=2");
}

TEST_F(ScalarDispatch, IntegersAndCharactersCompareExactly) {
  set_ct(ws, 0.5);
  for (bool elements : {false, true}) {
    EXPECT_EQ(call_dyadic(ws, scal(I, 2), kEq, scal(I, 3), elements).z.v, std::vector<double>{0});
    EXPECT_EQ(call_dyadic(ws, scal(B, 1), kGe, scal(I, 2), elements).z.v, std::vector<double>{0});
    // The one mandated difference by storage: tolerance applies only where a
    // floating-point value takes part.
    EXPECT_EQ(call_dyadic(ws, scal(F, 2), kEq, scal(I, 3), elements).z.v, std::vector<double>{1});
    EXPECT_EQ(call_dyadic(ws, chars("A"), kEq, scal(I, 65), elements).z.v, std::vector<double>{0});
    EXPECT_EQ(call_dyadic(ws, chars("AB"), kEq, chars("AC"), elements).z.v, (std::vector<double>{1, 0}));
  }
}

// Results that must not depend on the storage or the tier.
TEST_F(ScalarDispatch, LogOfOneAndTheCircleSelector) {
  for (bool elements : {false, true}) {
    const std::string tier = elements ? " (80-bit tier)" : " (double tier)";
    for (uint8_t t : {I, F}) {
      const Outcome o = call_dyadic(ws, scal(t, 1), kLog, scal(t, 1), elements);
      ASSERT_EQ(o.error, 0) << tier;
      EXPECT_EQ(o.z.v, std::vector<double>{1}) << tier;
    }
    EXPECT_EQ(call_dyadic(ws, scal(F, 2), kLog, scal(F, 1), elements).z.v, std::vector<double>{0}) << tier;
    EXPECT_EQ(call_dyadic(ws, scal(F, 1), kLog, scal(F, 2), elements).error, 12) << tier;
    // The selector is read by the near-integer rule of every integer
    // argument: 1E¯14 from an integer is that integer, 1E¯13 is not.
    const double cos1 = std::cos(1.0);
    for (double sel : {2.0000000000001, 1.99999999999999}) {
      const Outcome o = call_dyadic(ws, scal(F, sel), kCircle, scal(F, 1), elements);
      ASSERT_EQ(o.error, 0) << sel << tier;
      EXPECT_NEAR(o.z.v.at(0), cos1, 1e-15) << sel << tier;
    }
    for (double sel : {2.000000000001, 1.9999999999999, 1.5})
      EXPECT_EQ(call_dyadic(ws, scal(F, sel), kCircle, scal(F, 1), elements).error, 12) << sel << tier;
    EXPECT_EQ(call_dyadic(ws, scal(I, 8), kCircle, scal(F, 1), elements).error, 12) << tier;
  }
}

TEST_F(ScalarDispatch, FloorNeverAboveCeiling) {
  for (double ct : {1e-13, 0.1, 0.5, 0.9}) {
    set_ct(ws, ct);
    const Val x = vec(F, {2.2, 2.5, 2.95, -2.2, -2.5, -2.95, 0.4, -0.6, 7.05, 1e9 + 0.5});
    const Outcome lo = call_monadic(ws, kFloor, x), hi = call_monadic(ws, kCeil, x);
    ASSERT_EQ(lo.error, 0);
    ASSERT_EQ(hi.error, 0);
    for (size_t i = 0; i < x.v.size(); ++i) {
      EXPECT_LE(lo.z.v[i], hi.z.v[i]) << "⎕CT " << ct << " x " << x.v[i];
      EXPECT_LE(hi.z.v[i] - lo.z.v[i], 1) << "⎕CT " << ct << " x " << x.v[i];
    }
    // The 80-bit tier follows the same rule.
    EXPECT_EQ(call_monadic(ws, kFloor, x, true).z, lo.z) << "⎕CT " << ct;
    EXPECT_EQ(call_monadic(ws, kCeil, x, true).z, hi.z) << "⎕CT " << ct;
  }
  set_ct(ws, 0.5);  // ⌈2.2 is 3: the difference 0.2 is not below 0.1
  EXPECT_EQ(call_monadic(ws, kCeil, scal(F, 2.2)).z.v, std::vector<double>{3});
  EXPECT_EQ(call_monadic(ws, kFloor, scal(F, 2.2)).z.v, std::vector<double>{2});
}

// ---- The same values in every storage that holds them -------------------

bool all_bool(const std::vector<double>& v) {
  for (double x : v)
    if (x != 0 && x != 1) return false;
  return true;
}
bool all_int(const std::vector<double>& v) {
  for (double x : v)
    if (x != std::floor(x) || std::fabs(x) > 2147483647) return false;
  return true;
}
std::vector<uint8_t> storages(const std::vector<double>& v) {
  std::vector<uint8_t> s;
  if (all_bool(v)) s.push_back(B);
  if (all_int(v)) s.push_back(I);
  s.push_back(F);
  return s;
}

// Values agree: exactly for integers, within rounding for floating results
// (the 80-bit tier truncates where doubles round), relative to the larger of
// the results and `opscale`, the largest operand magnitude (a residue of a
// large number keeps only the precision of that number). Answers "" or the
// first difference.
std::string differs(const Val& a, const Val& b, double opscale) {
  if (a.shape != b.shape || a.v.size() != b.v.size()) return show(a) + " against " + show(b);
  for (size_t i = 0; i < a.v.size(); ++i) {
    const double x = a.v[i], y = b.v[i];
    if (x == y) continue;
    const double scale = std::max({1.0, std::fabs(x), std::fabs(y), opscale});
    if ((a.type == F || b.type == F) && std::fabs(x - y) <= 1e-13 * scale) continue;
    char buf[120];
    std::snprintf(buf, sizeof buf, "element %zu: %.17g against %.17g", i, x, y);
    return buf;
  }
  return "";
}

std::string same_outcome(const Outcome& ref, const Outcome& o, double opscale = 1) {
  if (ref.error != o.error) return "errors " + std::to_string(ref.error) + " and " + std::to_string(o.error);
  return ref.error == 0 ? differs(ref.z, o.z, opscale) : "";
}

double magnitude(const Val& a) {
  double m = 0;
  for (double x : a.v) m = std::max(m, std::fabs(x));
  return m;
}

struct Case {
  uint8_t k;
  std::vector<double> l, r;  // l empty: monadic
};

TEST_F(ScalarDispatch, SameValuesInEveryStorageAndTier) {
  const std::vector<Case> cases = {
      {kPlus, {0, 1, 1, 0}, {1, 1, 0, 0}},       {kMinus, {0, 1, 1, 0}, {1, 1, 0, 0}},
      {kTimes, {3, -2, 0, 7}, {2, 2, 5, -3}},    {kDiv, {3, -2, 0, 7}, {2, 4, 0, -1}},
      {kCeil, {3, -2, 0, 1}, {2, 2, 5, -3}},     {kFloor, {3, -2, 0, 1}, {2, 2, 5, -3}},
      {kMag, {3, -3, 0, 5}, {-7, 7, 5, 0}},      {kStar, {2, 3, 0, -1, 1}, {3, 2, 0, 2, 0}},
      {kFact, {0, 1, 2, 3}, {5, 4, 3, 3}},       {kCircle, {1, 2, 3, 0, -1}, {1, 0, 1, 1, 1}},
      {kLog, {2, 10, 1}, {8, 100, 1}},           {kFill, {1, 2}, {3, 4}},
      {kEq, {0, 1, 2, 3}, {0, 1, 3, 3}},         {kNe, {0, 1, 2, 3}, {0, 1, 3, 3}},
      {kLt, {0, 1, 2, 3}, {1, 1, 3, -3}},        {kLe, {0, 1, 2, 3}, {1, 1, 3, -3}},
      {kGt, {0, 1, 2, 3}, {1, 1, 3, -3}},        {kGe, {0, 1, 2, 3}, {1, 1, 3, -3}},
      {kAnd, {0, 1, 1, 0}, {1, 1, 0, 0}},        {kOr, {0, 1, 1, 0}, {1, 1, 0, 0}},
      {kNand, {0, 1, 1, 0}, {1, 1, 0, 0}},       {kNor, {0, 1, 1, 0}, {1, 1, 0, 0}},
      {kAnd, {0, 1, 2}, {1, 1, 1}},              {kPlus, {2147483647, 1}, {1, 1}},
      {kTimes, {65536, 2}, {65536, 3}},          {kStar, {2, 3}, {31, 2}},
      {kPlus, {}, {0, 1, 3, -4}},                {kMinus, {}, {0, 1, 3, -4}},
      {kTimes, {}, {0, 1, 3, -4}},               {kDiv, {}, {1, 2, -4}},
      {kFloor, {}, {0, 1, 3, -4}},               {kCeil, {}, {0, 1, 3, -4}},
      {kMag, {}, {0, 1, 3, -4}},                 {kStar, {}, {0, 1, -2}},
      {kFact, {}, {0, 1, 5}},                    {kCircle, {}, {0, 1, 2}},
      {kLog, {}, {1, 2, 10}},                    {kNot, {}, {0, 1, 1}},
      {kFill, {}, {0, 1, 7}},                    {kNot, {}, {0, 2}},
      {kFloor, {}, {2.5, -2.5, 0.5}},            {kDiv, {}, {0, 1}},
  };
  for (const Case& c : cases) {
    const bool monadic = c.l.empty();
    const std::string what = "primitive " + std::to_string(c.k) + (monadic ? " monadic" : " dyadic");
    Outcome ref;
    bool have_ref = false;
    auto check = [&](const Outcome& o, const std::string& how) {
      if (!have_ref) {
        ref = o;
        have_ref = true;
        return;
      }
      EXPECT_EQ(same_outcome(ref, o), "") << what << " " << how;
    };
    for (uint8_t rt : storages(c.r)) {
      if (monadic) {
        check(call_monadic(ws, c.k, vec(rt, c.r)), "typed, right type " + std::to_string(rt));
        check(call_monadic(ws, c.k, vec(rt, c.r), true), "element path, right type " + std::to_string(rt));
        continue;
      }
      for (uint8_t lt : storages(c.l)) {
        const std::string types = " types " + std::to_string(lt) + "," + std::to_string(rt);
        check(call_dyadic(ws, vec(lt, c.l), c.k, vec(rt, c.r)), "typed" + types);
        check(call_dyadic(ws, vec(lt, c.l), c.k, vec(rt, c.r), true), "element path" + types);
        // A single left element extended, in both tiers.
        const Val l1 = scal(lt, c.l[0]);
        const Outcome s = call_dyadic(ws, l1, c.k, vec(rt, c.r));
        EXPECT_EQ(same_outcome(s, call_dyadic(ws, l1, c.k, vec(rt, c.r), true)), "")
            << what << " single left" << types;
      }
    }
  }
}

// ---- Every primitive on every pair of storage types, random values ------

// Random values of one storage type suited to the primitive's domain.
class Values {
 public:
  explicit Values(uint32_t seed) : g_(seed) {}
  double pick(uint8_t k, uint8_t type, bool left) {
    if (type == B) return double(g_() & 1);
    if (type == C) return double(65 + g_() % 4);
    const bool flt = type == F;
    switch (k) {
      case kOr: case kAnd: case kNand: case kNor: case kNot:
        return double(g_() & 1);
      case kFact:
        return flt ? frac(0, 8) : double(g_() % 11);
      case kStar:
        return left ? (flt ? frac(0.1, 4) : double(g_() % 7)) : (flt ? frac(-3, 3) : double(g_() % 9));
      case kLog:
        return flt ? frac(0.01, 50) : double(1 + g_() % 40);
      case kCircle:
        if (left) return double(int(g_() % 7) - 3);  // ¯3 to 3
        return flt ? frac(-0.9, 0.9) : double(int(g_() % 3) - 1);
      case kDiv:
        if (!left) return nonzero(flt);
        break;
      case kRoll:
        return double(1 + g_() % 50);
      default: break;
    }
    return flt ? frac(-1000, 1000) : big_or_small();
  }

 private:
  double frac(double lo, double hi) { return lo + (hi - lo) * (double(g_() % 1000000) / 1000000.0); }
  double nonzero(bool flt) {
    const double x = flt ? frac(-50, 50) : double(int(g_() % 41) - 20);
    return x == 0 ? 3 : x;
  }
  double big_or_small() {
    switch (g_() % 8) {
      case 0: return double(int32_t(g_()));  // anywhere in the 32-bit range
      case 1: return 0;
      default: return double(int(g_() % 201) - 100);
    }
  }
  std::mt19937 g_;
};

constexpr uint8_t kDyadicScalars[] = {kNor, kNand, kLog, kFact, kFill, kLt, kLe, kEq, kGt, kOr, kAnd,
                                      kNe, kDiv, kPlus, kTimes, kFloor, kMag, kCircle, kStar, kCeil,
                                      kGe, kMinus};
constexpr uint8_t kMonadicScalars[] = {kLog, kFact, kFill, kDiv, kPlus, kTimes, kFloor, kMag,
                                       kCircle, kStar, kCeil, kNot, kMinus, kRoll};

// The typed loop against the element path on the same arguments: the same
// error, or the same storage type and the same values. The allowed
// difference: the integer residue and binomial give up on an operand or an
// intermediate product beyond 32 bits (¯2147483648, q × left for residue; a
// smaller part above 12 or an overflowing product for binomial) and redo the
// primitive in floating point, where the element path keeps the integer.
std::string same_in_both_tiers(uint8_t k, const Outcome& slow, const Outcome& typed, double opscale) {
  const bool redone = (k == kMag || k == kFact) && slow.z.type == I && typed.z.type == F;
  if (slow.error == 0 && typed.error == 0 && slow.z.type != typed.z.type && !redone)
    return "result types " + std::to_string(slow.z.type) + " and " + std::to_string(typed.z.type);
  return same_outcome(slow, typed, opscale);
}

// The allowed difference itself: the same values, a float result from the
// integer loop and an integer one from the element path.
TEST_F(ScalarDispatch, IntegerResidueAndBinomialRedoneInFloat) {
  const struct {
    uint8_t k;
    double l, r;
  } cases[] = {{kMag, -2, 2147483647}, {kMag, 5, -2147483648.0}, {kMag, -2147483648.0, 5},
               {kFact, 13, 26}, {kFact, 3, 2000}};
  for (const auto& c : cases) {
    const Outcome typed = call_dyadic(ws, scal(I, c.l), c.k, scal(I, c.r));
    const Outcome slow = call_dyadic(ws, scal(I, c.l), c.k, scal(I, c.r), true);
    ASSERT_EQ(typed.error, 0);
    ASSERT_EQ(slow.error, 0);
    EXPECT_EQ(typed.z.type, F) << int(c.k) << " " << c.l << " " << c.r;
    EXPECT_EQ(slow.z.type, I) << int(c.k) << " " << c.l << " " << c.r;
    EXPECT_EQ(differs(typed.z, slow.z, 1), "") << int(c.k) << " " << c.l << " " << c.r;
  }
}

TEST_F(ScalarDispatch, GeneratedTypedAgainstElementPath) {
  Values gen(20240611);
  int compared = 0;
  // 300 values, and lengths that end on and just past a boolean word.
  for (int n : {300, 32, 64, 33}) {
    for (uint8_t k : kDyadicScalars) {
      const bool comparison = k == kEq || k == kNe;
      std::vector<uint8_t> types = {B, I, F};
      if (comparison) types.push_back(C);
      for (uint8_t lt : types)
        for (uint8_t rt : types) {
          Val l{lt, {uint32_t(n)}, {}}, r{rt, {uint32_t(n)}, {}};
          for (int i = 0; i < n; ++i) {
            l.v.push_back(gen.pick(k, lt, true));
            r.v.push_back(gen.pick(k, rt, false));
          }
          const double opscale = std::max(magnitude(l), magnitude(r));
          const std::string what = "primitive " + std::to_string(k) + " length " + std::to_string(n) +
                                   " types " + std::to_string(lt) + "," + std::to_string(rt);
          EXPECT_EQ(same_in_both_tiers(k, call_dyadic(ws, l, k, r, true), call_dyadic(ws, l, k, r), opscale), "")
              << what;
          // Either argument a single element, and both.
          const Val l1 = scal(lt, l.v[0]), r1 = scal(rt, r.v[0]);
          EXPECT_EQ(same_in_both_tiers(k, call_dyadic(ws, l1, k, r, true), call_dyadic(ws, l1, k, r), opscale), "")
              << what << " single left";
          EXPECT_EQ(same_in_both_tiers(k, call_dyadic(ws, l, k, r1, true), call_dyadic(ws, l, k, r1), opscale), "")
              << what << " single right";
          EXPECT_EQ(same_in_both_tiers(k, call_dyadic(ws, l1, k, r1, true), call_dyadic(ws, l1, k, r1), opscale), "")
              << what << " both single";
          ++compared;
        }
    }
    for (uint8_t k : kMonadicScalars) {
      for (uint8_t rt : {B, I, F}) {
        Val r{rt, {uint32_t(n)}, {}};
        for (int i = 0; i < n; ++i) r.v.push_back(gen.pick(k, rt, false));
        // Roll draws the same numbers in both tiers from the same seed.
        ws[wsf::qrl] = 16807;
        const Outcome slow = call_monadic(ws, k, r, true);
        const uint32_t seed_after = ws[wsf::qrl];
        ws[wsf::qrl] = 16807;
        EXPECT_EQ(same_in_both_tiers(k, slow, call_monadic(ws, k, r), magnitude(r)), "")
            << "monadic primitive " << int(k) << " length " << n << " type " << int(rt);
        EXPECT_EQ(ws[wsf::qrl], seed_after) << "monadic primitive " << int(k) << " type " << int(rt);
        ++compared;
      }
    }
  }
  EXPECT_GT(compared, 400);
}

}  // namespace
}  // namespace zolt::test
