// Residue, floor and ceiling, maximum and minimum, and the boolean functions
// in the 80-bit arithmetic.
#include "interp/scalar/elem_residue.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/scalar/elem_arith.h"
#include "interp/scalar/tolerance.h"

namespace zolt {

using namespace wsf;
using namespace elem;

namespace {

// Scratch cells of fltwork.
constexpr wsoff c56 = 56, c66 = 66, c76 = 76, c86 = 86;

// The largest distance from an integer that floor and ceiling still
// tolerate: the double 0.1, as the double-precision tier compares.
constexpr flt80 kTolLimit = mk80(0x3FFB, 0xCCCCCCCCCCCCD000);

void put(Ws& ws, flt80 v) { store80(ws, regZ, v); }
uint8_t rtype(Ws& ws) { return ws.u8(argr + ac::atype); }

// d < ⎕CT x |n| and d < 0.1: x lies within tolerance of the integer n.
bool near_int(Ws& ws, flt80 d, flt80 n) {
  const flt80 t = mul(ws, load80(ws, qct), abs80(n));
  return cmp80(d, t) < 0 && cmp80(d, kTolLimit) < 0;
}

// Z := the boolean word w (3FFF8000 or 0) as 1 or 0.
void put_bool(Ws& ws, uint32_t w) { put(ws, w ? _one : flt80{}); }

}  // namespace

void resm(Ws& ws) { put(ws, abs80(load80(ws, regR))); }

int frelct(flt80& slot, Ws& ws, int& integral) {
  move0(regZ, ws);
  const flt80 ct = load80(ws, qct);
  store80(ws, regL, ct);
  const flt80 x = load80(ws, regR);
  if (cmpmag80(x, ct) <= 0) return 0;
  slot = x;
  rtoz(ws);
  integral = rtflr(ws) ? 0 : 1;
  rtoz(ws);
  return 4;
}

void maxm(Ws& ws) {
  const flt80 x = load80(ws, regR);
  put(ws, x);
  if (rtype(ws) != kElemFloat) return;
  flt80 slot;
  int integral;
  if (!frelct(slot, ws, integral)) return;
  if (integral) {
    put(ws, x);
    return;
  }
  const flt80 f = load80(ws, regR);
  put(ws, near_int(ws, sub(ws, x, f), f) ? f : add(ws, f, _one));
}

void minm(Ws& ws) {
  const flt80 x = load80(ws, regR);
  put(ws, x);
  if (rtype(ws) != kElemFloat) return;
  flt80 slot;
  int integral;
  if (!frelct(slot, ws, integral)) return;
  if (integral) {
    put(ws, x);
    return;
  }
  const flt80 f = load80(ws, regR);
  const flt80 c = add(ws, f, _one);
  put(ws, near_int(ws, sub(ws, c, x), c) ? c : f);
}

void resd(Ws& ws) {
  const flt80 a = load80(ws, regL), b = load80(ws, regR);
  store80(ws, c56, a);
  store80(ws, c66, b);
  if (b.se == 0 || a.se == 0) {
    put(ws, b);
    return;
  }
  const flt80 q = dvd(ws, b, a);
  store80(ws, c76, q);
  const uint8_t type = rtype(ws);
  ws.w8(argr + ac::atype, kElemFloat);
  store80(ws, regR, q);
  minm(ws);
  const flt80 p = load80(ws, regZ);
  store80(ws, c86, p);
  store80(ws, regR, q);
  maxm(ws);
  const flt80 s = load80(ws, regZ);
  ws.w8(argr + ac::atype, type);
  put(ws, p == s ? flt80{} : sub(ws, b, mul(ws, a, p)));
}

// The operand of larger magnitude (L on a tie) is the maximum when it is not
// negative and the minimum when it is.
void maxd(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  const flt80& big = cmpmag80(l, r) >= 0 ? l : r;
  const flt80& small = cmpmag80(l, r) >= 0 ? r : l;
  put(ws, big.neg() ? small : big);
}

void mind(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  const flt80& big = cmpmag80(l, r) >= 0 ? l : r;
  const flt80& small = cmpmag80(l, r) >= 0 ? r : l;
  put(ws, big.neg() ? big : small);
}

void ckbin(wsoff slot, Ws& ws) {
  const flt80 v = load80(ws, slot);
  if (!(v == flt80{}) && !(v == _one)) domner(ws);
}

uint32_t dckbin(uint32_t& out, Ws& ws) {
  ckbin(regL, ws);
  ckbin(regR, ws);
  auto word = [&](wsoff reg) { return uint32_t(ws.u16(reg)) << 16 | ws.u32(reg + 2) >> 16; };
  out = word(regR);
  return word(regL);
}

void ando(Ws& ws) {
  uint32_t r;
  const uint32_t l = dckbin(r, ws);
  put_bool(ws, l & r);
}

void oro(Ws& ws) {
  uint32_t r;
  const uint32_t l = dckbin(r, ws);
  put_bool(ws, l | r);
}

void nando(Ws& ws) {
  uint32_t r;
  const uint32_t l = dckbin(r, ws);
  put_bool(ws, !(l & r));
}

void noro(Ws& ws) {
  uint32_t r;
  const uint32_t l = dckbin(r, ws);
  put_bool(ws, !(l | r));
}

void noto(Ws& ws) {
  ckbin(regR, ws);
  put_bool(ws, ws.u16(regR) == 0);
}

void rnot(Ws& ws) { put_bool(ws, int32_t(ws.u32(regZ + 2)) >= 0); }

void sfillo(Ws& ws) { move0(regZ, ws); }
void sfillo_monadic(Ws& ws) { move0(regZ, ws); }

}  // namespace zolt
