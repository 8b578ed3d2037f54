// Circular and hyperbolic functions in the truncating 80-bit arithmetic,
// built on the power, exponential and logarithm routines.
#include "interp/scalar/elem_circular.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/approx_tables.h"
#include "interp/scalar/elem_arith.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/tolerance.h"

namespace zolt {

using namespace wsf;
using namespace elem;

namespace {

// Scratch cells of fltwork.
constexpr wsoff c56 = 56, c66 = 66, c76 = 76, c86 = 86, c96 = 96, c106 = 106;

// Below 2*-32 (biased exponent 16351) sinh, arsinh, artanh and arcsin of x
// are x to the last bit: their relative distance from x is about x²/3 or less.
constexpr uint16_t kTinyExp = 16351;
// Below 0.125 (biased exponent 16380) the inverse hyperbolic functions use
// artanh s = ln((1+s)/(1-s)) / 2 directly, and below 0.5 (16382) sinh and
// arcsin avoid their cancelling forms.
constexpr uint16_t kSmallAtanhExp = 16380;
constexpr uint16_t kSmallExp = 16382;

// Beyond this magnitude tanh x is ±1 to the last bit: 1 - tanh x < 2*-65
// from x > 33 x ln 2 (22.87).
constexpr flt80 kTanhOne = mk80(0x4003, 0xB800000000000000);  // 23

// Runs an element routine on R := x (Z cleared, as the element loop does).
flt80 on_r(Ws& ws, void (*fn)(Ws&), flt80 x) {
  store80(ws, regR, x);
  move0(regZ, ws);
  fn(ws);
  return load80(ws, regZ);
}
flt80 ln_of(Ws& ws, flt80 x) { return on_r(ws, log_4, x); }
flt80 exp_of(Ws& ws, flt80 x) { return on_r(ws, star_4, x); }
// v*0.5 through stard.
flt80 root_of(Ws& ws, flt80 v) {
  store80(ws, regL, v);
  store80(ws, regR, _onehlf);
  move0(regZ, ws);
  stard(ws);
  return load80(ws, regZ);
}
flt80 with_sign_of(flt80 v, flt80 x) {
  v.se ^= x.se & kSign80;
  if (v.exp() == 0 && v.m == 0) v.se = 0;
  return v;
}
void put(Ws& ws, flt80 v) { store80(ws, regZ, v); }

flt80 sin_of(Ws& ws, flt80 x) {
  uint16_t keep = x.se;
  ws.w16(c106, keep);
  const flt80 a = abs80(x);
  if (a.exp() >= 16435) domner(ws);  // |x| >= 2*52
  store80(ws, regL, _twopi);
  store80(ws, regR, a);
  sinres(ws);
  flt80 r = load80(ws, regZ);
  if (cmp80(r, _onepi) > 0) {
    keep ^= kSign80;
    ws.w16(c106, keep);
    r = sub(ws, r, _onepi);
  }
  if (cmp80(r, _pid2) > 0) r = sub(ws, _onepi, r);
  const flt80 u = mul(ws, r, _twodpi);
  store80(ws, c86, u);
  store80(ws, regR, mul(ws, u, u));
  polval(_sinp, 9, ws);
  const flt80 z = mul(ws, u, load80(ws, regZ));
  return (keep & kSign80) ? neg80(z) : z;
}

flt80 arctan_of(Ws& ws, flt80 x) {
  store80(ws, c56, x);
  flt80 t = abs80(x);
  const bool inverted = t.exp() > 16382;  // t >= 1
  if (inverted) t = dvd(ws, _one, t);
  store80(ws, c66, t);
  const flt80 t2 = mul(ws, t, t);
  store80(ws, c76, t2);
  store80(ws, regR, t2);
  polval(_arctp, 8, ws);
  const flt80 p = load80(ws, regZ);
  polval(_arctq, 8, ws);
  flt80 z = mul(ws, t, dvd(ws, p, load80(ws, regZ)));
  if (inverted) z = sub(ws, _pid2, z);
  return with_sign_of(z, x);
}

// arcsin x = arctan(x / √(1-x²)) for |x| < 0.5; above, π/2 - arctan(√(1-x²) / |x|).
flt80 arcsin_of(Ws& ws, flt80 x) {
  const flt80 a = abs80(x);
  if (a.exp() > 16382 && !(a == _one)) domner(ws);
  if (a.exp() < kTinyExp) return x;
  const flt80 w = root_of(ws, sub(ws, _one, mul(ws, x, x)));
  if (a.exp() < kSmallExp) return arctan_of(ws, dvd(ws, x, w));
  const flt80 z = sub(ws, _pid2, arctan_of(ws, dvd(ws, w, a)));
  return with_sign_of(z, x);
}

// sinh x by its series for |x| < 0.5, where (e*x - e*-x) / 2 would cancel;
// above, that difference.
flt80 sinh_of(Ws& ws, flt80 x) {
  if (x.exp() < kTinyExp) return x;
  if (x.exp() < kSmallExp) {
    store80(ws, regR, mul(ws, x, x));
    polval(_sinhp, 10, ws);
    return mul(ws, x, load80(ws, regZ));
  }
  store80(ws, regR, x);
  sinhs(ws);
  return mul(ws, sub(ws, load80(ws, regL), load80(ws, regR)), _onehlf);
}

flt80 cosh_of(Ws& ws, flt80 x) {
  store80(ws, regR, x);
  sinhs(ws);
  return mul(ws, add(ws, load80(ws, regL), load80(ws, regR)), _onehlf);
}

// artanh x for |x| < 0.125, from the logarithm's rational function.
flt80 atanh_small(Ws& ws, flt80 x) { return half(ws, lnratio(ws, x)); }

}  // namespace

void sinres(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  if (l.se == 0 || r.se == 0) {
    put(ws, r);
    return;
  }
  const flt80 fl = floor80(ws, dvd(ws, r, l));
  put(ws, sub(ws, r, mul(ws, l, fl)));
}

void sinhs(Ws& ws) {
  const flt80 x = load80(ws, regR);
  const flt80 ep = exp_of(ws, x);
  const flt80 em = exp_of(ws, neg80(x));
  store80(ws, regL, ep);
  store80(ws, regR, em);
}

void circsb(Ws& ws) {
  const flt80 x = load80(ws, regR);
  store80(ws, regL, mul(ws, x, x));
  store80(ws, regR, _one);
}

void circlm(Ws& ws) { put(ws, mul(ws, load80(ws, regR), _onepi)); }

void apl_sin(Ws& ws) { put(ws, sin_of(ws, load80(ws, regR))); }
void apl_cos(Ws& ws) { put(ws, sin_of(ws, sub(ws, _pid2, load80(ws, regR)))); }

void apl_tan(Ws& ws) {
  const flt80 x = load80(ws, regR);
  store80(ws, c96, x);
  const flt80 s = sin_of(ws, x);
  store80(ws, c96, s);
  const flt80 c = sin_of(ws, sub(ws, _pid2, x));
  put(ws, dvd(ws, s, c));
}

void arctan(Ws& ws) { put(ws, arctan_of(ws, load80(ws, regR))); }
void arcsin(Ws& ws) { put(ws, arcsin_of(ws, load80(ws, regR))); }

void arccos(Ws& ws) {
  const flt80 x = load80(ws, regR);
  flt80 z = sub(ws, _pid2, arcsin_of(ws, abs80(x)));
  if (x.neg()) z = sub(ws, _onepi, z);
  put(ws, z);
}

void circ0(Ws& ws) {
  const flt80 x = load80(ws, regR);
  const flt80 a = abs80(x);
  if (a.exp() >= 16383 && !(a == _one)) domner(ws);
  put(ws, root_of(ws, sub(ws, _one, mul(ws, x, x))));
}

void circ4(Ws& ws) {
  const flt80 x = load80(ws, regR);
  put(ws, root_of(ws, add(ws, mul(ws, x, x), _one)));
}

void circ4u(Ws& ws) {
  const flt80 x = load80(ws, regR);
  if (abs80(x).exp() < 16383) domner(ws);
  put(ws, root_of(ws, sub(ws, mul(ws, x, x), _one)));
}

void apl_sinh(Ws& ws) { put(ws, sinh_of(ws, load80(ws, regR))); }
void apl_cosh(Ws& ws) { put(ws, cosh_of(ws, load80(ws, regR))); }

// sinh ÷ cosh, except where tanh is ±1 to the last bit: there e*|x| could
// overflow although the result is plain.
void apl_tanh(Ws& ws) {
  const flt80 x = load80(ws, regR);
  if (cmpmag80(x, kTanhOne) >= 0) {
    put(ws, with_sign_of(_one, x));
    return;
  }
  const flt80 s = sinh_of(ws, x);
  put(ws, dvd(ws, s, cosh_of(ws, x)));
}

// arsinh x = artanh(x / √(1+x²)) for |x| < 0.125; above, ln(|x| + √(1+x²)).
void apl_asinh(Ws& ws) {
  const flt80 x = load80(ws, regR);
  if (x.exp() < kTinyExp) {
    put(ws, x);
    return;
  }
  if (x.exp() < kSmallAtanhExp) {
    put(ws, atanh_small(ws, dvd(ws, x, root_of(ws, add(ws, _one, mul(ws, x, x))))));
    return;
  }
  const flt80 a = abs80(x);
  const flt80 z = ln_of(ws, add(ws, a, root_of(ws, add(ws, _one, mul(ws, x, x)))));
  put(ws, with_sign_of(z, x));
}

void apl_acosh(Ws& ws) {
  const flt80 x = load80(ws, regR);
  if (int16_t(x.se) < 16383) domner(ws);  // x < 1
  put(ws, ln_of(ws, add(ws, x, root_of(ws, sub(ws, mul(ws, x, x), _one)))));
}

void apl_atanh(Ws& ws) {
  const flt80 x = load80(ws, regR);
  if (x.exp() > 16382) domner(ws);  // |x| >= 1
  if (x.exp() < kTinyExp) {
    put(ws, x);
    return;
  }
  if (x.exp() < kSmallAtanhExp) {
    put(ws, atanh_small(ws, x));
    return;
  }
  const flt80 q = dvd(ws, add(ws, _one, x), sub(ws, _one, x));
  put(ws, mul(ws, _onehlf, ln_of(ws, q)));
}

void circld(Ws& ws) {
  int32_t n;
  if (!fltint(load80(ws, regL), n) || n < -7 || n > 7) domner(ws);
  switch (n) {
    case -7: return apl_atanh(ws);
    case -6: return apl_acosh(ws);
    case -5: return apl_asinh(ws);
    case -4: return circ4u(ws);
    case -3: return arctan(ws);
    case -2: return arccos(ws);
    case -1: return arcsin(ws);
    case 0: return circ0(ws);
    case 1: return apl_sin(ws);
    case 2: return apl_cos(ws);
    case 3: return apl_tan(ws);
    case 4: return circ4(ws);
    case 5: return apl_sinh(ws);
    case 6: return apl_cosh(ws);
    case 7: return apl_tanh(ws);
    default: _qnd_flow_error_trap();
  }
}

}  // namespace zolt
