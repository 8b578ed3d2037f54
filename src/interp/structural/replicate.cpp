// Replicate (compress) and expand.
#include "interp/structural/replicate.h"

#include <cstdlib>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

constexpr uint8_t kBlank = 32;

// The left argument counted (cmpsb1): the sum of the magnitudes, the number
// of positive and of zero elements.
struct LeftCounts {
  uint64_t sum = 0;
  uint32_t pos = 0, zero = 0;
};

// Runs over the whole left argument before the general path allocates, so an element that
// int_element refuses stops the function early. The 64-bit sum lets allocate detect a length that
// is too large.
LeftCounts cmpsb1(wsoff l, uint32_t n, Ws& ws) {
  LeftCounts c;
  for (uint32_t i = 0; i < n; i++) {
    const int64_t x = int_element(l, i, ws);
    c.sum += uint64_t(std::llabs(x));
    if (x > 0) c.pos++;
    if (x == 0) c.zero++;
  }
  return c;
}

// The result, built slice by slice: R seen as outer × rn × inner, each
// slice `inner` elements.
struct Builder {
  // The addresses are fixed when the Builder is made, so nothing may allocate while it is in use.
  // `z` runs on through successive copy and fill calls, which therefore have to come in result
  // order.
  Ws& ws;
  uint8_t type;
  uint32_t size;  // element bytes; 0 for booleans
  wsoff r, rdata, zdata;
  uint64_t rcount, rn, inner;
  uint64_t z = 0;  // next result element

  // With rn 3 and inner 4, slice 2 of outer part 1 starts at element (1 × 3 + 2) × 4 = 20.
  uint64_t slice(uint64_t o, uint64_t s) const { return (o * rn + s) * inner; }

  // `times` copies of the slice beginning at element `from` of R.
  void copy(uint64_t from, uint64_t times) {
    for (uint64_t t = 0; t < times; t++, z += inner) {
      // Nested slots are copied as they stand and still refer to items of R; copy_sub_arrays deals
      // with the items afterwards.
      if (size == 0)
        copy_bits(rdata, from, zdata, z, inner, ws);
      else
        std::memmove(ws.p(zdata) + z * size, ws.p(rdata) + from * size, inner * size);
    }
  }

  // `times` fill slices. In a nested result element e of each refers to the
  // prototype of R's item ref (+ e when `each`), or to R's stored prototype
  // when R is empty.
  void fill(uint64_t times, uint64_t ref, bool each) {
    const uint64_t n = times * inner;
    switch (type) {
      case T_BOOL: break;  // pre-filled with zeros
      case T_CHR: std::memset(ws.p(zdata) + z, kBlank, n); break;
      case T_NEST:
        for (uint64_t k = 0; k < n; k++) {
          uint32_t slot;
          if (rcount == 0) {
            if (!has_prototype(ws, r)) noncer_1(ws);
            slot = stored_prototype(ws, r) - r;
          } else {
            // The mark sets a fill apart from a plain copy of the same item. With inner 3, ref 6
            // and `each`, two fill slices refer to items 6 7 8 6 7 8; without `each` they all
            // refer to item 6.
            slot = kFillMark | ws.u32(rdata + 4 * uint32_t(ref + (each ? k % inner : 0)));
          }
          ws.w32(zdata + 4 * uint32_t(z + k), slot);
        }
        break;
      default: std::memset(ws.p(zdata) + z * size, 0, n * size); break;
    }
    z += n;
  }
};

// Allocates the result: R's shape with the axis length `zlen` (a vector for
// a scalar R). Answers the element count.
uint32_t allocate(uint32_t k, uint64_t zlen, Ws& ws) {
  // Must come before the narrowing to 32 bits below, which would otherwise drop the high part of a
  // large length.
  if (zlen > kMaxCount) xwsfll(ws);
  const wsoff r = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r);
  uint32_t dims[kMaxRank + 1];
  uint32_t zr = rank == 0 ? 1 : rank;
  for (uint32_t i = 0; i < rank; i++) dims[i] = obj_dim(ws, r, i);
  dims[rank == 0 ? 0 : k] = uint32_t(zlen);
  const uint32_t count = shape_count(dims, zr, ws);
  const uint8_t type = obj_type(ws, r);
  if (type == T_NEST) gcol(ws);
  const wsoff zd = oprslt(count, 4 * zr, type, 0, ws);
  std::memmove(ws.p(zd), dims, 4 * size_t(zr));
  return count;
}

// Called after allocate, when R may have moved and the result exists. A scalar R counts as one
// slice of one element.
Builder builder(uint32_t k, uint32_t count, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const wsoff z = arg_object(argz, ws);
  const uint8_t type = obj_type(ws, r);
  const uint32_t rank = obj_rank(ws, r);
  Builder b{ws, type, type == T_BOOL ? 0u : get_inc(type), r, obj_data(ws, r), obj_data(ws, z),
            obj_count(ws, r), rank == 0 ? 1 : obj_dim(ws, r, k), rank == 0 ? 1 : idtcx(4 * k, r, ws)};
  // Clears whole 32-bit words, 8 bytes for 33 elements; fill relies on this and merely steps over
  // its bits.
  if (type == T_BOOL) std::memset(ws.p(b.zdata), 0, 4 * ((uint64_t(count) + 31) / 32));
  return b;
}

uint64_t outer_count(uint32_t k, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  uint64_t outer = 1;
  for (uint32_t i = 0; i < k && i < obj_rank(ws, r); i++) outer *= obj_dim(ws, r, i);
  return outer;
}

// Compression of single elements by the first n bits of a boolean vector:
// the selected elements, found a word at a time, copied in order.
template <uint32_t Size>
uint64_t compress_run(const Ws& ws, wsoff lwords, uint64_t n, const uint8_t* src, uint8_t* dst) {
  uint64_t j = 0;
  for (uint64_t w = 0; w * 32 < n; w++) {
    uint32_t bits = ws.u32(lwords + 4 * uint32_t(w));
    // Masks off the bits beyond n in the last word: for n 40 the second word has 8 left and the
    // mask is 0xFF000000. The remainder is between 1 and 31 here, so the shift is defined.
    if (n - w * 32 < 32) bits &= ~(~0u >> (n - w * 32));
    const uint8_t* s = src + w * 32 * Size;
    while (bits != 0) {
      // Element 0 is the most significant bit, so the leading zeros give the element number within
      // the word. The loop condition keeps out 0, for which __builtin_clz is undefined.
      const int b = __builtin_clz(bits);
      std::memcpy(dst + j++ * Size, s + b * Size, Size);
      bits &= ~(0x80000000u >> b);
    }
  }
  return j;
}

// The boolean compression of vectors and matrix rows: true when done.
bool compress_fast(uint32_t k, Ws& ws) {
  const wsoff l = arg_object(argl, ws), r = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r);
  const uint8_t type = obj_type(ws, r);
  // On the last axis each slice is a single element, which is what compress_run can copy. False is
  // returned only ahead of the allocation, so cmprs can carry on as if nothing had been tried.
  if (obj_type(ws, l) != T_BOOL || obj_rank(ws, l) != 1 || rank == 0 || rank > 2 || k != rank - 1) return false;
  const uint64_t n = obj_dim(ws, r, k), lc = obj_count(ws, l);
  if (lc != n || lc < 2 || type == T_16) return false;
  uint64_t ones = 0;
  const wsoff ld = obj_data(ws, l);
  for (uint64_t w = 0; w * 32 < n; w++) {
    uint32_t bits = ws.u32(ld + 4 * uint32_t(w));
    if (n - w * 32 < 32) bits &= ~(~0u >> (n - w * 32));
    ones += __builtin_popcount(bits);
  }
  // Empty results are left to the general path.
  if (ones == 0 || (rank == 2 && obj_dim(ws, r, 0) == 0)) return false;
  const uint32_t count = allocate(k, ones, ws);
  const wsoff rr = arg_object(argr, ws), ll = obj_data(ws, arg_object(argl, ws));
  const wsoff rdata = obj_data(ws, rr), zdata = obj_data(ws, arg_object(argz, ws));
  const uint64_t rows = rank == 2 ? obj_dim(ws, rr, 0) : 1;
  if (type == T_BOOL) std::memset(ws.p(zdata), 0, 4 * ((uint64_t(count) + 31) / 32));
  uint64_t j = 0;
  for (uint64_t o = 0; o < rows; o++) {
    const uint64_t base = o * n;
    switch (type) {
      case T_BOOL:
        for (uint64_t i = 0; i < n; i++)
          if (get_bit(uint32_t(i), ll, ws)) {
            if (get_bit(uint32_t(base + i), rdata, ws)) set_bit(uint32_t(j), zdata, ws);
            j++;
          }
        break;
      case T_CHR: j += compress_run<1>(ws, ll, n, ws.p(rdata) + base, ws.p(zdata) + j); break;
      case T_FLT: j += compress_run<8>(ws, ll, n, ws.p(rdata) + 8 * base, ws.p(zdata) + 8 * j); break;
      default: j += compress_run<4>(ws, ll, n, ws.p(rdata) + 4 * base, ws.p(zdata) + 4 * j); break;
    }
  }
  if (type == T_NEST) copy_sub_arrays(ws);
  return true;
}

}  // namespace

void cmprs(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  no_left_nest(ws);
  uint32_t rn = 0;
  const uint32_t k = okndx(rn, flags, fn, ws);
  // 2. (A boolean left argument holds nothing that counting could refuse.)
  if (compress_fast(k, ws)) return;
  const wsoff l = arg_object(argl, ws);
  const uint32_t lc = ws.u32(argl + ac::acount);
  const LeftCounts c = cmpsb1(l, lc, ws);
  // 3. How the elements of L meet the slices of R.
  enum class Mode { Single, Paired, NonConsuming, Extended } mode;
  const uint64_t rcount = obj_count(ws, arg_object(argr, ws));
  uint64_t zlen = c.sum;
  int64_t x = 0;
  if (lc == 1) {
    mode = Mode::Single;
    x = int_element(arg_object(argl, ws), 0, ws);
    // An empty axis still yields |x| fill slices for a negative x, and nothing for a positive one.
    zlen = uint64_t(std::llabs(x)) * (rn == 0 && x < 0 ? 1 : rn);
  } else {
    if (obj_rank(ws, arg_object(argl, ws)) != 1) ranker(ws);
    // The order of the tests decides when several fit: equal lengths pair up before negative
    // elements are treated as insertions. With L 1 ¯2 0 3 and rn 3, three elements are not
    // negative, so the mode is NonConsuming.
    if (rcount == 1)
      mode = Mode::Extended;
    else if (lc == rn)
      mode = Mode::Paired;
    else if (uint64_t(c.pos) + c.zero == rn)
      mode = Mode::NonConsuming;
    else if (rn == 1)
      mode = Mode::Extended;
    else
      lener(ws);
  }
  // 4.
  const uint32_t count = allocate(k, zlen, ws);
  if (count == 0) {
    if (ws.u8(argz + ac::atype) == T_NEST) copy_sub_arrays(ws);
    return;
  }
  // 5, 6.
  Builder b = builder(k, count, ws);
  const wsoff lo = arg_object(argl, ws);
  const uint64_t outer = outer_count(k, ws);
  for (uint64_t o = 0; o < outer; o++) {
    switch (mode) {
      case Mode::Single:
        // x is negative here, since 0 or a positive x gave a count of 0 above and has already
        // returned.
        if (b.rn == 0) {
          b.fill(uint64_t(-x), 0, false);
          break;
        }
        for (uint64_t s = 0; s < b.rn; s++) {
          if (x > 0) b.copy(b.slice(o, s), uint64_t(x));
          if (x < 0) b.fill(uint64_t(-x), b.slice(o, s), true);
        }
        break;
      case Mode::Paired:
        for (uint32_t i = 0; i < lc; i++) {
          const int64_t v = int_element(lo, i, ws);
          if (v > 0) b.copy(b.slice(o, i), uint64_t(v));
          if (v < 0) b.fill(uint64_t(-v), b.slice(o, i), true);
        }
        break;
      case Mode::NonConsuming: {
        uint64_t s = 0;
        for (uint32_t i = 0; i < lc; i++) {
          const int64_t v = int_element(lo, i, ws);
          if (v > 0) b.copy(b.slice(o, s), uint64_t(v));
          // Zero uses up its slice without copying it, a negative element uses none: L 1 ¯2 0 3 on
          // a b c gives a, two fills and c c c, the 6 slices counted in c.sum.
          if (v >= 0) s++;
          if (v < 0) b.fill(uint64_t(-v), 0, false);
        }
        break;
      }
      case Mode::Extended:
        for (uint32_t i = 0; i < lc; i++) {
          const int64_t v = int_element(lo, i, ws);
          if (v > 0) b.copy(b.slice(o, 0), uint64_t(v));
          if (v < 0) b.fill(uint64_t(-v), 0, false);
        }
        break;
    }
  }
  // 8.
  if (b.type == T_NEST) copy_sub_arrays(ws);
}

void expnd(wsoff left, wsoff, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  no_left_nest(ws);
  uint32_t rn = 0;
  const uint32_t k = okndx(rn, flags, fn, ws);
  const wsoff l = left - obj::type;
  const uint32_t lc = ws.u32(argl + ac::acount);
  const LeftCounts c = cmpsb1(l, lc, ws);
  // 2.
  if (lc > 1 && obj_rank(ws, l) != 1) ranker(ws);
  const uint64_t rcount = obj_count(ws, arg_object(argr, ws));
  // With more than one element in R, the positive elements must match the slices one to one; a
  // single element is reused for all of them.
  if (rcount > 1 && c.pos != rn) lener(ws);
  // 3.
  const uint32_t count = allocate(k, c.sum + c.zero, ws);
  if (count == 0) {
    if (ws.u8(argz + ac::atype) == T_NEST) copy_sub_arrays(ws);
    return;
  }
  // 4, 5.
  Builder b = builder(k, count, ws);
  const wsoff lo = arg_object(argl, ws);
  const bool single = rcount == 1;
  const uint64_t outer = outer_count(k, ws);
  for (uint64_t o = 0; o < outer; o++) {
    uint64_t s = 0;
    const uint64_t first = single ? 0 : b.slice(o, 0);
    for (uint32_t i = 0; i < lc; i++) {
      const int64_t v = int_element(lo, i, ws);
      if (v > 0) {
        b.copy(single ? 0 : b.slice(o, s++), uint64_t(v));
      } else {
        // Fills throughout one outer part refer to that part's first item.
        b.fill(v == 0 ? 1 : uint64_t(-v), first, false);
      }
    }
  }
  // 7.
  if (b.type == T_NEST) copy_sub_arrays(ws);
}

}  // namespace zolt
