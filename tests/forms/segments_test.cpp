// Arcs, chords and pies by radial points, and EasyPie by platform angles:
// which quarter a pie covers, its radii and the pen position after it, the
// snapping of odd sizes, empty segments, chords filled through the clip and
// through the parallelogram.
#include <gtest/gtest.h>

#include "forms/canvas.h"
#include "forms/canvaskit.h"
#include "platform/raster.h"

namespace zolt {
namespace {

using namespace test;

struct SegmentTest : ::testing::Test {
  Graphics::TBitmap bmp{32};
  TCanvas& canvas = *bmp.Canvas;
  SegmentTest() {
    Blank(bmp, 160, 120);
    canvas.Brush->Color = kRedWord;
  }
  uint32_t at(int x, int y) { return Pixels(bmp).at(x, y); }
  // The colours at the middles of the four quarters of the box 0..100:
  // upper-right, upper-left, lower-left, lower-right.
  std::vector<uint32_t> quarters() { return {at(75, 25), at(25, 25), at(25, 75), at(75, 75)}; }
};

TEST_F(SegmentTest, PieOfTheUpperRightQuarter) {
  canvas.Pie(0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(quarters(), (std::vector<uint32_t>{kRedPx, kWhitePx, kWhitePx, kWhitePx}));
  // The radii: from the centre to three o'clock and from twelve o'clock back.
  for (int x = 50; x <= 100; ++x) EXPECT_EQ(at(x, 50), kBlackPx) << x;
  for (int y = 0; y <= 50; ++y) EXPECT_EQ(at(50, y), kBlackPx) << y;
  EXPECT_EQ(at(49, 51), kWhitePx);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{50, 50}));
  // Exactly: the wedge in the brush colour, its arc and the radii in black.
  PixMap want;
  want.resize(160, 120);
  const IRect box{0, 0, 100, 100};
  auto paint = [&](const Region& r, uint32_t c) {
    for (const IRect& q : r.rects())
      for (int y = q.top; y < q.bottom; ++y)
        for (int x = q.left; x < q.right; ++x) want.row(y)[x] = c;
  };
  paint(WedgeRegion(box, 90, -90), kRedPx);
  paint(FrameArcRegion(box, 90, -90, 1, 1), kBlackPx);
  paint(LineRegion(50, 50, 100, 50, 1, 1).united(LineRegion(50, 0, 50, 50, 1, 1)), kBlackPx);
  EXPECT_TRUE(SamePixels(want, Pixels(bmp)));
}

TEST_F(SegmentTest, SwappedPointsGiveTheOtherThreeQuarters) {
  canvas.Pie(0, 0, 100, 100, 50, 0, 100, 50);
  EXPECT_EQ(quarters(), (std::vector<uint32_t>{kWhitePx, kRedPx, kRedPx, kRedPx}));
  // The second radius ends at the centre.
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{50, 50}));
}

TEST_F(SegmentTest, EqualAnglesDrawNothing) {
  canvas.MoveTo(7, 9);
  for (auto kind : {TCanvas::kArc, TCanvas::kChord, TCanvas::kPie}) {
    canvas.DrawSegment(0, 0, 100, 100, 100, 50, 100, 50, kind);
    canvas.DrawSegment(0, 0, 100, 100, 100, 50, 80, 50, kind);  // same ray, nearer
  }
  EXPECT_EQ(InkBox(Pixels(bmp)), IRect{});
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{7, 9}));
  // Nor does a box without width or height, not even a point.
  canvas.Arc(10, 0, 10, 100, 10, 0, 10, 100);
  canvas.Pie(0, 10, 100, 10, 0, 0, 100, 100);
  EXPECT_EQ(InkBox(Pixels(bmp)), IRect{});
}

TEST_F(SegmentTest, ArcsAreOutlinesOnly) {
  canvas.Arc(0, 0, 100, 100, 100, 50, 50, 0);
  EXPECT_EQ(quarters(), (std::vector<uint32_t>{kWhitePx, kWhitePx, kWhitePx, kWhitePx}));
  EXPECT_EQ(at(85, 14), kWhitePx);
  const IRect ink = InkBox(Pixels(bmp));
  EXPECT_EQ(ink.left, 50);
  EXPECT_EQ(ink.top, 0);
  EXPECT_EQ(ink.right, 100);
  EXPECT_LE(ink.bottom, 51);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{0, 0}));
}

TEST_F(SegmentTest, AnOddWidthSnapsThePointBesideTheCentre) {
  // Width 101: the centre is 50 and x = 51 counts as straight above it.
  canvas.Pie(0, 0, 101, 101, 51, 0, 0, 50);
  for (int y = 0; y <= 50; ++y) EXPECT_EQ(at(50, y), kBlackPx) << y;
  EXPECT_EQ(at(51, 10), kWhitePx);
  EXPECT_EQ(at(25, 25), kRedPx);
  EXPECT_EQ(at(75, 25), kWhitePx);
}

TEST_F(SegmentTest, RadiiRunToThePointsAsGiven) {
  canvas.Pie(0, 0, 100, 100, 150, 50, 50, 0);
  for (int x = 50; x <= 150; ++x) EXPECT_EQ(at(x, 50), kBlackPx) << x;
  // The wedge still ends on the ellipse.
  EXPECT_EQ(at(120, 40), kWhitePx);
}

TEST_F(SegmentTest, ChordOfAQuarter) {
  canvas.Chord(0, 0, 100, 100, 100, 50, 50, 0);
  // Between the chord and the arc only: not the triangle at the centre.
  EXPECT_EQ(at(85, 20), kRedPx);
  EXPECT_EQ(at(60, 40), kWhitePx);
  EXPECT_EQ(at(25, 25), kWhitePx);
  // The chord line, and the pen left at its end.
  EXPECT_EQ(at(75, 25), kBlackPx);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{50, 0}));
}

TEST_F(SegmentTest, ChordsOfAHalfTurnAndJustMore) {
  // 180 degrees: the upper half, filled through the clip.
  canvas.Chord(0, 0, 100, 100, 100, 50, 0, 50);
  EXPECT_EQ(at(50, 20), kRedPx);
  EXPECT_EQ(at(20, 45), kRedPx);
  EXPECT_EQ(at(50, 70), kWhitePx);
  EXPECT_EQ(at(1, 50), kBlackPx);  // the chord
  EXPECT_EQ(at(2, 53), kWhitePx);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{0, 50}));
  Blank(bmp, 160, 120);
  // 181 degrees (the end point far out, just below nine o'clock): the
  // parallelogram and the wedge, which now reaches below the middle at the
  // left.
  canvas.Pen->Style = psClear;
  canvas.Chord(0, 0, 100, 100, 100, 50, -1000, 51);
  EXPECT_EQ(at(50, 20), kRedPx);
  EXPECT_EQ(at(0, 50), kRedPx);
  EXPECT_EQ(at(50, 70), kWhitePx);
  // With a clear pen nothing moves the pen.
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{0, 50}));
}

TEST_F(SegmentTest, EasyPieTakesPlatformAngles) {
  auto draw = [&](int start, int extent, bool fill) {
    Blank(bmp, 160, 120);
    canvas.EasyPie(0, 0, 100, 100, start, extent, fill);
    return Pixels(bmp);
  };
  const PixMap ten = draw(10, 90, true);
  EXPECT_TRUE(SamePixels(ten, draw(370, 90, true)));
  // A negative extent runs counter-clockwise.
  EXPECT_TRUE(SamePixels(draw(0, 90, true), draw(90, -90, true)));
  // Filled: no radii, the fill reaches the radius at twelve o'clock.
  draw(0, 90, true);
  EXPECT_EQ(at(50, 25), kRedPx);
  EXPECT_EQ(at(75, 25), kRedPx);
  // Unfilled: the radii, the pen at the end of the second.
  draw(0, 90, false);
  EXPECT_EQ(at(50, 25), kBlackPx);
  EXPECT_EQ(at(75, 50), kBlackPx);
  EXPECT_EQ(at(75, 25), kWhitePx);
  EXPECT_EQ(canvas.GetPenPosition(), (TPoint{100, 50}));
  // Pen style and mode are not consulted.
  canvas.Pen->Style = psClear;
  canvas.Pen->Mode = pmNop;
  draw(0, 90, true);
  EXPECT_EQ(at(75, 25), kRedPx);
  EXPECT_EQ(at(50, 0), kBlackPx);
}

}  // namespace
}  // namespace zolt
