// Matrix divide: the argument checks, the double-precision fast path and
// the 80-bit Householder solver with its scratch allocator.
#include "interp/scalar/domino.h"

#include <cstring>
#include <utility>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/elem_power.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/matdiv_hw.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// The solver's context: the scratch allocator over the free space, the
// vector being searched and the working matrix.
struct DominoCtl {
  uint64_t free = 0;     // bytes left
  wsoff next = 0;        // next free byte
  wsoff vector = 0;      // the flt80 vector searched by domcmv
  wsoff matrix = 0;      // the working matrix M
  uint32_t rowlen = 0;   // elements per row of M
  uint32_t largest = 0;  // index found by domcmv
};

// Takes n bytes of scratch; WS FULL when fewer remain.
wsoff domgsp(DominoCtl& c, uint64_t n, Ws& ws) {
  if (n > c.free) xwsfll(ws);
  const wsoff at = c.next;
  c.next += uint32_t(n);
  c.free -= n;
  return at;
}
uint64_t domt10(uint64_t n) { return 10 * n; }
wsoff domm10(DominoCtl& c, uint64_t n, Ws& ws) { return domgsp(c, domt10(n), ws); }
wsoff domaii(const DominoCtl& c, uint32_t i) { return c.matrix + 10 * (uint64_t(i) * c.rowlen + i); }

// A non-negative flt80 compared as the unsigned words sign-and-exponent,
// high and low mantissa.
bool greater(const flt80& a, const flt80& b) {
  if (a.se != b.se) return a.se > b.se;
  return a.m > b.m;
}
flt80 absv(flt80 v) {
  v.se &= 0x7fff;
  return v;
}

// The first largest of n flt80 values at c.vector; records its index.
flt80 domcmv(DominoCtl& c, uint32_t n, const Ws& ws) {
  flt80 best = load80(ws, c.vector);
  c.largest = 0;
  for (uint32_t i = 1; i < n; ++i) {
    const flt80 v = load80(ws, c.vector + 10 * i);
    if (greater(v, best)) {
      best = v;
      c.largest = i;
    }
  }
  return best;
}

// The arithmetic of the solver: a failure (exponent overflow, a zero
// divisor) is a DOMAIN ERROR.
flt80 mul(flt80 a, flt80 b, Ws& ws) {
  flt80 z;
  if (mul80(a, b, z) == 0) domner(ws);
  return z;
}
flt80 dvd(flt80 a, flt80 b, Ws& ws) {
  flt80 z;
  if (b == flt80{} || div80(a, b, z) == 0) domner(ws);
  return z;
}
flt80 add(flt80 a, flt80 b, Ws& ws) {
  flt80 z;
  if (add80(a, b, z) == 0) domner(ws);
  return z;
}
flt80 sub(flt80 a, flt80 b, Ws& ws) { return add(a, neg80(b), ws); }

// Element i of a simple numeric array (data at d) as a flt80.
flt80 elem(wsoff d, uint8_t type, uint64_t i, const Ws& ws) {
  switch (type) {
    case T_BOOL: return (ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1 ? _one : flt80{};
    case T_INT: return intflt(ws.i32(d + 4 * i));
    default: return fltdbl(ws.at<double>(d + 8 * i));
  }
}

wsoff data_of(wsoff o, const Ws& ws) { return o + obj::dims + 4 * obj_rank(ws, o); }

// Rows and columns of an argument taken as a matrix (a scalar or vector is
// one column).
void rows_cols(wsoff o, uint32_t& rows, uint32_t& cols, const Ws& ws) {
  if (obj_rank(ws, o) == 2) {
    rows = obj_dim(ws, o, 0);
    cols = obj_dim(ws, o, 1);
    return;
  }
  wsoff p = o;
  rows = uint32_t(count_elements(p, ws));
  cols = 1;
}

// The 80-bit solver: X (n x p doubles at the result's data) for A (m x n)
// and B (m x p).
void solve80(uint32_t m, uint32_t n, uint32_t p, Ws& ws) {
  const uint64_t total = 4ull * n + domt10(n) + domt10(m) + domt10(uint64_t(m) * (n + p)) + domt10(6);
  DominoCtl c;
  c.next = ws[heaptop] + 16;
  const int64_t room = int64_t(ws[stktop]) - int64_t(c.next) - 64;
  c.free = room > 0 ? uint64_t(room) : 0;
  if (total > c.free) xwsfll(ws);
  auto X = [&](uint32_t i, uint32_t col) {
    const wsoff z = arg_object(argz, ws);
    return z + obj::dims + ws.u16(z + obj::rank4) + 8 * (uint64_t(i) * p + col);
  };
  // 5. The result starts at zero; the permutation is the identity.
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t col = 0; col < p; ++col) ws.at<double>(X(i, col)) = 0.0;
  const wsoff perm = domgsp(c, 4ull * n, ws);
  for (uint32_t j = 0; j < n; ++j) ws.w32(perm + 4 * j, j);
  const wsoff scale = domm10(c, n, ws);
  const wsoff rmax = domm10(c, m, ws);
  c.matrix = domm10(c, uint64_t(m) * (n + p), ws);
  c.rowlen = n + p;
  const wsoff tmp = domm10(c, 6, ws);
  const wsoff t_tol = tmp, t_sigma = tmp + 10, t_sum = tmp + 20, t_diag = tmp + 30, t_u = tmp + 40,
              t_beta = tmp + 50;
  auto M = [&](uint32_t i, uint32_t j) { return c.matrix + 10 * (uint64_t(i) * c.rowlen + j); };
  const wsoff ao = arg_object(argr, ws), bo = arg_object(argl, ws);
  const uint8_t at = obj_type(ws, ao), bt = obj_type(ws, bo);
  const wsoff ad = data_of(ao, ws), bd = data_of(bo, ws);
  auto A = [&](uint32_t i, uint32_t j) { return elem(ad, at, uint64_t(i) * n + j, ws); };

  // 6. Row maxima.
  flt80 rbig{};
  for (uint32_t i = 0; i < m; ++i) {
    flt80 big{};
    for (uint32_t j = 0; j < n; ++j)
      if (const flt80 v = absv(A(i, j)); greater(v, big)) big = v;
    store80(ws, rmax + 10 * i, big);
    if (greater(big, rbig)) rbig = big;
  }
  // 7. Column scales. A row of zeros adds nothing; a column of zeros makes
  // A rank-deficient.
  for (uint32_t j = 0; j < n; ++j) {
    flt80 big{};
    for (uint32_t i = 0; i < m; ++i) {
      const flt80 r = load80(ws, rmax + 10 * i);
      if (r == flt80{}) continue;
      if (const flt80 v = dvd(absv(A(i, j)), r, ws); greater(v, big)) big = v;
    }
    if (big == flt80{}) domner(ws);
    store80(ws, scale + 10 * j, big);
  }
  // 8. The working matrix [A / c | B].
  for (uint32_t i = 0; i < m; ++i) {
    for (uint32_t j = 0; j < n; ++j) store80(ws, M(i, j), dvd(A(i, j), load80(ws, scale + 10 * j), ws));
    for (uint32_t col = 0; col < p; ++col) store80(ws, M(i, n + col), elem(bd, bt, uint64_t(i) * p + col, ws));
  }
  // 9. The tolerance: the fixed 1E-13 times the largest row maximum.
  store80(ws, t_tol, mul(_ct, rbig, ws));

  // 10. Householder steps.
  for (uint32_t k = 0; k < n; ++k) {
    poll_tick(ws);
    // 10.1 The pivot column: the largest column maximum from row k down.
    for (uint32_t j = k; j < n; ++j) {
      flt80 big{};
      for (uint32_t i = k; i < m; ++i)
        if (const flt80 v = absv(load80(ws, M(i, j))); greater(v, big)) big = v;
      store80(ws, rmax + 10 * (j - k), big);
    }
    c.vector = rmax;
    const flt80 g = domcmv(c, n - k, ws);
    const uint32_t pc = k + c.largest;
    // 10.2 Singular or rank-deficient.
    if (!greater(g, load80(ws, t_tol))) domner(ws);
    // 10.3 Exchange the columns.
    if (pc != k) {
      const uint32_t t = ws.u32(perm + 4 * k);
      ws.w32(perm + 4 * k, ws.u32(perm + 4 * pc));
      ws.w32(perm + 4 * pc, t);
      for (uint32_t i = 0; i < m; ++i) {
        const flt80 a = load80(ws, M(i, k));
        store80(ws, M(i, k), load80(ws, M(i, pc)));
        store80(ws, M(i, pc), a);
      }
    }
    // 10.4 The pivot row.
    uint32_t pr = k;
    flt80 big = absv(load80(ws, M(k, k)));
    for (uint32_t i = k + 1; i < m; ++i)
      if (const flt80 v = absv(load80(ws, M(i, k))); greater(v, big)) {
        big = v;
        pr = i;
      }
    if (pr != k)
      for (uint32_t j = 0; j < c.rowlen; ++j) {
        const flt80 a = load80(ws, M(k, j));
        store80(ws, M(k, j), load80(ws, M(pr, j)));
        store80(ws, M(pr, j), a);
      }
    // 10.5 The reflection.
    flt80 s{};
    for (uint32_t i = k; i < m; ++i) {
      const flt80 v = load80(ws, M(i, k));
      s = add(s, mul(v, v, ws), ws);
    }
    store80(ws, t_sum, s);
    const flt80 diag = load80(ws, domaii(c, k));
    store80(ws, t_diag, diag);
    store80(ws, regL, s);
    store80(ws, regR, _onehlf);
    store80(ws, regZ, flt80{});
    stard(ws);
    // The square root, with the sign opposite to M[k;k] (negative for 0).
    const flt80 root = absv(load80(ws, regZ));
    const flt80 sigma = diag.neg() ? root : neg80(root);
    store80(ws, t_sigma, sigma);
    const flt80 u = sub(diag, sigma, ws);
    store80(ws, t_u, u);
    const flt80 beta = dvd(_one, sub(s, mul(diag, sigma, ws), ws), ws);
    store80(ws, t_beta, beta);
    // 10.6 Apply it to the columns right of k.
    for (uint32_t j = k + 1; j < c.rowlen; ++j) {
      flt80 acc = mul(u, load80(ws, M(k, j)), ws);
      for (uint32_t i = k + 1; i < m; ++i) acc = add(acc, mul(load80(ws, M(i, k)), load80(ws, M(i, j)), ws), ws);
      const flt80 t = mul(beta, acc, ws);
      store80(ws, M(k, j), sub(load80(ws, M(k, j)), mul(u, t, ws), ws));
      for (uint32_t i = k + 1; i < m; ++i)
        store80(ws, M(i, j), sub(load80(ws, M(i, j)), mul(load80(ws, M(i, k)), t, ws), ws));
      poll_tick(ws);
    }
    // 10.7
    store80(ws, domaii(c, k), sigma);
  }

  // 11. Back substitution; the result's elements hold the solution so far.
  for (uint32_t i = n; i-- > 0;)
    for (uint32_t col = 0; col < p; ++col) {
      flt80 acc{};
      for (uint32_t l = i + 1; l < n; ++l)
        acc = add(acc, mul(load80(ws, M(i, l)), fltdbl(ws.at<double>(X(l, col))), ws), ws);
      const flt80 x = dvd(sub(load80(ws, M(i, n + col)), acc, ws), load80(ws, domaii(c, i)), ws);
      ws.at<double>(X(i, col)) = dblflt(x, ws) + 0.0;
    }
  // 12. Undo the column permutation on the rows of X.
  for (uint32_t r = 0; r < n; ++r) {
    uint32_t q = r;
    while (q < n && ws.u32(perm + 4 * q) != r) ++q;
    if (q == n) syserr(ws);
    if (q != r)
      for (uint32_t col = 0; col < p; ++col) {
        const double a = ws.at<double>(X(r, col));
        ws.at<double>(X(r, col)) = ws.at<double>(X(q, col));
        ws.at<double>(X(q, col)) = a;
      }
    ws.w32(perm + 4 * q, ws.u32(perm + 4 * r));
    ws.w32(perm + 4 * r, 0xffffffffu);
  }
  // 13. Undo the scaling.
  for (uint32_t i = 0; i < n; ++i)
    for (uint32_t col = 0; col < p; ++col) {
      const flt80 x = dvd(fltdbl(ws.at<double>(X(i, col))), load80(ws, scale + 10 * i), ws);
      ws.at<double>(X(i, col)) = dblflt(x, ws) + 0.0;
    }
}

}  // namespace

void domdy(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  if (ws.u8(argl + ac::atype) == T_NEST || ws.u8(argr + ac::atype) == T_NEST) domner(ws);
  noind(flags, fn, ws);
  gcol(ws);
  const wsoff ao = arg_object(argr, ws), bo = arg_object(argl, ws);
  if (obj_rank(ws, ao) > 2 || obj_rank(ws, bo) > 2) ranker(ws);
  uint32_t m, n, mb, p;
  rows_cols(ao, m, n, ws);
  rows_cols(bo, mb, p, ws);
  if (mb != m) lener(ws);
  if (m < n) domner(ws);
  int32_t count = int32_t(n);
  if (n > 0x7fffffffu || p > 0x7fffffffu || mul32(count, int32_t(p))) xwsfll(ws);
  const bool amat = obj_rank(ws, ao) == 2, bmat = obj_rank(ws, bo) == 2;
  const uint32_t rank = (amat ? 1 : 0) + (bmat ? 1 : 0);
  const wsoff dims = oprslt(count, 4 * rank, T_FLT, 0, ws);
  uint32_t r = 0;
  if (amat) ws.w32(dims + 4 * r++, n);
  if (bmat) ws.w32(dims + 4 * r++, p);
  if (count == 0) return;
  const wsoff data = dims + 4 * rank;
  const wsoff scratch = ws[heaptop] + 16;
  const int64_t room = int64_t(ws[stktop]) - int64_t(scratch) - 64;
  const int code = hardware_mat_div(ws.p(arg_object(argl, ws)), ws.p(arg_object(argr, ws)), ws.p(data),
                                    ws.p(scratch), room > 0 ? uint32_t(room > 0xffffffffll ? 0xffffffffu : room) : 0);
  if (code == MD_SOLVED) return;
  if (code == MD_INTERRUPT) error_et(E_INTERRUPT, 1, 1, ws);
  solve80(m, n, p, ws);
}

void domino_monadic(wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff ao = arg_object(argr, ws);
  if (ws.u8(argr + ac::atype) == T_NEST) domner(ws);
  if (obj_rank(ws, ao) >= 1) {
    const uint32_t k = obj_dim(ws, ao, 0);
    int32_t kk = int32_t(k);
    if (k > 0x7fffffffu || mul32(kk, int32_t(k))) xwsfll(ws);
    const wsoff d = oprslt(kk, 8, T_INT, 0, ws);
    ws.w32(d, k);
    ws.w32(d + 4, k);
    for (uint32_t i = 0; i < k; ++i)
      for (uint32_t j = 0; j < k; ++j) ws.at<int32_t>(d + 8 + 4 * (uint64_t(i) * k + j)) = i == j ? 1 : 0;
  } else {
    const wsoff d = oprslt(1, 0, T_INT, 0, ws);
    ws.at<int32_t>(d) = 1;
  }
  // The identity takes the place of the null entry and is the left argument.
  const wsoff e = ws[stktop];
  const wsoff null = e + ent::SIZE;
  std::memmove(ws.p(null), ws.p(e), ent::SIZE);
  set_owner(ws, ent_value(ws, null), null, OWN_STACK);
  ws[stktop] = null;
  ws.w16(argl + ac::abitn, 0);
  xopafx(AM_NOTEST, argl, null, ws);
  domdy(0, 0, fn, flags, ws);
}

}  // namespace zolt
