// Numbers read from and written to text by the system functions.
#include "interp/sysfn/numeric_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>

#include "interp/kernel/numscan.h"
#include "interp/sysfn/exact_decimal.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kDigit0 = 48;
constexpr uint8_t kHighMinus = 64;
constexpr uint8_t kPoint = 46;
constexpr uint8_t kExp = 101;  // E
// The fixed form of a written number reaches as far as ⎕PP 15 takes it.
constexpr int kLayoutDigits = 15;

void append_unsigned(uint64_t n, itext& out) {
  uint8_t digits[20];
  int k = 0;
  do {
    digits[k++] = uint8_t(kDigit0 + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) out.push_back(digits[--k]);
}

// A decimal of p digits as the interpreter shows numbers under ⎕PP 15 or
// more: in the fixed form when the first digit's exponent lies in -4 to
// max(p, 15) - 1, else the exponential form; trailing zeros of the digits
// dropped when `trim`.
void append_decimal(bool negative, Decimal d, int p, bool trim, itext& out) {
  uint8_t digits[20];
  int n = p;
  for (int i = p - 1; i >= 0; i--) {
    digits[i] = uint8_t(kDigit0 + d.digits % 10);
    d.digits /= 10;
  }
  while (trim && n > 1 && digits[n - 1] == kDigit0) n--;
  if (negative) out.push_back(kHighMinus);
  const int32_t k = d.exp10;
  if (k >= -4 && k < std::max(p, kLayoutDigits)) {
    if (k >= 0) {
      for (int i = 0; i <= k; i++) out.push_back(i < n ? digits[i] : kDigit0);
      if (n > k + 1) {
        out.push_back(kPoint);
        out.append(digits + k + 1, digits + n);
      }
    } else {
      out += {kDigit0, kPoint};
      out.append(size_t(-k - 1), kDigit0);
      out.append(digits, digits + n);
    }
    return;
  }
  out.push_back(digits[0]);
  if (n > 1) {
    out.push_back(kPoint);
    out.append(digits + 1, digits + n);
  }
  out.push_back(kExp);
  if (k < 0) out.push_back(kHighMinus);
  append_unsigned(uint64_t(k < 0 ? -int64_t(k) : k), out);
}

// Writes v as an integer when it is a whole number of the integer range;
// else makes it a number the writers of decimals take (finite, not ¯0).
bool integer_text(double& v, itext& out) {
  if (!std::isfinite(v)) v = std::signbit(v) ? -1.7976931348623157e308 : 1.7976931348623157e308;
  if (v == 0) v = 0;  // no negative zero
  if (v != std::trunc(v) || std::fabs(v) >= 2147483648.0) return false;
  const int64_t n = int64_t(v);
  if (n < 0) out.push_back(kHighMinus);
  append_unsigned(uint64_t(n < 0 ? -n : n), out);
  return true;
}

bool reads_back(const itext& t, double v, Ws& ws) {
  double got;
  bool fp;
  return read_number(t, got, fp, ws) &&
         std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(v);
}

constexpr auto kPow10 = [] {
  std::array<uint64_t, 20> t{};
  t[0] = 1;
  for (size_t i = 1; i < t.size(); i++) t[i] = t[i - 1] * 10;
  return t;
}();

// Where a decimal of p digits lies against a number known by its first 19
// digits: -1 below it, 0 on it, 1 above it.
int compare(Decimal d, int p, const Digits19& x) {
  if (d.exp10 != x.exp10) return d.exp10 < x.exp10 ? -1 : 1;
  const uint64_t n = d.digits * kPow10[19 - p];
  if (n != x.digits) return n < x.digits ? -1 : 1;
  return x.sticky ? -1 : 0;
}

// The decimal of p digits next above.
Decimal next_up(Decimal d, int p) {
  if (++d.digits == kPow10[p]) d = {kPow10[p - 1], d.exp10 + 1};
  return d;
}

// The texts of one positive or negative number v = ±f x 2^q (f of a
// subnormal included), tried in turn.
class Texts {
 public:
  Texts(double v, Ws& ws) : ws_(ws), v_(v), negative_(std::signbit(v)) {
    const uint64_t bits = std::bit_cast<uint64_t>(v) & ~(uint64_t(1) << 63);
    be_ = int32_t(bits >> 52);
    const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
    f_ = be_ == 0 ? frac : frac | uint64_t(1) << 52;
    q_ = (be_ == 0 ? 1 : be_) - 1075;
    // The gap below is half the gap above at the foot of a binade.
    foot_ = frac == 0 && be_ > 1;
    exact_ = decimal_digits(f_, q_);
    upper_ = decimal_digits(2 * f_ + 1, q_ - 1);
  }

  bool subnormal() const { return be_ == 0; }
  const Digits19& exact() const { return exact_; }
  // v + 1/2 ulp: a correctly rounding reader's upper bound, the middle of
  // what this system's scanner reads as v.
  const Digits19& upper() const { return upper_; }

  // Whether a correctly rounding reader reads the decimal d of p digits as
  // v: within half the gap to v's neighbour on its side, a tie going to
  // the one whose last bit is 0.
  bool correct_reads(Decimal d, int p) {
    const int side = compare(d, p, exact_);
    const int end = side >= 0 ? compare(d, p, upper_) : -compare(d, p, lower());
    return end < 0 || (end == 0 && (f_ & 1) == 0);
  }
  bool below(Decimal d, int p) const { return compare(d, p, exact_) < 0; }
  // Whether the scanner reads d as v, written without its trailing zeros
  // (`trim`) or with them.
  bool scanner_reads(Decimal d, int p, bool trim = true) {
    text_.clear();
    append_decimal(negative_, d, p, trim, text_);
    return reads_back(text_, v_, ws_);
  }
  // The same, written without its trailing zeros, else with them: the
  // scanner's steps differ with the digits written.
  bool scanner_reads_either(Decimal d, int p) {
    return scanner_reads(d, p) || (d.digits % 10 == 0 && scanner_reads(d, p, false));
  }
  const itext& text() const { return text_; }

 private:
  // v - 1/2 of the gap below: a correctly rounding reader's lower bound.
  const Digits19& lower() {
    if (!lower_) lower_ = foot_ ? decimal_digits(4 * f_ - 1, q_ - 2) : decimal_digits(2 * f_ - 1, q_ - 1);
    return *lower_;
  }

  Ws& ws_;
  double v_;
  bool negative_;
  int32_t be_, q_;
  uint64_t f_;
  bool foot_;
  Digits19 exact_, upper_;
  std::optional<Digits19> lower_;
  itext text_;
};

// The decimal of 15 to 18 digits that the scanner reads back as v, as earlier
// builds chose it: the one nearest v (so that a number read from a decimal
// of 15 digits or fewer is written as that decimal), else the one nearest
// the middle of what the scanner reads as v, (2f + 1) x 2^(q-1). At 18
// digits the latter lies within 5 x 10^-18 of the middle (relative), far
// inside and farther from the ends than the scanner's 80-bit steps can move
// it. The last tried stays in the text, should none read back.
void scanner_text(Texts& t) {
  for (int p = 15; p <= 18; p++) {
    const Decimal a = round_decimal(t.exact(), p), b = round_decimal(t.upper(), p);
    if (t.scanner_reads(a, p) || ((b.digits != a.digits || b.exp10 != a.exp10) && t.scanner_reads(b, p))) return;
  }
}

}  // namespace

bool read_number(itext_view field, double& value, bool& needfp, Ws& ws) {
  if (field.empty()) return false;
  uint32_t count = uint32_t(field.size() - 1);
  const uint8_t* cur = field.data() + 1;
  uint16_t flags = 0;
  const int ended = scan_one_number(field[0], value, flags, count, cur, ws);
  needfp = flags & NF_NEEDFP;
  return ended == kTextEnd && (flags & NF_DIGITS) && !(flags & NF_STOP);
}

void exact_number_text(double v, itext& out, Ws& ws) {
  if (integer_text(v, out)) return;
  // The fewest digits that both this system's scanner (which truncates) and
  // a correctly rounding reader read back as v: such a decimal lies in
  // [v, v + 1/2 ulp]. Of p digits, the one nearest v (the correctly rounded
  // one) is tried first when it is not below v, then those next above it up
  // to v + 1/2 ulp (the scanner's steps, a few parts in 10^19, may take the
  // first of them below v), then the nearest when it is below v (which the
  // scanner seldom reads as v). At 18 digits five or more lie there, each a
  // part in 10^18 or more above the one before. Fewer than 15 digits are
  // tried for a subnormal alone: of a normal number only one decimal of 15
  // digits lies within 1/2 ulp, the nearest, and a shorter one is that.
  Texts t(v, ws);
  for (int p = t.subnormal() ? 1 : 15; p <= 18; p++) {
    const Decimal a = round_decimal(t.exact(), p);
    const bool below = t.below(a, p);
    Decimal d = below ? next_up(a, p) : a;
    for (int i = 0; i < 3 && t.correct_reads(d, p); i++, d = next_up(d, p))
      if (t.scanner_reads_either(d, p)) {
        out += t.text();
        return;
      }
    if (below && t.correct_reads(a, p) && t.scanner_reads_either(a, p)) {
      out += t.text();
      return;
    }
  }
  scanner_text(t);
  out += t.text();
}

void scanner_exact_number_text(double v, itext& out, Ws& ws) {
  if (integer_text(v, out)) return;
  Texts t(v, ws);
  scanner_text(t);
  out += t.text();
}

}  // namespace zolt
