// The 80-bit software floating point: core add, multiply and divide, the
// register moves and the element routines built on them.
#include "interp/scalar/flt80.h"

#include <bit>

#include "interp/kernel/errors.h"
#include "interp/scalar/qnd68k.h"

namespace zolt {

using namespace wsf;

namespace {

__extension__ typedef unsigned __int128 u128;

inline bool fits16(int32_t v) { return v >= -32768 && v <= 32767; }

}  // namespace

// Z := L x R: the upper 64 bits of the 128-bit mantissa product.
int mul80(flt80 l, flt80 r, flt80& z) {
  uint64_t u = uint64_t((u128(l.m) * r.m) >> 64);
  const int32_t el = l.exp() ? l.exp() - kBias80 : 0;
  const int32_t er = r.exp() ? r.exp() - kBias80 : 0;
  int32_t sum = el + er;
  if (!fits16(sum)) return 0;
  if (u >> 63)
    sum++;
  else
    u <<= 1;
  const int32_t exp = sum + kBias80;
  if (!fits16(exp)) return 0;
  pack80(z, exp, ((l.se ^ r.se) & kSign80) != 0, u);
  return 4;
}

// Z := L / R: both mantissas halved, then 64 quotient bits of a restoring
// division; the remainder is dropped.
int div80(flt80 l, flt80 r, flt80& z) {
  const uint64_t a = l.m >> 1, b = r.m >> 1;
  if (b == 0) _qnd_divide_by_zero_trap();  // callers test R first
  uint64_t q = uint64_t((u128(a) << 63) / b);
  int32_t diff = int32_t(l.exp()) - int32_t(r.exp());
  if (!fits16(diff)) return 0;
  if (!(q >> 63)) {
    q <<= 1;
    diff--;
  }
  const int32_t exp = diff + kBias80;
  if (!fits16(exp)) return 0;
  pack80(z, exp, ((l.se ^ r.se) & kSign80) != 0, q);
  return 4;
}

// Register moves.
wsoff move0(wsoff slot, Ws& ws) {
  store80(ws, slot, flt80{});
  return slot + 10;
}
wsoff move1(wsoff slot, Ws& ws) {
  store80(ws, slot, _one);
  return slot + 10;
}
wsoff ltox(wsoff slot, Ws& ws) {
  store80(ws, slot, load80(ws, regL));
  return slot + 10;
}
wsoff rtox(wsoff slot, Ws& ws) {
  store80(ws, slot, load80(ws, regR));
  return slot + 10;
}
wsoff ztox(wsoff slot, Ws& ws) {
  store80(ws, slot, load80(ws, regZ));
  return slot + 10;
}
wsoff xtol(wsoff slot, Ws& ws) {
  store80(ws, regL, load80(ws, slot));
  return slot + 10;
}
wsoff xtor(wsoff slot, Ws& ws) {
  store80(ws, regR, load80(ws, slot));
  return slot + 10;
}
wsoff xtoz(wsoff slot, Ws& ws) {
  store80(ws, regZ, load80(ws, slot));
  return slot + 10;
}
void rtol(Ws& ws) { store80(ws, regL, load80(ws, regR)); }
void ltor(Ws& ws) { store80(ws, regR, load80(ws, regL)); }
void ztor(Ws& ws) { store80(ws, regR, load80(ws, regZ)); }
void ztol(Ws& ws) { store80(ws, regL, load80(ws, regZ)); }
void rtoz(Ws& ws) { store80(ws, regZ, load80(ws, regR)); }
void ltoz(Ws& ws) { store80(ws, regZ, load80(ws, regL)); }

void sarg(Ws& ws) {
  ztox(fw::savez, ws);
  ltox(fw::savel, ws);
  rtox(fw::saver, ws);
}
wsoff rarg(Ws& ws) {
  xtoz(fw::savez, ws);
  xtol(fw::savel, ws);
  xtor(fw::saver, ws);
  return fw::saveend;
}
void sarg2(wsoff slot, Ws& ws) { rtox(ltox(slot, ws), ws); }

// Element routines.
void plusd(Ws& ws) {
  flt80 z;
  if (!add80(load80(ws, regL), load80(ws, regR), z)) domner(ws);
  store80(ws, regZ, z);
}

void neg(Ws& ws) { store80(ws, regR, neg80(load80(ws, regR))); }

void minusd(Ws& ws) {
  neg(ws);
  plusd(ws);
}

void minusm(Ws& ws) {
  neg(ws);
  rtoz(ws);
}

int fmult(Ws& ws) {
  flt80 z;
  if (!mul80(load80(ws, regL), load80(ws, regR), z)) return 0;
  store80(ws, regZ, z);
  return 4;
}

int fdiv(Ws& ws) {
  flt80 z;
  if (!div80(load80(ws, regL), load80(ws, regR), z)) return 0;
  store80(ws, regZ, z);
  return 4;
}

void multd(Ws& ws) {
  if (!fmult(ws)) domner(ws);
}

// Z is zero on entry; only its sign-and-exponent word and high mantissa word
// are written.
void multm(Ws& ws) {
  const flt80 r = load80(ws, regR);
  if (r.se == 0 || r.hi() == 0) return;
  ws.w16(regZ, uint16_t(_one.se | (r.se & kSign80)));
  ws.w32(regZ + 2, _one.hi());
}

void divdd(Ws& ws) {
  const flt80 r = load80(ws, regR);
  if (r.se == 0 && r.hi() == 0) {
    if (ws.u16(regL) != 0) domner(ws);
    ws.w16(regZ, _one.se);  // 0 / 0
    ws.w32(regZ + 2, _one.hi());
    return;
  }
  if (!fdiv(ws)) domner(ws);
}

void divd_4(Ws& ws) {
  move1(regL, ws);
  divdd(ws);
}

int rtflr(Ws& ws) {
  const flt80 z = load80(ws, regZ);
  const int32_t e = z.exp();
  if (e == 0) {
    store80(ws, regR, z);
    return 0;
  }
  if (e >= 16446) {
    store80(ws, regR, z);
    return 0;
  }
  flt80 t;  // the value truncated towards zero, positive
  bool fraction;
  if (e < kBias80) {
    fraction = true;
  } else {
    const uint64_t mask = (uint64_t(1) << (16446 - e)) - 1;
    fraction = (z.m & mask) != 0;
    t = flt80{uint16_t(e), z.m & ~mask};
  }
  if (!z.neg() || !fraction) {
    if (t.m != 0) t.se |= z.se & kSign80;
    store80(ws, regR, t);
    return fraction ? 1 : 0;
  }
  // Negative with a fraction: -(|trunc Z| + 1).
  store80(ws, regL, t);
  store80(ws, regR, _one);
  plusd(ws);
  store80(ws, regR, neg80(load80(ws, regZ)));
  return 1;
}

}  // namespace zolt
