// Exact decimal digits of binary numbers, by integer arithmetic alone.
#include "interp/sysfn/exact_decimal.h"

#include <algorithm>
#include <bit>

namespace zolt {

namespace {

__extension__ typedef unsigned __int128 u128;

// An unsigned integer, 32-bit words least significant first. The numbers
// met here stay below 2^1300: F (below 2^62) times 2^971 or 5^350, 5^330
// times 2^420, or such a number times a quotient below 2^65.
class Big {
 public:
  static constexpr int kWords = 48;

  explicit Big(uint64_t v) {
    w_[0] = uint32_t(v);
    w_[1] = uint32_t(v >> 32);
    n_ = w_[1] ? 2 : w_[0] ? 1 : 0;
  }

  int bits() const { return n_ == 0 ? 0 : 32 * (n_ - 1) + std::bit_width(w_[n_ - 1]); }
  bool bit(int i) const { return i >= 0 && i / 32 < n_ && (w_[i / 32] >> (i % 32) & 1); }
  // Whether any bit below i is set.
  bool any_below(int i) const {
    for (int k = 0; k < n_ && 32 * k < i; k++) {
      const int in = std::min(32, i - 32 * k);
      const uint32_t mask = in == 32 ? ~0u : (1u << in) - 1;
      if (w_[k] & mask) return true;
    }
    return false;
  }
  // The bits from i up, as a number (the caller knows it has at most 128).
  u128 from(int i) const {
    u128 v = 0;
    for (int k = i / 32; k < n_; k++) {
      const int at = 32 * k - i;  // where the word's bit 0 lands
      v |= at >= 0 ? u128(w_[k]) << at : u128(w_[k] >> -at);
    }
    return v;
  }

  void mul(uint32_t m) {
    uint64_t carry = 0;
    for (int k = 0; k < n_; k++) {
      const uint64_t t = uint64_t(w_[k]) * m + carry;
      w_[k] = uint32_t(t);
      carry = t >> 32;
    }
    if (carry) w_[n_++] = uint32_t(carry);
  }
  void mul_pow5(int s) {
    constexpr uint32_t kFive13 = 1220703125;  // 5^13
    for (; s >= 13; s -= 13) mul(kFive13);
    uint32_t m = 1;
    for (; s > 0; s--) m *= 5;
    mul(m);
  }
  void shl(int places) {
    if (n_ == 0 || places == 0) return;
    const int words = places / 32, b = places % 32;
    int top = n_ + words;
    w_[top] = 0;
    for (int k = n_ - 1; k >= 0; k--) {
      const uint64_t t = uint64_t(w_[k]) << b;
      w_[k + words + 1] |= uint32_t(t >> 32);
      w_[k + words] = uint32_t(t);
    }
    std::fill(w_, w_ + words, 0u);
    n_ = top + 1;
    trim();
  }
  friend int compare(const Big& a, const Big& b) {
    if (a.n_ != b.n_) return a.n_ < b.n_ ? -1 : 1;
    for (int k = a.n_ - 1; k >= 0; k--)
      if (a.w_[k] != b.w_[k]) return a.w_[k] < b.w_[k] ? -1 : 1;
    return 0;
  }
  // a x m, for m below 2^96.
  friend Big product(const Big& a, u128 m) {
    Big r(0);
    const uint32_t mw[3] = {uint32_t(m), uint32_t(m >> 32), uint32_t(m >> 64)};
    for (int j = 0; j < 3; j++) {
      uint64_t carry = 0;
      for (int k = 0; k < a.n_; k++) {
        const uint64_t t = uint64_t(r.w_[k + j]) + uint64_t(a.w_[k]) * mw[j] + carry;
        r.w_[k + j] = uint32_t(t);
        carry = t >> 32;
      }
      r.w_[a.n_ + j] = uint32_t(carry);
    }
    r.n_ = a.n_ + 3;
    r.trim();
    return r;
  }
  // this -= o, for o not above this.
  void sub(const Big& o) {
    int64_t borrow = 0;
    for (int k = 0; k < n_; k++) {
      const int64_t t = int64_t(w_[k]) - (k < o.n_ ? int64_t(o.w_[k]) : 0) - borrow;
      w_[k] = uint32_t(t);
      borrow = t < 0;
    }
    trim();
  }

 private:
  void trim() {
    while (n_ > 0 && w_[n_ - 1] == 0) n_--;
  }
  uint32_t w_[kWords + 2] = {};
  int n_ = 0;
};

constexpr u128 pow10(int p) {
  u128 v = 1;
  for (int i = 0; i < p; i++) v *= 10;
  return v;
}
constexpr u128 kTooBig = pow10(20);

// floor(F x 2^E x 10^s), and whether anything was dropped; kTooBig when it
// reaches 10^20 (more digits than are looked for).
u128 scaled(uint64_t f, int32_t e, int32_t s, bool& sticky) {
  if (s >= 0) {
    Big n(f);
    n.mul_pow5(s);
    const int32_t t = e + s;  // F x 5^s x 2^t
    if (n.bits() + t > 67) return kTooBig;
    if (t >= 0) {
      sticky = false;
      return n.from(0) << t;
    }
    sticky = n.any_below(-t);
    return n.from(-t);
  }
  // F x 2^E / 10^u as num / den.
  const int32_t u = -s;
  Big num(f), den(1);
  den.mul_pow5(u);
  if (e - u >= 0)
    num.shl(e - u);
  else
    den.shl(u - e);
  const int d = den.bits(), k = num.bits() - d;
  if (k > 64) return kTooBig;  // a quotient of 2^64 or more
  if (k < 0) {
    sticky = num.bits() != 0;
    return 0;
  }
  if (d <= 64) {  // a divisor of one machine word, a dividend of two
    const uint64_t dv = uint64_t(den.from(0));
    const u128 nv = num.from(0);
    sticky = nv % dv != 0;
    return nv / dv;
  }
  // The top 128 bits of the dividend over the top 64 of the divisor, raised
  // by one: at most a few units below the quotient, then made exact.
  const int sh = d - 64;
  u128 q = num.from(sh) / (den.from(sh) + 1);
  num.sub(product(den, q));
  while (compare(num, den) >= 0) {
    num.sub(den);
    q++;
  }
  sticky = num.bits() != 0;
  return q;
}

}  // namespace

Digits19 decimal_digits(uint64_t f, int32_t e) {
  // About floor(log10(F x 2^E)) from the bit length (log10 2 as 78913 / 2^18),
  // at most one off; the loop settles it.
  const int64_t log2 = int64_t(std::bit_width(f)) - 1 + e;
  int32_t k = int32_t((log2 * 78913) >> 18);
  for (;;) {
    bool sticky = false;
    const u128 d = scaled(f, e, 18 - k, sticky);
    if (d >= pow10(19))
      k++;
    else if (d < pow10(18))
      k--;
    else
      return {uint64_t(d), sticky, k};
  }
}

Decimal round_decimal(const Digits19& d, int p) {
  const uint64_t unit = uint64_t(pow10(19 - p)), half = unit / 2;
  uint64_t q = d.digits / unit;
  const uint64_t r = d.digits % unit;
  int32_t k = d.exp10;
  if (r > half || (r == half && d.sticky)) {
    if (++q == uint64_t(pow10(p))) {  // a carry out of the first digit
      q /= 10;
      k++;
    }
  }
  return {q, k};
}

}  // namespace zolt
