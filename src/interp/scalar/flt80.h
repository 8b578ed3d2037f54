// The 80-bit software floating point of the scalar functions: the number
// form `flt80`, the registers L, R and Z, the shared constants, the register
// moves and the core operations (add, subtract, negate, signum, multiply,
// divide, floor). Every operation truncates; nothing rounds.
#pragma once

#include <bit>
#include <cstdint>

#include "interp/kernel/ws.h"

namespace zolt {

// An 80-bit number: sign (bit 15) and biased exponent (bias 16383) in `se`,
// a 64-bit mantissa with an explicit leading one in `m`. The value is
// (-1)^sign x m x 2^(exponent - 16383 - 63). Zero has se 0 and m 0. There are
// no infinities: exponent 32767 is an ordinary exponent.
struct flt80 {
  uint16_t se = 0;
  uint64_t m = 0;

  constexpr uint16_t exp() const { return se & 0x7fff; }
  constexpr bool neg() const { return (se & 0x8000) != 0; }
  constexpr uint32_t hi() const { return uint32_t(m >> 32); }
  constexpr uint32_t lo() const { return uint32_t(m); }
  friend constexpr bool operator==(const flt80&, const flt80&) = default;
};

inline constexpr uint16_t kBias80 = 16383;
inline constexpr uint16_t kSign80 = 0x8000;

constexpr flt80 mk80(uint16_t se, uint64_t m) { return flt80{se, m}; }

// A flt80 in the workspace takes ten bytes: the sign-and-exponent word at +0,
// the high mantissa word at +2 and the low one at +6, each in host order.
inline flt80 load80(const Ws& ws, wsoff slot) {
  return flt80{ws.u16(slot), uint64_t(ws.u32(slot + 2)) << 32 | ws.u32(slot + 6)};
}
inline void store80(const Ws& ws, wsoff slot, flt80 v) {
  ws.w16(slot, v.se);
  ws.w32(slot + 2, v.hi());
  ws.w32(slot + 6, v.lo());
}

// Cells of the scratch area `fltwork` (+56 to +175) that belong to this file:
// the save area of sarg and rarg.
namespace fw {
inline constexpr wsoff savez = 126;
inline constexpr wsoff savel = 136;
inline constexpr wsoff saver = 146;
inline constexpr wsoff saveend = 156;
}  // namespace fw

// Constants.
inline constexpr flt80 _one = mk80(0x3FFF, 0x8000000000000000);
inline constexpr flt80 _onehlf = mk80(0x3FFE, 0x8000000000000000);
inline constexpr flt80 _ct = mk80(0x3FD3, 0xE12E13424BB40E10);
inline constexpr flt80 _onepi = mk80(0x4000, 0xC90FDAA22168C22E);
inline constexpr flt80 _pid2 = mk80(0x3FFF, 0xC90FDAA22168C22E);
inline constexpr flt80 _twopi = mk80(0x4001, 0xC90FDAA22168C22E);
inline constexpr flt80 _twodpi = mk80(0x3FFE, 0xA2F9836E4E441526);
inline constexpr flt80 _invln2 = mk80(0x3FFF, 0xB8AA3B295C17F0AE);
inline constexpr flt80 _ln2d2 = mk80(0x3FFD, 0xB17217F7D1CF79B8);
inline constexpr flt80 _sq2 = mk80(0x3FFF, 0xB504F333F9DE6480);
inline constexpr flt80 _sqcon = mk80(0x3FFD, 0xEDFFB3491A07CC54);
inline constexpr flt80 _two31 = mk80(0x401D, 0xFFFFFFFE00000000);
inline constexpr flt80 _posinf = mk80(0x43FE, 0xFFFFFFFFFFFFF800);
inline constexpr flt80 _neginf = mk80(0xC3FE, 0xFFFFFFFFFFFFF800);
// 0! to 12!, the factorials that fit a 32-bit integer.
inline constexpr int32_t the_answer[13] = {1,       1,        2,         6,         24,
                                           120,     720,      5040,      40320,     362880,
                                           3628800, 39916800, 479001600};

// Packs a normalised result; a biased exponent below 1 underflows to zero.
inline void pack80(flt80& z, int32_t exp, bool negative, uint64_t m) {
  if (exp <= 0 || m == 0) {
    z = flt80{};
    return;
  }
  z.se = uint16_t(exp | (negative ? kSign80 : 0));
  z.m = m;
}

// Core operations on values. Each returns 4 when the result is in Z and 0
// when its exponent would pass 32767. A result too small for exponent 1 is
// flushed to zero.
int mul80(flt80 l, flt80 r, flt80& z);
int div80(flt80 l, flt80 r, flt80& z);  // r must not be zero
// Z := L + R in 62-bit two's-complement fixed point: the two low mantissa
// bits of each operand and the bits shifted out of the smaller one are lost.
// Inline: the scans run it per element.
inline int add80(flt80 l, flt80 r, flt80& z) {
  const int32_t el = l.exp(), er = r.exp();
  const bool lbig = el > er || (el == er && l.m >= r.m);
  const flt80& a = lbig ? l : r;
  const flt80& b = lbig ? r : l;
  const int32_t ea = a.exp();
  z = a;
  if (b.se == 0) return 4;
  const int32_t d = ea - b.exp();
  if (d > 61) return 4;
  int64_t na = int64_t(a.m >> 2), nb = int64_t(b.m >> 2);
  if (a.neg()) na = -na;
  if (b.neg()) nb = -nb;
  nb >>= d;  // arithmetic: a negative number rounds towards minus infinity
  const int64_t s = na + nb;
  const bool negative = s < 0;
  const uint64_t u = negative ? uint64_t(0) - uint64_t(s) : uint64_t(s);
  if (u == 0) {
    z = flt80{};
    return 4;
  }
  const int p = 63 - std::countl_zero(u);
  const int32_t exp = ea + p - 61;
  if (exp > 32767) return 0;
  pack80(z, exp, negative, u << (63 - p));
  return 4;
}
// Negation: flips the sign only of a value whose sign-and-exponent word is
// not 0, so that zero stays positive.
constexpr flt80 neg80(flt80 v) {
  if (v.se != 0) v.se ^= kSign80;
  return v;
}

// Register moves. A slot is ten bytes of the workspace holding a flt80; the
// routines taking a slot return the offset just after it.
wsoff move0(wsoff slot, Ws& ws);
wsoff move1(wsoff slot, Ws& ws);
wsoff ltox(wsoff slot, Ws& ws);
wsoff rtox(wsoff slot, Ws& ws);
wsoff ztox(wsoff slot, Ws& ws);
wsoff xtol(wsoff slot, Ws& ws);
wsoff xtor(wsoff slot, Ws& ws);
wsoff xtoz(wsoff slot, Ws& ws);
void rtol(Ws& ws);
void ltor(Ws& ws);
void ztor(Ws& ws);
void ztol(Ws& ws);
void rtoz(Ws& ws);
void ltoz(Ws& ws);
// Saves Z, L and R into fltwork +126, +136, +146; rarg restores them and
// returns the offset 156.
void sarg(Ws& ws);
wsoff rarg(Ws& ws);
// Stores L, then R, into twenty bytes at slot.
void sarg2(wsoff slot, Ws& ws);

// Element routines: read L and/or R, leave the result in Z. Failures raise
// DOMAIN ERROR.
void plusd(Ws& ws);   // Z := L + R
void minusd(Ws& ws);  // R := -R, then plusd (R stays negated)
void minusm(Ws& ws);  // R := -R, Z := R
void neg(Ws& ws);     // R := -R
void multd(Ws& ws);   // Z := L x R
void multm(Ws& ws);   // Z := signum R
void divdd(Ws& ws);   // Z := L / R; 0/0 is 1
void divd_4(Ws& ws);  // L := 1, then divdd
// R := floor Z exactly; returns 1 when a nonzero fraction was dropped.
int rtflr(Ws& ws);

// Z := L x R and Z := L / R on the registers; 4, or 0 on exponent overflow.
int fmult(Ws& ws);
int fdiv(Ws& ws);

}  // namespace zolt
