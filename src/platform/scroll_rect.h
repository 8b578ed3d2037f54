// Scrolling pixels inside a rectangle of the current port: what a view does
// when its image moves, before it draws only the strip that came into view.
#pragma once

#include "platform/port.h"

namespace zolt {

// Moves the pixels of r (local coordinates, within the port's clip and
// visible regions) by dh, dv, erases the part they uncovered with the
// background pattern and colour, and sets updateRgn (when given) to that
// part, in local coordinates, for the caller to draw or invalidate.
void ScrollRect(const Rect& r, int dh, int dv, RgnHandle updateRgn);

}  // namespace zolt
