// Markers: the extent of each of the fourteen kinds at the sizes that the
// drawing's height picks, outline and fill colours, and markers of series.
#include "chart/chartkit.h"

namespace zolt::test {
namespace {

// The pixels a marker of half-size s at (x, y) reaches, from the marker
// table (a line stops a pixel short of its end; an ellipse fills its box
// less the right and bottom edges; a polygon's outline hangs right and
// down from its corners).
Box Reach(int kind, int x, int y, int s) {
  const int d = 10 * s / 7;
  auto box = [](int l, int t, int r, int b) { return Box{l, t, r + 1, b + 1}; };
  switch (kind) {
    case 1: return box(x - s, y - s, x + s, y + s);
    case 2:
    case 3: return box(x - d, y - d, x + d, y + d);
    case 4: return box(x - s, y - s, x + s - 1, y + s - 1);
    case 5: return box(x - s, y - s, x + s - 1, y + s);
    case 6: return box(x - s, y - s, x + s, y + s - 1);
    case 7: return box(x - s, y - 3 * s / 2, x + s, y + s);
    case 8: return box(x - s, y - s, x + s, y + 3 * s / 2);
    case 9:
    case 10: return box(x - s, y - s, x + s, y + s);
    case 11: return box(x - s, y - s, x + s - 1, y + s - 1);
    case 12: return box(x - s, y - s, x + s - 1, y + s);
    case 13: return box(x - s, y - s, x + s - 1, y + s - 1);
    case 14: return box(x - s, y - s, x + s, y + s - 1);
    default: return Box{};
  }
}

TEST(DrawMarker, FourteenKindsAtTwoSizes) {
  // Half-size 2 below 200 pixels of height, 3 below 400, 4 below 600, else
  // 5.
  for (auto [height, s] : {std::pair{150, 2}, {399, 3}, {599, 4}, {650, 5}}) {
    ChartKit k;
    k.Prepare(640, height);
    MChart& c = *k.chart;
    for (int kind = 1; kind <= 14; ++kind) {
      const int x = 40 * kind, y = 60;
      c.DrawMarker(x, y, CH_MARKERTYPE(kind), 0x0000FF, 0x00FF00, 0);
      const Box got = InkBox(k.Pixels(), x - 20, y - 20, x + 20, y + 20);
      const Box want = Reach(kind, x, y, s);
      EXPECT_EQ(got.left, want.left) << "kind " << kind << " size " << s;
      EXPECT_EQ(got.top, want.top) << "kind " << kind << " size " << s;
      EXPECT_EQ(got.right, want.right) << "kind " << kind << " size " << s;
      EXPECT_EQ(got.bottom, want.bottom) << "kind " << kind << " size " << s;
      // Drawn in the outline colour alone; not filled.
      EXPECT_EQ(CountPx(k.Pixels(), Px(0x0000FF), x - 20, y - 20, x + 20, y + 20) +
                    CountPx(k.Pixels(), kWhite, x - 20, y - 20, x + 20, y + 20),
                40 * 40)
          << kind;
    }
    // Kind 0 and kinds above 14 draw nothing.
    for (int kind : {0, 15, 99}) c.DrawMarker(600, 60, CH_MARKERTYPE(kind), 0x0000FF, 0x00FF00, 1);
    EXPECT_FALSE(Inked(k.Pixels(), 580, 40, 620, 80));
  }
}

TEST(DrawMarker, ClosedKindsFillWhenAsked) {
  ChartKit k;
  k.Prepare(640, 650);
  MChart& c = *k.chart;
  for (int kind = 1; kind <= 14; ++kind) {
    const int x = 40 * kind;
    c.DrawMarker(x, 60, CH_MARKERTYPE(kind), 0x0000FF, 0x00FF00, 1);
    c.DrawMarker(x, 120, CH_MARKERTYPE(kind), 0x0000FF, 0x00FF00, 0);
    const bool closed = kind == 4 || (kind >= 7 && kind <= 10);
    // The centre of a closed kind; a pixel off the bars of the others.
    const int cx = closed ? x : x + 2, cy = closed ? 60 : 61;
    EXPECT_EQ(k.At(cx, cy), closed ? Px(0x00FF00) : k.At(cx, cy + 60)) << kind;
    if (closed) {
      EXPECT_EQ(k.At(cx, cy + 60), kWhite) << "hollow " << kind;
    }
  }
  // Monochrome outlines take the foreground colour; fills stay.
  c.Monochrome = 1;
  c.ForeColour = 0x808080;
  c.DrawMarker(300, 300, kMarkerSquare, 0x0000FF, 0x00FF00, 1);
  EXPECT_EQ(k.At(300 - 5, 300), Px(0x808080));
  EXPECT_EQ(k.At(300, 300), Px(0x00FF00));
}

TEST(DrawSeriesMarker, MarkerColoursDefaultToTheSeries) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kScatterChart;
  c.LegendPlace = kPlaceNone;
  MChartSeries& s = k.Add({2, 8}, {1, 4});
  s.Marker = kMarkerSquare;
  s.FillMarker = true;
  s.MarkerColours[1] = 0x00FF00;
  k.Draw(400, 650);
  for (int i = 0; i < 2; ++i) {
    const int x = c.UserXtoPixels(s.XValues[i]), y = c.UserYtoPixels(s.YValues[i]);
    EXPECT_EQ(k.At(x - 5, y), Px(s.Colour)) << i;
    EXPECT_EQ(k.At(x + 1, y + 1), Px(0x00FF00)) << i;
  }
}

TEST(DrawSeriesMarker, LinesShowMarkersOnlyWhenSet) {
  ChartKit k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceNone;
  MChartSeries& s = k.Add({2, 8, 5});
  s.Marker = kMarkerSquare;
  k.Draw(400, 650);
  const int x = c.UserXtoPixels(1), y = c.UserYtoPixels(8);
  EXPECT_EQ(k.At(x - 5, y + 3), kWhite) << "no marker";
  s.MarkerSet = true;
  k.Draw(400, 650);
  EXPECT_EQ(k.At(x - 5, y + 3), Px(s.Colour));
}

}  // namespace
}  // namespace zolt::test
