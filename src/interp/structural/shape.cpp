// Shape and reshape.
#include "interp/structural/shape.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// Reads its arguments through the argl and argr control blocks and builds each result as a new
// workspace object. Reshape validates the left argument, copies the requested lengths into a local
// array, allocates the result and stores its shape, then leaves the data to rhodz2, which locates
// both objects again through argr and argz. Nested results first receive item words that are
// offsets taken from the right argument, so copy_sub_arrays has to come last on each nested path.
constexpr uint8_t kBlank = 32;

// Repeats the first `filled` bytes at `d` until `total` bytes are written:
// the same as a forward byte copy of the data onto itself, a block at a time.
void repeat_bytes(uint8_t* d, uint64_t filled, uint64_t total) {
  // Needs filled > 0, since otherwise k stays 0 and the loop never ends. As k is at most filled,
  // memcpy's ranges cannot overlap: 3 of 10 bytes grow to 6, then the last 4 follow.
  while (filled < total) {
    const uint64_t k = std::min(filled, total - filled);
    std::memcpy(d + filled, d, k);
    filled += k;
  }
}

}  // namespace

void rho_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  const uint32_t rank = obj_rank(ws, right - obj::type);
  const wsoff dims = oprslt(rank, 4, T_INT, 0, ws);
  // For a scalar, rank is 0, which makes this an empty vector.
  ws.w32(dims, rank);
  const wsoff r = arg_object(argr, ws);  // after any compaction
  for (uint32_t i = 0; i < rank; ++i) ws.w32(dims + 4 + 4 * i, ws.u32(r + obj::dims + 4 * i));
}

void rhod(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1.
  noind(flags, fn, ws);
  if (ws.u8(argl + ac::atype) == T_NEST) domner(ws);
  if (obj_rank(ws, left - obj::type) > 1) ranker(ws);
  const uint32_t n = ws.u32(argl + ac::acount);
  if (n > kMaxRank) limit_error(ws);
  // 2.
  uint32_t dims[kMaxRank];
  for (uint32_t i = 0; i < n; i++) {
    // The lengths are held locally so that they survive the allocation below, which may move the
    // left argument.
    const int32_t v = ftcint(argl, ws);
    if (v < 0) domner(ws);
    dims[i] = uint32_t(v);
  }
  // 3.
  const uint32_t count = shape_count(dims, n, ws);
  // 4, 5.
  const uint8_t type = obj_type(ws, right - obj::type);
  if (type == T_NEST) gcol(ws);
  const wsoff zd = oprslt_clean(count, 4 * n, type, 0, ws);
  std::memmove(ws.p(zd), dims, 4 * size_t(n));
  rhodz2(4 * n, count, ws);
}

void rhodz2(uint32_t r4, uint32_t count, Ws& ws) {
  const uint8_t type = ws.u8(argz + ac::atype);
  const wsoff zd = arg_object(argz, ws) + obj::dims + r4;
  const wsoff r = arg_object(argr, ws);
  const wsoff rd = r + ws.u32(argr + ac::astart);
  const uint32_t rc = ws.u32(argr + ac::acount);
  if (count == 0) {
    if (type == T_NEST) copy_sub_arrays(ws);
    return;
  }
  if (rc == 0) {
    // The fill element throughout.
    switch (type) {
      case T_NEST: {
        if (!has_prototype(ws, r)) noncer_1(ws);
        const uint32_t proto = stored_prototype(ws, r) - r;
        for (uint32_t i = 0; i < count; i++) ws.w32(zd + 4 * i, proto);
        copy_sub_arrays(ws);
        return;
      }
      case T_CHR: std::memset(ws.p(zd), kBlank, count); return;
      case T_BOOL: std::memset(ws.p(zd), 0, 4 * ((uint64_t(count) + 31) / 32)); return;
      default: std::memset(ws.p(zd), 0, uint64_t(count) * get_inc(type)); return;
    }
  }
  if (type == T_BOOL) {
    const uint32_t words = (count + 31) / 32;
    // These lengths divide 32, so every result word is identical.
    if (rc == 1 || rc == 2 || rc == 4 || rc == 8 || rc == 16) {
      // One pattern word of the source bits repeated, stored word after word.
      uint32_t pattern = ws.u32(rd) & ~(~0u >> rc);
      // Source bits 1 0 (rc 2) start as 0x80000000 and double through 0xA0000000 and 0xAA000000 up
      // to 0xAAAAAAAA.
      for (uint32_t w = rc; w < 32; w *= 2) pattern |= pattern >> w;
      for (uint32_t i = 0; i < words; i++) ws.w32(zd + 4 * i, pattern);
      // Bits past count are zeroed: with count 5 that last word becomes 0xA8000000.
      if (count % 32) ws.w32(zd + 4 * (words - 1), pattern & ~(~0u >> (count % 32)));
      return;
    }
    // copy_bits is asked for count bits in total, so the unused tail of the last word must be
    // cleared first.
    ws.w32(zd + 4 * (words - 1), 0);
    uint64_t filled = std::min(count, rc);
    copy_bits(rd, 0, zd, 0, filled, ws);
    while (filled < count) {
      const uint64_t k = std::min<uint64_t>(filled, count - filled);
      copy_bits(zd, 0, zd, filled, k, ws);
      filled += k;
    }
    return;
  }
  const uint32_t size = get_inc(type);
  const uint64_t first = uint64_t(std::min(count, rc)) * size;
  std::memmove(ws.p(zd), ws.p(rd), first);
  repeat_bytes(ws.p(zd), first, uint64_t(count) * size);
  if (type == T_NEST) copy_sub_arrays(ws);
}

}  // namespace zolt
