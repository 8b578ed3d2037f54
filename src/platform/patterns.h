// The application's 8 x 8 one-bit patterns ('PAT ' resources): the pen
// dashes and the brush hatches the form layer draws with.
#pragma once

#include <cstdint>

#include "platform/port.h"

namespace zolt {

using PatHandle = const Pattern*;

// The pattern resources of the application.
enum PatternID : int16_t {
  kPatForwardDiagonal = 128,
  kPatBackwardDiagonal = 129,
  kPatHorizontal = 130,
  kPatVertical = 131,
  kPatCross = 132,
  kPatDiagonalCross = 133,
  kPatDash = 134,
  kPatDot = 135,
  kPatDashDot = 136,
  kPatDashDotDot = 137,
};

// Pattern resource id, or null when the application has none of that id.
// The pattern lives as long as the process.
PatHandle GetPattern(int16_t id);

}  // namespace zolt
