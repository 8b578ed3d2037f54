// Numbers read from and written to text by the system functions.
#include "interp/sysfn/numeric_text.h"

#include <bit>
#include <cmath>

#include "interp/kernel/numscan.h"
#include "interp/sysfn/exact_decimal.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kDigit0 = 48;
constexpr uint8_t kHighMinus = 64;
constexpr uint8_t kPoint = 46;
constexpr uint8_t kExp = 101;  // E

void append_unsigned(uint64_t n, itext& out) {
  uint8_t digits[20];
  int k = 0;
  do {
    digits[k++] = uint8_t(kDigit0 + n % 10);
    n /= 10;
  } while (n != 0);
  while (k > 0) out.push_back(digits[--k]);
}

// A decimal of p digits as the interpreter shows numbers: in the fixed form
// when the first digit's exponent lies in -4 to p-1, else the exponential
// form; trailing zeros of the digits dropped.
void append_decimal(bool negative, Decimal d, int p, itext& out) {
  uint8_t digits[20];
  int n = p;
  for (int i = p - 1; i >= 0; i--) {
    digits[i] = uint8_t(kDigit0 + d.digits % 10);
    d.digits /= 10;
  }
  while (n > 1 && digits[n - 1] == kDigit0) n--;
  if (negative) out.push_back(kHighMinus);
  const int32_t k = d.exp10;
  if (k >= -4 && k < p) {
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

bool reads_back(const itext& t, double v, Ws& ws) {
  double got;
  bool fp;
  return read_number(t, got, fp, ws) &&
         std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(v);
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
  if (!std::isfinite(v)) v = std::signbit(v) ? -1.7976931348623157e308 : 1.7976931348623157e308;
  if (v == 0) v = 0;  // no negative zero
  if (v == std::trunc(v) && std::fabs(v) < 2147483648.0) {
    const int64_t n = int64_t(v);
    if (n < 0) out.push_back(kHighMinus);
    append_unsigned(uint64_t(n < 0 ? -n : n), out);
    return;
  }
  // |v| = f x 2^q exactly. The scanner reads a decimal as v when it lands,
  // after its truncations, in [|v|, |v| + 2^q): the decimals tried are, for
  // 15 to 18 digits, the one nearest |v| (so that a number read from a
  // decimal of 15 digits or fewer is written as that decimal) and the one
  // nearest the middle of that interval, (2f + 1) x 2^(q-1). At 18 digits
  // the latter lies within 5 x 10^-18 of the middle (relative), far inside
  // the interval and farther from its ends than the scanner's 80-bit steps
  // can move it.
  const bool negative = std::signbit(v);
  const uint64_t bits = std::bit_cast<uint64_t>(v) & ~(uint64_t(1) << 63);
  const int32_t be = int32_t(bits >> 52);
  const uint64_t frac = bits & ((uint64_t(1) << 52) - 1);
  const uint64_t f = be == 0 ? frac : frac | uint64_t(1) << 52;
  const int32_t q = (be == 0 ? 1 : be) - 1075;
  const Digits19 exact = decimal_digits(f, q);
  const Digits19 middle = decimal_digits(2 * f + 1, q - 1);
  itext t;
  auto written = [&](Decimal d, int p) {
    t.clear();
    append_decimal(negative, d, p, t);
    return reads_back(t, v, ws);
  };
  for (int p = 15; p <= 18; p++) {
    const Decimal a = round_decimal(exact, p), b = round_decimal(middle, p);
    if (written(a, p) || ((b.digits != a.digits || b.exp10 != a.exp10) && written(b, p))) break;
  }
  out += t;  // the last tried, the middle at 18 digits, should none read back
}

}  // namespace zolt
