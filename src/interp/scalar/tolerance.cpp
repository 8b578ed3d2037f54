// Tolerant and exact comparison of flt80 values on the registers.
#include "interp/scalar/tolerance.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"

namespace zolt {

using namespace wsf;

namespace {

bool is_zero(flt80 v) { return v.exp() == 0 && v.m == 0; }

}  // namespace

int cmpmag80(flt80 a, flt80 b) {
  if (a.exp() != b.exp()) return a.exp() < b.exp() ? -1 : 1;
  if (a.m != b.m) return a.m < b.m ? -1 : 1;
  return 0;
}

int cmp80(flt80 a, flt80 b) {
  const bool za = is_zero(a), zb = is_zero(b);
  // Zeros are settled before any sign test, so +0 and -0 compare equal.
  if (za || zb) {
    if (za && zb) return 0;
    if (za) return b.neg() ? 1 : -1;
    return a.neg() ? -1 : 1;
  }
  if (a.neg() != b.neg()) return a.neg() ? -1 : 1;
  const int mag = cmpmag80(a, b);
  // Between two negatives the larger magnitude is the lesser value: for -3 and -2, mag is 1 and
  // the result -1.
  return a.neg() ? -mag : mag;
}

int ckgter_nofuzz(uint16_t sea, uint32_t hia, uint32_t loa, uint16_t seb, uint32_t hib,
                  uint32_t lob) {
  // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
  const flt80 a{sea, uint64_t(hia) << 32 | loa};
  const flt80 b{seb, uint64_t(hib) << 32 | lob};
  return cmp80(a, b) >= 0 ? 0 : 4;
}

int ckgee(Ws& ws) {
  return cmp80(load80(ws, regL), load80(ws, regR)) >= 0 ? 0 : 4;
}

int ckgte(Ws& ws) {
  if (ws.u8(argl + ac::atype) != kElemFloat && ws.u8(argr + ac::atype) != kElemFloat)
    return ckgee(ws);
  sarg(ws);
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  minusd(ws);  // D := L - R
  // Taken now because the product below also lands in Z.
  const flt80 d = load80(ws, regZ);
  flt80 big = cmpmag80(l, r) >= 0 ? l : r;
  big.se &= ~kSign80;
  store80(ws, regL, big);
  store80(ws, regR, load80(ws, qct));
  if (!fmult(ws)) domner(ws);
  const flt80 t = load80(ws, regZ);
  rarg(ws);
  // With ⎕CT 0.001 and R 1000, T is 1: L 999.5 gives D -0.5 and answers 0, L 998 gives -2 and
  // answers 4.
  return cmp80(d, neg80(t)) >= 0 ? 0 : 4;
}

}  // namespace zolt
