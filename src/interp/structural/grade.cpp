// Grade.
#include "interp/structural/grade.h"

#include <array>
#include <cstring>
#include <vector>

#include "interp/kernel/argument.h"
#include "interp/kernel/attention_check.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"

namespace zolt {

using namespace wsf;

namespace {

// Grades an array by sorting the positions of its major cells while the cells stay in place.
// gradcce allocates the integer result, answers trivial sizes and boolean vectors directly, and
// otherwise sets up a CellOrder that says how two cells compare. sort_positions fills the result
// with 0 to n-1 and sorts it there through sort_with, which picks a merge or a heap sort from
// g_sort and the free space. The index origin is added last, because until then the numbers serve
// to locate cells in the data.
GradeSort g_sort = GradeSort::Auto;

// A double as a 64-bit key that orders as a signed number; both zeros 0.
inline int64_t dbl_key(const uint8_t* p) {
  // Negative doubles fall as their bits rise, so flipping all bits but the sign turns their order
  // round: -1 becomes 0xC00FFFFFFFFFFFFF and -2 becomes 0xBFFFFFFFFFFFFFFF, the smaller signed
  // number.
  uint64_t bits;
  std::memcpy(&bits, p, 8);
  // Without this case negative zero would get the key -1 and sort before positive zero instead of
  // tying with it.
  if (bits == 0x8000000000000000u) return 0;
  const int64_t s = int64_t(bits);
  return s < 0 ? s ^ 0x7FFFFFFFFFFFFFFF : s;
}

template <class T>
inline int sign3(T a, T b) {
  return (a > b) - (a < b);
}

// The comparison of two major cells, by position.
struct CellOrder {
  enum class Mode { Int, Flt, Bytes, Axes, Numeric } mode;
  const uint8_t* data;         // the right argument's data
  uint8_t type;                // its storage type
  uint64_t cell;               // elements in a cell
  std::array<uint8_t, 256> byte_rank{};
  // In Axes mode, one table per axis of the collating array, the most significant first; each maps
  // a character to its coordinate on that axis.
  std::vector<std::array<uint32_t, 256>> axis_rank;

  int cells(uint32_t a, uint32_t b) const {
    switch (mode) {
      case Mode::Int: {
        int32_t x, y;
        std::memcpy(&x, data + 4 * uint64_t(a), 4);
        std::memcpy(&y, data + 4 * uint64_t(b), 4);
        return sign3(x, y);
      }
      case Mode::Flt: return sign3(dbl_key(data + 8 * uint64_t(a)), dbl_key(data + 8 * uint64_t(b)));
      case Mode::Bytes: {
        const uint8_t* p = data + a * cell;
        const uint8_t* q = data + b * cell;
        // Two characters of one rank (both absent from a collating vector)
        // are equal here: the next pair decides.
        for (uint64_t e = 0; e < cell; e++)
          if (byte_rank[p[e]] != byte_rank[q[e]]) return sign3(byte_rank[p[e]], byte_rank[q[e]]);
        return 0;
      }
      case Mode::Axes: {
        const uint8_t* p = data + a * cell;
        const uint8_t* q = data + b * cell;
        // The whole cell is compared on one axis before the next is looked at. With a collating
        // matrix of rows ab and AB, the cells aB and Ab tie on columns (0 1 for both), then rows 0
        // 1 against 1 0 put aB first.
        for (const auto& t : axis_rank)
          for (uint64_t e = 0; e < cell; e++)
            if (t[p[e]] != t[q[e]]) return sign3(t[p[e]], t[q[e]]);
        return 0;
      }
      case Mode::Numeric: return numeric(a, b);
    }
    return 0;
  }

  int numeric(uint32_t a, uint32_t b) const {
    switch (type) {
      case T_BOOL:
        for (uint64_t e = 0; e < cell; e++) {
          const int x = bit(a * cell + e), y = bit(b * cell + e);
          if (x != y) return x - y;
        }
        return 0;
      case T_INT:
        for (uint64_t e = 0; e < cell; e++) {
          int32_t x, y;
          std::memcpy(&x, data + 4 * (a * cell + e), 4);
          std::memcpy(&y, data + 4 * (b * cell + e), 4);
          if (x != y) return sign3(x, y);
        }
        return 0;
      default: {
        // Doubles; a 16-byte element counts as two.
        const uint64_t n = type == T_16 ? 2 * cell : cell;
        for (uint64_t e = 0; e < n; e++) {
          // Positions are scaled by n, not by cell, so that 16-byte elements stay in pairs: with
          // one such element in a cell, cell 3 starts at double 6.
          const int64_t x = dbl_key(data + 8 * (a * n + e)), y = dbl_key(data + 8 * (b * n + e));
          if (x != y) return sign3(x, y);
        }
        return 0;
      }
    }
  }

  int bit(uint64_t i) const {
    uint32_t w;
    std::memcpy(&w, data + 4 * (i / 32), 4);
    return (w >> (31 - i % 32)) & 1;
  }
};

// Stable merge sort of the positions in a (n of them), through tmp.
template <class Before>
void merge_sort(uint32_t* a, uint32_t* tmp, uint32_t n, const Before& before, Ws& ws) {
  constexpr uint32_t kRun = 16;
  // Insertion sort orders runs of 16 first. An entry moves left only past one it is strictly
  // before, so equal cells keep their order.
  for (uint32_t s = 0; s < n; s += kRun) {
    const uint32_t e = s + kRun < n ? s + kRun : n;
    for (uint32_t i = s + 1; i < e; i++) {
      const uint32_t v = a[i];
      uint32_t j = i;
      for (; j > s && before(v, a[j - 1]); j--) a[j] = a[j - 1];
      a[j] = v;
    }
  }
  uint32_t* src = a;
  uint32_t* dst = tmp;
  // Each pass merges neighbouring runs into the other buffer and doubles the width. For n = 40 the
  // runs 16 16 8 become 32 8, then 40. The right run wins only when strictly before, which keeps
  // the sort stable.
  for (uint64_t w = kRun; w < n; w *= 2) {
    check_attention(ws);
    for (uint64_t lo = 0; lo < n; lo += 2 * w) {
      const uint64_t mid = lo + w < n ? lo + w : n, hi = lo + 2 * w < n ? lo + 2 * w : n;
      uint64_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) dst[k++] = before(src[j], src[i]) ? src[j++] : src[i++];
      while (i < mid) dst[k++] = src[i++];
      while (j < hi) dst[k++] = src[j++];
    }
    std::swap(src, dst);
  }
  if (src != a) std::memcpy(a, src, 4 * uint64_t(n));
}

// Heap sort in place; `before` must be a total order.
template <class Before>
void heap_sort(uint32_t* a, uint32_t n, const Before& before, Ws& ws) {
  const auto sift = [&](uint32_t root, uint32_t end) {
    for (;;) {
      uint64_t child = 2 * uint64_t(root) + 1;
      if (child >= end) return;
      if (child + 1 < end && before(a[child], a[child + 1])) child++;
      if (!before(a[root], a[child])) return;
      std::swap(a[root], a[uint32_t(child)]);
      root = uint32_t(child);
    }
  };
  // Builds a heap with the last cell in order at a[0]; the second loop then moves that root to the
  // end and repairs the shortened heap.
  for (uint32_t i = n / 2; i-- > 0;) sift(i, n);
  for (uint32_t end = n; end-- > 1;) {
    if ((end & 0xFFFF) == 0) check_attention(ws);
    std::swap(a[0], a[end]);
    sift(0, end);
  }
}

// Sorts the positions 0 … n-1 held in the result data at zdata.
template <class Before>
void sort_with(uint32_t* a, uint32_t n, const Before& before, Ws& ws) {
  // The scratch for merging is n words from heaptop + 16, used only if 100 bytes stay clear below
  // the stack: n = 1000 needs a gap of 4100. heaptop is not moved, so nothing may allocate until
  // the sort ends. Signed arithmetic lets a negative gap fall through to the heap sort.
  const int64_t gap = int64_t(ws[stktop]) - int64_t(ws[heaptop]) - 16;
  if (g_sort == GradeSort::Auto && gap - 100 >= 4 * int64_t(n)) {
    merge_sort(a, reinterpret_cast<uint32_t*>(ws.p(ws[heaptop] + 16)), n, before, ws);
  } else {
    // Equal cells in their order: the position decides last.
    heap_sort(a, n, [&](uint32_t x, uint32_t y) { return before(x, y) || (!before(y, x) && x < y); }, ws);
  }
}

// Sorts the positions 0 … n-1 into the result data at zdata; vectors of
// integers and doubles compare their elements directly.
void sort_positions(wsoff zdata, uint32_t n, bool down, const CellOrder& order, Ws& ws) {
  uint32_t* a = reinterpret_cast<uint32_t*>(ws.p(zdata));
  for (uint32_t i = 0; i < n; i++) a[i] = i;
  const uint8_t* d = order.data;
  if (order.mode == CellOrder::Mode::Int) {
    const auto at = [d](uint32_t i) {
      int32_t v;
      std::memcpy(&v, d + 4 * uint64_t(i), 4);
      return v;
    };
    // Going down reverses the comparison, not the finished order, so equal elements still come in
    // argument order.
    if (down)
      sort_with(a, n, [&](uint32_t x, uint32_t y) { return at(x) > at(y); }, ws);
    else
      sort_with(a, n, [&](uint32_t x, uint32_t y) { return at(x) < at(y); }, ws);
    return;
  }
  if (order.mode == CellOrder::Mode::Flt) {
    const auto at = [d](uint32_t i) { return dbl_key(d + 8 * uint64_t(i)); };
    if (down)
      sort_with(a, n, [&](uint32_t x, uint32_t y) { return at(x) > at(y); }, ws);
    else
      sort_with(a, n, [&](uint32_t x, uint32_t y) { return at(x) < at(y); }, ws);
    return;
  }
  sort_with(a, n, [&](uint32_t x, uint32_t y) {
    const int c = order.cells(x, y);
    return down ? c > 0 : c < 0;
  }, ws);
}

// Grade of the right argument, with the collating array of the left one
// when `collate`.
void gradcce(bool down, bool collate, Ws& ws) {
  const wsoff r = arg_object(argr, ws);
  const uint32_t rank = obj_rank(ws, r);
  if (rank == 0) ranker(ws);
  const uint8_t type = obj_type(ws, r);
  const uint32_t n = obj_dim(ws, r, 0);
  const uint64_t cell = idtcx(0, r, ws);
  const wsoff zd = oprslt(n, 4, T_INT, 0, ws);
  ws.w32(zd, n);
  const wsoff zdata = zd + 4;
  const int32_t io = get_qio(ws);
  // Fetched again because the allocation in oprslt may have moved the argument.
  const wsoff ro = arg_object(argr, ws);
  const wsoff rdata = obj_data(ws, ro);
  // Trivial sizes and empty cells: the identity.
  if (n <= 1 || cell == 0) {
    for (uint32_t i = 0; i < n; i++) ws.w32(zdata + 4 * i, uint32_t(io) + i);
    return;
  }
  if (type == T_BOOL && rank == 1) {
    // Two passes: the zeros then the ones (the ones first going down).
    uint32_t k = 0;
    // For 0 1 0 with origin 1 the zeros give 1 3 and the one gives 2, so the result is 1 3 2;
    // going down it is 2 1 3.
    for (uint32_t pass = 0; pass < 2; pass++) {
      const uint32_t want = down ? 1 - pass : pass;
      for (uint32_t i = 0; i < n; i++)
        if (get_bit(i, rdata, ws) == want) ws.w32(zdata + 4 * k++, uint32_t(io) + i);
    }
    return;
  }
  CellOrder order;
  order.data = ws.p(rdata);
  order.type = type;
  order.cell = cell;
  if (type == T_CHR) {
    order.mode = CellOrder::Mode::Bytes;
    for (uint32_t c = 0; c < 256; c++) order.byte_rank[c] = uint8_t(c);
    if (collate) {
      const wsoff l = arg_object(argl, ws);
      const uint32_t lrank = obj_rank(ws, l);
      const uint64_t lc = obj_count(ws, l);
      const uint8_t* ld = ws.p(obj_data(ws, l));
      std::array<bool, 256> seen{};
      if (lrank == 1) {
        // The first occurrence of a character gives its rank; absent ones last.
        order.byte_rank.fill(255);
        uint32_t next = 0;
        for (uint64_t i = 0; i < lc; i++)
          if (!seen[ld[i]]) {
            seen[ld[i]] = true;
            // Ranks run from 0 to 254, leaving 255 for absent characters; only a 256th distinct
            // character gets 255, and then none is absent.
            order.byte_rank[ld[i]] = uint8_t(next < 255 ? next++ : 255);
          }
      } else {
        // One table per axis of the collating array, the last axis first.
        order.mode = CellOrder::Mode::Axes;
        order.axis_rank.assign(lrank, {});
        for (auto& t : order.axis_rank) t.fill(0x7FFFFFFF);
        std::vector<uint32_t> at(lrank, 0);
        for (uint64_t i = 0; i < lc; i++) {
          if (!seen[ld[i]]) {
            seen[ld[i]] = true;
            // Table d holds the coordinate on axis lrank-1-d of the character's first occurrence
            // in ravel order.
            for (uint32_t d = 0; d < lrank; d++) order.axis_rank[d][ld[i]] = at[lrank - 1 - d];
          }
          // Steps the coordinates in ravel order, last axis fastest: in a 2 by 3 array, 0 2 is
          // followed by 1 0.
          for (uint32_t k = lrank; k-- > 0;) {
            if (++at[k] < obj_dim(ws, l, k)) break;
            at[k] = 0;
          }
        }
      }
    }
  } else if (rank == 1 && type == T_INT) {
    order.mode = CellOrder::Mode::Int;
  } else if (rank == 1 && type == T_FLT) {
    order.mode = CellOrder::Mode::Flt;
  } else {
    order.mode = CellOrder::Mode::Numeric;
  }
  sort_positions(zdata, n, down, order, ws);
  for (uint32_t i = 0; i < n; i++) ws.w32(zdata + 4 * i, ws.u32(zdata + 4 * i) + uint32_t(io));
}

void grade_monadic(bool down, wsoff fn, uint32_t flags, Ws& ws) {
  no_right_nest(ws);
  noind(flags, fn, ws);
  gradcce(down, false, ws);
}

void grade_dyadic(bool down, wsoff fn, uint32_t flags, Ws& ws) {
  no_left_nest(ws);
  noind(flags, fn, ws);
  const wsoff l = arg_object(argl, ws);
  // Both arguments must be characters, since gradcce consults the collating array only for a
  // character right argument and reads it as bytes. A scalar or empty collating array is refused
  // in the same way.
  if (ws.u8(argl + ac::atype) != T_CHR || ws.u8(argr + ac::atype) != T_CHR || obj_rank(ws, l) == 0 ||
      obj_count(ws, l) == 0)
    domner(ws);
  gradcce(down, true, ws);
}

}  // namespace

void set_grade_sort(GradeSort s) { g_sort = s; }

void gradeu_monadic(wsoff, wsoff fn, uint32_t flags, Ws& ws) { grade_monadic(false, fn, flags, ws); }
void graded_monadic(wsoff, wsoff fn, uint32_t flags, Ws& ws) { grade_monadic(true, fn, flags, ws); }
void gradeu_dyadic(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) { grade_dyadic(false, fn, flags, ws); }
void graded_dyadic(wsoff, wsoff, wsoff fn, uint32_t flags, Ws& ws) { grade_dyadic(true, fn, flags, ws); }

}  // namespace zolt
