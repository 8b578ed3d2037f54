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

}  // namespace zolt
