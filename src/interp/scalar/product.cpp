// Outer and inner product: the parser actions that build the derived
// functions, the in-place products of scalar primitive operands (typed row
// kernels, the 80-bit element routines, the special inner-product loops),
// the frame path of the outer product and the rewritten inner product.
#include "interp/scalar/product.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/fast_paths.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/parser_tables.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/derived.h"
#include "interp/scalar/each.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/operators.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/opframe.h"
#include "interp/scalar/reduce.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/scalar/scalar_labels.h"
#include "interp/scalar/scalar_typed_tables.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kJotCode = 2 * 74 + 1;      // ∘
constexpr uint8_t kEncloseCode = 2 * 90 + 1;  // ⊂

enum : uint32_t {
  PF_BOOLRES = 0x4,
  PF_FLOAT = 0x10,
  PF_DYADIC = 0x40,
  PF_NOCHAR = 0x100,
  PF_NOCHAR_LEFT = 0x300,
  PF_DYSCALAR = 0x10000,
};

// Primitive numbers of the special inner products.
enum : uint8_t { K_OR = 40, K_AND = 41, K_EQ = 37, K_PLUS = 45, K_TIMES = 61, K_GT = 38 };

uint8_t cls_of(const Ws& ws, wsoff e) { return ws.u8(e) & 0x7f; }

wsoff arg_data(wsoff blk, const Ws& ws) { return arg_object(blk, ws) + ws.u32(blk + ac::astart); }
// The first element of the result (argz's object).
wsoff result_data(const Ws& ws) {
  const wsoff z = arg_object(argz, ws);
  return z + obj::dims + ws.u16(z + obj::rank4);
}
uint8_t arg_type(wsoff blk, const Ws& ws) { return ws.u8(blk + ac::atype); }
uint32_t arg_count(wsoff blk, const Ws& ws) { return ws.u32(blk + ac::acount); }

// Element i of simple data as an integer, a double or a byte.
int32_t int_at(wsoff d, uint8_t type, uint64_t i, const Ws& ws) {
  if (type == T_BOOL) return int32_t((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1);
  return ws.i32(d + 4 * i);
}
double dbl_at(wsoff d, uint8_t type, uint64_t i, const Ws& ws) {
  if (type == T_FLT) return ws.at<double>(d + 8 * i);
  return double(int_at(d, type, i, ws));
}

void put_bit(wsoff d, uint64_t i, uint32_t bit, Ws& ws) {
  const wsoff w = d + 4 * (i / 32);
  const uint32_t mask = 1u << (31 - i % 32);
  ws.w32(w, bit ? ws.u32(w) | mask : ws.u32(w) & ~mask);
}

// The dimensions of the objects the words at two slots name, the first's
// without its last length (`drop_last`) and the second's without its first
// (`drop_first`), into dims; returns the rank (SYSTEM LIMIT above 63).
uint32_t joined_shape(wsoff lslot, bool drop_last, wsoff rslot, bool drop_first, uint32_t* dims, Ws& ws) {
  const wsoff lo = ws.u32(lslot), ro = ws.u32(rslot);
  uint32_t lr = obj_rank(ws, lo), rr = obj_rank(ws, ro);
  const uint32_t lk = drop_last && lr ? lr - 1 : lr;
  const uint32_t rk = drop_first && rr ? rr - 1 : rr;
  if (lk + rk > kMaxRank) limit_error(ws);
  uint32_t n = 0;
  for (uint32_t i = 0; i < lk; ++i) dims[n++] = obj_dim(ws, lo, i);
  for (uint32_t i = rr - rk; i < rr; ++i) dims[n++] = obj_dim(ws, ro, i);
  return n;
}

wsoff alloc_result(uint32_t count, const uint32_t* dims, uint32_t rank, uint8_t type, Ws& ws) {
  const wsoff d = oprslt(count, 4 * rank, type, 0, ws);
  for (uint32_t i = 0; i < rank; ++i) ws.w32(d + 4 * i, dims[i]);
  return d + 4 * rank;
}

// Copies n bits from the word-aligned bits `src` to bit offset `at` of the
// result data `d`.
void put_bits(wsoff d, uint64_t at, const uint8_t* src, uint32_t n, Ws& ws) {
  for (uint32_t i = 0; i < n; ++i) {
    uint32_t w;
    std::memcpy(&w, src + 4 * (i / 32), 4);
    put_bit(d, at + i, (w >> (31 - i % 32)) & 1, ws);
  }
}

// Outer product, element by element: 2 when done, 4 when an integer
// result overflowed (the result has been abandoned).
int outer_scalar_slow(Ws& ws) {
  const uint32_t lc = arg_count(argl, ws), rc = arg_count(argr, ws);
  const uint32_t off = ws[primno];
  rewind_arg(argl, ws);
  WorkPoll poll;
  for (uint32_t i = 0; i < lc; ++i) {
    xopftc(argl, ws);
    const flt80 l = load80(ws, regL);
    rewind_arg(argr, ws);
    for (uint32_t j = 0; j < rc; ++j) {
      store80(ws, regL, l);
      xopftc(argr, ws);
      scalar_prim_dyadic_slow(off, ws);
      uint32_t flags;
      const int st = xoprsl(flags, ws);
      if (st == SV_NOT_INT) return 4;
    }
    poll.after(rc, ws);
  }
  return 2;
}

// Outer product by the typed row kernels: 0 done, 4 redo in floating point,
// -1 no kernel.
int outer_rows(uint8_t ztype, Ws& ws) {
  const uint8_t lt = arg_type(argl, ws), rt = arg_type(argr, ws);
  const bool simple = [](uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }(lt) &&
                      (rt == T_BOOL || rt == T_INT || rt == T_FLT || rt == T_CHR);
  if (!simple) return -1;
  const uint32_t entry = xdyop_offset(lt, rt, ztype);
  if (entry / 2 >= _xdyoptab.size() || _xdyoptab[entry / 2] == 0) return -1;
  const uint32_t lc = arg_count(argl, ws), rc = arg_count(argr, ws);
  const uint8_t rf = ws.u8(argr + ac::aflags);
  const uint32_t kflags = rf | uint32_t(AF_SINGLE) << 8 | ws[opflags] << 16;
  const uint32_t rstep = ws.u32(argr + ac::astride);
  const bool boolz = ztype == T_BOOL;
  std::vector<uint8_t> row(boolz ? 4 * ((uint64_t(rc) + 31) / 32) + 4 : 0);
  const wsoff ld = arg_data(argl, ws);
  WorkPoll poll;
  for (uint32_t i = 0; i < lc; ++i) {
    uint8_t left[8] = {};
    switch (lt) {
      case T_BOOL: {
        const uint32_t w = uint32_t(int_at(ld, lt, i, ws)) << 31;
        std::memcpy(left, &w, 4);
        break;
      }
      case T_INT: std::memmove(left, ws.p(ld + 4 * uint64_t(i)), 4); break;
      case T_FLT: std::memmove(left, ws.p(ld + 8 * uint64_t(i)), 8); break;
      default: left[0] = ws.u8(ld + i); break;
    }
    const wsoff zd = result_data(ws);
    uint8_t* z = boolz ? row.data() : ws.p(zd + uint64_t(i) * rc * get_inc(ztype));
    uint8_t* l = left;
    uint8_t* r = ws.p(arg_data(argr, ws));
    const int rcode = scalar_optimised_dyadic(entry, kflags, ws[primno], z, l, r, 0, rstep, rc, ws);
    if (rcode == K_ELEMENT_PATH) return -1;
    if (rcode != 0) return 4;
    if (boolz) put_bits(zd, uint64_t(i) * rc, row.data(), rc, ws);
    poll.after(rc, ws);
  }
  return 0;
}

// The argument-control block values saved in a frame for one side.
struct Cursor {
  uint32_t cur, bitw;
  uint16_t bitn;
};
Cursor save_left(wsoff F, const Ws& ws) { return {ws.u32(F + opf::lcur), ws.u32(F + opf::lbitw), ws.u16(F + opf::lbitn)}; }
void restore_left(wsoff F, const Cursor& c, Ws& ws) {
  ws.w32(F + opf::lcur, c.cur);
  ws.w32(F + opf::lbitw, c.bitw);
  ws.w16(F + opf::lbitn, c.bitn);
}

int outer_finish(wsoff F, Ws& ws) {
  uint32_t dims[2 * kMaxRank];
  const uint32_t rank = joined_shape(ws.u32(F + opf::lslot), false, ws.u32(F + opf::rslot), false, dims, ws);
  return operator_finish_shape(F, ws.u32(F + opf::count), dims, rank, ws);
}

}  // namespace

void setup_outer(wsoff F, Ws& ws) {
  wsoff unused;
  stack_table_ptr(F, ws);
  get_next_right(F, ws);
  stack_fn(F, unused, ws);
  const bool last = ws.u32(F + opf::slot2) == 1;
  const Cursor c = save_left(F, ws);
  get_next_left(F, ws);
  if (!last) restore_left(F, c, ws);
}

int do_xprod(Ws& ws) {
  ws.w8(ws[stktop], SC_PRODUCT);
  return PS_BIND;
}

int do_xprod_res(Ws& ws) {
  const wsoff fpos = ws[stktop];
  const wsoff g = fpos + 2 * ent::SIZE;
  ws[stktop] = g;
  const uint8_t fcls = cls_of(ws, fpos);
  if (fcls == SC_PRIM && ws.u8(fpos + ent::value + 1) == kJotCode) {
    if (ws.u8(fpos + ent::value + 2) != 0 || ws.u8(fpos + ent::value + 3) != 0) axis_error(ws);
    // A derived function that is itself a plain function takes the mark
    // directly; one with an operator of its own (an inner product, a
    // defined operator) is embedded, so that it stays the operand.
    if ((ws.u8(g) & 0x7f) == SC_DERIVED && ent_flags(ws, g) == 0) {
      const wsoff r = find_ws_entry(g, ws);
      if (ws.u8(r + dfr::op + dfr::cls) == 0 && derfn_operator_symbol(ws, r) == 0) {
        ws.w8(g + ent::flags, FE_PRODUCT);
        return PS_BIND;
      }
    }
    build_derived(g, 0, ws);
    ws.w8(g + ent::flags, FE_PRODUCT);
    return PS_BIND;
  }
  // Inner product: a derived f is copied to the end of the record.
  uint32_t fsize = 0;
  if (fcls == SC_DERIVED) fsize = obj_size(ws, find_ws_entry(fpos, ws));
  const wsoff rec = build_derived(g, fsize, ws);
  ws.w8(rec + dfr::op + dfr::cls, dfr::INNER);
  if (fcls == SC_DERIVED) {
    const wsoff fo = find_ws_entry(fpos, ws);  // after the allocation
    const uint32_t at = obj_size(ws, rec) - fsize;
    std::memmove(ws.p(rec + at), ws.p(fo), fsize);
    ws.w8(rec + dfr::b + dfr::cls, dfr::EMBEDDED);
    ws.w8(rec + dfr::b + dfr::flags, ent_flags(ws, fpos));
    ws.w32(rec + dfr::b + dfr::value, at);
    if (ws.u8(fpos) & ent::OWNS) mgarb(fo, ws);
  } else {
    std::memmove(ws.p(rec + dfr::b), ws.p(fpos), ent::SIZE);
  }
  return PS_BIND;
}

int prod(uint32_t, wsoff fn, Ws& ws) {
  const wsoff rec = cls_of(ws, fn) == SC_DERIVED ? find_ws_entry(fn, ws) : 0;
  if (rec) {
    const wsoff g = rec + dfr::a;
    if (ws.u8(g + dfr::cls) == SC_PRIM && ws.u8(g + dfr::flags) == 0 && ws.u8(g + dfr::value + 2) == 0 &&
        ws.u8(g + dfr::value + 3) == 0) {
      const uint8_t k = prim_number(ws.u8(g + dfr::value + 1));
      ws[opflags] = _opflg[k];
      ws[primno] = 4u * k;
      if (arg_type(argl, ws) == T_CHR && arg_count(argl, ws) && (ws[opflags] & PF_NOCHAR_LEFT)) domner(ws);
      if (arg_type(argr, ws) == T_CHR && arg_count(argr, ws) && (ws[opflags] & PF_NOCHAR)) domner(ws);
    } else {
      ws[opflags] = PF_DYADIC;
    }
  } else if (cls_of(ws, fn) != SC_PRIM || ws.u8(fn + ent::value + 2) != 0 || ws.u8(fn + ent::value + 3) != 0) {
    ws[opflags] = PF_DYADIC;
  }
  for (;;) {
    const uint64_t count64 = uint64_t(arg_count(argl, ws)) * arg_count(argr, ws);
    if (count64 > 0x7fffffffu) xwsfll(ws);
    const uint32_t count = uint32_t(count64);
    const uint32_t lrank = arg_rank(argl, ws), rrank = arg_rank(argr, ws);
    if (lrank + rrank > kMaxRank) limit_error(ws);
    const bool nested = arg_type(argl, ws) == T_NEST || arg_type(argr, ws) == T_NEST;
    if (nested || !(ws[opflags] & PF_DYSCALAR)) {
      if (count == 0) return each_dyadic(0, fn, ws);
      const wsoff F = stack_opctl(OC_OUTER, count, arg_count(argr, ws), ws);
      setup_outer(F, ws);
      return PS_DYCALL;
    }
    uint32_t word = ws[opflags];
    const uint8_t ztype = xoprfs(word, ws[opflags], ws);
    uint32_t dims[2 * kMaxRank];
    const uint32_t rank = joined_shape(ws.u32(argl + ac::aslot), false, ws.u32(argr + ac::aslot), false, dims, ws);
    alloc_result(count, dims, rank, ztype, ws);
    if (count == 0) return PS_CALLDONE;
    int rc = outer_rows(ztype, ws);
    if (rc == -1) {
      ws.w32(argz + ac::acur, obj::dims + 4 * rank);
      ws.w32(argz + ac::acount, count);
      ws.w16(argz + ac::abitn, 0);
      rc = outer_scalar_slow(ws) == 2 ? 0 : 4;
      if (rc == 4) continue;  // the result was abandoned by the store
    } else if (rc == 4) {
      xoproe(ws);
      continue;
    }
    return PS_CALLDONE;
  }
}

int outer_return(Ws& ws) {
  const wsoff F = stack_op_result(ws);
  const uint32_t done = ws.u32(F + opf::done) + 1;
  ws.w32(F + opf::done, done);
  if (done == ws.u32(F + opf::count)) return outer_finish(F, ws);
  uint32_t row = ws.u32(F + opf::slot2) - 1;
  if (row == 0) {
    ws.w32(F + opf::rcur, ws.u32(F + opf::rstart));
    ws.w16(F + opf::rbitn, 0);
    row = ws.u32(F + opf::slot);
  }
  ws.w32(F + opf::slot2, row);
  setup_outer(F, ws);
  return PS_DYCALL;
}

// Inner product.

namespace {

// The special-case codes.
enum : int { IC_GENERAL = 1, IC_INT = -1, IC_AND = -2, IC_OR = -3, IC_CHAR_EQ = -4, IC_PLUS_TIMES = -5,
             IC_PLUS_TIMES_F = -6, IC_GT_GT = -7 };

// The general path: (f/)¨ (⊂[r]A) ∘.g ⊂[1]B, one primitive call at a time.
int inner_fake(wsoff rec, Ws& ws) {
  const wsoff F = stack_opctl(OC_INNER1, 0, rec, ws);
  stack_table_ptr(F, ws);
  const wsoff right = F + opf::right;
  const uint32_t rrank = obj_rank(ws, find_ws_entry(right, ws));
  stack(right, ws);
  ws.w8(right, 0);  // only the copy owns the argument now
  push_entry(SC_PRIM, 0, uint32_t(kEncloseCode) << 8 | uint32_t(rrank ? 1 : 0) << 16, ws);
  return PS_MNCALL;
}

// Z := l g r in 80-bit arithmetic for one pair (insb1).
void insb1(wsoff ld, uint8_t lt, uint64_t li, wsoff rd, uint8_t rt, uint64_t ri, uint32_t g, Ws& ws) {
  ftvale(li, ld, lt, ws);
  ztol(ws);
  ftvale(ri, rd, rt, ws);
  ztor(ws);
  store80(ws, regZ, flt80{});
  scalar_prim_dyadic_slow(g, ws);
}

// Z := L f R with both argument types taken as floating point (insb2).
void insb2(uint32_t f, Ws& ws) {
  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  ws.w8(argl + ac::atype, T_FLT);
  ws.w8(argr + ac::atype, T_FLT);
  store80(ws, regZ, flt80{});
  scalar_prim_dyadic_slow(f, ws);
  ws.w8(argl + ac::atype, lt);
  ws.w8(argr + ac::atype, rt);
}

}  // namespace

namespace {

// +.× on integers and floats (no extension of a length-one axis), row by
// row: every result element of a row takes the products of k = n-1 down to 0
// in turn, as the element loop adds them, but each k runs along the whole
// row, reading the right argument row-wise. Each element sees the very same
// operations in the same order. A product or sum that is not finite is
// DOMAIN ERROR, as it is when the element loop meets it: once a sum is not
// finite it stays so (infinity plus a finite number, or anything plus
// not-a-number), so the sums are tested once, at the end of the row.
void plus_times_rows(uint32_t lrows, uint32_t rcols, uint32_t n, Ws& ws) {
  const uint8_t lt = arg_type(argl, ws), rt = arg_type(argr, ws);
  std::vector<double> right(uint64_t(n) * rcols);
  {
    const wsoff rd = arg_data(argr, ws);
    for (uint64_t x = 0; x < right.size(); ++x) right[x] = dbl_at(rd, rt, x, ws);
  }
  std::vector<double> acc(rcols);
  for (uint32_t i = 0; i < lrows; ++i) {
    const wsoff ld = arg_data(argl, ws);
    std::fill(acc.begin(), acc.end(), 0.0);
    for (uint32_t k = n; k-- > 0;) {
      const double a = dbl_at(ld, lt, uint64_t(i) * n + k, ws);
      const double* r = right.data() + uint64_t(k) * rcols;
      double* z = acc.data();
      for (uint32_t j = 0; j < rcols; ++j) {
        const double prod = a * r[j] + 0.0;
        z[j] = (prod + z[j]) + 0.0;
      }
    }
    for (double v : acc)
      if (!std::isfinite(v)) domner(ws);
    std::memcpy(ws.p(result_data(ws) + 8 * uint64_t(i) * rcols), acc.data(), 8 * uint64_t(rcols));
    poll_tick(ws);
  }
}

}  // namespace

int inner(wsoff rec, Ws& ws) {
  const wsoff g = rec + dfr::a, f = rec + dfr::b;
  const uint8_t lt0 = arg_type(argl, ws), rt0 = arg_type(argr, ws);
  if (lt0 == T_NEST || rt0 == T_NEST || ws.u8(g) != SC_PRIM || ws.u8(f) != SC_PRIM ||
      ws.u8(g + dfr::value + 2) != 0 || ws.u8(g + dfr::value + 3) != 0)
    return inner_fake(rec, ws);
  const uint8_t kg = prim_number(ws.u8(g + dfr::value + 1));
  const uint8_t kf = prim_number(ws.u8(f + dfr::value + 1));
  const uint8_t fcode = ws.u8(f + dfr::value + 1);
  uint32_t gw = _opflg[kg];
  ws[opflags] = gw;
  ws[primno] = 4u * kg;
  if (!(gw & PF_DYADIC)) valence_error(ws);
  if (!(gw & PF_DYSCALAR)) return inner_fake(rec, ws);
  if (lt0 == T_CHR && arg_count(argl, ws) && (gw & PF_NOCHAR_LEFT)) domner(ws);
  if (rt0 == T_CHR && arg_count(argr, ws) && (gw & PF_NOCHAR)) domner(ws);
  if (ws.u8(f + dfr::value + 2) != 0 || ws.u8(f + dfr::value + 3) != 0) return inner_fake(rec, ws);
  const uint32_t fw = _opflg[kf];
  if (!(fw & PF_DYADIC)) valence_error(ws);
  if (!(fw & PF_DYSCALAR)) return inner_fake(rec, ws);
  ws[opflags] = (gw & 0x00ffffffu) | (fw & 0xffu) << 24;
  const uint8_t fbyte = uint8_t(fw & 0xff);
  const uint32_t gprim = 4u * kg, fprim = 4u * kf;

  // The special case.
  int code;
  const auto fl = [](uint32_t w) { return (w & (PF_BOOLRES | PF_FLOAT)) != 0; };
  if (kf == K_OR)
    code = IC_OR;
  else if (kf == K_AND)
    code = (kg == K_EQ && lt0 == T_CHR && rt0 == T_CHR) ? IC_CHAR_EQ : IC_AND;
  else if (!fl(fw) && !fl(gw) && lt0 != T_FLT && rt0 != T_FLT)
    code = (kf == K_PLUS && kg == K_TIMES && lt0 != T_BOOL && rt0 != T_BOOL) ? IC_PLUS_TIMES : IC_INT;
  else if (kf == K_GT && kg == K_GT && lt0 == T_INT && rt0 == T_INT)
    code = IC_GT_GT;
  else if (kf == K_PLUS && kg == K_TIMES && (lt0 == T_INT || lt0 == T_FLT) && (rt0 == T_INT || rt0 == T_FLT))
    code = IC_PLUS_TIMES_F;
  else
    code = IC_GENERAL;

  // Shape.
  const wsoff lo = arg_object(argl, ws), ro = arg_object(argr, ws);
  const uint32_t lr = obj_rank(ws, lo), rr = obj_rank(ws, ro);
  const uint32_t p = lr ? obj_dim(ws, lo, lr - 1) : 1;
  const uint32_t q = rr ? obj_dim(ws, ro, 0) : 1;
  if (p != q && p != 1 && q != 1) lener(ws);
  const uint32_t n = p == 1 ? q : p;
  uint32_t dims[2 * kMaxRank];
  const uint32_t rank = joined_shape(ws.u32(argl + ac::aslot), true, ws.u32(argr + ac::aslot), true, dims, ws);
  const uint32_t count = shape_count(dims, rank, ws);
  const uint32_t lrows = p ? arg_count(argl, ws) / p : 0;
  const uint32_t rcols = q ? arg_count(argr, ws) / q : 0;

  for (;;) {
    uint32_t word = 0;
    const uint8_t ztype = xoprfs(word, fbyte | (ws[opflags] & PF_FLOAT), ws);
    alloc_result(count, dims, rank, ztype, ws);
    if (count == 0) return PS_CALLDONE;
    uint32_t flags;
    if (n == 0) {
      if (!idntft(fcode, ws)) domner(ws);
      const flt80 id = load80(ws, regZ);
      int st;
      do {
        store80(ws, regZ, id);
      } while ((st = xoprsl(flags, ws)) == SV_MORE);
      if (st == SV_NOT_INT) continue;
      return PS_CALLDONE;
    }
    const uint8_t lt = arg_type(argl, ws), rt = arg_type(argr, ws);
    auto li = [&](uint32_t i, uint32_t k) { return uint64_t(i) * p + (p == 1 ? 0 : k); };
    auto ri = [&](uint32_t j, uint32_t k) { return uint64_t(q == 1 ? 0 : k) * rcols + j; };
    bool redo = false;
    if (code == IC_CHAR_EQ || code == IC_GT_GT) {
      const wsoff zd = result_data(ws);
      std::memset(ws.p(zd), 0, 4 * ((uint64_t(count) + 31) / 32));
    }
    if (code == IC_PLUS_TIMES_F && p == q && fast_paths.index) {
      plus_times_rows(lrows, rcols, n, ws);
      return PS_CALLDONE;
    }
    uint64_t z = 0;
    WorkPoll poll;
    for (uint32_t i = 0; i < lrows && !redo; ++i) {
      const wsoff ld = arg_data(argl, ws), rd = arg_data(argr, ws), zd = result_data(ws);
      for (uint32_t j = 0; j < rcols && !redo; ++j, ++z) {
        switch (code) {
          case IC_GENERAL:
          case IC_AND:
          case IC_OR: {
            insb1(ld, lt, li(i, n - 1), rd, rt, ri(j, n - 1), gprim, ws);
            for (uint32_t k = n - 1; k-- > 0;) {
              if (code == IC_AND && load80(ws, regZ) == flt80{}) break;
              if (code == IC_OR && load80(ws, regZ) != flt80{}) break;
              const flt80 run = load80(ws, regZ);
              insb1(ld, lt, li(i, k), rd, rt, ri(j, k), gprim, ws);
              ztol(ws);
              store80(ws, regR, run);
              insb2(fprim, ws);
            }
            if (xoprsl(flags, ws) == SV_NOT_INT) {
              redo = true;
              code = IC_GENERAL;
            }
            break;
          }
          case IC_INT: {
            int32_t acc = int_at(ld, lt, li(i, n - 1), ws);
            bool over = scalar_arith_i_ii(gprim, int_at(rd, rt, ri(j, n - 1), ws), acc, ws) != 0;
            for (uint32_t k = n - 1; !over && k-- > 0;) {
              int32_t v = int_at(ld, lt, li(i, k), ws);
              over = scalar_arith_i_ii(gprim, int_at(rd, rt, ri(j, k), ws), v, ws) != 0 ||
                     scalar_arith_i_ii(fprim, acc, v, ws) != 0;
              acc = v;
            }
            if (over) {
              xoproe(ws);
              redo = true;
              code = IC_GENERAL;
              break;
            }
            ws.at<int32_t>(zd + 4 * z) = acc;
            break;
          }
          case IC_PLUS_TIMES: {
            int32_t acc = 0;
            bool over = false;
            for (uint32_t k = n; !over && k-- > 0;) {
              int32_t prod = int_at(ld, lt, li(i, k), ws);
              over = mul32(prod, int_at(rd, rt, ri(j, k), ws)) != 0 || add32(acc, prod) != 0;
            }
            if (over) {
              xoproe(ws);
              redo = true;
              code = IC_GENERAL;
              break;
            }
            ws.at<int32_t>(zd + 4 * z) = acc;
            break;
          }
          case IC_PLUS_TIMES_F: {
            double acc = 0.0;
            for (uint32_t k = n; k-- > 0;) {
              double prod = dbl_at(ld, lt, li(i, k), ws) * dbl_at(rd, rt, ri(j, k), ws);
              if (!std::isfinite(prod)) domner(ws);
              prod += 0.0;
              acc = prod + acc;
              if (!std::isfinite(acc)) domner(ws);
              acc += 0.0;
            }
            ws.at<double>(zd + 8 * z) = acc;
            break;
          }
          case IC_CHAR_EQ: {
            uint32_t v = 1;
            for (uint32_t k = n; k-- > 0;)
              if (ws.u8(ld + li(i, k)) != ws.u8(rd + ri(j, k))) {
                v = 0;
                break;
              }
            put_bit(zd, z, v, ws);
            break;
          }
          case IC_GT_GT: {
            uint32_t v = 0;
            if (int_at(ld, lt, li(i, 0), ws) > int_at(rd, rt, ri(j, 0), ws)) {
              for (uint32_t k = n; k-- > 0;) {
                const uint32_t gk = int_at(ld, lt, li(i, k), ws) > int_at(rd, rt, ri(j, k), ws) ? 1 : 0;
                v = gk > v ? 1 : 0;
              }
            }
            put_bit(zd, z, v, ws);
            break;
          }
          default: _qnd_flow_error_trap();
        }
      }
      // After each result row; a row of much work polls at its end.
      poll.after(uint64_t(rcols) * n, ws);
    }
    if (!redo) return PS_CALLDONE;
  }
}

int inner1_return(Ws& ws) {
  const wsoff F = ent_value(ws, ws[stktop] + ent::SIZE);
  ws.w32(F + opf::code, OC_INNER2);
  stack_table_ptr(F, ws);
  const wsoff left = F + opf::left;
  const uint32_t lrank = obj_rank(ws, find_ws_entry(left, ws));
  stack(left, ws);
  ws.w8(left, 0);  // only the copy owns the argument now
  push_entry(SC_PRIM, 0, uint32_t(kEncloseCode) << 8 | (lrank & 0xff) << 16, ws);
  return PS_MNCALL;
}

int inner2_return(Ws& ws) {
  const wsoff link = ws[stktop] + ent::SIZE;
  const wsoff F = ent_value(ws, link);
  ws.w32(F + opf::code, OC_INNER3);
  // The link becomes the function entry of the outer product with g.
  const wsoff rec = find_ws_entry(F + opf::fn, ws);
  const uint32_t size = obj_size(ws, rec);
  set_entry(ws, link, 0, 0, 0);
  const wsoff o = getspc(size - 8, ws);
  const wsoff src = find_ws_entry(F + opf::fn, ws);
  std::memmove(ws.p(o + 8), ws.p(src + 8), size - 8);
  ws.w32(o + dfr::op, 0);
  set_entry(ws, link, kDerivedOwned, FE_PRODUCT, o);
  set_owner(ws, o, link, OWN_STACK);
  return PS_DYCALL;
}

int inner3_return(Ws& ws) {
  const wsoff top = ws[stktop];
  const wsoff F = ent_value(ws, top + ent::SIZE);
  const wsoff right = F + opf::right, fn = F + opf::fn;
  // The outer product's result becomes the right argument of (f/)¨.
  std::memmove(ws.p(right), ws.p(top), ent::SIZE);
  if ((ws.u8(right) & ent::OWNS) && ent_value(ws, right) != 0) set_owner(ws, ent_value(ws, right), right, OWN_STACK);
  ws[stktop] = fn;
  if (!(ws.u8(fn) & ent::OWNS)) {
    // A named inner product: the call works on its own copy of the record.
    const uint32_t size = obj_size(ws, find_ws_entry(fn, ws));
    const wsoff o = getspc(size - 8, ws);
    std::memmove(ws.p(o + 8), ws.p(find_ws_entry(fn, ws) + 8), size - 8);
    set_entry(ws, fn, kDerivedOwned, ent_flags(ws, fn), o);
    set_owner(ws, o, fn, OWN_STACK);
  }
  const wsoff rec = ent_value(ws, fn);
  std::memmove(ws.p(rec + dfr::a), ws.p(rec + dfr::b), ent::SIZE);
  ws.w8(rec + dfr::a + dfr::flags, uint8_t(ws.u8(rec + dfr::a + dfr::flags) | FE_REDUCE));
  std::memset(ws.p(rec + dfr::b), 0, ent::SIZE);
  std::memset(ws.p(rec + dfr::op), 0, ent::SIZE);
  ws.w8(fn + ent::flags, FE_EACH);
  return PS_MNCALL;
}

}  // namespace zolt
