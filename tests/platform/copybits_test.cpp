// CopyBits: scaling, transfer modes, masks and copies within one map.
#include <gtest/gtest.h>

#include "platform/pixkit.h"

namespace zolt::test {
namespace {

// A source whose every pixel is distinct.
void fill_numbered(GWorldPtr w) {
  // The row goes into the top hex digit of the pixel and the column into the middle ones, so
  // column 3 of row 2 is 0x200307. Rows above 15 would run past 24 bits.
  PixMap& pm = w->pixmap;
  for (int y = 0; y < pm.height; ++y)
    for (int x = 0; x < pm.width; ++x) pm.row(y)[x] = uint32_t(0x100000 * y + 0x100 * x + 7);
}

TEST(CopyBits, ScalesToTheNearestPixel) {
  Canvas src(4, 4);
  fill_numbered(src.world());
  Canvas dst(12, 12);
  CopyBits(&src.pixels(), &dst.world()->pixmap, MakeRect(0, 0, 4, 4), MakeRect(2, 2, 10, 10), srcCopy, nullptr);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 12; ++x) {
      // Doubling into a rectangle that starts at 2 gives each source pixel two columns and two
      // rows: target column 5 reads (5 - 2) / 2 = 1. Outside the rectangle the canvas stays white.
      bool in = x >= 2 && x < 10 && y >= 2 && y < 10;
      EXPECT_EQ(dst.at(x, y), in ? src.at((x - 2) / 2, (y - 2) / 2) : kWhitePx) << x << "," << y;
    }
  // Halving keeps one pixel in four, the one at odd coordinates: 1,0 in the small map comes from
  // 3,1 in the big one.
  Canvas big(8, 8);
  fill_numbered(big.world());
  Canvas small(4, 4);
  CopyBits(&big.pixels(), &small.world()->pixmap, MakeRect(0, 0, 8, 8), MakeRect(0, 0, 4, 4), srcCopy, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(small.at(x, y), big.at(2 * x + 1, 2 * y + 1));
}

TEST(CopyBits, SourceModesAndColours) {
  const uint32_t red = 0xFF0000;
  // Source: left column black, right column white.
  Canvas src(2, 1);
  // A canvas just made is the one drawn into, so this blackens the left pixel of src.
  PaintRect(MakeRect(0, 0, 1, 1));
  struct Case {
    int16_t mode;
    RGBColor fg;
    uint32_t black_on, white_on;  // results over a red destination
  } cases[] = {
      {srcCopy, kBlackColor, kBlackPx, kWhitePx},
      {srcOr, kBlackColor, kBlackPx, red},
      {srcOr, RGBColor{0, 0xFFFF, 0}, 0x00FF00, red},
      {srcXor, kBlackColor, 0x00FFFF, red},
      {srcBic, kBlackColor, kWhitePx, red},
      {notSrcCopy, kBlackColor, kWhitePx, kBlackPx},
      {notSrcOr, kBlackColor, red, kBlackPx},
      {transparentMode, kBlackColor, kBlackPx, red},
  };
  for (auto& k : cases) {
    Canvas dst(2, 1);
    // Red is only for laying the ground. The case's own colour must be set before the copy, as
    // srcOr paints the black source pixels with it.
    RGBForeColor(ColorOfPixel(red));
    PaintRect(MakeRect(0, 0, 2, 1));
    RGBForeColor(k.fg);
    CopyBits(&src.pixels(), &dst.world()->pixmap, MakeRect(0, 0, 2, 1), MakeRect(0, 0, 2, 1), k.mode, nullptr);
    EXPECT_EQ(dst.at(0, 0), k.black_on) << "mode " << k.mode;
    EXPECT_EQ(dst.at(1, 0), k.white_on) << "mode " << k.mode;
  }
}

TEST(CopyBits, MaskAndPortClipLimitTheCopy) {
  Canvas src(10, 10);
  PaintRect(MakeRect(0, 0, 10, 10));
  Canvas dst(10, 10);
  RgnHandle mask = NewRgn();
  SetRectRgn(mask, 0, 0, 5, 10);
  // The clip belongs to dst, the current port. It keeps the top half and the mask the left half,
  // so only their common quarter may be painted.
  ClipRect(MakeRect(0, 0, 10, 5));
  CopyBits(&src.pixels(), &dst.world()->pixmap, MakeRect(0, 0, 10, 10), MakeRect(0, 0, 10, 10), srcCopy, mask);
  EXPECT_TRUE(SamePixels(Expected(10, 10, [](int x, int y) { return x < 5 && y < 5; }), dst.pixels()));
  DisposeRgn(mask);
}

TEST(CopyBits, CopyWithinOneMapReadsTheOldPixels) {
  Canvas c(10, 1);
  fill_numbered(c.world());
  PixMap before = c.pixels();
  // Source and target overlap, shifted by one. Copying from left to right in place would spread
  // pixel 0 over the whole row.
  CopyBits(&c.pixels(), &c.world()->pixmap, MakeRect(0, 0, 9, 1), MakeRect(1, 0, 10, 1), srcCopy, nullptr);
  EXPECT_EQ(c.at(0, 0), before.at(0, 0));
  for (int x = 1; x < 10; ++x) EXPECT_EQ(c.at(x, 0), before.at(x - 1, 0));
}

TEST(CopyBits, WorldsKeepTheirBoundsCoordinates) {
  GWorldPtr w = nullptr;
  ASSERT_EQ(NewGWorld(&w, 8, MakeRect(10, 20, 14, 24)), noErr);
  SetGWorld(w, nullptr);
  // In a world whose bounds start at 10,20 this is the top left corner, so it lands at 0,0 of the
  // pixel map and stops short of 2,2.
  PaintRect(MakeRect(10, 20, 12, 22));
  EXPECT_EQ(w->pixmap.at(0, 0), kBlackPx);
  EXPECT_EQ(w->pixmap.at(2, 2), kWhitePx);
  ASSERT_EQ(UpdateGWorld(&w, 8, MakeRect(0, 0, 6, 3)), noErr);
  EXPECT_EQ(w->pixmap.width, 6);
  EXPECT_EQ(w->pixmap.height, 3);
  EXPECT_EQ(w->pixmap.at(0, 0), kBlackPx);  // kept where it fits
  // Six pixels of four bytes each.
  EXPECT_EQ(GetPixRowBytes(GetGWorldPixMap(w)), 24);
  SetGWorld(nullptr, nullptr);
  DisposeGWorld(w);
}

}  // namespace
}  // namespace zolt::test
