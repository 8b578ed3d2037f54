// Power, exponential, logarithm, factorial and binomial in the truncating
// 80-bit arithmetic. Intermediates live in the scratch cells of fltwork.
#include "interp/scalar/elem_power.h"

#include "interp/kernel/errors.h"
#include "interp/kernel/typedmove.h"
#include "interp/scalar/approx_tables.h"
#include "interp/scalar/elem_arith.h"
#include "interp/scalar/tolerance.h"

namespace zolt {

using namespace wsf;
using namespace elem;

namespace {

// Scratch cells of fltwork (offsets from the workspace base).
constexpr wsoff c56 = 56, c58 = 58, c66 = 66, c68 = 68, c76 = 76, c78 = 78, c86 = 86,
                c96 = 96, c106 = 106, c116 = 116, c126 = 126, c136 = 136, c146 = 146,
                c156 = 156, c166 = 166;

flt80 poly(Ws& ws, const flt80* table, int n, flt80 x) {
  store80(ws, regR, x);
  polval(table, n, ws);
  return load80(ws, regZ);
}

// ln x = k x ln 2 + ln w with w = x x 2*-k in [√½, √2), so that x near 1
// is reduced exactly (k = 0, w = x) and ln 1 is 0.
flt80 ln_of(Ws& ws, flt80 x) {
  if (int16_t(x.se) < 1) domner(ws);
  int32_t k = int32_t(x.exp()) - 16382;
  flt80 w{16382, x.m};  // 0.5 <= w < 1
  if (w.m < _sq2.m) {   // w < √½: take 2w
    w.se = 16383;
    k--;
  }
  ws.w16(c56, uint16_t(k));
  const flt80 f = lnratio(ws, dvd(ws, sub(ws, w, _one), add(ws, w, _one)));
  store80(ws, c58, f);
  return add(ws, mul(ws, intflt(2 * k), _ln2d2), f);
}

flt80 exp_of(Ws& ws, flt80 x) {
  const flt80 y = mul(ws, x, _invln2);
  if (y.se == 0) return _one;
  if (y.exp() > 16392) {  // |y| >= 1024
    if (!y.neg()) domner(ws);
    return flt80{};
  }
  const flt80 fl = floor80(ws, y);
  int32_t n = 0;
  fltint(fl, n);  // |fl| <= 1024: exact
  ws.w16(c56, uint16_t(n));
  if (n > 1023) domner(ws);
  if (n < -1020) return flt80{};
  const flt80 g = half(ws, sub(ws, y, fl));  // 0 <= g < 0.5
  store80(ws, c58, g);
  const flt80 q = mul(ws, g, g);
  store80(ws, c68, q);
  const flt80 gp = mul(ws, g, poly(ws, _etop1, 3, q));
  store80(ws, c58, gp);
  const flt80 qq = poly(ws, _etoq1, 3, q);
  const flt80 h = dvd(ws, add(ws, qq, gp), sub(ws, qq, gp));  // 2*g
  return scale2(ws, mul(ws, h, h), n);
}

// Z := L*R through the register routine, for the square roots of the circle
// functions and the tests.
void set_lr(Ws& ws, flt80 l, flt80 r) {
  store80(ws, regL, l);
  store80(ws, regR, r);
  move0(regZ, ws);
}

flt80 fact_of(Ws& ws, flt80 x) {
  store80(ws, regR, x);
  move0(regZ, ws);
  fact_4(ws);
  return load80(ws, regZ);
}

// Square root of a positive L by four Newton steps from a linear estimate.
flt80 sqrt_of(Ws& ws, flt80 l) {
  int32_t k = int32_t(l.exp()) - 16382;
  if (k & 1) k--;
  const flt80 m{uint16_t(l.exp() - k), l.m};  // 0.5 <= m < 2
  store80(ws, c56, m);
  flt80 y = add(ws, half(ws, m), _sqcon);
  store80(ws, c66, y);
  for (int i = 0; i < 4; i++) y = half(ws, add(ws, y, dvd(ws, m, y)));
  return abs80(scale2(ws, y, k / 2));
}

}  // namespace

flt80 lnratio(Ws& ws, flt80 s) {
  store80(ws, c58, s);
  const flt80 q = mul(ws, s, s);
  store80(ws, c68, q);
  const flt80 p = poly(ws, _lnc1, 4, q);
  store80(ws, c78, p);
  return mul(ws, s, dvd(ws, p, poly(ws, _lnc2, 4, q)));
}

void polval(const flt80* table, int n, Ws& ws) {
  const flt80 x = load80(ws, regR);
  store80(ws, regL, table[0]);
  multd(ws);
  for (int k = 1; k < n; k++) {
    ztor(ws);
    store80(ws, regL, table[k]);
    plusd(ws);
    if (k < n - 1) {
      ztol(ws);
      store80(ws, regR, x);
      multd(ws);
    }
  }
  store80(ws, regR, x);
}

void log_4(Ws& ws) { store80(ws, regZ, ln_of(ws, load80(ws, regR))); }

void logd(Ws& ws) {
  const flt80 base = load80(ws, regL);
  const flt80 lr = ln_of(ws, load80(ws, regR));
  const flt80 ll = ln_of(ws, base);
  // divdd: 0 / 0 is 1, anything else over 0 is DOMAIN ERROR.
  set_lr(ws, lr, ll);
  divdd(ws);
}

void star_4(Ws& ws) { store80(ws, regZ, exp_of(ws, load80(ws, regR))); }

void strlfe(Ws& ws) {
  const flt80 r = load80(ws, regR);
  store80(ws, c156, r);
  const flt80 ln = ln_of(ws, load80(ws, regL));
  store80(ws, regZ, exp_of(ws, mul(ws, r, ln)));
}

void stard(Ws& ws) {
  const flt80 l = load80(ws, regL), r = load80(ws, regR);
  if (zero_hi(l)) {
    if (r.neg()) domner(ws);
    store80(ws, regZ, zero_hi(r) ? _one : flt80{});
    return;
  }
  int32_t n;
  if (fltint(abs80(r), n) && n >= 0) {  // integral exponent: repeated squaring
    flt80 z = _one, b = l;
    while (n > 0) {
      if (n & 1) z = mul(ws, z, b);
      store80(ws, c58, z);
      n >>= 1;
      if (n > 0) b = mul(ws, b, b);
    }
    if (r.neg()) z = dvd(ws, _one, z);
    store80(ws, regZ, z);
    return;
  }
  if (l.neg()) {
    int flag;
    const int negative = raprx(flag, ws);
    if (!flag) domner(ws);
    store80(ws, regL, abs80(l));
    strlfe(ws);
    if (negative) store80(ws, regZ, neg80(load80(ws, regZ)));
    return;
  }
  if (r == _onehlf) {
    store80(ws, regZ, sqrt_of(ws, l));
    return;
  }
  strlfe(ws);
}

// Follows the parities of the convergents of R's continued fraction until
// the remainder falls within the growing error bound. The magnitude of R is
// expanded, so that a negative exponent gets the sign and the domain of its
// positive counterpart.
int raprx(int& flag, Ws& ws) {
  const flt80 l = load80(ws, regL), r0 = load80(ws, regR);
  store80(ws, c156, l);
  store80(ws, c166, r0);
  flt80 r = abs80(r0);
  store80(ws, c56, r);
  flt80 eps = _ct;
  int p = 0, pp = 1, q = 1, qp = 0;
  auto restore = [&] {
    xtol(c156, ws);
    xtor(c166, ws);
  };
  for (int steps = 0;; steps++) {
    flag = q;
    store80(ws, regL, eps);
    store80(ws, regR, r);
    if (ckgte(ws) == 0) {
      restore();
      return p;
    }
    if (steps == 9) {
      restore();
      flag = 1;
      return 1;
    }
    const flt80 inv = dvd(ws, _one, r);
    const flt80 a = floor80(ws, inv);
    if (odd80(a)) {
      const int np = pp ^ p, nq = qp ^ q;
      pp = p;
      p = np;
      qp = q;
      q = nq;
    } else {
      std::swap(p, pp);
      std::swap(q, qp);
    }
    r = sub(ws, inv, a);
    store80(ws, c56, r);
    eps = add(ws, _ct, mul(ws, eps, mul(ws, inv, inv)));
  }
}

void fact_4(Ws& ws) {
  const flt80 x = load80(ws, regR);
  store80(ws, c86, x);
  const flt80 f = sub(ws, x, floor80(ws, x));
  if (x.neg() && f.se == 0) domner(ws);
  store80(ws, c56, f);
  const flt80 s = x.neg() ? f : add(ws, x, _one);
  flt80 u = x.neg() ? add(ws, x, _one) : add(ws, f, _one);
  store80(ws, c66, s);
  store80(ws, c76, u);
  // P := u x (u+1) x ... up to s. The count is integral; should truncation
  // leave u a hair short of s, the loop still ends there.
  flt80 p = _one;
  while (!(u == s) && cmp80(add(ws, u, _onehlf), s) < 0) {
    p = mul(ws, p, u);
    u = add(ws, u, _one);
    store80(ws, c76, u);
  }
  store80(ws, c96, p);
  if (!x.neg()) {
    if (f.se == 0) {
      store80(ws, regZ, p);
      return;
    }
    apl_gamma(ws);
    return;
  }
  store80(ws, c96, dvd(ws, _one, p));
  apl_gamma(ws);
  store80(ws, regZ, dvd(ws, load80(ws, regZ), f));
}

void apl_gamma(Ws& ws) {
  const flt80 t = load80(ws, c56);
  const flt80 p = poly(ws, _gamp, 9, t);
  store80(ws, c106, p);
  const flt80 q = poly(ws, _gamq, 7, t);
  flt80 z = dvd(ws, p, q);
  z = dvd(ws, z, add(ws, t, _one));
  store80(ws, regZ, mul(ws, load80(ws, c96), z));
}

wsoff bcsub(wsoff slot, wsoff& cursor, Ws& ws) {
  const flt80 v = load80(ws, slot);
  bool fraction;
  floor80(ws, v, &fraction);
  ws.w16(cursor, fraction ? 0 : v.neg() ? 0xFFFF : 0xFF00);
  cursor += 2;
  return slot + 10;
}

void bc(Ws& ws) {
  flt80 a = load80(ws, regL), b = load80(ws, regR);
  store80(ws, c126, a);
  store80(ws, c136, b);
  flt80 c = sub(ws, b, a);
  store80(ws, c146, c);
  wsoff cursor = c116;
  bcsub(bcsub(bcsub(c126, cursor, ws), cursor, ws), cursor, ws);
  const uint16_t ca = ws.u16(c116), cb = ws.u16(c116 + 2), cc = ws.u16(c116 + 4);
  auto integral = [](uint16_t k) { return (k & 0xFF00) != 0; };
  auto negint = [](uint16_t k) { return k == 0xFFFF; };
  if (negint(cb) && !integral(ca)) domner(ws);
  if ((negint(ca) && negint(cb) && negint(cc)) || ((negint(ca) || negint(cc)) && !negint(cb))) {
    store80(ws, regZ, flt80{});
    return;
  }
  if (!integral(ca) || !integral(cb)) {
    const flt80 fb = fact_of(ws, b);
    const flt80 fa = fact_of(ws, a);
    const flt80 fc = fact_of(ws, c);
    set_lr(ws, fb, mul(ws, fa, fc));
    divdd(ws);
    return;
  }
  // Integers: the product of k quotients, k the smaller of |a| and |c|.
  flt80 k = abs80(cmpmag80(a, c) <= 0 ? a : c);
  bool negate = false;
  if (negint(cb) && cmp80(abs80(b), scale2(ws, k, 1)) < 0) {
    // A negative b with |b| < 2k: the direct product's quotients b/k start
    // near 1 in magnitude, so it can take billions of steps to overflow.
    // The reflection onto non-negative arguments gives the same value with
    // no more steps, each quotient at least 2 (as for any b >= 0).
    if (!negint(ca)) {  // a!b = (-1)^a x a!(a-b-1)
      negate = odd80(a);
      b = sub(ws, sub(ws, a, b), _one);
    } else {  // a!b = (-1)^(b-a) x (-b-1)!(-a-1)
      negate = odd80(c);
      const flt80 na = sub(ws, neg80(b), _one);
      b = sub(ws, neg80(a), _one);
      a = na;
    }
    c = sub(ws, b, a);
    k = abs80(cmpmag80(a, c) <= 0 ? a : c);
  }
  store80(ws, c126, k);
  flt80 p = _one;
  store80(ws, c156, p);
  while (k.se != 0) {
    p = mul(ws, dvd(ws, b, k), p);
    store80(ws, c156, p);
    if (p.se == 0) break;
    k = sub(ws, k, _one);
    b = sub(ws, b, _one);
    store80(ws, c126, k);
  }
  store80(ws, regZ, negate ? neg80(p) : p);
}

}  // namespace zolt
