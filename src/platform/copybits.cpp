// CopyBits: scaled pixel copies with transfer modes and masks.
#include "platform/copybits.h"

#include <algorithm>

#include "platform/blit.h"
#include "platform/picture.h"

namespace zolt {

// Copies pixels between maps with scaling, and scrolls part of the current port. Both functions
// first work out the region that may be written, then go through its bands row by row, reading
// from a private copy of the old pixels so that overlapping source and destination do no harm.
// Both finish by marking the changed box dirty. CopyBits can write to a map other than the current
// port's, while ScrollRect works on the current port alone.
void CopyBits(const PixMap* src, PixMap* dst, const Rect& srcRect, const Rect& dstRect, int16_t mode,
              RgnHandle maskRgn) {
  int32_t sw = RectWidth(srcRect), sh = RectHeight(srcRect);
  int32_t dw = RectWidth(dstRect), dh = RectHeight(dstRect);
  if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0 || !src || !dst) return;
  GrafPort* cur = CurrentPort();
  bool to_port = cur && dst == &cur->pixmap;
  // While a picture is recorded in the port, the copy goes to the picture and no pixel is written
  // here.
  if (to_port && cur->picSave) {
    cur->picSave->pixels(*cur, *src, srcRect, dstRect, mode);
    return;
  }
  // Copy the source first, so that a copy within one map reads the old pixels.
  std::vector<uint32_t> from(std::size_t(sw) * sh, 0xFFFFFF);
  for (int32_t y = 0; y < sh; ++y) {
    int32_t py = srcRect.top + y - src->bounds.top;
    // Source positions outside the map keep the white the buffer was filled with.
    if (py < 0 || py >= src->height) continue;
    for (int32_t x = 0; x < sw; ++x) {
      int32_t px = srcRect.left + x - src->bounds.left;
      if (px >= 0 && px < src->width) from[std::size_t(y) * sw + x] = src->at(px, py);
    }
  }
  // Cutting the area to the destination's bounds keeps the row and column indexes below inside the
  // map.
  Region area = Region::FromRect(dstRect).intersected(Region::FromRect(dst->bounds));
  if (maskRgn) area = area.intersected(*maskRgn);
  if (to_port) area = area.intersected(DrawableRegion(*cur));
  // Tested before the next line, which turns any mode outside its range into srcCopy.
  bool transparent = mode == transparentMode;
  if (mode < 0 || mode > notSrcBic) mode = srcCopy;
  uint32_t fg = 0, bk = 0xFFFFFF;
  if (cur) {
    fg = PixelOf(cur->rgbFgColor);
    bk = PixelOf(cur->rgbBkColor);
  }
  for (auto& band : area.bands()) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      // Samples at the middle of the destination pixel. With sh 8 and dh 64, offset 7 gives 120 /
      // 128 = 0, offset 8 gives 136 / 128 = 1 and the last, 63, gives 1016 / 128 = 7, so sy stays
      // below sh.
      int32_t sy = int32_t((int64_t(2 * (y - dstRect.top) + 1) * sh) / (2 * dh));
      uint32_t* row = dst->row(y - dst->bounds.top);
      for (std::size_t k = 0; k < band.xs.size(); k += 2) {
        for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x) {
          int32_t sx = int32_t((int64_t(2 * (x - dstRect.left) + 1) * sw) / (2 * dw));
          uint32_t& p = row[x - dst->bounds.left];
          uint32_t s = from[std::size_t(sy) * sw + sx];
          if (transparent) {
            if (s != bk) p = s;
          } else {
            p = ApplySourceMode(p, s, mode, fg, bk);
          }
        }
      }
    }
  }
  if (dst->port && !area.empty()) {
    IRect b = area.bounds();
    dst->port->mark_dirty(IRect{b.left - dst->bounds.left, b.top - dst->bounds.top, b.right - dst->bounds.left,
                                b.bottom - dst->bounds.top});
  }
}

void ScrollRect(const Rect& r, int dh, int dv, RgnHandle updateRgn) {
  // Emptied first, so that the early returns leave an empty region.
  if (updateRgn) *updateRgn = Region();
  GrafPort* port = CurrentPort();
  if (!port) return;
  Region area = Region::FromRect(r).intersected(DrawableRegion(*port));
  if (area.empty() || port->picSave) return;
  Region moved = area;
  moved.offset(dh, dv);
  // Keeps the destinations whose source is also in the area. With rows 0 to 100 and dv -10, rows 0
  // to 90 are moved and 90 to 100 are uncovered.
  moved = moved.intersected(area);
  PixMap& pm = port->pixmap;
  int32_t ox = port->portRect.left, oy = port->portRect.top;
  // The old pixels of the area's box, read before any is written (none
  // when everything moves out of the area).
  IRect box = area.bounds();
  int32_t bw = box.right - box.left;
  if (!moved.empty()) {
    std::vector<uint32_t> old(std::size_t(bw) * std::size_t(box.bottom - box.top));
    for (int32_t y = box.top; y < box.bottom; ++y)
      std::copy_n(pm.row(y - oy) + (box.left - ox), bw, old.data() + std::size_t(y - box.top) * bw);
    for (auto& band : moved.bands())
      for (int32_t y = band.top; y < band.bottom; ++y) {
        uint32_t* row = pm.row(y - oy);
        // Row y receives what was at y - dv, which lies in the box because moved is the area
        // shifted by dh, dv.
        const uint32_t* from = old.data() + std::size_t(y - dv - box.top) * bw;
        for (std::size_t k = 0; k < band.xs.size(); k += 2)
          for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x) row[x - ox] = from[x - dh - box.left];
      }
  }
  Region uncovered = area.subtracted(moved);
  PaintShape(*port, uncovered, EraseInk(*port));
  port->mark_dirty(IRect{box.left - ox, box.top - oy, box.right - ox, box.bottom - oy});
  if (updateRgn) *updateRgn = uncovered;
}

}  // namespace zolt
