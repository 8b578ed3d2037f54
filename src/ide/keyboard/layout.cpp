// The key rectangles of the keyboard-map windows' keyboard.
#include "ide/keyboard/layout.h"

#include <algorithm>

namespace zolt {

// Lays the keys out in one pass over keyboard_UK, 3 pixels apart, and stores each rectangle under
// its entry's table index. A row counts towards the image size only when its row end is met, so
// the last row needs one too.
KeyGeometry CalcKeyGeometry(int w, int h) {
  KeyGeometry g;
  g.keyWidth = 2 * w + 12;
  g.keyHeight = 2 * h + 6;
  g.halfKeyWidth = w + 6;
  g.halfKeyHeight = h + 3;
  g.quadrantOffsets = {TPoint{4, h + 4}, TPoint{4, 2}, TPoint{w + 8, h + 4}, TPoint{w + 8, 2}};
  int x = 3, y = 3, maxX = 0;
  for (size_t i = 0; i < keyboard_UK.size() && keyboard_UK[i] != kLayoutEnd; ++i) {
    const int32_t e = keyboard_UK[i];
    if (e == kLayoutRowEnd) {
      maxX = std::max(maxX, x);
      y += g.keyHeight + 3;
      x = 3;
      continue;
    }
    const int n = KeyWidthOf(e);
    // With w = 10 a standard key is 32 wide, 23 tenths give 23 * 32 / 10 = 73, and Return gets
    // int(51.2) + 3 = 54.
    const int width = n == 0 ? g.keyWidth : n > 0 ? n * g.keyWidth / 10 : int(1.6 * g.keyWidth) + 3;
    g.keyRects[i] = TRect{.top = y, .left = x, .bottom = y + g.keyHeight - 1, .right = x + width - 1};
    x += width + 3;
  }
  g.imageWidth = maxX;
  g.imageHeight = y;
  return g;
}

}  // namespace zolt
