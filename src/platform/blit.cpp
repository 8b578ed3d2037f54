// Region painting with patterns, transfer modes and tiles.
#include "platform/blit.h"

#include <algorithm>

namespace zolt {

namespace {

// Paints a shape by cutting it to what the port lets drawing reach, then walking the resulting
// region by bands, rows and spans. The ink says what happens to each pixel: a pattern through a
// transfer mode, an inversion, a highlight swap or a tile. Rows of one solid pattern value take
// the quick route in paint_solid_span and the rest go through paint_span, and both must give the
// same pixels. Shapes, patterns and tiles use local coordinates; the port's top left corner is
// subtracted only to address the pixmap.
constexpr uint32_t kWhite = 0xFFFFFF;

// The C++ remainder takes the sign of v, so -3 % 8 is -3 and becomes 5 here. This keeps patterns
// continuous across negative coordinates; n must be above 0.
int32_t wrap(int32_t v, int32_t n) {
  int32_t m = v % n;
  return m < 0 ? m + n : m;
}

// A source pixel in the foreground and background colours: black becomes the
// foreground, white the background, and each channel in between mixes them.
uint32_t colourise(uint32_t src, uint32_t fg, uint32_t bk) {
  if (fg == 0 && bk == kWhite) return src;
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    // Signed, because b - f can be negative: with f = 255, b = 0 and s = 128 the channel is 255 -
    // 128 = 127.
    int32_t s = (src >> shift) & 0xFF, f = (fg >> shift) & 0xFF, b = (bk >> shift) & 0xFF;
    int32_t c = f + (b - f) * s / 255;
    out |= uint32_t(c) << shift;
  }
  return out;
}

}  // namespace

uint32_t ApplyPatternMode(uint32_t dst, bool bit, int16_t mode, uint32_t fg, uint32_t bk) {
  // Bit 2 of the mode inverts the pattern and the low two bits choose the operation; bit 3 has no
  // effect here. Mode 13 (8 + 4 + 1) thus paints the foreground where the pattern bit is clear.
  if (mode & 4) bit = !bit;
  switch (mode & 3) {
    case 0: return bit ? fg : bk;
    case 1: return bit ? fg : dst;
    case 2: return bit ? (dst ^ kWhite) : dst;
    default: return bit ? bk : dst;
  }
}

uint32_t ApplySourceMode(uint32_t dst, uint32_t src, int16_t mode, uint32_t fg, uint32_t bk) {
  // Inverting comes before the tests for white, so in these modes it is the black source pixels
  // that leave the destination alone.
  if (mode & 4) src ^= kWhite;
  switch (mode & 3) {
    case 0: return colourise(src, fg, bk);
    case 1: return src == kWhite ? dst : colourise(src, fg, bk);
    case 2: return src == kWhite ? dst : (dst ^ (src ^ kWhite));
    default: return src == kWhite ? dst : bk;
  }
}

const Region& DrawableRegion(const GrafPort& port) {
  // Kept for the next call: a run of drawing calls mostly sees one port in
  // one state.
  thread_local struct {
    const GrafPort* port = nullptr;
    Rect portRect;
    Region clip, vis, drawable;
  } last;
  // Contents are compared as well as the address, since a port's regions can change in place and
  // another port can later occupy the same address.
  if (last.port != &port || !(last.portRect == port.portRect) || !(last.clip == port.clipRgn) ||
      !(last.vis == port.visRgn)) {
    last.port = &port;
    last.portRect = port.portRect;
    last.clip = port.clipRgn;
    last.vis = port.visRgn;
    last.drawable = port.clipRgn.intersected(port.visRgn).intersected(Region::FromRect(port.portRect));
  }
  return last.drawable;
}

namespace {

// One span of a row, pixel by pixel.
void paint_span(uint32_t* row, int32_t ox, int32_t y, int32_t x0, int32_t x1, const Ink& ink, uint8_t bits,
                uint32_t fg, uint32_t bk) {
  for (int32_t x = x0; x < x1; ++x) {
    uint32_t& p = row[x - ox];
    switch (ink.kind) {
      case Ink::kInvert: p ^= kWhite; break;
      case Ink::kHilite:
        if (p == bk) {
          p = fg;
        } else if (p == fg) {
          p = bk;
        }
        break;
      case Ink::kPixPat:
        // The tile is anchored to the local origin, not to the shape, so shapes painted side by
        // side join without a seam.
        p = ink.tile->pixels[std::size_t(wrap(y, ink.tile->height)) * ink.tile->width + wrap(x, ink.tile->width)];
        break;
      case Ink::kPattern: {
        // The top bit is the leftmost pixel: x = 10 wraps to 2 and reads bit 5.
        bool bit = (bits >> (7 - wrap(x, 8))) & 1;
        p = ApplyPatternMode(p, bit, ink.mode, fg, bk);
        break;
      }
    }
  }
}

// The same span where a pattern row is solid: a fill, an inversion or
// nothing; false when the row needs the pixel-by-pixel way.
bool paint_solid_span(uint32_t* row, int32_t ox, int32_t x0, int32_t x1, const Ink& ink, uint8_t bits, uint32_t fg,
                      uint32_t bk) {
  if (ink.kind == Ink::kInvert) {
    for (uint32_t *p = row + (x0 - ox), *end = row + (x1 - ox); p != end; ++p) *p ^= kWhite;
    return true;
  }
  // Decided row by row, so a pattern with some solid rows is filled quickly just there. The cases
  // below repeat those of ApplyPatternMode and must change with them.
  if (ink.kind != Ink::kPattern || (bits != 0 && bits != 0xFF)) return false;
  bool bit = bits != 0;
  if (ink.mode & 4) bit = !bit;
  uint32_t* from = row + (x0 - ox);
  uint32_t* to = row + (x1 - ox);
  switch (ink.mode & 3) {
    case 0: std::fill(from, to, bit ? fg : bk); break;
    case 1:
      if (bit) std::fill(from, to, fg);
      break;
    case 2:
      if (bit)
        for (uint32_t* p = from; p != to; ++p) *p ^= kWhite;
      break;
    default:
      if (bit) std::fill(from, to, bk);
      break;
  }
  return true;
}

// The region must already lie inside the port rectangle, because rows and pixels are addressed
// here without a check; drawable_part sees to that.
void paint_region(GrafPort& port, const Region& r, const Ink& ink, bool solidSpans) {
  int32_t ox = port.portRect.left, oy = port.portRect.top;
  uint32_t fg = PixelOf(ink.fg), bk = PixelOf(ink.bk);
  PixMap& pm = port.pixmap;
  for (auto& band : r.bands()) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      uint32_t* row = pm.row(y - oy);
      uint8_t bits = ink.pat.pat[wrap(y, 8)];
      for (std::size_t k = 0; k < band.xs.size(); k += 2) {
        int32_t x0 = band.xs[k], x1 = band.xs[k + 1];
        if (!solidSpans || !paint_solid_span(row, ox, x0, x1, ink, bits, fg, bk))
          paint_span(row, ox, y, x0, x1, ink, bits, fg, bk);
      }
    }
  }
  // Marks the bounding box, in pixmap coordinates, so pixels between separate parts of the region
  // count as dirty too.
  IRect b = r.bounds();
  port.mark_dirty(IRect{b.left - ox, b.top - oy, b.right - ox, b.bottom - oy});
}

Region drawable_part(const GrafPort& port, const Region& shape, const Ink& ink) {
  if (shape.empty()) return Region();
  // A tile without width or height would make wrap divide by zero.
  if (ink.kind == Ink::kPixPat && (!ink.tile || ink.tile->width <= 0 || ink.tile->height <= 0)) return Region();
  return shape.intersected(DrawableRegion(port));
}

}  // namespace

void PaintShape(GrafPort& port, const Region& shape, const Ink& ink) {
  Region r = drawable_part(port, shape, ink);
  if (!r.empty()) paint_region(port, r, ink, true);
}

void PaintShapePixelByPixel(GrafPort& port, const Region& shape, const Ink& ink) {
  Region r = drawable_part(port, shape, ink);
  if (!r.empty()) paint_region(port, r, ink, false);
}

Ink PenInk(const GrafPort& port) {
  Ink ink;
  ink.pat = port.pen.pnPat;
  // Brings any pen mode into 8 to 15 by keeping its low three bits: 1 and 9 both become 9.
  ink.mode = int16_t((port.pen.pnMode & 7) | 8);
  ink.fg = port.rgbFgColor;
  ink.bk = port.rgbBkColor;
  return ink;
}

Ink EraseInk(const GrafPort& port) {
  Ink ink;
  ink.pat = port.bkPat;
  ink.mode = patCopy;
  ink.fg = port.rgbFgColor;
  ink.bk = port.rgbBkColor;
  return ink;
}

Ink FillInk(const GrafPort& port, const Pattern& pat) {
  Ink ink;
  ink.pat = pat;
  ink.mode = patCopy;
  ink.fg = port.rgbFgColor;
  ink.bk = port.rgbBkColor;
  return ink;
}

}  // namespace zolt
