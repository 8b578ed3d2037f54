// Disclose.
#include "interp/structural/disclose.h"

#include <algorithm>
#include <cstring>
#include <optional>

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

// Builds one array out of the items of a nested one in two passes over the argument. The survey
// settles the element type, the common item rank and the largest length on each item axis, from
// which come the result's shape and strides. The second pass finds each item's base from its index
// in the argument and steps through the padded item shape from there. A simple result is filled
// beforehand and receives the existing elements through store; a nested one gets an object for
// each place, fill included, inside a NestArea.
constexpr uint8_t kBlank = 32;

bool numeric(uint8_t t) { return t == T_BOOL || t == T_INT || t == T_FLT || t == T_16; }

// The survey of the items: the result kind, the common rank of the items
// that are not scalars, and the largest length on each item axis.
struct Survey {
  uint8_t kind = 0;  // 0 until an item is seen
  int32_t rank = -1;
  uint32_t shape[kMaxRank + 1] = {};

  // Widening by max rests on the numeric type codes growing with width, so booleans, integers and
  // then doubles give doubles. Characters beside numbers, or a nested item, make the kind nested,
  // and it stays so whatever follows.
  void take(wsoff item, Ws& ws) {
    const uint8_t t = obj_type(ws, item);
    if (kind == 0)
      kind = t;
    else if (kind == T_NEST || t == T_NEST || (kind == T_CHR) != (t == T_CHR))
      kind = T_NEST;
    else if (numeric(t)) {
      if ((kind == T_16) != (t == T_16)) noncer_1(ws);  // no conversion joins them
      kind = std::max(kind, t);
    }
    const uint32_t r = obj_rank(ws, item);
    // A scalar fits beside items of whatever rank, so it neither sets the rank nor is checked
    // against it.
    if (r == 0) return;
    if (rank < 0) rank = int32_t(r);
    if (uint32_t(rank) != r) ranker(ws);
    for (uint32_t j = 0; j < r; j++) shape[j] = std::max(shape[j], obj_dim(ws, item, j));
  }
};

// Element i of simple data of `st` stored as element j of simple data of
// the wider or equal type `zt`.
void store(uint8_t zt, wsoff zdata, uint64_t j, uint8_t st, wsoff sdata, uint64_t i, Ws& ws) {
  if (zt == T_BOOL) {
    // Only the ones are written, so the words must already be zero.
    if (get_bit(uint32_t(i), sdata, ws)) set_bit(uint32_t(j), zdata, ws);
    return;
  }
  if (zt == st) {
    const uint32_t size = get_inc(zt);
    std::memcpy(ws.p(zdata) + j * size, ws.p(sdata) + i * size, size);
    return;
  }
  // Only booleans and integers get here, and a double holds both exactly, so going through one
  // loses nothing.
  const double v = st == T_BOOL ? get_bit(uint32_t(i), sdata, ws) : double(ws.i32(sdata + 4 * uint32_t(i)));
  if (zt == T_INT)
    ws.w32(zdata + 4 * uint32_t(j), uint32_t(int32_t(v)));
  else
    ws.at<double>(zdata + 8 * uint32_t(j)) = v;
}

// The fill of a nested result at a place outside the item.
wsoff nested_fill(wsoff item, Ws& ws) {
  const uint8_t t = obj_type(ws, item);
  if (t != T_NEST) return area_fill(t, ws);
  if (obj_count(ws, item) != 0) return area_prototype(nested_item(ws, item, 0), ws);
  if (has_prototype(ws, item)) return area_prototype(stored_prototype(ws, item), ws);
  return area_fill(T_INT, ws);
}

}  // namespace

void disclose_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  uint32_t cnt = 0, word = flags;
  int32_t fraction = 0;
  wsoff list = 0;
  const bool none = lam_axis(cnt, fraction, word, list, fn, ws);
  uint32_t naxes = 0;
  if (!none) {
    if (fraction == 1) axis_error(ws);
    // The result rank is not known yet, so the greatest rank is the bound here; the loop of step 4
    // holds the axes below zrank.
    naxes = multiple_axis(4 * kMaxRank, flags, fn, ws);
  }
  // 2.
  const wsoff r0 = right - obj::type;
  if (obj_type(ws, r0) != T_NEST) {
    if (naxes != 0) axis_error(ws);
    zisb(ws);
    return;
  }
  // 3. The survey; an empty argument through its stored prototype.
  const uint32_t rrank = obj_rank(ws, r0);
  const uint64_t rcount = obj_count(ws, r0);
  Survey sv;
  if (rcount == 0) {
    if (has_prototype(ws, r0)) sv.take(stored_prototype(ws, r0), ws);
  } else {
    for (uint64_t i = 0; i < rcount; i++) sv.take(nested_item(ws, r0, i), ws);
  }
  if (sv.kind == 0) sv.kind = T_BOOL;
  // 4. The item axes.
  const uint32_t k = sv.rank < 0 ? 0 : uint32_t(sv.rank);
  // If all items are scalars k is 0, and only an empty axis list passes.
  if (!none && naxes != k) axis_error(ws);
  // This has to precede the filling of ipos, dims and rpos, which have room for kMaxRank + 1 axes.
  if (rrank + k > kMaxRank) limit_error(ws);
  const uint32_t zrank = rrank + k;
  uint32_t ipos[kMaxRank + 1];
  bool is_item[kMaxRank + 1] = {};
  for (uint32_t j = 0; j < k; j++) {
    ipos[j] = none ? rrank + j : axis_list(j, ws);
    if (ipos[j] >= zrank) axis_error(ws);
    is_item[ipos[j]] = true;
  }
  // 5. The result shape and the place of each argument axis in it.
  uint32_t dims[kMaxRank + 1], rpos[kMaxRank + 1];
  for (uint32_t j = 0; j < k; j++) dims[ipos[j]] = sv.shape[j];
  for (uint32_t p = 0, i = 0; p < zrank; p++)
    if (!is_item[p]) {
      // For an argument of length 2 whose longest item has 3 elements, dims is 2 3 and rpos[0] is
      // 0; with the item axis put first, dims is 3 2 and rpos[0] is 1.
      rpos[i] = p;
      dims[p] = obj_dim(ws, r0, i++);
    }
  const uint32_t count = shape_count(dims, zrank, ws);
  uint64_t zstride[kMaxRank + 1];
  // Row-major strides: dims 2 3 give 3 1, so item 1 starts at 3 and covers 3, 4, 5; dims 3 2 give
  // 2 1, so it starts at 1 and covers 1, 3, 5.
  for (uint32_t p = zrank, m = 1; p-- > 0;) {
    zstride[p] = m;
    m *= dims[p];
  }
  // 6.
  const uint8_t kind = sv.kind;
  if (kind == T_NEST) gcol(ws);
  const wsoff zd = oprslt(count, 4 * zrank, kind, 0, ws);
  std::memmove(ws.p(zd), dims, 4 * size_t(zrank));
  const wsoff z = zd - obj::dims, zdata = zd + 4 * zrank;
  // Places outside an item keep this padding. Booleans are cleared in whole 32-bit words, so 33 of
  // them take 8 bytes.
  if (kind != T_NEST) {
    if (kind == T_CHR)
      std::memset(ws.p(zdata), kBlank, count);
    else
      std::memset(ws.p(zdata), 0, kind == T_BOOL ? 4 * ((uint64_t(count) + 31) / 32) : uint64_t(count) * get_inc(kind));
    if (count == 0) return;
  }
  std::optional<NestArea> area;
  if (kind == T_NEST) area.emplace(z, ws);
  // The allocation may have moved the argument, so r0 is no longer used and the array is found
  // again through argr.
  const wsoff r = arg_object(argr, ws);  // nothing moves while the area is open
  if (count == 0) {
    // 8. The stored prototype of an empty nested result.
    const wsoff head = rcount == 0 ? stored_prototype(ws, r) : nested_item(ws, r, 0);
    // An empty argument gets here only with a nested prototype, so this stops only an argument
    // that has items, a zero among their largest lengths, and a simple first item.
    if (obj_type(ws, head) != T_NEST) domner(ws);
    if (obj_count(ws, head) != 0)
      area_copy(nested_item(ws, head, 0), ws);
    else if (has_prototype(ws, head))
      area_copy(stored_prototype(ws, head), ws);
    area->close();
    return;
  }
  // 7. Each item placed at its base, padded with fill.
  check_attention(ws);
  uint64_t icount = 1;
  for (uint32_t j = 0; j < k; j++) icount *= sv.shape[j];
  uint32_t at[kMaxRank + 1] = {};
  for (uint64_t a = 0; a < rcount; a++) {
    uint64_t base = 0;
    for (uint32_t i = 0; i < rrank; i++) base += at[i] * zstride[rpos[i]];
    const wsoff item = nested_item(ws, r, a);
    const uint8_t it = obj_type(ws, item);
    const uint32_t irank = obj_rank(ws, item);
    const wsoff idata = obj_data(ws, item);
    uint64_t istride[kMaxRank + 1];
    // These strides come from the item's own lengths, not the padded shape, because they index its
    // unpadded data.
    for (uint32_t j = irank, m = 1; j-- > 0;) {
      istride[j] = m;
      m *= obj_dim(ws, item, j);
    }
    uint32_t c[kMaxRank + 1] = {};
    for (uint64_t q = 0; q < icount; q++) {
      bool inside = true;
      uint64_t pos = base, e = 0;
      for (uint32_t j = 0; j < k; j++) {
        pos += c[j] * zstride[ipos[j]];
        // A scalar item occupies only the first place of the padded shape, and an item of length 2
        // padded to 3 is outside at c = 2. The element index e has a meaning only while inside
        // holds.
        if (irank == 0 ? c[j] != 0 : c[j] >= obj_dim(ws, item, j)) inside = false;
        if (irank != 0) e += c[j] * istride[j];
      }
      if (kind == T_NEST) {
        wsoff placed;
        if (!inside)
          placed = nested_fill(item, ws);
        else if (it == T_NEST)
          placed = area_copy(nested_item(ws, item, e), ws);
        else
          placed = area_scalar(it, idata, e, ws);
        // A slot holds the distance from the result's header to the item, not a workspace offset.
        ws.w32(zdata + 4 * uint32_t(pos), placed - z);
      } else if (inside) {
        store(kind, zdata, pos, it, idata, e, ws);
      }
      // The last axis runs fastest: a counter that reaches its length returns to 0 and carries
      // into the axis before it.
      for (uint32_t j = k; j-- > 0;) {
        if (++c[j] < sv.shape[j]) break;
        c[j] = 0;
      }
    }
    for (uint32_t i = rrank; i-- > 0;) {
      if (++at[i] < obj_dim(ws, r, i)) break;
      at[i] = 0;
    }
  }
  if (kind == T_NEST) area->close();
}

}  // namespace zolt
