// Byte-level pieces of the value images that ⎕NA calls build: 32-bit words
// read and written unaligned, item headers, sizes, and the rule for floats
// a routine hands back.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/image_words.h"

namespace zolt::na {

using img::kChar;
using img::kFloat;
using img::kInt;
using img::kNested;
using img::rd32;
using img::round4;
using img::wr32;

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
