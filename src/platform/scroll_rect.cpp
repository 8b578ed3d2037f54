// ScrollRect: pixels moved within a rectangle, the uncovered region erased
// and handed back.
#include "platform/scroll_rect.h"

#include <vector>

#include "platform/blit.h"

namespace zolt {

void ScrollRect(const Rect& r, int dh, int dv, RgnHandle updateRgn) {
  GrafPort& port = *CurrentPort();
  Region area = Region::FromRect(r).intersected(DrawableRegion(port));
  Region moved = area;
  moved.offset(dh, dv);
  // Pixels that land inside the area from inside it; the rest is uncovered.
  Region kept = moved.intersected(area);
  Region uncovered = area.subtracted(kept);
  if (!kept.empty() && !port.picSave && !port.rgnSave && !port.polySave) {
    const IRect b = kept.bounds();
    const int32_t ox = port.portRect.left, oy = port.portRect.top;
    // The source rows, read before any is written.
    const int32_t w = b.right - b.left;
    std::vector<uint32_t> source(std::size_t(w) * std::size_t(b.bottom - b.top));
    for (int32_t y = b.top; y < b.bottom; ++y) {
      const uint32_t* row = port.pixmap.row(y - dv - oy);
      for (int32_t x = b.left; x < b.right; ++x) {
        const int32_t sx = x - dh - ox;
        source[std::size_t(y - b.top) * w + (x - b.left)] = sx >= 0 && sx < port.pixmap.width ? row[sx] : 0xFFFFFF;
      }
    }
    for (auto& band : kept.bands())
      for (int32_t y = band.top; y < band.bottom; ++y) {
        uint32_t* row = port.pixmap.row(y - oy);
        for (std::size_t k = 0; k < band.xs.size(); k += 2)
          for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x)
            row[x - ox] = source[std::size_t(y - b.top) * w + (x - b.left)];
      }
    port.mark_dirty(IRect{b.left - ox, b.top - oy, b.right - ox, b.bottom - oy});
  }
  if (!port.picSave && !port.rgnSave && !port.polySave) PaintShape(port, uncovered, EraseInk(port));
  if (updateRgn) *updateRgn = uncovered;
}

}  // namespace zolt
