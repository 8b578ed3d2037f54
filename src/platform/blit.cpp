// Region painting with patterns, transfer modes and tiles.
#include "platform/blit.h"

#include <algorithm>

namespace zolt {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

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
    int32_t s = (src >> shift) & 0xFF, f = (fg >> shift) & 0xFF, b = (bk >> shift) & 0xFF;
    int32_t c = f + (b - f) * s / 255;
    out |= uint32_t(c) << shift;
  }
  return out;
}

}  // namespace

uint32_t ApplyPatternMode(uint32_t dst, bool bit, int16_t mode, uint32_t fg, uint32_t bk) {
  if (mode & 4) bit = !bit;
  switch (mode & 3) {
    case 0: return bit ? fg : bk;
    case 1: return bit ? fg : dst;
    case 2: return bit ? (dst ^ kWhite) : dst;
    default: return bit ? bk : dst;
  }
}

uint32_t ApplySourceMode(uint32_t dst, uint32_t src, int16_t mode, uint32_t fg, uint32_t bk) {
  if (mode & 4) src ^= kWhite;
  switch (mode & 3) {
    case 0: return colourise(src, fg, bk);
    case 1: return src == kWhite ? dst : colourise(src, fg, bk);
    case 2: return src == kWhite ? dst : (dst ^ (src ^ kWhite));
    default: return src == kWhite ? dst : bk;
  }
}

Region DrawableRegion(const GrafPort& port) {
  return port.clipRgn.intersected(port.visRgn).intersected(Region::FromRect(port.portRect));
}

void PaintShape(GrafPort& port, const Region& shape, const Ink& ink) {
  if (shape.empty()) return;
  if (ink.kind == Ink::kPixPat && (!ink.tile || ink.tile->width <= 0 || ink.tile->height <= 0)) return;
  Region r = shape.intersected(DrawableRegion(port));
  if (r.empty()) return;
  int32_t ox = port.portRect.left, oy = port.portRect.top;
  uint32_t fg = PixelOf(ink.fg), bk = PixelOf(ink.bk);
  PixMap& pm = port.pixmap;
  for (auto& band : r.bands()) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      uint32_t* row = pm.row(y - oy);
      uint8_t bits = ink.pat.pat[wrap(y, 8)];
      for (std::size_t k = 0; k < band.xs.size(); k += 2) {
        for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x) {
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
              p = ink.tile->pixels[std::size_t(wrap(y, ink.tile->height)) * ink.tile->width + wrap(x, ink.tile->width)];
              break;
            case Ink::kPattern: {
              bool bit = (bits >> (7 - wrap(x, 8))) & 1;
              p = ApplyPatternMode(p, bit, ink.mode, fg, bk);
              break;
            }
          }
        }
      }
    }
  }
  IRect b = r.bounds();
  port.mark_dirty(IRect{b.left - ox, b.top - oy, b.right - ox, b.bottom - oy});
}

Ink PenInk(const GrafPort& port) {
  Ink ink;
  ink.pat = port.pen.pnPat;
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
