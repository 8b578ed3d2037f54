// Copying pixels between pixel maps, scaled from the source rectangle to the
// destination rectangle (nearest pixel), through a transfer mode and an
// optional mask region.
#pragma once

#include "platform/port.h"

namespace zolt {

// Rectangles are in the coordinates of each map's bounds; the mask region in
// the destination's. When the destination is the current port's, the port's
// clip and visible regions apply and a picture being recorded there records
// the copy. Source modes colourise with the port's foreground and background
// colours (black and white copy the pixels unchanged).
void CopyBits(const PixMap* src, PixMap* dst, const Rect& srcRect, const Rect& dstRect, int16_t mode,
              RgnHandle maskRgn);

// Moves the pixels of r (local coordinates of the current port, within its
// clip and visible regions) by dh, dv. Pixels that would come from outside
// that area are not brought in: the part of the area the move uncovers is
// erased with the background and stored in updateRgn (when given), for the
// caller to invalidate. A picture being recorded records nothing.
void ScrollRect(const Rect& r, int dh, int dv, RgnHandle updateRgn);

}  // namespace zolt
