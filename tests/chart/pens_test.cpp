// The chart's drawing calls: polylines drawn with fewer lines give the very
// pixels of every line drawn as it stands, and lines, boxes and polygons
// reaching far beyond the canvas's coordinates are clipped, not wrapped.
#include <random>

#include "chart/chart_pens.h"
#include "chart/chartkit.h"
#include "platform/pixkit.h"

namespace zolt::test {
namespace {

// A bitmap canvas that counts the lines it draws.
class CountingCanvas : public Graphics::TBitmapCanvas {
 public:
  using TBitmapCanvas::TBitmapCanvas;
  void LineTo(int x, int y) override {
    ++lines;
    TBitmapCanvas::LineTo(x, y);
  }
  int lines = 0;
};

struct Surface {
  Graphics::TBitmap bmp{32};
  CountingCanvas canvas{&bmp};
  Surface(int w, int h) {
    bmp.SetBoundsRect(MakeRect(0, 0, w, h));
    auto& px = bmp.GetGWorldPtr()->pixmap.pixels;
    std::fill(px.begin(), px.end(), kWhite);
  }
  const PixMap& pixels() { return bmp.GetGWorldPtr()->pixmap; }
};

TEST(ChartPolyline, FewerLinesSamePixels) {
  std::mt19937 rng(79);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int general = 0, reduced = 0;
  for (int trial = 0; trial < 200; ++trial) {
    Surface a(90, 70), b(90, 70);
    const int pw = pick(1, 3), style = pick(0, 4);
    const uint32_t colour = uint32_t(pick(0, 0xFFFFFF));
    for (TCanvas* c : {static_cast<TCanvas*>(&a.canvas), static_cast<TCanvas*>(&b.canvas)}) {
      c->Pen->Width = pw;
      c->Pen->Style = style;
      c->Pen->Color = colour;
    }
    // Points walking across columns, many of them in one column, some far
    // off the canvas.
    std::vector<TPoint> points;
    int x = pick(-5, 95), y = pick(-5, 75);
    for (int i = pick(1, 200); i-- > 0;) {
      points.push_back(TPoint{x, y});
      const int step = pick(0, 19);
      if (step < 15) {
        y = step == 0 ? y : pick(-5, 75);
      } else if (step < 18) {
        x += pick(-2, 2);
        y = pick(-5, 75);
      } else if (step == 18) {
        x = pick(-5, 95);
      } else {
        x = pick(0, 1) ? pick(-3000000, 3000000) : x;
        y = pick(-3000000, 3000000);
      }
    }
    {
      ChartPolyline fast(&a.canvas), slow(&b.canvas, false);
      fast.MoveTo(points[0].x, points[0].y);
      slow.MoveTo(points[0].x, points[0].y);
      for (std::size_t i = 1; i < points.size(); ++i) {
        fast.LineTo(points[i].x, points[i].y);
        slow.LineTo(points[i].x, points[i].y);
      }
    }
    ASSERT_TRUE(SamePixels(b.pixels(), a.pixels())) << "trial " << trial << " pen " << pw << " style "
                                                    << style;
    reduced += a.canvas.lines;
    general += b.canvas.lines;
  }
  // The runs in one column were made with fewer lines.
  EXPECT_LT(reduced, general * 2 / 3);
}

TEST(ChartPolyline, ExclusiveOrPensDrawEveryLine) {
  // Drawing a pixel twice undoes it: no line may be left out.
  Surface a(40, 40), b(40, 40);
  for (TCanvas* c : {static_cast<TCanvas*>(&a.canvas), static_cast<TCanvas*>(&b.canvas)}) c->Pen->Mode = pmXor;
  {
    ChartPolyline fast(&a.canvas), slow(&b.canvas, false);
    for (ChartPolyline* p : {&fast, &slow}) {
      p->MoveTo(10, 5);
      for (int y : {30, 8, 25, 12, 20}) p->LineTo(10, y);
      p->LineTo(30, 30);
    }
  }
  EXPECT_TRUE(SamePixels(b.pixels(), a.pixels()));
  EXPECT_EQ(a.canvas.lines, b.canvas.lines);
}

TEST(ChartPens, FarCoordinatesAreClippedNotWrapped) {
  // A line to a point far beyond 16-bit coordinates runs the way it
  // points, like one to a near point on it.
  for (auto [fx, fy, nx, ny] : {std::tuple{3000000, 10, 200, 10}, {10, -3000000, 10, -200},
                                 {10 + 3000000, 10 + 3000000, 300, 300}, {10 - 70000, 10 + 70000, -300, 320}}) {
    Surface far(100, 100), near(100, 100);
    ChartLine(&far.canvas, 10, 10, fx, fy);
    ChartLine(&near.canvas, 10, 10, nx, ny);
    EXPECT_TRUE(SamePixels(near.pixels(), far.pixels())) << fx << "," << fy;
    EXPECT_TRUE(Inked(far.pixels(), 0, 0, 100, 100));
  }
  // Both ends far off, crossing the canvas.
  Surface across(100, 100);
  ChartLine(&across.canvas, -5000000, 50, 5000000, 50);
  EXPECT_EQ(CountPx(across.pixels(), kBlack, 0, 50, 100, 51), 100);
  EXPECT_EQ(CountPx(across.pixels(), kBlack, 0, 0, 100, 100), 100);
  // Both ends far off, missing it.
  Surface miss(100, 100);
  ChartLine(&miss.canvas, -5000000, -50, 5000000, -40);
  EXPECT_FALSE(Inked(miss.pixels(), 0, 0, 100, 100));

  // A box reaching far out covers the canvas up to its edge.
  Surface box(100, 100);
  box.canvas.Brush->Color = 0;
  ChartRectangle(&box.canvas, 20, 30, 4000000, 4000000);
  EXPECT_EQ(CountPx(box.pixels(), kBlack, 0, 0, 100, 100), 80 * 70);

  // A polygon with a corner far away: the part on the canvas.
  Surface poly(100, 100);
  poly.canvas.Brush->Color = 0;
  ChartPolygon(&poly.canvas, {{10, 10}, {90, 10}, {50, 5000000}});
  EXPECT_EQ(poly.pixels().at(50, 90), kBlack);
  EXPECT_EQ(poly.pixels().at(12, 90), kBlack);
  EXPECT_EQ(poly.pixels().at(5, 50), kWhite);
  EXPECT_EQ(poly.pixels().at(50, 5), kWhite);

  // Texts and markers placed far off are left out.
  Surface text(100, 100);
  ChartTextOut(&text.canvas, 70000, 20, "far");
  ChartTextOut(&text.canvas, 20, -70000, "far");
  EXPECT_FALSE(Inked(text.pixels(), 0, 0, 100, 100));
}

}  // namespace
}  // namespace zolt::test
