// Putting a region of pixels onto a port: through the clip and visible
// regions, with a pattern and transfer mode, by inversion, or with a colour
// pattern tile.
#pragma once

#include "platform/port.h"

namespace zolt {

struct Ink {
  // kHilite exchanges the background colour (bk) with the highlight colour
  // (fg) and leaves other pixels as they are.
  enum Kind { kPattern, kInvert, kPixPat, kHilite } kind = kPattern;
  Pattern pat = kBlackPattern;
  int16_t mode = patCopy;
  RGBColor fg = kBlackColor, bk = kWhiteColor;
  const PixPat* tile = nullptr;
};

// The region (local coordinates) the port lets drawing reach; valid until
// the next call.
const Region& DrawableRegion(const GrafPort& port);
// Paints a shape given in local coordinates. Rows of a solid pattern (and
// inversions) are filled a span at a time.
void PaintShape(GrafPort& port, const Region& shape, const Ink& ink);
// The same, every pixel through the transfer mode on its own: the general
// way the span fills must agree with.
void PaintShapePixelByPixel(GrafPort& port, const Region& shape, const Ink& ink);

// The ink of the pen, of erasing, of a pattern fill.
Ink PenInk(const GrafPort& port);
Ink EraseInk(const GrafPort& port);
Ink FillInk(const GrafPort& port, const Pattern& pat);

// One pixel through a pattern transfer mode (bit = the pattern's bit there).
uint32_t ApplyPatternMode(uint32_t dst, bool bit, int16_t mode, uint32_t fg, uint32_t bk);
// One pixel through a source transfer mode: copied pixels and text.
uint32_t ApplySourceMode(uint32_t dst, uint32_t src, int16_t mode, uint32_t fg, uint32_t bk);

}  // namespace zolt
