// Relational functions on the 80-bit registers and on integers.
#include "interp/scalar/relational80.h"

#include <cstring>

#include "interp/kernel/argctl.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/scalar/tolerance.h"

namespace zolt {

using namespace wsf;

namespace {

// ⎕CT's biased exponent below which two values whose leading mantissa words
// differ by more than one unit cannot be equal (⎕CT < 2*¯32), and below
// which values whose exponents differ by two or more cannot be (⎕CT < 0.5).
constexpr uint16_t kCtNearWords = 16350;
constexpr uint16_t kCtFarExponents = 16381;

flt80 abs80(flt80 v) {
  v.se &= uint16_t(~kSign80);
  return v;
}

// |a| ≤ |b|: exponent first, then mantissa.
bool mag_le(flt80 a, flt80 b) {
  if (a.exp() != b.exp()) return a.exp() < b.exp();
  return a.m <= b.m;
}

// The full tolerant test: |L - R| ≤ ⎕CT × max(|L|, |R|).
bool full_equal(flt80 l, flt80 r, Ws& ws) {
  flt80 d, t;
  if (!add80(l, neg80(r), d)) domner(ws);
  const flt80 big = mag_le(abs80(r), abs80(l)) ? abs80(l) : abs80(r);
  if (!mul80(big, load80(ws, qct), t)) domner(ws);
  return mag_le(abs80(d), t);
}

// Z := 1, then cleared (sign-and-exponent and high words) when false.
int relational(int code, bool true_on_zero, Ws& ws) {
  store80(ws, regZ, _one);
  if ((code == 0) != true_on_zero) {
    ws.w16(regZ, 0);
    ws.w32(regZ + 2, 0);
  }
  return code;
}

// ≥ with L and R exchanged for the time of the test.
int ckgte_swapped(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  store80(ws, regL, r);
  store80(ws, regR, l);
  ws.w8(argl + ac::atype, rt);
  ws.w8(argr + ac::atype, lt);
  const int code = ckgte(ws);
  store80(ws, regL, l);
  store80(ws, regR, r);
  ws.w8(argl + ac::atype, lt);
  ws.w8(argr + ac::atype, rt);
  return code;
}

}  // namespace

int ckeq(Ws& ws) {
  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  if (lt == T_CHR) return rt == T_CHR && ws.u8(regL) == ws.u8(regR) ? 0 : 4;
  if (rt == T_CHR) return 4;
  if (ckeq2e(ws) == 0) return 0;
  if (lt != T_FLT && rt != T_FLT) return 4;
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  if (l.neg() != r.neg()) return 4;
  const uint16_t ct_exp = load80(ws, qct).exp();
  const int e = int(r.exp()) - int(l.exp());
  if (e >= -1 && e <= 1) {
    const uint32_t a = e == 1 ? l.hi() >> 1 : l.hi();
    const uint32_t b = e == -1 ? r.hi() >> 1 : r.hi();
    const int32_t diff = int32_t(a - b);
    if ((diff > 1 || diff < -1) && ct_exp <= kCtNearWords) return 4;
  } else if (ct_exp <= kCtFarExponents) {
    return 4;
  }
  return full_equal(l, r, ws) ? 0 : 4;
}

int ckeq2e(Ws& ws) { return std::memcmp(ws.p(regL), ws.p(regR), 10) == 0 ? 0 : 4; }

uint32_t gtlrg(uint32_t& hi1, uint32_t& lo1, uint32_t& se2, uint32_t& hi2, uint32_t& lo2, Ws& ws) {
  flt80 a = load80(ws, regL), b = load80(ws, regR);
  if (!mag_le(abs80(b), abs80(a))) std::swap(a, b);
  hi1 = a.hi();
  lo1 = a.lo();
  se2 = uint32_t(b.se) << 1;
  hi2 = b.hi();
  lo2 = b.lo();
  return uint32_t(a.se) << 1;
}

int equalo(Ws& ws) { return relational(ckeq(ws), true, ws); }
int nequalo(Ws& ws) { return relational(ckeq(ws), false, ws); }
int gteo(Ws& ws) { return relational(ckgte(ws), true, ws); }
int lto(Ws& ws) { return relational(ckgte(ws), false, ws); }
int lteo(Ws& ws) { return relational(ckgte_swapped(ws), true, ws); }
int gto(Ws& ws) { return relational(ckgte_swapped(ws), false, ws); }

namespace {
void set_if(bool holds, Ws& ws) {
  if (holds) store80(ws, regZ, _one);
}
}  // namespace

void equali(int32_t a, int32_t b, Ws& ws) { set_if(a == b, ws); }
void nequali(int32_t a, int32_t b, Ws& ws) { set_if(a != b, ws); }
void gtei(int32_t a, int32_t b, Ws& ws) { set_if(a >= b, ws); }
void lti(int32_t a, int32_t b, Ws& ws) { set_if(a < b, ws); }
void gti(int32_t a, int32_t b, Ws& ws) { set_if(a > b, ws); }
void ltei(int32_t a, int32_t b, Ws& ws) { set_if(a <= b, ws); }

void scalar_rel_i_ii(uint32_t primoff, int32_t a, int32_t b, Ws& ws) {
  switch (prim_label(_prims_scalar_relational_integer, primoff)) {
    case RI_EQ: return equali(a, b, ws);
    case RI_NE: return nequali(a, b, ws);
    case RI_GE: return gtei(a, b, ws);
    case RI_LT: return lti(a, b, ws);
    case RI_GT: return gti(a, b, ws);
    case RI_LE: return ltei(a, b, ws);
    default: _qnd_flow_error_trap();
  }
}

}  // namespace zolt
