// Scalar functions with an axis (A+[k]B): the argument of lower rank is
// matched against the named axes of the other and extended along the rest.
// Named trailing axes run the scalar kernels chunk by chunk; any other axes
// run the 80-bit element path with index arithmetic; a nested argument goes
// through the nested pervasion one result element at a time.
#include <algorithm>
#include <array>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/primdisp.h"
#include "interp/kernel/primtab.h"
#include "interp/kernel/scalar_nested.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/qnd68k.h"
#include "interp/scalar/reduce.h"
#include "interp/scalar/scalar_dispatch.h"
#include "interp/structural/bracket.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

using AxisList = std::array<uint32_t, kMaxRank + 1>;

// How the big argument's elements are walked: the named axes (in increasing
// order) step with the small argument, the unnamed ones give the base index.
struct AxisWalk {
  uint32_t named = 0, unnamed = 0;
  AxisList nstride{}, ndim{};  // named axes: stride in the big argument, length
  AxisList ustride{}, udim{};  // unnamed axes
  AxisList ncount{}, ucount{};

  // The big index of the current small element.
  uint64_t index(uint64_t base) const {
    uint64_t i = base;
    for (uint32_t k = 0; k < named; k++) i += uint64_t(ncount[k]) * nstride[k];
    return i;
  }
  // Steps an odometer of n counters over the lengths, last fastest.
  static void step(AxisList& count, const AxisList& dim, uint32_t n) {
    for (uint32_t k = n; k-- > 0;) {
      if (++count[k] < dim[k]) return;
      count[k] = 0;
    }
  }
  uint64_t base() const {
    uint64_t b = 0;
    for (uint32_t k = 0; k < unnamed; k++) b += uint64_t(ucount[k]) * ustride[k];
    return b;
  }
};

void rewind_block(wsoff blk, Ws& ws) {
  ws.w32(blk + ac::acur, ws.u32(blk + ac::astart));
  ws.w16(blk + ac::abitn, 0);
}

// Named axes that are the trailing axes of the big argument: the small
// argument's elements repeat in order, a kernel run per repetition. False
// when an integer result did not fit (the result is then abandoned).
bool fill_trailing(wsoff small, wsoff big, uint64_t total, Ws& ws) {
  if (ws.u8(big + ac::atype) == T_BOOL || ws.u8(argz + ac::atype) == T_BOOL)
    ws[eflags] |= EF_ELEMENT_PATH;
  const uint32_t n = ws.u32(small + ac::acount);
  for (;;) {
    ws.w32(argz + ac::acount, n);
    const uint32_t zcur = ws.u32(argz + ac::acur);
    if (xdy_scalar(ws) != 0) {
      xoproe(ws);
      return false;
    }
    rewind_block(small, ws);
    // A typed kernel need not move the cursors: the chunk is passed here.
    if (ws.u32(argz + ac::acur) == zcur && !(ws[eflags] & EF_ELEMENT_PATH)) {
      ws.at<uint32_t>(argz + ac::acur) += n * ws.u32(argz + ac::astride);
      ws.at<uint32_t>(big + ac::acur) += n * ws.u32(big + ac::astride);
    }
    if (total <= n) return true;
    total -= n;
  }
}

// Any other named axes: element by element, by index. False when an integer
// result did not fit (imvr has then abandoned the result).
bool fill_indexed(AxisWalk w, wsoff small, wsoff big, uint64_t total, Ws& ws) {
  const uint32_t n = ws.u32(small + ac::acount);
  const uint32_t prim = ws[primno];
  for (uint64_t done = 0; done < total; done += n) {
    const uint64_t base = w.base();
    w.ncount = {};
    for (uint32_t e = 0; e < n; e++) {
      const uint64_t i = w.index(base);
      fetch_nth(uint32_t(i), big, ws);
      xopftc(small, ws);
      scalar_prim_dyadic_slow(prim, ws);
      if (!imvr(i, ws)) return false;
      AxisWalk::step(w.ncount, w.ndim, w.named);
    }
    rewind_block(small, ws);
    rewind_block(big, ws);
    AxisWalk::step(w.ucount, w.udim, w.unnamed);
  }
  return true;
}

// A nested argument: one nested application per result element, the result
// built in the nesting area.
int fill_nested(AxisWalk w, wsoff small, wsoff big, Ws& ws) {
  gcol(ws);
  const uint32_t rank = arg_rank(big, ws);
  const uint64_t total = ws.u32(big + ac::acount);
  const wsoff dims = oprslt(int64_t(total), 4 * rank, T_NEST, 0, ws);
  const wsoff bobj = arg_object(big, ws);
  for (uint32_t i = 0; i < rank; i++) ws.w32(dims + 4 * i, obj_dim(ws, bobj, i));
  const wsoff res = dims - obj::dims;
  const uint32_t slots = ws.u32(argz + ac::acur);
  nest_reset(ws);
  {
    NestArea area(res, ws);
    if (total == 0) {
      xdy_nest_nest(ws);
    } else {
      ws.w8(argl + ac::aflags, ws.u8(argl + ac::aflags) | AF_POSITIONED);
      ws.w8(argr + ac::aflags, ws.u8(argr + ac::aflags) | AF_POSITIONED);
      const uint32_t n = ws.u32(small + ac::acount);
      for (uint64_t done = 0; done < total; done += n) {
        const uint64_t base = w.base();
        w.ncount = {};
        for (uint32_t e = 0; e < n; e++) {
          const uint64_t i = w.index(base);
          ws.w32(argz + ac::acur, slots + uint32_t(4 * i));
          ws.w32(argz + ac::acount, 1);
          point_nth(uint32_t(i), big, ws);
          xdy_nest_nest(ws);  // advances the small block by one element
          AxisWalk::step(w.ncount, w.ndim, w.named);
        }
        rewind_block(small, ws);
        AxisWalk::step(w.ucount, w.udim, w.unnamed);
      }
      ws.w32(argz + ac::acount, 0);
    }
    area.close();
  }
  if (ws[opflags] & OF_SIMPLIFY) {
    const uint32_t count = uint32_t(obj_count(ws, res));
    if (count != 0) {
      const uint8_t t = check_simple(count, obj_data(ws, res), res, ws);
      if (t != T_NEST) copy_sub_simple(t, ws.u32(argz + ac::aslot), ws);
    }
  }
  return kStateCallDone;
}

bool storable(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_CHR; }

}  // namespace

int scalax(uint32_t flags, wsoff fn, Ws& ws) {
  uint32_t count = 0, word = flags;
  int32_t status = 0;
  wsoff list = 0;
  lam_axis(count, status, word, list, fn, ws);

  // 1. The small argument: the left one unless its rank is the greater.
  const uint32_t lrank = arg_rank(argl, ws), rrank = arg_rank(argr, ws);
  const bool left_small = lrank <= rrank;
  const wsoff small = left_small ? argl : argr, big = left_small ? argr : argl;
  const uint32_t s = std::min(lrank, rrank), b = std::max(lrank, rrank);

  // 2. The axes, zero-origin.
  AxisList axes{};
  uint32_t c;
  if (status == 1) axis_error(ws);
  if (status == 0) {
    if (word >= b) axis_error(ws);
    ws.w32(ws[axisbuf], word);
    axes[0] = word;
    c = 1;
  } else {
    c = multiple_axis(4 * b, flags, fn, ws);
    for (uint32_t i = 0; i < c; i++) axes[i] = axis_list(i, ws);
  }

  // 3, 4. Where the axes change nothing.
  if (s != c) {
    if (!(s == 0 && b == 1)) axis_error(ws);
    return scalar_dyadic_apply(flags, ws);
  }
  if (s == 0 || s == b) return scalar_dyadic_apply(flags, ws);

  // 5. The small argument's dimensions against the named axes.
  std::sort(axes.begin(), axes.begin() + c);
  const wsoff so = arg_object(small, ws), bo = arg_object(big, ws);
  for (uint32_t i = 0; i < s; i++)
    if (obj_dim(ws, so, i) != obj_dim(ws, bo, axes[i])) lener(ws);
  AxisList stride{};
  for (uint32_t k = b, m = 1; k-- > 0;) {
    stride[k] = m;
    m *= obj_dim(ws, bo, k);
  }
  AxisWalk walk;
  bool trailing = true;
  for (uint32_t k = 0, i = 0; k < b; k++) {
    if (i < s && axes[i] == k) {
      walk.nstride[walk.named] = stride[k];
      walk.ndim[walk.named++] = obj_dim(ws, bo, k);
      if (k != b - s + i) trailing = false;
      i++;
    } else {
      walk.ustride[walk.unnamed] = stride[k];
      walk.udim[walk.unnamed++] = obj_dim(ws, bo, k);
    }
  }

  const uint8_t lt = ws.u8(argl + ac::atype), rt = ws.u8(argr + ac::atype);
  if (lt == T_NEST || rt == T_NEST) return fill_nested(walk, small, big, ws);
  if (!storable(lt) || !storable(rt)) domner(ws);

  // 6. Both simple; repeated in floating point after a redo.
  for (int attempt = 0;; ++attempt) {
    uint32_t type, extra;
    wsoff zdata, dobj;
    xoprfx(type, extra, ws[opflags], big, zdata, dobj, ws);
    const uint64_t total = ws.u32(argz + ac::acount);
    if (total == 0) return kStateCallDone;
    const bool done = trailing ? fill_trailing(small, big, total, ws) : fill_indexed(walk, small, big, total, ws);
    ws[eflags] &= uint8_t(~EF_ELEMENT_PATH);
    if (done) return kStateCallDone;
    if (attempt > 0) _qnd_flow_error_trap();  // a float result cannot overflow
  }
}

}  // namespace zolt
