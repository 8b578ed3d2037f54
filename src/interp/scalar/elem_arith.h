// Value-level helpers of the 80-bit elementary functions: the register
// operations plusd, fmult and fdiv applied to values (same truncation, DOMAIN
// ERROR where those raise it), exponent scaling and the zero tests.
#pragma once

#include "interp/kernel/errors.h"
#include "interp/scalar/flt80.h"

namespace zolt::elem {

inline flt80 add(Ws& ws, flt80 a, flt80 b) {
  flt80 z;
  if (!add80(a, b, z)) domner(ws);
  return z;
}
inline flt80 sub(Ws& ws, flt80 a, flt80 b) { return add(ws, a, neg80(b)); }
inline flt80 mul(Ws& ws, flt80 a, flt80 b) {
  flt80 z;
  if (!mul80(a, b, z)) domner(ws);
  return z;
}
// The zero test of division, logarithm and power: the sign-and-exponent word
// and the high mantissa word are 0.
inline bool zero_hi(flt80 v) { return v.se == 0 && v.hi() == 0; }
// a / b; a zero divisor is DOMAIN ERROR.
inline flt80 dvd(Ws& ws, flt80 a, flt80 b) {
  flt80 z;
  if (zero_hi(b) || !div80(a, b, z)) domner(ws);
  return z;
}
inline flt80 abs80(flt80 v) {
  v.se &= uint16_t(~kSign80);
  return v;
}
// v x 2^k by its exponent; zero stays zero, a result below exponent 1 is
// flushed to zero, one above 32767 is DOMAIN ERROR.
inline flt80 scale2(Ws& ws, flt80 v, int32_t k) {
  if (v.exp() == 0) return v;
  const int32_t e = int32_t(v.exp()) + k;
  if (e <= 0) return flt80{};
  if (e > 32767) domner(ws);
  v.se = uint16_t((v.se & kSign80) | e);
  return v;
}
inline flt80 half(Ws& ws, flt80 v) { return scale2(ws, v, -1); }

// ⌊v exactly through rtflr; fraction (when given) is set when a nonzero
// fraction was dropped. The registers L, R and Z are overwritten.
inline flt80 floor80(Ws& ws, flt80 v, bool* fraction = nullptr) {
  store80(ws, wsf::regZ, v);
  const int f = rtflr(ws);
  if (fraction) *fraction = f != 0;
  return load80(ws, wsf::regR);
}

// The units bit of an integral value.
inline bool odd80(flt80 v) {
  const int32_t e = v.exp();
  if (e < kBias80 || e > 16446) return false;
  return (v.m >> (16446 - e)) & 1;
}

}  // namespace zolt::elem
