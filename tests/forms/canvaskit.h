// Helpers of the canvas tests: white bitmaps to draw on, their pixels, and
// the box of what was drawn.
#pragma once

#include <algorithm>

#include "forms/graphic.h"
#include "platform/pixkit.h"

namespace zolt::test {

inline constexpr uint32_t kRedPx = 0xFF0000, kBluePx = 0x0000FF;
inline constexpr uint32_t kRedWord = 0x0000FF, kBlueWord = 0xFF0000;  // 0x00BBGGRR

inline const PixMap& Pixels(TGraphic& g) { return g.GetGWorldPtr()->pixmap; }

// Makes the bitmap w x h and white.
inline void Blank(Graphics::TBitmap& b, int w, int h) {
  b.SetBoundsRect(MakeRect(0, 0, w, h));
  auto& px = b.GetGWorldPtr()->pixmap.pixels;
  std::fill(px.begin(), px.end(), kWhitePx);
}

// The box of pixels that differ from the ground, or an empty one.
inline IRect InkBox(const PixMap& pm, uint32_t ground = kWhitePx) {
  IRect b{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < pm.height; ++y)
    for (int x = 0; x < pm.width; ++x)
      if (pm.at(x, y) != ground) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b.right < 0 ? IRect{} : b;
}

}  // namespace zolt::test
