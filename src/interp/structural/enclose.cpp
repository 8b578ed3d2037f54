// Enclose.
#include "interp/structural/enclose.h"

#include <array>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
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

// Splits an array into items along chosen axes, or wraps the whole of it as the one item of a
// nested scalar. Two odometers share the argument's row-major weights: outer walks the kept axes
// and gives the start of each item, and item walks the given axes from there. The result is
// allocated first, then a NestArea is opened in which the items are built and linked by their
// offsets from the result's header.
constexpr uint8_t kBlank = 32;
using Axes = std::array<uint32_t, kMaxRank + 1>;

// Counters over a set of axes, the last running fastest, with the source
// offset they address: the sum of each counter times its axis's weight.
struct Odometer {
  uint32_t n = 0;
  Axes len{}, step{}, at{};
  uint32_t offset = 0;
  // With len 3 and step 2 the offset runs 0, 2, 4; the next step makes 6, the wrap takes off 2
  // times 3, and the axis before it advances. After a full round the offset is back where it
  // started.
  void next() {
    for (uint32_t k = n; k-- > 0;) {
      offset += step[k];
      if (++at[k] < len[k]) return;
      offset -= step[k] * len[k];
      at[k] = 0;
    }
  }
};

// The item of an empty result: zeros, blanks, or (nested) every element
// referring to one copy of the argument's stored prototype.
void prototype_item(const Odometer& item, uint32_t icount, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint8_t type = obj_type(ws, r);
  if (type == T_NEST && has_prototype(ws, r)) {
    const wsoff proto = stored_prototype(ws, r);
    const uint32_t psize = obj_size(ws, proto);
    const wsoff zd = oprslt(icount, 4 * item.n, T_NEST, psize, ws);
    const wsoff z = zd - obj::dims;
    std::memmove(ws.p(zd), item.len.data(), 4 * item.n);
    const wsoff slots = zd + 4 * item.n;
    const wsoff copy = slots + 4 * icount;
    std::memmove(ws.p(copy), ws.p(proto), psize);
    ws.w8(copy + obj::state, 0);
    for (uint32_t i = 0; i < icount; i++) ws.w32(slots + 4 * i, copy - z);
    return;
  }
  // Booleans and doubles give integer zeros too, and so does a nested argument without a stored
  // prototype.
  const uint8_t ptype = type == T_CHR ? T_CHR : T_INT;
  const wsoff zd = oprslt(icount, 4 * item.n, ptype, 0, ws);
  std::memmove(ws.p(zd), item.len.data(), 4 * item.n);
  std::memset(ws.p(zd + 4 * item.n), ptype == T_CHR ? kBlank : 0, uint64_t(icount) * get_inc(ptype));
}

}  // namespace

void enclose_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  const wsoff r = right - obj::type;
  const uint32_t rank = obj_rank(ws, r);
  const uint8_t type = obj_type(ws, r);
  const bool list = axis_array(flags, fn, ws) != 0;
  // 1. Without an axis.
  if (!list && ws.u8(fn + fnent::axis) == 0 && ws.u8(fn + fnent::fraction) == 0) {
    if (is_simple_scalar(ws, r)) {
      zisb(ws);
      return;
    }
    const uint32_t size = obj_size(ws, r);
    const wsoff zd = oprslt(1, 0, T_NEST, size, ws);
    const wsoff src = arg_object(argr, ws);
    // The item follows the 12-byte header and the 4-byte slot, hence offset 16.
    ws.w32(zd, 16);
    std::memmove(ws.p(zd + 4), ws.p(src), size);
    ws.w8(zd + 4 + obj::state, 0);
    return;
  }
  // 2.
  if (!list && ws.u8(fn + fnent::fraction) != 0) axis_error(ws);
  const uint32_t n = multiple_axis(4 * rank, flags, fn, ws);
  // With no axis given each item would be a simple scalar, which is its own enclosure, so a copy
  // will do. A nested argument goes on and has each element enclosed.
  if (n == 0 && type != T_NEST) {
    zisb(ws);
    return;
  }
  // 3. The kept axes shape the result, the given ones the items.
  Axes weight{};
  // A 2 by 3 by 4 argument has weights 12, 4, 1. Enclosed along the axis of length 3, the result
  // has shape 2 4, and its element 5 starts at 12 + 1 = 13 and takes 13, 17 and 21.
  for (uint32_t k = rank, m = 1; k-- > 0;) {
    weight[k] = m;
    m *= obj_dim(ws, r, k);
  }
  Odometer item, outer;
  std::array<bool, kMaxRank + 1> given{};
  for (uint32_t i = 0; i < n; i++) {
    const uint32_t a = axis_list(i, ws);
    given[a] = true;
    // The order given may transpose: a 2 by 3 argument with its second axis named first gives one
    // 3 by 2 item taking 0, 3, 1, 4, 2, 5.
    item.len[item.n] = obj_dim(ws, r, a);
    item.step[item.n++] = weight[a];
  }
  for (uint32_t k = 0; k < rank; k++) {
    if (given[k]) continue;
    outer.len[outer.n] = obj_dim(ws, r, k);
    outer.step[outer.n++] = weight[k];
  }
  const uint32_t rcount = shape_count(outer.len.data(), outer.n, ws);
  const uint32_t icount = shape_count(item.len.data(), item.n, ws);
  gcol(ws);
  const wsoff resd = oprslt(rcount, 4 * outer.n, T_NEST, 0, ws);
  std::memmove(ws.p(resd), outer.len.data(), 4 * outer.n);
  const wsoff res = resd - obj::dims;
  const wsoff slots = resd + 4 * outer.n;
  NestArea area(res, ws);
  const wsoff src = obj_data(ws, arg_object(argr, ws));  // nothing moves while the area is open

  if (rcount == 0) {
    // 5.
    prototype_item(item, icount, ws);
  } else {
    // 4.
    check_attention(ws);
    const uint32_t size = type == T_BOOL ? 0 : get_inc(type);
    for (uint32_t p = 0; p < rcount; p++, outer.next()) {
      const wsoff id = oprslt(icount, 4 * item.n, type, 0, ws);
      std::memmove(ws.p(id), item.len.data(), 4 * item.n);
      const wsoff it = id - obj::dims;
      ws.w32(slots + 4 * p, it - res);
      const wsoff dst = id + 4 * item.n;
      // The loop below sets only the one bits, so the words have to start as zeros.
      if (type == T_BOOL && icount != 0) std::memset(ws.p(dst), 0, 4 * ((uint64_t(icount) + 31) / 32));
      item.at.fill(0);
      item.offset = outer.offset;
      for (uint32_t q = 0; q < icount; q++, item.next()) {
        if (type == T_BOOL) {
          if (get_bit(item.offset, src, ws)) set_bit(q, dst, ws);
        } else {
          std::memmove(ws.p(dst + q * size), ws.p(src + item.offset * size), size);
        }
      }
      // The elements just moved are still the argument's slots, offsets from its header, so the
      // sub-arrays are dealt with before the next item is allocated.
      if (type == T_NEST) copy_sub_arrays(ws);
    }
  }
  // 6.
  area.close();
}

}  // namespace zolt
