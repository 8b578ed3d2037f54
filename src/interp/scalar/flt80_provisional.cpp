// PROVISIONAL: conversions between 32-bit integers, doubles and flt80, and a
// stand-in for the 80-bit power routine.
#include "interp/scalar/flt80_provisional.h"

#include <bit>

#include "interp/kernel/errors.h"

namespace zolt {

int fltint(uint32_t hi, uint32_t lo, uint16_t se, int32_t& out) {
  int32_t e = int32_t(se & 0x7FFF) - 16383;
  if (e <= -47) {
    out = 0;
    return 4;
  }
  // Adding 0x7FFFF lets a low word from 0xFFF80001 up carry into hi, while one up to 0x80000 stays
  // below the bits tested later; both count as integral.
  uint64_t sum = uint64_t(lo) + 0x7FFFF;
  uint32_t low = uint32_t(sum);
  if (sum >> 32) {
    // The carry overflows the mantissa, so it is renormalised: a value just under 4 (e = 1, hi all
    // ones) becomes e = 2, hi 0x80000000, and gives 4.
    if (hi == 0xFFFFFFFFu) {
      hi = 0x80000000u;
      low >>= 1;
      e += 1;
    } else {
      hi += 1;
    }
  }
  const bool negative = se & 0x8000;
  if (low & 0xFFF00000u) return 0;
  // Exponent 31 is let through only for ¯2147483648; larger magnitudes fail the range test below.
  if (e > 31 || e < 0 || (e == 31 && !negative)) return 0;
  // No fraction bits below the top e+1 bits of the high word.
  if (e < 31 && (hi & (0xFFFFFFFFu >> (e + 1)))) return 0;
  uint32_t mag = hi >> (31 - e);
  if (negative) {
    int64_t v = -int64_t(mag);
    if (v >= 0 || v < INT32_MIN) return 0;
    out = int32_t(v);
  } else {
    out = int32_t(mag);
  }
  return 4;
}

namespace {

// The repacking of a double into flt80 parts, without the zero shortcut.
Flt80 repack(double d) {
  const uint64_t b = std::bit_cast<uint64_t>(d);
  const uint32_t dhi = uint32_t(b >> 32), dlo = uint32_t(b);
  Flt80 f;
  f.hi = 0x80000000u | (dhi << 11) | (dlo >> 21);
  f.lo = dlo << 11;
  // 15360 is the difference of the biases, 16383 - 1023.
  f.se = uint16_t((dhi >> 16 & 0x8000) | (((dhi >> 20) & 0x7FF) + 15360));
  return f;
}

}  // namespace

int dblint(double d, int32_t& out) {
  // Zero needs no shortcut: its exponent becomes -1023, which fltint takes as 0.
  const Flt80 f = repack(d);
  return fltint(f.hi, f.lo, f.se, out);
}

Flt80 fltdb(double d) {
  const uint32_t dhi = uint32_t(std::bit_cast<uint64_t>(d) >> 32);
  if (dhi == 0 || dhi == 0x80000000u) return {};
  return repack(d);
}

double dblflt(uint16_t se, uint32_t hi, uint32_t lo, Ws& ws) {
  if (se == 0) return 0.0;
  // Rebiased, 1 to 2046 are the normal double exponents; 2047 would encode an infinity or
  // not-a-number.
  const int32_t d = int32_t(se & 0x7FFF) - 15360;
  if (d <= 0) return 0.0;
  if (d > 2046) domner(ws);
  const uint64_t mant = (uint64_t(hi) << 32 | lo) >> 11;
  const uint64_t b = (uint64_t(se & 0x8000) << 48) | (uint64_t(d) << 52) | (mant & 0xFFFFFFFFFFFFFull);
  return std::bit_cast<double>(b);
}

Flt80 intflt(int32_t n) {
  if (n == 0) return {};
  // Unsigned negation also copes with ¯2147483648. For -5 the magnitude shifts left 29 places,
  // giving hi 0xA0000000 and exponent 16385.
  const uint32_t mag = n < 0 ? uint32_t(0) - uint32_t(n) : uint32_t(n);
  const int s = std::countl_zero(mag);
  Flt80 f;
  f.hi = mag << s;
  f.lo = 0;
  f.se = uint16_t((n < 0 ? 0x8000 : 0) | (16383 + 31 - s));
  return f;
}

void stard(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
