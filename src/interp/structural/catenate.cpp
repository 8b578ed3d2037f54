// Catenate and laminate.
#include "interp/structural/catenate.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/dispatch_hooks.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// One argument's share of the result: `chunk` elements for every outer
// index, taken in order from element `next` on, or its one element repeated.
struct Share {
  wsoff obj = 0;
  uint8_t type = 0;
  bool single = false;
  uint64_t chunk = 0;
  uint64_t next = 0;
};

bool simple_type(uint8_t t) { return t == T_INT || t == T_FLT || t == T_CHR || t == T_16; }

// Element i of simple numeric data as a double (boolean, integer, double).
double number_at(uint8_t type, wsoff data, uint64_t i, const Ws& ws) {
  switch (type) {
    case T_BOOL: return get_bit(uint32_t(i), data, ws);
    case T_INT: return ws.i32(data + 4 * uint32_t(i));
    default: return ws.at<double>(data + 8 * uint32_t(i));
  }
}

// Appends the share's next chunk at element j of the simple result data.
void put_simple(Share& s, uint8_t type, wsoff zdata, uint64_t j, Ws& ws) {
  const uint64_t n = s.chunk;
  if (n == 0) return;
  const wsoff data = obj_data(ws, s.obj);
  const uint64_t i0 = s.single ? 0 : s.next;
  if (!s.single) s.next += n;
  if (type == T_BOOL) {
    if (!s.single) {
      copy_bits(data, i0, zdata, j, n, ws);
    } else if (get_bit(0, data, ws)) {
      for (uint64_t k = 0; k < n; k++) set_bit(uint32_t(j + k), zdata, ws);
    }
    return;
  }
  const uint32_t size = get_inc(type);
  uint8_t* d = ws.p(zdata) + j * size;
  if (s.type == type) {
    if (!s.single) {
      std::memmove(d, ws.p(data) + i0 * size, n * size);
    } else {
      for (uint64_t k = 0; k < n; k++) std::memmove(d + k * size, ws.p(data), size);
    }
    return;
  }
  // A numeric conversion upwards: boolean to integer, or either to double.
  for (uint64_t k = 0; k < n; k++) {
    const double v = number_at(s.type, data, s.single ? 0 : i0 + k, ws);
    if (type == T_INT) {
      const int32_t x = int32_t(v);
      std::memcpy(d + 4 * k, &x, 4);
    } else {
      std::memcpy(d + 8 * k, &v, 8);
    }
  }
}

// Appends the share's next chunk at slot j of the nested result `res`, the
// items placed at the end of the nesting area.
void put_nested(Share& s, wsoff res, uint64_t j, Ws& ws) {
  const uint64_t n = s.chunk;
  if (n == 0) return;
  const wsoff slots = obj_data(ws, res);
  const uint64_t i0 = s.single ? 0 : s.next;
  if (!s.single) s.next += n;
  for (uint64_t k = 0; k < n; k++) {
    const uint64_t i = s.single ? 0 : i0 + k;
    const wsoff at = s.type == T_NEST ? area_copy(nested_item(ws, s.obj, i), ws)
                                      : area_scalar(s.type, obj_data(ws, s.obj), i, ws);
    ws.w32(slots + 4 * uint32_t(j + k), at - res);
  }
}

// The result type of the data model.
uint8_t result_type(uint8_t ta, uint8_t tb, Ws& ws) {
  if (ta == T_NEST || tb == T_NEST) return T_NEST;
  if ((ta == T_CHR) != (tb == T_CHR)) return T_NEST;
  if (ta == T_CHR) return T_CHR;
  // No conversion joins the 16-byte elements with the other numbers.
  if ((ta == T_16) != (tb == T_16)) noncer_1(ws);
  return std::max(ta, tb);
}

}  // namespace

uint32_t catalc(uint8_t type, const uint32_t* dims, uint32_t rank, Ws& ws) {
  const uint32_t count = shape_count(dims, rank, ws);
  if (type == T_NEST) gcol(ws);
  const wsoff zd = oprslt(count, 4 * rank, type, 0, ws);
  std::memmove(ws.p(zd), dims, 4 * size_t(rank));
  return 4 * rank;
}

void catd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  if (ws[eflags2] & 0x01) check_not_model(ws);
  const wsoff a0 = left - obj::type, b0 = right - obj::type;
  const uint8_t ta = obj_type(ws, a0), tb = obj_type(ws, b0);
  const uint32_t ra = obj_rank(ws, a0), rb = obj_rank(ws, b0);
  const bool given = axis_array(flags, fn, ws) != 0 || ws.u8(fn + fnent::axis) != 0 ||
                     ws.u8(fn + fnent::fraction) != 0;

  // 2. Two simple vectors or scalars of one type: two block copies.
  if (!given && ta == tb && simple_type(ta) && ra <= 1 && rb <= 1) {
    const uint64_t ca = obj_count(ws, a0), cb = obj_count(ws, b0);
    if (ca + cb > kMaxCount) xwsfll(ws);
    const wsoff zd = oprslt(int64_t(ca + cb), 4, ta, 0, ws);
    ws.w32(zd, uint32_t(ca + cb));
    const uint32_t size = get_inc(ta);
    const wsoff a = arg_object(argl, ws), b = arg_object(argr, ws);
    std::memmove(ws.p(zd + 4), ws.p(obj_data(ws, a)), ca * size);
    std::memmove(ws.p(zd + 4) + ca * size, ws.p(obj_data(ws, b)), cb * size);
    return;
  }

  // 3. The axis.
  uint32_t word = flags, cnt = 0;
  int32_t fraction = 0;
  wsoff list = 0;
  const bool none = lam_axis(cnt, fraction, word, list, fn, ws);
  if (!none && fraction < 0) axis_error(ws);
  const bool laminate = !none && fraction == 1;

  uint32_t da[kMaxRank + 1], db[kMaxRank + 1];
  uint32_t rank, k;
  if (ra == 0 && rb == 0) {
    // Two scalars: a two-element vector.
    if (!none && !(laminate && word + 1 == 0)) axis_error(ws);
    rank = 1;
    k = 0;
    da[0] = db[0] = 1;
  } else if (laminate) {
    // 4. A new axis of length 1 after the first n, then catenation along it.
    const uint32_t n = word + 1;
    if (ra != 0 && rb != 0) {
      if (ra != rb) ranker(ws);
      for (uint32_t i = 0; i < ra; i++)
        if (obj_dim(ws, a0, i) != obj_dim(ws, b0, i)) lener(ws);
    }
    const wsoff shaper = ra != 0 ? a0 : b0;
    const uint32_t rc = std::max(ra, rb);
    if (n > rc) axis_error(ws);
    if (rc + 1 > kMaxRank) limit_error(ws);
    rank = rc + 1;
    k = n;
    for (uint32_t i = 0, o = 0; i < rank; i++) da[i] = i == n ? 1 : obj_dim(ws, shaper, o++);
    std::copy(da, da + rank, db);
  } else {
    // 5. Catenation along an existing axis.
    const uint32_t mr = std::max(ra, rb);
    k = none ? ((flags & CF_FIRST_AXIS) ? 0 : mr - 1) : word;
    if (k >= mr) axis_error(ws);
    rank = mr;
    const wsoff hi = ra >= rb ? a0 : b0;
    uint32_t* dhi = ra >= rb ? da : db;
    uint32_t* dlo = ra >= rb ? db : da;
    const uint32_t rlo = std::min(ra, rb);
    const wsoff lo = ra >= rb ? b0 : a0;
    for (uint32_t i = 0; i < mr; i++) dhi[i] = obj_dim(ws, hi, i);
    if (rlo == 0) {
      // A scalar: extended to the other's shape, length 1 along the axis.
      std::copy(dhi, dhi + mr, dlo);
      dlo[k] = 1;
    } else if (rlo == mr) {
      for (uint32_t i = 0; i < mr; i++) {
        dlo[i] = obj_dim(ws, lo, i);
        if (i != k && dlo[i] != dhi[i]) lener(ws);
      }
    } else if (rlo + 1 == mr) {
      // One slice: its shape is the other's without the axis.
      for (uint32_t i = 0, o = 0; i < mr; i++) {
        if (i == k) {
          dlo[i] = 1;
          continue;
        }
        if (obj_dim(ws, lo, o++) != dhi[i]) lener(ws);
        dlo[i] = dhi[i];
      }
    } else {
      ranker(ws);
    }
  }

  // The result shape, its outer and inner counts.
  uint32_t dz[kMaxRank + 1];
  std::copy(da, da + rank, dz);
  const uint64_t axislen = uint64_t(da[k]) + db[k];
  if (axislen > kMaxCount) xwsfll(ws);
  dz[k] = uint32_t(axislen);
  uint64_t outer = 1, inner = 1;
  for (uint32_t i = 0; i < k; i++) outer *= dz[i];
  for (uint32_t i = k + 1; i < rank; i++) inner *= dz[i];
  const uint64_t count = shape_count(dz, rank, ws);

  // The result type: an argument that contributes nothing does not take part.
  uint8_t type;
  if (da[k] == 0)
    type = tb;
  else if (db[k] == 0 || count == 0)
    type = db[k] == 0 ? ta : tb;
  else
    type = result_type(ta, tb, ws);

  // 6.
  catalc(type, dz, rank, ws);
  const wsoff z = arg_object(argz, ws);
  Share sa, sb;
  sa.obj = arg_object(argl, ws);
  sb.obj = arg_object(argr, ws);
  sa.type = ta;
  sb.type = tb;
  sa.single = ra == 0;
  sb.single = rb == 0;
  sa.chunk = uint64_t(da[k]) * inner;
  sb.chunk = uint64_t(db[k]) * inner;

  if (type != T_NEST) {
    if (count == 0) return;
    const wsoff zdata = obj_data(ws, z);
    if (type == T_BOOL) std::memset(ws.p(zdata), 0, 4 * ((count + 31) / 32));
    uint64_t j = 0;
    for (uint64_t o = 0; o < outer; o++) {
      put_simple(sa, type, zdata, j, ws);
      j += sa.chunk;
      put_simple(sb, type, zdata, j, ws);
      j += sb.chunk;
    }
    return;
  }

  NestArea area(z, ws);
  if (count == 0) {
    // 7. The prototype of the argument whose type the result took.
    const wsoff src = da[k] == 0 || (db[k] != 0) ? sb.obj : sa.obj;
    if (obj_type(ws, src) == T_NEST) {
      if (obj_count(ws, src) == 0) {
        if (has_prototype(ws, src)) area_copy(stored_prototype(ws, src), ws);
      } else {
        area_prototype(nested_item(ws, src, 0), ws);
      }
    }
  } else {
    check_attention(ws);
    uint64_t j = 0;
    for (uint64_t o = 0; o < outer; o++) {
      put_nested(sa, z, j, ws);
      j += sa.chunk;
      put_nested(sb, z, j, ws);
      j += sb.chunk;
    }
  }
  // 8.
  area.close();
}

}  // namespace zolt
