// The form layer's point and rectangle: 32-bit coordinates, a point's x
// before its y, a rectangle's fields top, left, bottom, right (the right and
// bottom edges outside it).
#pragma once

#include <cstdint>

namespace zolt {

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

}  // namespace zolt
