// The application's 8 x 8 one-bit patterns ('PAT ' resources): the pen
// dashes and the brush hatches the form layer draws with.
#pragma once

#include <cstdint>

#include "platform/port.h"

namespace zolt {

using PatHandle = const Pattern*;

// The pattern resources of the application, built in; the resource store's
// patterns/<id>.txt (a line "bits" and eight numbers, the rows top to
// bottom) adds others and takes precedence.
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

// Pattern resource id, or null when there is none of that id (or its text
// is malformed). The pattern lives as long as the process; a resource read
// once is not read again.
PatHandle GetPattern(int16_t id);

}  // namespace zolt
