// PROVISIONAL: the few 80-bit conversions and routines that the typed loops,
// roll and the double fast paths need, written here until the 80-bit
// arithmetic and the typed conversions land. Each follows the definition of
// the conversion it stands for; `stard` is only a stand-in.
#pragma once

#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// A flt80 as it lies in the workspace: sign and biased exponent (bias 16383)
// at +0, mantissa high word at +2, low word at +6, each in host order.
struct Flt80 {
  uint16_t se = 0;
  uint32_t hi = 0;
  uint32_t lo = 0;
};

inline Flt80 load_flt80(const Ws& ws, wsoff off) {
  return {ws.u16(off), ws.u32(off + 2), ws.u32(off + 6)};
}
inline void store_flt80(const Ws& ws, wsoff off, const Flt80& v) {
  ws.w16(off, v.se);
  ws.w32(off + 2, v.hi);
  ws.w32(off + 6, v.lo);
}

// The integral test: 4 with the integer stored when the value is an integer
// of the 32-bit range within the rounding margin of the low mantissa word
// (magnitudes below 2*-46 count as 0), else 0.
int fltint(uint32_t hi, uint32_t lo, uint16_t se, int32_t& out);
// The integral test of a double (rebuilt as a flt80).
int dblint(double d, int32_t& out);
// A double to a flt80, exactly (normal numbers and zero).
Flt80 fltdb(double d);
// A flt80 to a double: the 11 low mantissa bits dropped; 0 on underflow;
// DOMAIN ERROR beyond the double range.
double dblflt(uint16_t se, uint32_t hi, uint32_t lo, Ws& ws);
// A 32-bit integer to a flt80, exactly.
Flt80 intflt(int32_t n);

// Stand-in for the 80-bit power routine (Z := L * R from the registers):
// NONCE ERROR for now.
void stard(Ws& ws);

}  // namespace zolt
