// Ravel and enlist.
#include "interp/structural/ravel.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/bracket.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// The result of ravel: the argument's elements (and items) as they stand,
// under a new shape of `rank` dimensions.
void reshaped_copy(const uint32_t* dims, uint32_t rank, Ws& ws) {
  // Checked before anything is allocated: adding an axis can make the rank kMaxRank + 1, which the
  // caller's dims array still has room for.
  if (rank > kMaxRank) limit_error(ws);
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  const uint32_t r4 = obj_r4(ws, r);
  const uint32_t count = uint32_t(obj_count(ws, r));
  const uint32_t body = obj_size(ws, r) - obj::dims - r4;  // data, items, prototype
  const uint64_t extra = type == T_NEST ? body - 4 * uint64_t(count) : 0;
  const wsoff zd = oprslt(count, 4 * rank, type, extra, ws);
  std::memmove(ws.p(zd), dims, 4 * size_t(rank));
  const wsoff z = zd - obj::dims;
  const wsoff src = arg_object(argr, ws);  // after any compaction
  const uint32_t bytes = obj_size(ws, z) - obj::dims - 4 * rank;
  std::memmove(ws.p(zd + 4 * rank), ws.p(src + obj::dims + r4), bytes);
  if (type == T_NEST) {
    // Item offsets count from the header, which changed length.
    const uint32_t delta = 4 * rank - r4;
    // Going from a matrix to a vector makes delta 4 - 8, which wraps as unsigned, yet the addition
    // still turns an offset of 40 into 36. Offsets inside the items count from the items' own
    // headers and need no change.
    for (uint32_t i = 0; i < count; i++) {
      const wsoff s = zd + 4 * rank + 4 * i;
      ws.w32(s, ws.u32(s) + delta);
    }
  }
}

void ravel_plain(Ws& ws) {
  const uint32_t n = uint32_t(obj_count(ws, arg_object(argr, ws)));
  reshaped_copy(&n, 1, ws);
}

// The positions match the order of EnlistCounts, which enlist reads by number; -1 leads to a
// system error in enlist_explore.
constexpr int count_index(uint8_t type) {
  switch (type) {
    case T_BOOL: return 0;
    case T_INT: return 1;
    case T_FLT: return 2;
    case T_CHR: return 3;
    case T_16: return 4;
    default: return -1;
  }
}

}  // namespace

// The axis forms differ in how they work out the new shape, held in a local array; reshaped_copy
// then moves the elements unchanged, since their count stays the same.
void ravel(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff r = right - obj::type;
  const uint32_t rank = obj_rank(ws, r);
  uint32_t dims[kMaxRank + 1];
  uint32_t nr = 0;
  if (axis_array(flags, fn, ws) != 0) {
    const uint32_t n = multiple_axis(4 * rank, flags, fn, ws);
    const wsoff src = r;
    if (n == 0) {
      for (uint32_t i = 0; i < rank; i++) dims[nr++] = obj_dim(ws, src, i);
      dims[nr++] = 1;
    } else {
      const uint32_t first = axis_list(0, ws);
      // The listed axes must be adjacent and ascending. For shape 2 3 4 with axes 1 and 2 (from
      // 0), `first` is 1, `merged` is 12 and the result has shape 2 12.
      for (uint32_t i = 1; i < n; i++)
        if (axis_list(i, ws) != axis_list(i - 1, ws) + 1) axis_error(ws);
      for (uint32_t i = 0; i < first; i++) dims[nr++] = obj_dim(ws, src, i);
      uint64_t merged = 1;
      for (uint32_t i = first; i < first + n; i++) merged *= obj_dim(ws, src, i);
      if (merged > kMaxCount) xwsfll(ws);  // possible beside a zero dimension
      dims[nr++] = uint32_t(merged);
      for (uint32_t i = first + n; i < rank; i++) dims[nr++] = obj_dim(ws, src, i);
    }
    reshaped_copy(dims, nr, ws);
    return;
  }
  const uint8_t axis = ws.u8(fn + fnent::axis);
  const bool fraction = ws.u8(fn + fnent::fraction) != 0;
  // An axis byte of 0 means no axis only without the fraction flag; with it, the new axis goes in
  // front of the others.
  if (axis == 0 && !fraction) {
    ravel_plain(ws);
    return;
  }
  if (fraction) {
    // A new axis of length 1 after the first `axis` axes.
    if (axis > rank) axis_error(ws);
    for (uint32_t i = 0; i < rank; i++) {
      if (i == axis) dims[nr++] = 1;
      dims[nr++] = obj_dim(ws, r, i);
    }
    if (axis == rank) dims[nr++] = 1;
  } else {
    if (uint32_t(axis - 1) >= rank) axis_error(ws);
    for (uint32_t i = 0; i < rank; i++) dims[nr++] = obj_dim(ws, r, i);
  }
  reshaped_copy(dims, nr, ws);
}

void enlist_explore(EnlistCounts& counts, wsoff o, Ws& ws) {
  NestLevel level(ws);
  const uint8_t type = obj_type(ws, o);
  const uint64_t n = obj_count(ws, o);
  if (type == T_NEST) {
    // An empty nested array has no items to visit, so its prototype adds nothing to the counts.
    for (uint64_t i = 0; i < n; i++) enlist_explore(counts, nested_item(ws, o, i), ws);
    return;
  }
  const int k = count_index(type);
  if (k < 0) syserr(ws);
  counts[k] += n;
}

void enlist_copy(wsoff o, Ws& ws) {
  NestLevel level(ws);
  const uint8_t type = obj_type(ws, o);
  const uint64_t n = obj_count(ws, o);
  if (type == T_NEST) {
    for (uint64_t i = 0; i < n; i++) enlist_copy(nested_item(ws, o, i), ws);
    return;
  }
  if (n == 0) return;
  if (type == T_16) {
    // Moved whole: only into a result of 16-byte elements.
    const wsoff z = arg_object(argz, ws);
    // The current position is a byte offset from the result's header; it and the remaining count
    // are advanced by hand, as movez is bypassed.
    const uint32_t cur = ws.u32(argz + ac::acur);
    std::memmove(ws.p(z + cur), ws.p(obj_data(ws, o)), 16 * n);
    ws.w32(argz + ac::acur, uint32_t(cur + 16 * n));
    ws.w32(argz + ac::acount, uint32_t(ws.u32(argz + ac::acount) - n));
    return;
  }
  // enlist has no left argument, so argl is free to serve as the control block for reading the
  // leaf. The result's position stays in argz, so successive leaves land one after another.
  ws[lwork] = o;
  xopafx_nest(AM_NOTEST, argl, lwork.off, ws);
  ws.w16(argl + ac::abitn, 0);
  movez(uint32_t(n), argl, ws);
}

void enlist(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  const wsoff r = right - obj::type;
  if (obj_type(ws, r) != T_NEST) {
    ravel_plain(ws);
    return;
  }
  EnlistCounts c{};
  nest_reset(ws);
  enlist_explore(c, r, ws);
  const uint64_t numbers = c[0] + c[1] + c[2] + c[4];
  const uint64_t n = numbers + c[3];
  if (n > kMaxCount) xwsfll(ws);
  // The 16-byte elements convert to nothing else.
  if (c[4] != 0 && n != c[4]) noncer_1(ws);
  uint8_t type;
  uint64_t extra = 0;
  // Mixed characters and numbers make a nested vector of simple scalars, taking 20 bytes for a
  // float and 16 for the others: 2 integers, 1 float and 3 characters need 16 × 5 + 20 = 100.
  // 16-byte elements cannot get here, as the check above admits them alone.
  if (c[3] != 0 && numbers != 0) {
    type = T_NEST;
    extra = 16 * (c[0] + c[1] + c[3]) + 20 * c[2];
  } else if (c[3] != 0) {
    type = T_CHR;
  } else {
    // The widest type present wins; with nothing but empty leaves the result is an empty boolean
    // vector.
    type = c[4] ? T_16 : c[2] ? T_FLT : c[1] ? T_INT : T_BOOL;
  }
  const wsoff zd = oprslt(int64_t(n), 4, type, extra, ws);
  ws.w32(zd, uint32_t(n));
  nest_reset(ws);
  enlist_copy(arg_object(argr, ws), ws);
}

}  // namespace zolt
