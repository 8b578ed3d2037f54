// Take and drop.
#include "interp/structural/take_drop.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/bracket.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// Drop is turned into take, so a single routine, take_common, builds the results of both. takck
// runs first: it validates the arguments, expands the left argument to one signed count per axis
// and either delivers an unchanged right argument itself, returning false, or hands back counts
// and shape. take_common then allocates the result, covers it with fill and copies the region
// shared with the argument one row at a time. Nested item words stay offsets from the argument
// until the closing copy_sub_arrays call.
constexpr uint8_t kBlank = 32;

// The take itself: `n` signed counts against the argument's shape.
void take_common(uint32_t n, const int32_t* counts, const uint32_t* shape, Ws& ws) {
  // 1.
  uint32_t len[kMaxRank + 1];
  // Widening to 64 bits first keeps abs defined for the most negative 32-bit count.
  for (uint32_t i = 0; i < n; i++) len[i] = uint32_t(std::abs(int64_t(counts[i])));
  const uint32_t count = shape_count(len, n, ws);
  // 2.
  const uint8_t type = ws.u8(argr + ac::atype);
  if (type == T_NEST) gcol(ws);
  const wsoff zd = oprslt(count, 4 * n, type, 0, ws);
  std::memmove(ws.p(zd), len, 4 * size_t(n));
  // 3. The overlap on each axis and where it starts in argument and result.
  uint32_t over[kMaxRank + 1], sstart[kMaxRank + 1], zstart[kMaxRank + 1];
  bool none = false;
  for (uint32_t i = 0; i < n; i++) {
    // A negative count aligns the ends instead of the starts. Taking -2 from length 5 gives over 2
    // and sstart 3; taking -5 from length 3 gives over 3 and zstart 2, leaving two leading fills.
    over[i] = std::min(len[i], shape[i]);
    sstart[i] = zstart[i] = 0;
    if (counts[i] < 0) {
      if (shape[i] > len[i])
        sstart[i] = shape[i] - len[i];
      else
        zstart[i] = len[i] - shape[i];
    }
    if (over[i] == 0) none = true;
  }
  // 4.
  if (count == 0) {
    if (type == T_NEST) copy_sub_arrays(ws);
    return;
  }
  // 5. The fill throughout.
  const wsoff r = arg_object(argr, ws);
  const uint64_t rcount = obj_count(ws, r);
  const wsoff rdata = obj_data(ws, r);
  const wsoff zdata = zd + 4 * n;
  const uint32_t size = type == T_BOOL ? 0 : get_inc(type);
  if (type == T_BOOL) {
    std::memset(ws.p(zdata), 0, 4 * ((uint64_t(count) + 31) / 32));
  } else if (type == T_CHR) {
    std::memset(ws.p(zdata), kBlank, count);
  } else if (type == T_NEST) {
    uint32_t fill;
    if (rcount != 0) {
      // The marked word refers to the argument's first item; an empty argument has none, so its
      // stored prototype is used unmarked.
      fill = kFillMark | ws.u32(rdata);
    } else {
      if (!has_prototype(ws, r)) noncer_1(ws);
      fill = stored_prototype(ws, r) - r;
    }
    for (uint32_t i = 0; i < count; i++) ws.w32(zdata + 4 * i, fill);
  } else {
    std::memset(ws.p(zdata), 0, uint64_t(count) * size);
  }
  // 6.
  if (rcount == 0 || none) {
    // Without any overlap the fill already is the whole result.
    if (type == T_NEST) copy_sub_arrays(ws);
    return;
  }
  // 8. The overlap, row by row along the last axis.
  uint64_t sstride[kMaxRank + 1], zstride[kMaxRank + 1];
  for (uint32_t i = n, sm = 1, zm = 1; i-- > 0;) {
    // Strides are in elements, row-major. For a 2 by 3 argument and counts 3 -2, sstride is 3 1
    // and zstride 2 1; the rows copy elements 1-2 to 0-1 and 4-5 to 2-3, and result elements 4-5
    // remain fill.
    sstride[i] = sm;
    zstride[i] = zm;
    sm *= shape[i];
    zm *= len[i];
  }
  // n is at least 1 here because takck returns false for an empty count list.
  const uint32_t last = n - 1, row = over[last];
  uint32_t at[kMaxRank + 1] = {};
  uint64_t rows = 1;
  for (uint32_t i = 0; i < last; i++) rows *= over[i];
  for (uint64_t q = 0; q < rows; q++) {
    uint64_t s = 0, z = 0;
    for (uint32_t i = 0; i < n; i++) {
      const uint32_t c = i == last ? 0 : at[i];
      s += (sstart[i] + c) * sstride[i];
      z += (zstart[i] + c) * zstride[i];
    }
    if (type == T_BOOL) {
      copy_bits(rdata, s, zdata, z, row, ws);
    } else if (type == T_NEST) {
      // The row's fill is the prototype of its first item taken.
      const uint32_t fill = kFillMark | ws.u32(rdata + 4 * uint32_t(s));
      // Backs up to the start of the result row, so that its padding on either side takes this
      // row's own fill before the items overwrite their part. Result rows outside the overlap keep
      // the fill set earlier.
      const uint64_t z0 = z - zstart[last];
      for (uint32_t k = 0; k < len[last]; k++) ws.w32(zdata + 4 * uint32_t(z0 + k), fill);
      std::memmove(ws.p(zdata) + 4 * z, ws.p(rdata) + 4 * s, 4 * uint64_t(row));
    } else {
      std::memmove(ws.p(zdata) + z * size, ws.p(rdata) + s * size, uint64_t(row) * size);
    }
    // Steps the leading axes like an odometer: an axis that reaches its overlap resets to 0 and
    // carries to the one before it.
    for (uint32_t i = last; i-- > 0;) {
      if (++at[i] < over[i]) break;
      at[i] = 0;
    }
  }
  // 9.
  if (type == T_NEST) copy_sub_arrays(ws);
}

}  // namespace

bool takck(int mode, uint32_t& n, int32_t* counts, uint32_t* shape, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  no_left_nest(ws);
  const wsoff l = arg_object(argl, ws), r = arg_object(argr, ws);
  if (obj_rank(ws, l) >= 2) ranker(ws);
  const uint32_t lcount = ws.u32(argl + ac::acount);
  const uint32_t rrank = obj_rank(ws, r);
  uint32_t cnt = 0, word = flags;
  int32_t fraction = 0;
  wsoff list = 0;
  if (lam_axis(cnt, fraction, word, list, fn, ws)) {
    // 2.
    n = lcount;
    if (n == 0) {
      // Empty counts suit only a scalar, which is returned as it is.
      if (rrank != 0) lener(ws);
      zisb(ws);
      return false;
    }
    if (n > kMaxRank) lener(ws);
    for (uint32_t i = 0; i < n; i++) counts[i] = ftcint(argl, ws);
  } else {
    // 3.
    if (fraction == 1) axis_error(ws);
    const uint32_t axes = multiple_axis(4 * rrank, flags, fn, ws);
    if (axes != lcount) axis_error(ws);
    // Tested before the rank, so an empty axis list also accepts a scalar.
    if (axes == 0) {
      zisb(ws);
      return false;
    }
    if (rrank == 0) ranker(ws);
    n = rrank;
    // Defaults that leave unlisted axes whole: the full length when taking, 0 when dropping.
    for (uint32_t i = 0; i < n; i++) counts[i] = mode == 1 ? int32_t(obj_dim(ws, r, i)) : 0;
    for (uint32_t i = 0; i < axes; i++) counts[axis_list(i, ws)] = ftcint(argl, ws);
  }
  // 4.
  if (rrank == 0) {
    // A scalar acts as a one-element array of the rank asked for, so taking 3 gives it and two
    // fills.
    for (uint32_t i = 0; i < n; i++) shape[i] = 1;
  } else {
    if (rrank != n) lener(ws);
    for (uint32_t i = 0; i < n; i++) shape[i] = obj_dim(ws, r, i);
  }
  return true;
}

void taked(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  uint32_t n = 0;
  int32_t counts[kMaxRank + 1];
  uint32_t shape[kMaxRank + 1];
  if (!takck(1, n, counts, shape, fn, flags, ws)) return;
  take_common(n, counts, shape, ws);
}

void drop(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  uint32_t n = 0;
  int32_t counts[kMaxRank + 1];
  uint32_t shape[kMaxRank + 1];
  if (!takck(0, n, counts, shape, fn, flags, ws)) return;
  // Dropping d of n keeps n-|d|, from the end when d is positive.
  for (uint32_t i = 0; i < n; i++) {
    const int64_t d = counts[i];
    const int64_t keep = std::max<int64_t>(0, int64_t(shape[i]) - std::abs(d));
    // With length 5, dropping 2 becomes taking -3 (the last three) and dropping -2 becomes taking
    // 3. Dropping 7 keeps 0, an empty axis.
    counts[i] = int32_t(d > 0 ? -keep : keep);
  }
  take_common(n, counts, shape, ws);
}

}  // namespace zolt
