// Partition.
#include "interp/structural/partition.h"

#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

void partition(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  if (obj_rank(ws, right - obj::type) == 0) ranker(ws);
  uint32_t rn = 0;
  const uint32_t k = okndx(rn, flags, fn, ws);
  check_attention(ws);
  // 2. The partitions start where L rises above 0 or above its predecessor.
  const wsoff l = left - obj::type;
  const uint32_t lc = ws.u32(argl + ac::acount);
  uint32_t parts = 0;
  // For L = 1 1 2 0 1 the count is 3: a start at the first 1, at the rise to 2 and at the 1 after
  // the 0. Negative values are refused here, before the result is allocated.
  for (uint32_t i = 0, prev = 0; i < lc; i++) {
    const int32_t v = int_element(l, i, ws);
    if (v < 0) domner(ws);
    if (v != 0 && (i == 0 || uint32_t(v) > prev)) parts++;
    prev = uint32_t(v);
  }
  // 3. One element applies to the whole axis; otherwise one per slice.
  const bool single = lc == 1;
  // A one-element left argument passes whatever its rank or the axis length.
  if (!single) {
    if (obj_rank(ws, l) != 1) ranker(ws);
    if (lc != rn) lener(ws);
  }
  // 4.
  const wsoff r0 = right - obj::type;
  const uint32_t rank = obj_rank(ws, r0);
  uint32_t dims[kMaxRank + 1];
  for (uint32_t i = 0; i < rank; i++) dims[i] = obj_dim(ws, r0, i);
  dims[k] = parts;
  const uint64_t inner = idtcx(4 * k, r0, ws);
  uint64_t outer = 1;
  for (uint32_t i = 0; i < k; i++) outer *= dims[i];
  const uint32_t count = shape_count(dims, rank, ws);
  gcol(ws);
  const wsoff zd = oprslt(count, 4 * rank, T_NEST, 0, ws);
  std::memmove(ws.p(zd), dims, 4 * size_t(rank));
  const wsoff res = zd - obj::dims;
  NestArea area(res, ws);
  // Fetched afresh through argr and argl, since the collection and allocation above can have moved
  // what l and r0 refer to.
  const wsoff r = arg_object(argr, ws), lo = arg_object(argl, ws);  // nothing moves while the area is open
  const uint8_t type = obj_type(ws, r);
  const wsoff rdata = obj_data(ws, r);

  if (count == 0) {
    // 6. The prototype item.
    if (type == T_NEST)
      copy_sub_arrays(ws);
    else
      area_fill(type, ws);
    area.close();
    return;
  }
  // 5. Item (o, p, e): partition p of the vector along the axis at outer
  // index o and inner index e.
  const uint32_t size = type == T_BOOL ? 0 : get_inc(type);
  // Counts items in the result's ravel order: outer index, then partition, then inner index.
  uint64_t slot = 0;
  for (uint64_t o = 0; o < outer; o++) {
    uint32_t i = 0;
    while (i < (single ? 1u : lc)) {
      uint32_t start = i, end;
      if (single) {
        if (int_element(lo, 0, ws) == 0) break;
        start = 0;
        end = rn;
        i = 1;
      } else {
        if (int_element(lo, i, ws) == 0) {
          i++;
          continue;
        }
        // Extends over equal or falling values and stops before a 0 or a rise: with L = 1 1 2 0 1
        // the first partition is [0, 2) and the next [2, 3).
        end = i + 1;
        while (end < lc) {
          const int32_t v = int_element(lo, end, ws);
          if (v == 0 || v > int_element(lo, end - 1, ws)) break;
          end++;
        }
        i = end;
      }
      const uint32_t len = end - start;
      for (uint64_t e = 0; e < inner; e++, slot++) {
        const wsoff id = oprslt(len, 4, type, 0, ws);
        ws.w32(id, len);
        const wsoff item = id - obj::dims, idata = id + 4;
        ws.w32(zd + 4 * rank + 4 * uint32_t(slot), item - res);
        // set_bit below only turns bits on, so the item's data must start at zero.
        if (type == T_BOOL && len != 0) std::memset(ws.p(idata), 0, 4 * ((uint64_t(len) + 31) / 32));
        for (uint32_t t = 0; t < len; t++) {
          // Neighbours along the axis lie inner elements apart: with rn = 4 and inner = 3, element
          // t = 0 of a partition starting at 2, for o = 1 and e = 1, comes from (4 + 2) * 3 + 1 =
          // 19.
          const uint64_t from = (o * rn + start + t) * inner + e;
          if (size == 0) {
            if (get_bit(uint32_t(from), rdata, ws)) set_bit(t, idata, ws);
          } else {
            std::memcpy(ws.p(idata) + t * size, ws.p(rdata) + from * size, size);
          }
        }
        // The copied slots still refer into the right argument. They are turned into items of the
        // new vector now, while it is the last object in the area, as copy_sub_common requires.
        if (type == T_NEST) copy_sub_arrays(ws);
      }
    }
  }
  // 7.
  area.close();
}

}  // namespace zolt
