// Matrix divide in double precision.
#include "interp/scalar/matdiv_hw.h"

#include <cmath>
#include <cstddef>

#include "interp/kernel/wsobj.h"
#include "interp/scalar/kernel_support.h"
#include "interp/workspace/attention.h"

namespace zolt {

using namespace kern;

namespace {

uint16_t rank4_of(const uint8_t* o) {
  uint16_t r;
  std::memcpy(&r, o + obj::rank4, 2);
  return r;
}
uint32_t dim_of(const uint8_t* o, int i) { return ldw(o + obj::dims + 4 * i); }

// Copies an n × n matrix into n rows of the scratch, at column `col` of rows
// of `width` doubles, as doubles; false for a type other than boolean,
// integer or float.
bool load_matrix(const uint8_t* o, uint8_t* m, size_t n, size_t col, size_t width) {
  const uint8_t* data = o + obj::dims + 8;
  const uint8_t type = o[obj::type];
  if (type != T_BOOL && type != T_INT && type != T_FLT) return false;
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const size_t e = i * n + j;
      double v;
      if (type == T_BOOL)
        v = double((ldw(data + 4 * (e / 32)) >> (31 - e % 32)) & 1);
      else if (type == T_INT)
        v = double(ldi(data + 4 * e));
      else
        v = ldd(data + 8 * e);
      std8(m + 8 * (i * width + col + j), v);
    }
  return true;
}

// dst[j] := dst[j] - f × src[j] with a single rounding, for len doubles.
// Built for the plain instruction set and for FMA, chosen when the program
// starts.
__attribute__((target_clones("default", "fma"))) void row_update(
    uint8_t* __restrict dst, const uint8_t* __restrict src, double f, size_t len) {
  size_t j = 0;
  for (; j + 8 <= len; j += 8)
    for (size_t u = 0; u < 8; ++u)
      std8(dst + 8 * (j + u), std::fma(-f, ldd(src + 8 * (j + u)), ldd(dst + 8 * (j + u))));
  for (; j < len; ++j) std8(dst + 8 * j, std::fma(-f, ldd(src + 8 * j), ldd(dst + 8 * j)));
}

}  // namespace

int hardware_mat_div(const uint8_t* left, const uint8_t* right, uint8_t* result,
                     uint8_t* scratch, uint32_t room) {
  if (rank4_of(left) != 8 || rank4_of(right) != 8) return MD_RANK;
  const uint32_t n = dim_of(left, 0);
  if (dim_of(left, 1) != n) return MD_LENGTH;
  if (dim_of(right, 1) != n || dim_of(right, 0) != n) return MD_LENGTH;
  if (16 * uint64_t(n) * n + 256 > room) return MD_ROOM;
  const size_t w = 2 * size_t(n);  // doubles per row of [A | B]
  auto at = [&](size_t i, size_t j) { return scratch + 8 * (i * w + j); };
  if (!load_matrix(right, scratch, n, 0, w)) return MD_RANK;
  if (!load_matrix(left, scratch, n, n, w)) return MD_RANK;

  for (size_t k = 0; k < n; ++k) {
    if (check_event_attention()) return MD_INTERRUPT;
    // The pivot: the largest magnitude on or below the diagonal.
    size_t p = k;
    double best = std::fabs(ldd(at(k, k)));
    for (size_t i = k + 1; i < n; ++i) {
      const double v = std::fabs(ldd(at(i, k)));
      if (v > best) {
        best = v;
        p = i;
      }
    }
    if (!(best > 0.0)) return MD_SINGULAR;
    if (p != k)
      for (size_t j = k; j < w; ++j) {
        const double t = ldd(at(k, j));
        std8(at(k, j), ldd(at(p, j)));
        std8(at(p, j), t);
      }
    const double d = ldd(at(k, k));
    for (size_t j = k + 1; j < w; ++j) std8(at(k, j), ldd(at(k, j)) / d);
    std8(at(k, k), 1.0);
    for (size_t i = 0; i < n; ++i) {
      if (i == k) continue;
      const double f = ldd(at(i, k));
      std8(at(i, k), 0.0);
      row_update(at(i, k + 1), at(k, k + 1), f, w - k - 1);
    }
  }
  // X is the right half; a result that is not finite is left to the exact path.
  for (size_t i = 0; i < n; ++i)
    for (size_t j = 0; j < n; ++j) {
      const double v = ldd(at(i, n + j));
      if (nonfinite(v)) return MD_SINGULAR;
      std8(result + 8 * (i * n + j), v + 0.0);
    }
  return MD_SOLVED;
}

}  // namespace zolt
