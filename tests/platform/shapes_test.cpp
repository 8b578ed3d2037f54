// Pixel tests of the drawing port: edge rules, ovals and arcs, polygons,
// patterns, transfer modes, clipping and the origin.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/pixkit.h"

namespace zolt::test {
namespace {

// The right and bottom edges are left out, so (0, 0, 10, 10) holds x and y from 0 to 9, and a
// rectangle with r <= l or b <= t holds no pixel.
bool in_rect(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

// A pixel of the oval in (l, t, r, b) has its centre inside the ellipse.
bool in_oval(int x, int y, int l, int t, int r, int b) {
  // Halving in doubles keeps the half pixel of an odd size: a width of 5 gives a radius of 2.5,
  // which puts the middle column exactly on the axis.
  double rx = (r - l) / 2.0, ry = (b - t) / 2.0;
  double dx = (x + 0.5 - (l + rx)) / rx, dy = (y + 0.5 - (t + ry)) / ry;
  // The small allowance keeps a centre that lies exactly on the ellipse from dropping out through
  // rounding. in_rect comes first, so an empty rectangle, whose radius of 0 spoils the divisions
  // above, still gives false.
  return in_rect(x, y, l, t, r, b) && dx * dx + dy * dy <= 1.0 + 1e-9;
}

TEST(Shapes, RectanglesCoverLeftToRightLessOne) {
  Canvas c;
  // The paint calls name no target: they draw on the canvas declared last, which is why each
  // further check in these tests starts by declaring a new one.
  PaintRect(MakeRect(0, 0, 10, 10));
  EXPECT_TRUE(SamePixels(Expected(40, 40, [](int x, int y) { return in_rect(x, y, 0, 0, 10, 10); }), c.pixels()));
  // An empty or turned-over rectangle draws nothing.
  Canvas d;
  PaintRect(MakeRect(10, 10, 0, 0));
  PaintRect(MakeRect(5, 5, 5, 9));
  EXPECT_TRUE(SamePixels(Expected(40, 40, [](int, int) { return false; }), d.pixels()));
}

TEST(Shapes, FramesLieInsideWithThePenSize) {
  Canvas c;
  FrameRect(MakeRect(0, 0, 10, 10));
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    // With the one-pixel pen the frame is what remains of 0..10
                                    // after taking out 1..9, so it covers columns and rows 0 and
                                    // 9.
                                    return in_rect(x, y, 0, 0, 10, 10) && !in_rect(x, y, 1, 1, 9, 9);
                                  }),
                         c.pixels()));
  Canvas d;
  PenSize(3, 2);
  FrameRect(MakeRect(2, 2, 20, 15));
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    // The hole is the rectangle moved in by the pen's width at the
                                    // sides and its height at top and bottom: 2 + 3 = 5, 2 + 2 =
                                    // 4, 20 - 3 = 17 and 15 - 2 = 13.
                                    return in_rect(x, y, 2, 2, 20, 15) && !in_rect(x, y, 5, 4, 17, 13);
                                  }),
                         d.pixels()));
  // A pen of zero width or a hidden pen frames nothing.
  Canvas e;
  PenSize(0, 1);
  FrameRect(MakeRect(2, 2, 20, 15));
  // The pen gets its usual size back first, so that hiding is the one reason the oval leaves no
  // mark.
  PenNormal();
  HidePen();
  FrameOval(MakeRect(2, 2, 20, 15));
  ShowPen();
  EXPECT_TRUE(SamePixels(Expected(40, 40, [](int, int) { return false; }), e.pixels()));
}

TEST(Shapes, LinesDrawBothEndsWithThePenHangingDownRight) {
  struct Case {
    int x0, y0, x1, y1, pw, ph;
    // The predicates are asked only about pixels of the canvas, from 0 up, so a test such as x <=
    // 9 needs no lower bound. The pen's top left corner follows the line: from 0 to 9 with a 2 by
    // 3 pen, the ink reaches column 9 + 1 = 10 and row 0 + 2 = 2.
    std::function<bool(int, int)> in;
  } cases[] = {
      {0, 0, 9, 0, 1, 1, [](int x, int y) { return y == 0 && x <= 9; }},
      {3, 2, 3, 7, 1, 1, [](int x, int y) { return x == 3 && y >= 2 && y <= 7; }},
      {0, 0, 5, 5, 1, 1, [](int x, int y) { return x == y && x <= 5; }},
      {5, 5, 0, 0, 1, 1, [](int x, int y) { return x == y && x <= 5; }},
      {4, 4, 4, 4, 1, 1, [](int x, int y) { return x == 4 && y == 4; }},
      {0, 0, 9, 0, 2, 3, [](int x, int y) { return y <= 2 && x <= 10; }},
      {6, 6, 6, 6, 3, 2, [](int x, int y) { return in_rect(x, y, 6, 6, 9, 8); }},
  };
  for (auto& k : cases) {
    Canvas c(20, 20);
    PenSize(k.pw, k.ph);
    MoveTo(k.x0, k.y0);
    LineTo(k.x1, k.y1);
    EXPECT_TRUE(SamePixels(Expected(20, 20, k.in), c.pixels()))
        << k.x0 << "," << k.y0 << " to " << k.x1 << "," << k.y1 << " pen " << k.pw << "x" << k.ph;
    Point pen;
    GetPen(&pen);
    // The pen rests on the end point given to LineTo, whatever its size and even if the line has
    // no length.
    EXPECT_EQ(pen, MakePoint(k.x1, k.y1));
  }
}

// The line falls 36 rows while moving 7 columns, so stepping along y must give one pixel in each
// of the 37 rows from 1 to 37. Stepping along x would leave gaps.
TEST(Shapes, SteepLinesHaveOnePixelPerRow) {
  Canvas c(20, 40);
  MoveTo(2, 1);
  LineTo(9, 37);
  for (int y = 0; y < 40; ++y) {
    int n = 0;
    for (int x = 0; x < 20; ++x) n += c.at(x, y) == kBlackPx;
    // Rows 0, 38 and 39 must stay empty, which catches a line that runs past either end.
    EXPECT_EQ(n, y >= 1 && y <= 37 ? 1 : 0) << "row " << y;
  }
  EXPECT_EQ(c.at(2, 1), kBlackPx);
  EXPECT_EQ(c.at(9, 37), kBlackPx);
}

TEST(Shapes, OvalsAreSymmetricAndHoldThePixelCentres) {
  // Widths are odd and heights are mixed, so ovals with and without a middle row are covered, down
  // to a single pixel. The largest ends at (26, 24), inside the 30 by 30 canvas.
  for (int w = 1; w <= 23; w += 2)
    for (int h : {1, 2, 5, 8, 13, 20}) {
      Canvas c(30, 30);
      PaintOval(MakeRect(3, 4, 3 + w, 4 + h));
      EXPECT_TRUE(SamePixels(Expected(30, 30, [&](int x, int y) { return in_oval(x, y, 3, 4, 3 + w, 4 + h); }),
                             c.pixels()))
          << w << "x" << h;
      for (int y = 4; y < 4 + h; ++y)
        for (int x = 3; x < 3 + w; ++x) {
          // Mirrors the pixel about the middle of the oval's rectangle: with w = 5, column 3 pairs
          // with 7, 4 with 6, and 5 with itself.
          int mx = 3 + (3 + w - 1 - x), my = 4 + (4 + h - 1 - y);
          // ASSERT leaves the test at the first mismatch, so one lopsided oval doesn't report each
          // of its pixels.
          ASSERT_EQ(c.at(x, y), c.at(mx, y)) << w << "x" << h << " at " << x << "," << y;
          ASSERT_EQ(c.at(x, y), c.at(x, my)) << w << "x" << h << " at " << x << "," << y;
        }
    }
}

TEST(Shapes, FramedOvalIsTheOvalLessTheInsetOval) {
  Canvas c;
  PenSize(2, 3);
  FrameOval(MakeRect(1, 1, 31, 25));
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    // The inner oval is an ellipse of its own in the rectangle
                                    // inset by the 2 by 3 pen: 1 + 2 = 3, 1 + 3 = 4, 31 - 2 = 29,
                                    // 25 - 3 = 22. It is not a band of constant thickness.
                                    return in_oval(x, y, 1, 1, 31, 25) && !in_oval(x, y, 3, 4, 29, 22);
                                  }),
                         c.pixels()));
}

TEST(Shapes, RoundRectCornersAreQuarterOvals) {
  Canvas c;
  PaintRoundRect(MakeRect(0, 0, 30, 20), 10, 8);
  auto in = [](int x, int y) {
    if (!in_rect(x, y, 0, 0, 30, 20)) return false;
    // The 10 and 8 are full diameters, so a corner takes 5 columns and 4 rows. This folds the
    // outer columns onto one 10-wide oval: 0..4 stay, 25..29 become 5..9, and the straight part
    // between gives -1.
    int ox = x < 5 ? x : x >= 25 ? x - 20 : -1;
    int oy = y < 4 ? y : y >= 16 ? y - 12 : -1;
    // A pixel needs the oval test only if both its column and its row lie in a corner band;
    // otherwise it is in the straight part and filled.
    if (ox < 0 || oy < 0) return true;
    return in_oval(ox, oy, 0, 0, 10, 8);
  };
  EXPECT_TRUE(SamePixels(Expected(40, 40, in), c.pixels()));
}

TEST(Shapes, ArcsRunClockwiseFromTwelveRelativeToTheRectangle) {
  const int l = 0, t = 0, r = 20, b = 12;
  struct Case {
    // Degrees count clockwise from twelve o'clock, and a negative arc runs back from its start: 90
    // with -90 is the same quarter as 0 with 90. Starts wrap, so 630 is 270, the same as -90. An
    // arc beyond a full turn, such as -400, gives the whole oval, and an arc of 0 gives nothing.
    int start, arc;
    std::function<bool(int, int)> part;
  } cases[] = {
      {0, 90, [](int x, int y) { return x >= 10 && y < 6; }},
      {90, 90, [](int x, int y) { return x >= 10 && y >= 6; }},
      {90, -90, [](int x, int y) { return x >= 10 && y < 6; }},
      {-90, 180, [](int, int y) { return y < 6; }},
      {180, 180, [](int x, int) { return x < 10; }},
      {630, 180, [](int, int y) { return y < 6; }},
      {0, 360, [](int, int) { return true; }},
      {0, -400, [](int, int) { return true; }},
      {45, 0, [](int, int) { return false; }},
  };
  for (auto& k : cases) {
    Canvas c(24, 16);
    // The quarters and halves meet at x = 10 and y = 6, the middle of the rectangle. The canvas is
    // 4 pixels larger each way, so paint outside the oval would show.
    PaintArc(MakeRect(l, t, r, b), k.start, k.arc);
    EXPECT_TRUE(
        SamePixels(Expected(24, 16, [&](int x, int y) { return in_oval(x, y, l, t, r, b) && k.part(x, y); }),
                   c.pixels()))
        << k.start << " " << k.arc;
  }
}

TEST(Shapes, FramedArcIsPartOfTheFramedOval) {
  Canvas oval, arc;
  // Both canvases exist before any drawing, so the target has to be chosen by hand before each
  // frame.
  SetGWorld(oval.world(), nullptr);
  FrameOval(MakeRect(2, 2, 32, 32));
  SetGWorld(arc.world(), nullptr);
  FrameArc(MakeRect(2, 2, 32, 32), 0, 180);
  int right = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      bool on = arc.at(x, y) == kBlackPx;
      // The rectangle's middle is (2 + 32) / 2 = 17, so the arc from 0 to 180 must match the
      // framed oval from column 17 on and be blank to its left.
      EXPECT_EQ(on, oval.at(x, y) == kBlackPx && x >= 17) << x << "," << y;
      right += on;
    }
  // Two blank canvases would pass the comparison above; the count proves that the arc was drawn.
  EXPECT_GT(right, 20);
}

TEST(Shapes, PolygonsFillInsideAndFrameWithThePen) {
  Canvas c;
  // Until ClosePoly, MoveTo and LineTo record corners instead of drawing. Ink from these lines
  // would reach column and row 12 and fail the check of the painted square.
  PolyHandle sq = OpenPoly();
  MoveTo(2, 2);
  LineTo(12, 2);
  LineTo(12, 12);
  LineTo(2, 12);
  LineTo(2, 2);
  ClosePoly();
  // The box spans the corner points themselves and takes no account of the pen's size.
  EXPECT_EQ(sq->polyBBox, MakeRect(2, 2, 12, 12));
  PaintPoly(sq);
  EXPECT_TRUE(SamePixels(Expected(40, 40, [](int x, int y) { return in_rect(x, y, 2, 2, 12, 12); }), c.pixels()));
  Canvas d;
  FramePoly(sq);
  // The pen hangs below and right of each edge, so the frame reaches 12.
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    // The one-pixel pen on the edges at 2 and 12 inks columns and
                                    // rows 2 and 12, so the frame is one pixel wider and taller
                                    // than the painted square.
                                    return in_rect(x, y, 2, 2, 13, 13) && !in_rect(x, y, 3, 3, 12, 12);
                                  }),
                         d.pixels()));
  KillPoly(sq);
}

TEST(Shapes, SelfCrossingPolygonsFillEvenOdd) {
  Canvas c;
  // A five-pointed star: its centre is inside two edges' loops.
  PolyHandle star = OpenPoly();
  MoveTo(20, 0);
  LineTo(32, 38);
  LineTo(0, 14);
  LineTo(40, 14);
  LineTo(8, 38);
  LineTo(20, 0);
  ClosePoly();
  PaintPoly(star);
  KillPoly(star);
  // To the right of this pixel's centre, row 20 crosses two edges, near x = 26.5 and 31.3. Two is
  // even, so the middle stays white.
  EXPECT_EQ(c.at(20, 20), kWhitePx);
  // Here one edge lies to the right, near x = 22, so the top point is filled. The next pixel, in
  // the left point, has three edges to its right, near 15, 25 and 38, and is filled too.
  EXPECT_EQ(c.at(20, 6), kBlackPx);
  EXPECT_EQ(c.at(5, 15), kBlackPx);
}

TEST(Shapes, PatternsFollowLocalCoordinates) {
  auto gray = [](int lx, int ly) { return ((lx + ly) & 1) == 0; };
  Canvas c(16, 16);
  FillRect(MakeRect(0, 0, 16, 16), kGrayPattern);
  EXPECT_TRUE(SamePixels(Expected(16, 16, gray), c.pixels()));
  Canvas d(16, 16);
  // Pixel column 0 is now local column 1, so the rectangle from 1 to 17 covers the same 16
  // columns. Pixel (0, 0) is local (1, 0), whose odd sum leaves it white: the pattern moved with
  // the origin.
  SetOrigin(1, 0);
  FillRect(MakeRect(1, 0, 17, 16), kGrayPattern);
  EXPECT_TRUE(SamePixels(Expected(16, 16, [&](int x, int y) { return gray(x + 1, y); }), d.pixels()));
  // The pen's pattern applies to painting and lines.
  Canvas e(16, 16);
  PenPat(kLtGrayPattern);
  PaintRect(MakeRect(0, 0, 8, 8));
  EXPECT_TRUE(SamePixels(Expected(16, 16,
                                  [](int x, int y) {
                                    // Each pattern byte is a row with its leftmost pixel in the
                                    // top bit, so x = 0 shifts by 7. Testing x < 8 and y < 8 first
                                    // keeps the shift and the index in range.
                                    return x < 8 && y < 8 && ((kLtGrayPattern.pat[y] >> (7 - x)) & 1);
                                  }),
                         e.pixels()));
}

TEST(Shapes, PatternTransferModes) {
  const uint32_t red = 0xFF0000, blue = 0x0000FF;
  // Background: left half black, right half white; paint gray in red over blue.
  auto bit = [](int x, int y) { return ((x + y) & 1) == 0; };
  struct Case {
    int16_t mode;
    // Takes the pattern's bit and the pixel already there, and returns the pixel wanted. The xor
    // modes ignore red and blue: black 0x000000 becomes white 0xFFFFFF and the reverse.
    std::function<uint32_t(bool, uint32_t)> want;
  } cases[] = {
      {patCopy, [&](bool b, uint32_t) { return b ? red : blue; }},
      {patOr, [&](bool b, uint32_t d) { return b ? red : d; }},
      {patXor, [&](bool b, uint32_t d) { return b ? d ^ 0xFFFFFF : d; }},
      {patBic, [&](bool b, uint32_t d) { return b ? blue : d; }},
      {notPatCopy, [&](bool b, uint32_t) { return b ? blue : red; }},
      {notPatOr, [&](bool b, uint32_t d) { return b ? d : red; }},
      {notPatXor, [&](bool b, uint32_t d) { return b ? d : d ^ 0xFFFFFF; }},
      {notPatBic, [&](bool b, uint32_t d) { return b ? d : blue; }},
      {srcXor, [&](bool b, uint32_t d) { return b ? d ^ 0xFFFFFF : d; }},
  };
  for (auto& k : cases) {
    Canvas c(16, 8);
    // The left half must be painted before the colours, pattern and mode are set, while the pen
    // still paints solid black.
    PaintRect(MakeRect(0, 0, 8, 8));
    RGBForeColor(ColorOfPixel(red));
    RGBBackColor(ColorOfPixel(blue));
    PenPat(kGrayPattern);
    PenMode(k.mode);
    PaintRect(MakeRect(0, 0, 16, 8));
    PixMap want;
    want.resize(16, 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) want.row(y)[x] = k.want(bit(x, y), x < 8 ? kBlackPx : kWhitePx);
    EXPECT_TRUE(SamePixels(want, c.pixels())) << "mode " << k.mode;
  }
}

TEST(Shapes, EraseUsesTheBackgroundAndInvertUndoesItself) {
  Canvas c(16, 16);
  RGBBackColor(RGBColor{0, 0, 0xFFFF});
  EraseOval(MakeRect(0, 0, 16, 16));
  // The 16-bit blue of 0xFFFF comes out as 0xFF in the pixel, and it fills the oval alone; the
  // corners stay white.
  EXPECT_TRUE(SamePixels(Expected(16, 16, [](int x, int y) { return in_oval(x, y, 0, 0, 16, 16); }, 0x0000FF),
                         c.pixels()));
  Canvas d(16, 16);
  // Half black and half white under the round rectangle, so the inversion has to be undone from
  // both colours.
  PaintRect(MakeRect(0, 0, 8, 16));
  InvertRoundRect(MakeRect(2, 2, 14, 14), 6, 6);
  InvertRoundRect(MakeRect(2, 2, 14, 14), 6, 6);
  EXPECT_TRUE(SamePixels(Expected(16, 16, [](int x, int) { return x < 8; }), d.pixels()));
  Canvas e(16, 16);
  // A call that did nothing would also pass the double inversion, so a single one must turn white
  // into black.
  InvertRect(MakeRect(4, 4, 8, 8));
  EXPECT_TRUE(SamePixels(Expected(16, 16, [](int x, int y) { return in_rect(x, y, 4, 4, 8, 8); }), e.pixels()));
}

TEST(Shapes, ClipRegionsLimitDrawing) {
  Canvas c;
  RgnHandle a = NewRgn(), b = NewRgn();
  SetRectRgn(a, 2, 2, 12, 12);
  SetRectRgn(b, 8, 8, 20, 30);
  // The result goes into one of its own sources, which the region calls must allow; DiffRgn below
  // does the same.
  UnionRgn(a, b, a);
  SetClip(a);
  PaintRect(MakeRect(0, 0, 40, 40));
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    return in_rect(x, y, 2, 2, 12, 12) || in_rect(x, y, 8, 8, 20, 30);
                                  }),
                         c.pixels()));
  // Clip minus a shape: a hole.
  Canvas d;
  SetRectRgn(a, 0, 0, 20, 20);
  SetRectRgn(b, 5, 5, 10, 10);
  DiffRgn(a, b, a);
  SetClip(a);
  PaintOval(MakeRect(0, 0, 40, 40));
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [](int x, int y) {
                                    return in_oval(x, y, 0, 0, 40, 40) && in_rect(x, y, 0, 0, 20, 20) &&
                                           !in_rect(x, y, 5, 5, 10, 10);
                                  }),
                         d.pixels()));
  DisposeRgn(a);
  DisposeRgn(b);
}

TEST(Shapes, OriginMovesDrawingButNotTheClip) {
  Canvas c(20, 20);
  // The clip is set before the origin moves, to show that its local coordinates are kept while the
  // pixels they stand for change.
  ClipRect(MakeRect(0, 0, 10, 10));
  SetOrigin(5, 5);
  // Local (5, 5) is now pixel (0, 0); the clip stays at local 0..10.
  PaintRect(MakeRect(0, 0, 20, 20));
  // Pixel x is local x + 5, and the clip ends at local 10, so only pixels 0 to 4 are painted each
  // way.
  EXPECT_TRUE(SamePixels(Expected(20, 20, [](int x, int y) { return x < 5 && y < 5; }), c.pixels()));
  Point p = MakePoint(7, 9);
  LocalToGlobal(&p);
  // Going to global takes the origin off, 7 - 5 = 2 and 9 - 5 = 4; the way back must restore the
  // point exactly.
  EXPECT_EQ(p, MakePoint(2, 4));
  GlobalToLocal(&p);
  EXPECT_EQ(p, MakePoint(7, 9));
}

TEST(Shapes, RegionsDefinedByLines) {
  Canvas c;
  RgnHandle r = NewRgn();
  OpenRgn();
  MoveTo(2, 3);
  LineTo(12, 3);
  LineTo(12, 9);
  LineTo(2, 9);
  LineTo(2, 3);
  FrameRect(MakeRect(4, 4, 6, 6));  // punches a hole (even-odd)
  CloseRgn(r);
  // Nothing was drawn while the region was open.
  EXPECT_TRUE(SamePixels(Expected(40, 40, [](int, int) { return false; }), c.pixels()));
  Region want = Region::FromRect(MakeRect(2, 3, 12, 9)).subtracted(Region::FromRect(MakeRect(4, 4, 6, 6)));
  // The recorded outline must equal a region built from rectangles: 10 by 6 less the 2 by 2 hole,
  // 56 pixels.
  EXPECT_EQ(*r, want);
  PaintRgn(r);
  EXPECT_TRUE(SamePixels(Expected(40, 40, [&](int x, int y) { return want.contains(x, y); }), c.pixels()));
  Canvas d;
  PenSize(2, 1);
  // The frame lies within the region: what is left after taking out the region inset by the pen, 2
  // across and 1 down.
  FrameRgn(r);
  EXPECT_TRUE(SamePixels(Expected(40, 40,
                                  [&](int x, int y) { return want.contains(x, y) && !want.inset(2, 1).contains(x, y); }),
                         d.pixels()));
  DisposeRgn(r);
}

TEST(Shapes, ColourPatternsTileFromTheOrigin) {
  Canvas src(4, 4);
  PaintRect(MakeRect(0, 0, 2, 2));
  PixPatHandle pp = NewPixPat();
  CopyPixMapToPixPat(src.pixels(), 4, 4, pp);
  Canvas c(12, 12);
  FillCRect(MakeRect(1, 1, 11, 11), pp);
  EXPECT_TRUE(SamePixels(Expected(12, 12,
                                  [](int x, int y) {
                                    // Tiles are counted from (0, 0), not from the filled
                                    // rectangle's corner. Pixel (1, 1) is black and (2, 2) white;
                                    // tiling from the corner at (1, 1) would make both black.
                                    return in_rect(x, y, 1, 1, 11, 11) && (x % 4) < 2 && (y % 4) < 2;
                                  }),
                         c.pixels()));
  DisposePixPat(pp);
}

}  // namespace
}  // namespace zolt::test
