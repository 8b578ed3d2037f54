// Byte-level pieces of the value images that ⎕NA calls build: 32-bit words
// read and written unaligned, item headers, sizes, and the rule for floats
// a routine hands back.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zolt::na {

inline constexpr uint8_t kInt = 7, kFloat = 9, kChar = 11, kNested = 15;

inline uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }

inline uint32_t round4(uint64_t n) { return uint32_t((n + 3) & ~uint64_t(3)); }

// The header of an item (a scalar or a vector of n); gives its data.
inline uint8_t* item_header(uint8_t* p, uint32_t state, uint32_t size, uint8_t type, int rank, uint32_t n) {
  wr32(p, state);
  wr32(p + 4, size);
  p[8] = type;
  p[9] = 0;
  p[10] = uint8_t(4 * rank);
  p[11] = 0;
  if (rank == 0) return p + 12;
  wr32(p + 12, n);
  return p + 16;
}

// A double as an APL float: no negative zero, nothing infinite or undefined.
inline bool apl_float(double d, double& out) {
  if (!std::isfinite(d)) return false;
  out = d == 0 ? 0.0 : d;
  return true;
}

}  // namespace zolt::na
