// The form layer's geometry: rectangles (32-bit, top, left, bottom, right;
// covering the pixels from left to right - 1 and top to bottom - 1), points
// (x then y) and sizes (width then height).
#pragma once

#include <cstdint>

namespace zolt {

struct TRect {
  int32_t top = 0;
  int32_t left = 0;
  int32_t bottom = 0;
  int32_t right = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

struct TPoint {
  int32_t x = 0;
  int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
  int32_t width = 0;
  int32_t height = 0;
  friend bool operator==(const TSize&, const TSize&) = default;
};

}  // namespace zolt
