// Turned text: the right-angle way maps the text's bitmap as turned by 90,
// 180 and 270 degrees and places it at the anchor, in the pen colour; the
// smooth way turns about the anchor in the font colour; TextOut picks the
// way by the font's orientation.
#include <gtest/gtest.h>

#include "forms/canvas.h"
#include "forms/canvaskit.h"

namespace zolt {
namespace {

using namespace test;

constexpr const char* kText = "Tilt";

struct RotatedTextTest : ::testing::Test {
  Graphics::TBitmap bmp{32};
  TCanvas& canvas = *bmp.Canvas;
  RotatedTextTest() {
    Blank(bmp, 80, 80);
    canvas.Font->Name = AnsiString(kAPLFontName);
    canvas.Font->Size = 12;
  }
  // The text as the right-angle way draws it before turning: black on a
  // white image W x H, W and H 4 to 7 pixels larger than the text.
  PixMap Unturned() {
    Graphics::TBitmap src(32);
    const TSize ext = canvas.TextExtent(kText);
    Blank(src, (ext.width + 7) & ~3, (ext.height + 7) & ~3);
    src.Canvas->Font = canvas.Font;
    src.Canvas->Brush->Style = bsClear;
    src.Canvas->TextOut(0, 0, kText);
    return Pixels(src);
  }
};

TEST_F(RotatedTextTest, RightAnglesTurnTheBitmap) {
  const PixMap src = Unturned();
  const int W = src.width, H = src.height;
  ASSERT_EQ(W % 4, 0);
  ASSERT_GE(W - canvas.TextWidth(kText), 4);
  ASSERT_LE(W - canvas.TextWidth(kText), 7);
  ASSERT_NE(InkBox(src), IRect{});
  const int ax = 40, ay = 40;
  struct Case {
    int tenths;
    // Where source pixel (c, r) lands on the canvas.
    int (*x)(int c, int r, int W, int H, int ax);
    int (*y)(int c, int r, int W, int H, int ay);
  };
  const Case cases[] = {
      // A quarter turn counter-clockwise, reading upwards, bottom-left corner
      // at the anchor.
      {900, [](int, int r, int, int, int ax) { return ax + r; }, [](int c, int, int W, int, int ay) { return ay - W + (W - 1 - c); }},
      // A half turn, bottom-right corner at the anchor.
      {1800, [](int c, int, int W, int, int ax) { return ax - W + (W - 1 - c); },
       [](int, int r, int, int H, int ay) { return ay - H + (H - 1 - r); }},
      // A quarter turn clockwise, reading downwards, top-right corner at the
      // anchor.
      {2700, [](int, int r, int, int H, int ax) { return ax - H + (H - 1 - r); }, [](int c, int, int, int, int ay) { return ay + c; }},
  };
  for (const Case& k : cases) {
    Blank(bmp, 80, 80);
    canvas.Font->Orientation = k.tenths;
    ASSERT_TRUE(canvas.CrudeRotatedTextOut(ax, ay, kText)) << k.tenths;
    PixMap want;
    want.resize(80, 80);
    for (int r = 0; r < H; ++r)
      for (int c = 0; c < W; ++c) want.row(k.y(c, r, W, H, ay))[k.x(c, r, W, H, ax)] = src.at(c, r);
    EXPECT_TRUE(SamePixels(want, Pixels(bmp))) << k.tenths;
  }
}

TEST_F(RotatedTextTest, RightAnglesDrawInThePenColour) {
  canvas.Pen->Color = kRedWord;
  canvas.Font->Color = kBlueWord;
  canvas.Font->Orientation = 900;
  ASSERT_TRUE(canvas.CrudeRotatedTextOut(30, 60, kText));
  bool red = false, blue = false;
  for (uint32_t p : Pixels(bmp).pixels) {
    red |= p == kRedPx;
    blue |= p == kBluePx;
  }
  EXPECT_TRUE(red);
  EXPECT_FALSE(blue);
  // Only exact right angles.
  for (int t : {-900, 450, 3600, 0}) {
    canvas.Font->Orientation = t;
    EXPECT_FALSE(canvas.CrudeRotatedTextOut(30, 60, kText)) << t;
  }
}

TEST_F(RotatedTextTest, SmoothTurnsAboutTheAnchor) {
  canvas.Font->Color = kBlueWord;
  canvas.Pen->Color = kRedWord;
  canvas.Font->Orientation = 900;
  canvas.TextOut(30, 60, kText);
  const IRect ink = InkBox(Pixels(bmp));
  // Upwards from the anchor, the baseline one font size to its right.
  EXPECT_GT(ink.bottom - ink.top, ink.right - ink.left);
  EXPECT_LE(ink.bottom, 61);
  EXPECT_GE(ink.bottom, 57);
  EXPECT_GE(ink.left, 30);
  EXPECT_LE(ink.right, 30 + 12 + 4);
  EXPECT_GE(ink.right, 30 + 12 - 1);
  // In the font colour, without background.
  bool blue = false, red = false;
  for (uint32_t p : Pixels(bmp).pixels) {
    blue |= p == kBluePx;
    red |= p == kRedPx;
  }
  EXPECT_TRUE(blue);
  EXPECT_FALSE(red);
  // 45 degrees: up and to the right of the anchor.
  Blank(bmp, 80, 80);
  canvas.Font->Orientation = 450;
  canvas.TextOut(20, 60, kText);
  const IRect slant = InkBox(Pixels(bmp));
  EXPECT_GE(slant.left, 20);
  EXPECT_LT(slant.top, 60 - canvas.TextWidth(kText) / 2);
  // Unturned again at 0.
  Blank(bmp, 80, 80);
  canvas.Font->Orientation = 0;
  canvas.Brush->Style = bsClear;
  canvas.TextOut(5, 5, kText);
  const IRect flat = InkBox(Pixels(bmp));
  EXPECT_GT(flat.right - flat.left, flat.bottom - flat.top);
}

}  // namespace
}  // namespace zolt
