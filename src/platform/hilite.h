// The highlight colour and the hilite mode: selections are shown by
// exchanging the background colour with the highlight colour instead of
// inverting every pixel. Setting the mode makes the next inverting drawing
// (InvertRect and its siblings, or a shape or line drawn with an XOR pen)
// exchange the two colours; drawing it twice gives the pixels back.
#pragma once

#include "platform/port.h"

namespace zolt {

// The colour selections are shown in (a light blue unless set).
void LMGetHiliteRGB(RGBColor* colour);
void LMSetHiliteRGB(const RGBColor& colour);

// Arms the hilite mode for the next inverting drawing on any port.
void SetHiliteMode();
// Whether the mode is armed, disarming it: the drawing that honours it.
bool TakeHiliteMode();

// One pixel under the hilite mode: the background becomes the highlight
// colour and the highlight colour the background; any other stays.
inline uint32_t HilitePixel(uint32_t pixel, uint32_t background, uint32_t highlight) {
  if (pixel == background) return highlight;
  if (pixel == highlight) return background;
  return pixel;
}

}  // namespace zolt
