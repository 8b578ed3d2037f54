// Rotate and transpose.
#include "interp/structural/rotate_transpose.h"

#include <algorithm>
#include <cstring>

#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/element_moves.h"
#include "interp/structural/framework.h"
#include "interp/structural/nested_result.h"

namespace zolt {

using namespace wsf;

namespace {

// Moves `n` elements from element s of the source data to element d of the
// result data (not overlapping); `size` 0 for booleans.
void move_run(wsoff src, uint64_t s, wsoff dst, uint64_t d, uint64_t n, uint32_t size, Ws& ws) {
  if (n == 0) return;
  if (size == 0)
    copy_bits(src, s, dst, d, n, ws);
  else
    std::memmove(ws.p(dst) + d * size, ws.p(src) + s * size, n * size);
}

// One element of a strided walk, typed by its size.
template <uint32_t Size>
void gather(const uint8_t* src, uint64_t base, uint64_t step, uint8_t* dst, uint64_t n) {
  for (uint64_t k = 0; k < n; k++) std::memcpy(dst + k * Size, src + (base + k * step) * Size, Size);
}

// Positions count elements, not bytes: base and step in the source, d in the result. Only the 1
// bits of booleans are written, so the caller must have cleared the result data first.
void gather_any(uint32_t size, wsoff src, uint64_t base, uint64_t step, wsoff dst, uint64_t d, uint64_t n,
                Ws& ws) {
  const uint8_t* s = ws.p(src);
  uint8_t* z = ws.p(dst) + d * size;
  switch (size) {
    case 0:
      for (uint64_t k = 0; k < n; k++)
        if (get_bit(uint32_t(base + k * step), src, ws)) set_bit(uint32_t(d + k), dst, ws);
      return;
    case 1: gather<1>(s, base, step, z, n); return;
    case 4: gather<4>(s, base, step, z, n); return;
    case 8: gather<8>(s, base, step, z, n); return;
    case 16: gather<16>(s, base, step, z, n); return;
    default: syserr(ws);
  }
}

// The transpose that sends right axis i to result axis target[i] (the
// targets cover 0 … m without a gap).
void transpose(const uint32_t* target, Ws& ws) {
  const wsoff r0 = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r0);
  const uint8_t type = obj_type(ws, r0);
  uint32_t m = 0;
  for (uint32_t i = 0; i < rank; i++) m = std::max(m, target[i]);
  // Both callers deal with rank 0 themselves, so zrank is at least 1 here and last below does not
  // wrap.
  const uint32_t zrank = rank == 0 ? 0 : m + 1;
  // 3. Lengths (the shortest of the axes that meet) and summed strides.
  uint64_t sstride[kMaxRank + 1];
  // Distance between neighbours along each right axis, built from the last axis back: shape 2 3 4
  // gives 12, 4, 1.
  for (uint32_t i = rank, s = 1; i-- > 0;) {
    sstride[i] = s;
    s *= obj_dim(ws, r0, i);
  }
  uint32_t len[kMaxRank + 1];
  uint64_t step[kMaxRank + 1] = {};
  std::fill(len, len + zrank, ~0u);
  for (uint32_t i = 0; i < rank; i++) {
    // Axes that share a target add their strides, which walks the diagonal. Sending both axes of a
    // 3 by 4 matrix to axis 0 gives length 3 and step 4 + 1 = 5, so elements 0, 5 and 10 are
    // taken.
    len[target[i]] = std::min(len[target[i]], obj_dim(ws, r0, i));
    step[target[i]] += sstride[i];
  }
  const uint32_t count = shape_count(len, zrank, ws);
  // 4.
  if (type == T_NEST) gcol(ws);
  const wsoff zd = oprslt(count, 4 * zrank, type, 0, ws);
  std::memmove(ws.p(zd), len, 4 * size_t(zrank));
  // 5. An odometer over the result rows; each row a strided gather.
  if (count != 0) {
    const wsoff src = obj_data(ws, arg_object(argr, ws));
    const wsoff dst = zd + 4 * zrank;
    const uint32_t size = type == T_BOOL ? 0 : get_inc(type);
    if (type == T_BOOL) std::memset(ws.p(dst), 0, 4 * ((uint64_t(count) + 31) / 32));
    const uint32_t last = zrank - 1;
    uint32_t at[kMaxRank + 1] = {};
    uint64_t base = 0, d = 0;
    const uint64_t row = len[last];
    while (d < count) {
      gather_any(size, src, base, step[last], dst, d, row, ws);
      d += row;
      // Carries from the second-last axis outward: an axis that reaches its length is rewound and
      // the next one out advances. Transposing a 2 by 3 matrix has len 3 2 and step 1 3, so base
      // runs 0, 1, 2 and the rows take elements 0 3, 1 4 and 2 5.
      for (uint32_t j = last; j-- > 0;) {
        base += step[j];
        if (++at[j] < len[j]) break;
        base -= step[j] * len[j];
        at[j] = 0;
      }
    }
  }
  // 6.
  if (type == T_NEST) copy_sub_arrays(ws);
}

}  // namespace

void rotd(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 1, 2.
  no_left_nest(ws);
  uint32_t n = 0;
  const uint32_t k = okndx(n, flags, fn, ws);
  const wsoff l = left - obj::type, r = right - obj::type;
  const uint32_t rrank = obj_rank(ws, r);
  // 3.
  const bool single = ws.u8(argl + ac::aflags) & AF_SINGLE;
  if (!single) {
    if (obj_rank(ws, l) + 1 != rrank) ranker(ws);
    // The left shape must be the right shape without axis k: a right argument of 2 3 4 rotated
    // along axis 1 needs a left argument of 2 4. o runs over the left axes, i over the right ones.
    for (uint32_t i = 0, o = 0; i < rrank; i++) {
      if (i == k) continue;
      if (obj_dim(ws, l, o++) != obj_dim(ws, r, i)) lener(ws);
    }
  }
  // 4.
  const uint8_t type = obj_type(ws, r);
  const uint32_t count = uint32_t(obj_count(ws, r));
  const uint32_t s = idtcx(4 * k, r, ws);
  const wsoff zdata = create_similar(count, obj_r4(ws, r), type, ws);
  // An empty argument has to leave here, since n or s may be 0 and both serve as divisors below.
  if (count == 0) return;
  // 5.
  const wsoff src = obj_data(ws, arg_object(argr, ws));
  const uint32_t size = type == T_BOOL ? 0 : get_inc(type);
  if (type == T_BOOL) std::memset(ws.p(zdata), 0, 4 * ((uint64_t(count) + 31) / 32));
  const auto amount = [&]() {
    // Each call takes one more number from the left argument, so the calls must follow its order.
    // The reduction to 0 … n - 1 relies on c being signed and 64 bits wide: with n 5, -1 gives (-1
    // + 5) % 5 = 4 and 7 gives 2.
    const int64_t c = ftcint(argl, ws);
    return uint64_t(((c % n) + n) % n);
  };
  // A block spans the n positions along the axis, s elements apart: shape 2 3 4 on axis 1 has n 3,
  // s 4 and 24 / 12 = 2 blocks.
  const uint64_t blocks = count / (uint64_t(n) * s);
  const uint64_t fixed = single ? amount() : 0;
  for (uint64_t b = 0; b < blocks; b++) {
    const uint64_t base = b * n * s;
    if (single || s == 1) {
      // Whole slices: those from r on to the front, the first r behind them.
      const uint64_t rot = single ? fixed : amount();
      // With n 5 and rot 2, slices 2 3 4 go to places 0 1 2 and slices 0 1 to places 3 4.
      move_run(src, base + rot * s, zdata, base, (n - rot) * s, size, ws);
      move_run(src, base, zdata, base + (n - rot) * s, rot * s, size, ws);
      continue;
    }
    // One vector at a time, its elements s apart.
    for (uint64_t j = 0; j < s; j++) {
      // The s vectors of a block interleave; taking them in order of j fetches the amounts in the
      // row order of the left argument.
      const uint64_t rot = amount();
      for (uint64_t q = 0; q < n; q++) {
        const uint64_t from = base + ((q + rot) % n) * s + j, to = base + q * s + j;
        if (size == 0) {
          if (get_bit(uint32_t(from), src, ws)) set_bit(uint32_t(to), zdata, ws);
        } else {
          std::memcpy(ws.p(zdata) + to * size, ws.p(src) + from * size, size);
        }
      }
    }
  }
}

void trans_monadic(wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  noind(flags, fn, ws);
  const uint32_t rank = obj_rank(ws, right - obj::type);
  if (rank <= 1) {
    zisb(ws);
    return;
  }
  uint32_t target[kMaxRank + 1];
  for (uint32_t i = 0; i < rank; i++) target[i] = rank - 1 - i;
  transpose(target, ws);
}

void trans_dyadic(wsoff left, wsoff right, wsoff fn, uint32_t flags, Ws& ws) {
  // 2.
  no_left_nest(ws);
  noind(flags, fn, ws);
  const wsoff l = left - obj::type;
  if (obj_rank(ws, l) >= 2) ranker(ws);
  const uint32_t rank = obj_rank(ws, right - obj::type);
  const uint32_t n = ws.u32(argl + ac::acount);
  if (n != rank) lener(ws);
  if (n == 0) {
    zisb(ws);
    return;
  }
  const int32_t io = get_qio(ws);
  uint32_t target[kMaxRank + 1];
  uint32_t m = 0;
  for (uint32_t i = 0; i < n; i++) {
    const int64_t t = int64_t(ftcint(argl, ws)) - io;
    if (t < 0) domner(ws);
    // The clamp keeps the target inside the arrays of kMaxRank + 1. It cannot turn a bad axis into
    // a good one: at most kMaxRank targets cannot name all of 0 … kMaxRank, so the gap test below
    // ends in DOMAIN ERROR.
    target[i] = t > kMaxRank ? kMaxRank : uint32_t(t);
    m = std::max(m, target[i]);
  }
  // Every result axis from 0 to m must be named.
  bool seen[kMaxRank + 1] = {};
  // With ⎕IO 0, a left argument of 0 2 leaves axis 1 unnamed and fails, while 0 0 passes and takes
  // the diagonal.
  for (uint32_t i = 0; i < n; i++) seen[target[i]] = true;
  for (uint32_t j = 0; j <= m; j++)
    if (!seen[j]) domner(ws);
  transpose(target, ws);
}

}  // namespace zolt
