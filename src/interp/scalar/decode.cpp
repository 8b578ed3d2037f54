// Decode and encode.
#include "interp/scalar/decode.h"

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/elem_residue.h"
#include "interp/scalar/fastpath_int.h"
#include "interp/scalar/kernels_int.h"
#include "interp/scalar/flt80.h"
#include "interp/scalar/reduce.h"
#include "interp/structural/framework.h"
#include "interp/structural/indexing.h"

namespace zolt {

using namespace wsf;

namespace {

// Evaluates digits in a mixed radix (decode) and splits numbers into such digits (encode). Both
// check the arguments, join the two argument shapes into the result's and allocate it, then work
// on 32-bit integers or through the floating registers L, R and Z. An integer pass that meets a
// case it cannot handle is abandoned: xoproe is called and the outer loop starts again, reading
// opflags and the argument types afresh. Data offsets are looked up again for each element, since
// objects may move.
constexpr uint32_t kFloat = 0x10;

// The checks both share: no axis, no nested argument.
void common_checks(wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  if (ws.u8(argl + ac::atype) == T_NEST || ws.u8(argr + ac::atype) == T_NEST) domner(ws);
}

wsoff data_of(wsoff blk, const Ws& ws) {
  const wsoff o = arg_object(blk, ws);
  return o + obj::dims + 4 * obj_rank(ws, o);
}
wsoff result_data(const Ws& ws) {
  const wsoff z = arg_object(argz, ws);
  return z + obj::dims + ws.u16(z + obj::rank4);
}

// Booleans are packed from the top bit down: element 33 is in word 1, shifted right by 30. Other
// types are read as 32-bit integers, so floating data must not come here.
int32_t int_at(wsoff d, uint8_t type, uint64_t i, const Ws& ws) {
  if (type == T_BOOL) return int32_t((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1);
  return ws.i32(d + 4 * i);
}

// The result shape into dims; returns the rank (SYSTEM LIMIT above 63) and
// sets the count (WS FULL beyond 32 bits unless a length is 0).
uint32_t shape(uint32_t* dims, bool decode, uint32_t& count, Ws& ws) {
  const wsoff lo = arg_object(argl, ws), ro = arg_object(argr, ws);
  const uint32_t lr = obj_rank(ws, lo), rr = obj_rank(ws, ro);
  // Decode drops the left's last axis and the right's first; encode keeps both whole. Shapes 2 3
  // and 3 4 give 2 4 for decode and 2 3 3 4 for encode.
  const uint32_t lk = decode && lr ? lr - 1 : lr;
  const uint32_t rfrom = decode && rr ? 1 : 0;
  if (lk + (rr - rfrom) > kMaxRank) limit_error(ws);
  uint32_t n = 0;
  for (uint32_t i = 0; i < lk; ++i) dims[n++] = obj_dim(ws, lo, i);
  for (uint32_t i = rfrom; i < rr; ++i) dims[n++] = obj_dim(ws, ro, i);
  count = shape_count(dims, n, ws);
  return n;
}

wsoff alloc(uint32_t count, const uint32_t* dims, uint32_t rank, uint8_t type, Ws& ws) {
  const wsoff d = oprslt(count, 4 * rank, type, 0, ws);
  for (uint32_t i = 0; i < rank; ++i) ws.w32(d + 4 * i, dims[i]);
  // The data follow the shape vector, so at rank 2 they begin 8 bytes after it.
  return d + 4 * rank;
}

}  // namespace

void decode(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  common_checks(fn, flags, ws);
  const wsoff lo = arg_object(argl, ws), ro = arg_object(argr, ws);
  const uint32_t lr = obj_rank(ws, lo), rr = obj_rank(ws, ro);
  const uint32_t p = lr ? obj_dim(ws, lo, lr - 1) : 1;
  const uint32_t q = rr ? obj_dim(ws, ro, 0) : 1;
  // A length of 1 is stretched to match the other side; a scalar counts as length 1.
  if (p != q && p != 1 && q != 1) lener(ws);
  const uint32_t n = p > q ? p : q;
  uint32_t dims[2 * kMaxRank];
  uint32_t count;
  const uint32_t rank = shape(dims, true, count, ws);
  const uint32_t lcount = ws.u32(argl + ac::acount), rcount = ws.u32(argr + ac::acount);
  const uint32_t rows = p ? lcount / p : 0;
  const uint32_t cols = q ? rcount / q : 0;
  for (;;) {
    uint32_t word = 0;
    const uint8_t ztype = xoprfs(word, (flags & 0xff) | (ws[opflags] & kFloat), ws);
    alloc(count, dims, rank, ztype, ws);
    if (count == 0) return;
    const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
    // A result can have elements although an argument is empty: shapes 2 0 and 0 3 give six. Each
    // is an empty sum, so zeros are stored until xoprsl asks for no more.
    if (lcount == 0 || rcount == 0) {
      store80(ws, regZ, flt80{});
      uint32_t f;
      while (xoprsl(f, ws) == SV_MORE) {}
      return;
    }
    // With a single radix per row, the same one serves every k.
    auto bi = [&](uint32_t i, uint32_t k) { return uint64_t(i) * p + (p == 1 ? 0 : k); };
    // The digits of one column lie cols elements apart: with cols = 4, digit 2 of column 1 is
    // element 9.
    auto di = [&](uint32_t j, uint32_t k) { return uint64_t(q == 1 ? 0 : k) * cols + j; };
    bool redo = false;
    if (ztype == T_INT) {
      uint64_t z = 0;
      for (uint32_t i = 0; i < rows && !redo; ++i)
        for (uint32_t j = 0; j < cols && !redo; ++j, ++z) {
          const wsoff ld = data_of(argl, ws), rd = data_of(argr, ws);
          // Horner's rule: radices 24 60 60 with digits 1 2 3 go 1, then 1×60+2 = 62, then 62×60+3
          // = 3723. The first radix is not used.
          int32_t v = int_at(rd, rt, di(j, 0), ws);
          for (uint32_t k = 1; k < n && !redo; ++k) {
            const int32_t b = int_at(ld, lt, bi(i, k), ws);
            // The magnitudes are taken only once the most negative integer,
            // which has none in 32 bits, has sent the work to floating point.
            if (v == INT32_MIN || b == INT32_MIN) {
              redo = true;
              break;
            }
            int32_t m = v < 0 ? -v : v;
            const int32_t bm = b < 0 ? -b : b;
            if (mul32(m, bm)) {
              redo = true;
              break;
            }
            // The product was formed from magnitudes, so one that should be negative goes to
            // floating point; past this test m is the true product.
            if (m != 0 && ((v < 0) != (b < 0))) {
              redo = true;
              break;
            }
            v = m;
            if (add32(v, int_at(rd, rt, di(j, k), ws))) redo = true;
          }
          if (redo) break;
          ws.at<int32_t>(result_data(ws) + 4 * z) = v;
          // This path stores the element directly, so it also lowers the result's count itself.
          ws.w32(argz + ac::acount, ws.u32(argz + ac::acount) - 1);
          poll_tick(ws);
        }
      if (redo) {
        xoproe(ws);
        continue;
      }
      return;
    }
    for (uint32_t i = 0; i < rows; ++i)
      for (uint32_t j = 0; j < cols; ++j) {
        ftvale(di(j, 0), data_of(argr, ws), rt, ws);
        for (uint32_t k = 1; k < n; ++k) {
          // ftvale loads into register Z, so the running value must move to L before the radix is
          // fetched, and the product likewise before the next digit.
          ztol(ws);
          ftvale(bi(i, k), data_of(argl, ws), lt, ws);
          ztor(ws);
          if (fmult(ws) == 0) domner(ws);
          ztol(ws);
          ftvale(di(j, k), data_of(argr, ws), rt, ws);
          ztor(ws);
          store80(ws, regZ, flt80{});
          plusd(ws);
        }
        uint32_t f;
        xoprsl(f, ws);
        poll_tick(ws);
      }
    return;
  }
}

void encode(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  common_checks(fn, flags, ws);
  const wsoff lo = arg_object(argl, ws);
  const uint32_t lr = obj_rank(ws, lo);
  const uint32_t n = lr ? obj_dim(ws, lo, 0) : 1;
  uint32_t dims[2 * kMaxRank];
  uint32_t count;
  const uint32_t rank = shape(dims, false, count, ws);
  const uint32_t lcount = ws.u32(argl + ac::acount), rcount = ws.u32(argr + ac::acount);
  const uint32_t cols = n ? lcount / n : 0;
  for (;;) {
    const uint32_t f = ws[opflags] | flags;
    uint8_t ztype;
    const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
    // The float bit wins over 0x4. Failing both, the numeric order of the type codes decides:
    // T_BOOL and T_INT are the ones not above T_INT, and any other type makes the result floating.
    if (f & kFloat)
      ztype = T_FLT;
    else if (f & 0x4)
      ztype = T_BOOL;
    else
      ztype = (lt <= T_INT && rt <= T_INT) ? T_INT : T_FLT;
    alloc(count, dims, rank, ztype, ws);
    if (count == 0) return;
    const uint64_t plane = uint64_t(cols) * rcount;
    ws[encnum] = n;
    ws[enccols] = cols;
    ws[encplane] = uint32_t(plane);
    // The count is not 0 here, so n is at least 1 and n - 1 cannot wrap.
    ws[encrlast] = (n - 1) * cols;
    ws[enczlast] = uint32_t((n - 1) * plane);
    bool redo = false;
    for (uint32_t col = 0; col < cols && !redo; ++col) {
      ws[enccol] = col;
      ws[encbase] = col * rcount;
      for (uint32_t e = 0; e < rcount && !redo; ++e) {
        ws[encrel] = e;
        // Digit k lies k planes further on. With cols = 2 and rcount = 4 a plane is 8, so column
        // 1, element 2, digit 2 is at 2×8+6 = 22.
        const uint64_t at = uint64_t(col) * rcount + e;  // the digit of plane 0
        // Boolean results do not come this way; they use the registers and imvr below.
        if (ztype == T_INT) {
          const wsoff ld = data_of(argl, ws), rd = data_of(argr, ws), zd = result_data(ws);
          int32_t x = int_at(rd, rt, e, ws);
          uint32_t k = n;
          bool stopped = false;
          // Digits come out last first: radices 24 60 60 and x = 3723 give 3 leaving 62, 2 leaving
          // 1, then 1 leaving 0.
          while (k-- > 0) {
            const int32_t b = int_at(ld, lt, uint64_t(k) * cols + col, ws);
            // A zero radix takes all that remains as its digit, which also keeps the division
            // below from dividing by 0.
            if (b == 0) {
              ws.at<int32_t>(zd + 4 * (k * plane + at)) = x;
              stopped = true;
              break;
            }
            int32_t d = b;
            if (resfd(d, x, ws) != 0) {
              redo = true;
              break;
            }
            ws.at<int32_t>(zd + 4 * (k * plane + at)) = d;
            // The difference needs 64 bits: x = -2147483648 with b = 10 and d = 2 gives
            // -2147483650. It is a multiple of b, so the division is exact.
            const int64_t quot = (int64_t(x) - d) / b;
            // Dividing -2147483648 by -1 would give 2147483648, one more than 32 bits hold.
            if (quot < INT32_MIN || quot > INT32_MAX) {
              redo = true;
              break;
            }
            x = int32_t(quot);
            if (x == 0) {
              stopped = true;
              break;
            }
          }
          if (redo) break;
          // After a break k is the plane just written, so this clears the planes before it: 63
          // with 24 60 60 stops at plane 1 and plane 0 gets 0.
          if (stopped)
            while (k-- > 0) ws.at<int32_t>(zd + 4 * (k * plane + at)) = 0;
        } else {
          ftvale(e, data_of(argr, ws), rt, ws);
          flt80 x = load80(ws, regZ);
          uint32_t k = n;
          bool stopped = false;
          while (k-- > 0) {
            ftvale(uint64_t(k) * cols + col, data_of(argl, ws), lt, ws);
            const flt80 b = load80(ws, regZ);
            if (b == flt80{}) {
              store80(ws, regZ, x);
              if (!imvr(k * plane + at, ws)) syserr(ws);
              stopped = true;
              break;
            }
            store80(ws, regL, b);
            store80(ws, regR, x);
            store80(ws, regZ, flt80{});
            resd(ws);
            const flt80 digit = load80(ws, regZ);
            if (!imvr(k * plane + at, ws)) syserr(ws);
            // The next x is (x - digit) ÷ b; for 12.5 with radices 10 10 the digit 2.5 leaves 1,
            // so the fraction stays in the last digit.
            store80(ws, regL, x);
            store80(ws, regR, digit);
            store80(ws, regZ, flt80{});
            minusd(ws);
            ztol(ws);
            store80(ws, regR, b);
            store80(ws, regZ, flt80{});
            if (fdiv(ws) == 0) domner(ws);
            x = load80(ws, regZ);
            if (x == flt80{}) {
              stopped = true;
              break;
            }
          }
          if (stopped) {
            store80(ws, regZ, flt80{});
            while (k-- > 0)
              if (!imvr(k * plane + at, ws)) syserr(ws);
          }
        }
        poll_tick(ws);
      }
    }
    if (redo) {
      // Digits already written are given up, and the next pass allocates and fills the result from
      // the start.
      xoproe(ws);
      continue;
    }
    return;
  }
}

}  // namespace zolt
