// Stand-ins, minimal for now, for the 80-bit element routines that the
// elementary functions provide, reached by label from the slow scalar
// tables. The exact ones (magnitude, maximum, minimum, the boolean functions,
// the zero fill and the tolerant ≥) compute their result; the others refuse
// with NONCE ERROR. This file goes when the elementary functions are in.
#include "interp/kernel/errors.h"
#include "interp/scalar/elem_circular.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/elem_residue.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/tolerance.h"
#include "interp/kernel/argctl.h"

namespace zolt {

using namespace wsf;

namespace {

bool is_zero(flt80 v) { return v.exp() == 0 && v.m == 0; }

// 1 or 0 from an operand that must be exactly 0 or 1.
uint32_t bin(flt80 v, Ws& ws) {
  if (v == flt80{}) return 0;
  if (v == _one) return 1;
  domner(ws);
}
void set_z(uint32_t bit, Ws& ws) { store80(ws, regZ, bit ? _one : flt80{}); }

}  // namespace

int cmpmag80(flt80 a, flt80 b) {
  if (a.exp() != b.exp()) return a.exp() < b.exp() ? -1 : 1;
  if (a.m != b.m) return a.m < b.m ? -1 : 1;
  return 0;
}

int cmp80(flt80 a, flt80 b) {
  const bool za = is_zero(a), zb = is_zero(b);
  if (za || zb) {
    if (za && zb) return 0;
    if (za) return b.neg() ? 1 : -1;
    return a.neg() ? -1 : 1;
  }
  if (a.neg() != b.neg()) return a.neg() ? -1 : 1;
  const int mag = cmpmag80(a, b);
  return a.neg() ? -mag : mag;
}

int ckgee(Ws& ws) { return cmp80(load80(ws, regL), load80(ws, regR)) >= 0 ? 0 : 4; }

int ckgte(Ws& ws) {
  if (ws.u8(argl + ac::atype) != kElemFloat && ws.u8(argr + ac::atype) != kElemFloat)
    return ckgee(ws);
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  flt80 d, t;
  if (!add80(l, neg80(r), d)) domner(ws);
  flt80 big = cmpmag80(l, r) >= 0 ? l : r;
  big.se &= uint16_t(~kSign80);
  if (!mul80(big, load80(ws, qct), t)) domner(ws);
  return cmp80(d, neg80(t)) >= 0 ? 0 : 4;
}

void resm(Ws& ws) {
  flt80 r = load80(ws, regR);
  r.se &= uint16_t(~kSign80);
  store80(ws, regZ, r);
}
void maxd(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  store80(ws, regZ, cmp80(l, r) >= 0 ? l : r);
}
void mind(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  store80(ws, regZ, cmp80(l, r) <= 0 ? l : r);
}
void ando(Ws& ws) { set_z(bin(load80(ws, regL), ws) & bin(load80(ws, regR), ws), ws); }
void oro(Ws& ws) { set_z(bin(load80(ws, regL), ws) | bin(load80(ws, regR), ws), ws); }
void nando(Ws& ws) { set_z(!(bin(load80(ws, regL), ws) & bin(load80(ws, regR), ws)), ws); }
void noro(Ws& ws) { set_z(!(bin(load80(ws, regL), ws) | bin(load80(ws, regR), ws)), ws); }
void noto(Ws& ws) { set_z(!bin(load80(ws, regR), ws), ws); }
void sfillo(Ws& ws) { store80(ws, regZ, flt80{}); }
void sfillo_monadic(Ws& ws) { store80(ws, regZ, flt80{}); }

void resd(Ws& ws) { noncer_1(ws); }
void maxm(Ws& ws) { noncer_1(ws); }
void minm(Ws& ws) { noncer_1(ws); }
void circlm(Ws& ws) { noncer_1(ws); }
void circld(Ws& ws) { noncer_1(ws); }
void log_4(Ws& ws) { noncer_1(ws); }
void logd(Ws& ws) { noncer_1(ws); }
void star_4(Ws& ws) { noncer_1(ws); }
void fact_4(Ws& ws) { noncer_1(ws); }
void bc(Ws& ws) { noncer_1(ws); }

}  // namespace zolt
