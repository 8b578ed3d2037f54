// Pie charts: the grid of pies, slices clockwise from twelve o'clock in list
// order, positions without a positive total, labels and their spacing, pie
// titles and cell frames.
#include <cmath>

#include "chart/chart_pie_labels.h"
#include "chart/chartkit.h"

namespace zolt::test {
namespace {

// Pie geometry recomputed from the layout rules for a plot without labels
// or titles: the cell grid with the largest pies.
struct Grid {
  int cols = 0, cellWidth = 0, cellHeight = 0;
  double radius = 0;
  Grid(const MChart& c, int positions) {
    const int pw = c.DrawWidth - c.PlotLeft - c.PlotRight, ph = c.DrawHeight - c.PlotTop - c.PlotBottom - 1;
    for (int r = 1; r <= positions; ++r) {
      const int k = (positions + r - 1) / r;
      const double w = double(pw) / k, h = double(ph) / r;
      const double rad = 0.45 * std::min(w, h);
      if (w > 5 && h > 5 && rad > radius) {
        radius = rad;
        cols = k;
        cellWidth = int(w);
        cellHeight = int(h);
      }
    }
  }
  int rows(int positions) const { return (positions + cols - 1) / cols; }
  // The centre of the pie in a cell (row-major), with the cell width w.
  TPoint centre(const MChart& c, int cell, int w = 0) const {
    if (!w) w = cellWidth;
    return TPoint{c.PlotLeft + w / 2 + (cell % cols) * w, c.PlotTop + cellHeight / 2 + (cell / cols) * cellHeight};
  }
};

// The point at an angle (degrees clockwise from twelve o'clock) and a
// distance from a centre.
TPoint At(TPoint c, double degrees, double distance) {
  const double a = degrees * 3.141592654 / 180;
  return TPoint{int(c.x + distance * std::sin(a)), int(c.y - distance * std::cos(a))};
}

struct Pies : ChartKit {
  Pies() {
    chart->ChartType = kPieChart;
    chart->LegendPlace = kPlaceNone;
  }
  uint32_t at(TPoint p) const { return At(p.x, p.y); }
};

TEST(DrawSeriesPie, SlicesClockwiseInListOrder) {
  Pies k;
  k.Add({1});
  k.Add({1});
  k.Add({2});
  k.Draw(300, 300);
  MChart& c = *k.chart;
  const Grid g(c, 1);
  ASSERT_EQ(g.cols, 1);
  const TPoint o = g.centre(c, 0);
  auto it = c.SeriesList.begin();
  const uint32_t first = Px((*it++)->Colour), second = Px((*it++)->Colour), third = Px((*it)->Colour);
  // A quarter, a quarter, and the last series to the full turn.
  for (double a : {5.0, 45.0, 85.0}) EXPECT_EQ(k.at(At(o, a, g.radius * 0.6)), first) << a;
  for (double a : {95.0, 135.0, 175.0}) EXPECT_EQ(k.at(At(o, a, g.radius * 0.6)), second) << a;
  for (double a : {185.0, 270.0, 355.0}) EXPECT_EQ(k.at(At(o, a, g.radius * 0.6)), third) << a;
  // Nothing outside the circle.
  EXPECT_EQ(k.at(At(o, 45, g.radius + 3)), kWhite);
  // No axes on a pie chart.
  EXPECT_EQ(CountPx(k.Pixels(), kBlack, 0, 0, 300, 300), 0);
}

TEST(DrawSeriesPie, NegativeAndZeroValues) {
  {
    // A negative value has no slice and no part in the total.
    Pies k;
    k.Add({3});
    k.Add({-2});
    k.Add({1});
    k.Draw(300, 300);
    MChart& c = *k.chart;
    const Grid g(c, 1);
    const TPoint o = g.centre(c, 0);
    const uint32_t third = Px(c.SeriesList.back()->Colour);
    const uint32_t first = Px(c.SeriesList.front()->Colour);
    EXPECT_EQ(k.at(At(o, 265, g.radius * 0.6)), first);
    EXPECT_EQ(k.at(At(o, 275, g.radius * 0.6)), third);
  }
  {
    // Positions whose values are all 0 or below leave no pie and no gap.
    Pies k;
    k.Add({1, -1, 0, 2});
    k.Add({1, 0, 0, 2});
    k.Draw(800, 200);
    MChart& c = *k.chart;
    const Grid g(c, 4);
    ASSERT_EQ(g.cols, 4);
    EXPECT_NE(k.at(At(g.centre(c, 0), 90, g.radius / 2)), kWhite);
    EXPECT_NE(k.at(At(g.centre(c, 1), 90, g.radius / 2)), kWhite) << "the fourth position in the second cell";
    EXPECT_EQ(k.at(g.centre(c, 2)), kWhite);
    EXPECT_EQ(k.at(g.centre(c, 3)), kWhite);
  }
}

TEST(DrawSeriesPie, AnOnlyValueIsAFullCircle) {
  Pies k;
  k.Add({0, 5});
  k.Add({4, 0});
  k.Draw(400, 200);
  MChart& c = *k.chart;
  const Grid g(c, 2);
  for (int cell = 0; cell < 2; ++cell) {
    const uint32_t colour = Px(cell == 0 ? c.SeriesList.back()->Colour : c.SeriesList.front()->Colour);
    for (double a : {0.0, 90.0, 180.0, 270.0}) EXPECT_EQ(k.at(At(g.centre(c, cell), a, g.radius - 2)), colour);
  }
}

TEST(DrawSeriesPie, OneRowWhenWideTwoByThreeInASquare) {
  {
    Pies k;
    k.Add({1, 2, 3, 4, 5});
    k.Draw(1000, 250);
    MChart& c = *k.chart;
    const Grid g(c, 5);
    EXPECT_EQ(g.cols, 5);
    for (int cell = 0; cell < 5; ++cell) EXPECT_NE(k.at(At(g.centre(c, cell), 90, g.radius * 0.8)), kWhite) << cell;
  }
  {
    Pies k;
    k.Add({1, 2, 3, 4, 5});
    k.Draw(400, 400);
    MChart& c = *k.chart;
    const Grid g(c, 5);
    EXPECT_EQ(g.cols, 3);
    EXPECT_EQ(g.rows(5), 2);
    // The second row holds the last two, in the first two cells.
    for (int cell = 0; cell < 5; ++cell) EXPECT_NE(k.at(At(g.centre(c, cell), 90, g.radius * 0.8)), kWhite) << cell;
    EXPECT_EQ(k.at(g.centre(c, 5)), kWhite);
  }
}

TEST(DrawSeriesPie, ALastRowShortOfPiesSpreadsOut) {
  // Seven pies in a square: three rows of three, the last pie alone in a
  // cell as wide as the plot.
  Pies k;
  k.Add({1, 2, 3, 4, 5, 6, 7});
  k.Draw(400, 400);
  MChart& c = *k.chart;
  const Grid g(c, 7);
  ASSERT_EQ(g.cols, 3);
  const int wide = c.DrawWidth - c.PlotLeft - c.PlotRight;
  const TPoint last = g.centre(c, 6, wide);
  EXPECT_EQ(last.x, 16 + wide / 2);
  for (double a : {0.0, 90.0, 180.0, 270.0}) EXPECT_NE(k.at(At(last, a, g.radius * 0.8)), kWhite) << a;
  EXPECT_EQ(k.at(g.centre(c, 6)), kWhite);
  // A last row one pie short of full keeps the cells of the rows above.
  Pies three;
  three.Add({1, 2, 3});
  three.Draw(400, 400);
  const Grid g3(*three.chart, 3);
  ASSERT_EQ(g3.cols, 2);
  EXPECT_NE(three.at(g3.centre(*three.chart, 2)), kWhite);
}

TEST(DrawSeriesPie, ARowEndingWithTheLastPieWidensNothing) {
  // Four pies in a square: the second row ends with the last pie, leaving
  // none to spread (it used to divide by zero).
  Pies k;
  k.Add({1, 2, 3, 4});
  k.Add({4, 3, 2, 1});
  k.Draw(400, 400);
  MChart& c = *k.chart;
  const Grid g(c, 4);
  ASSERT_EQ(g.cols, 2);
  for (int cell = 0; cell < 4; ++cell) EXPECT_NE(k.at(At(g.centre(c, cell), 45, g.radius * 0.5)), kWhite) << cell;
}

TEST(PieLabels, Texts) {
  MChartSeries s;
  s.Caption = "Apples";
  EXPECT_EQ(PieLabelText(s, 1, 4, kStylePiePercents), "25.0%");
  EXPECT_EQ(PieLabelText(s, 1, 4, kStylePiePercents | kStylePieNames), "Apples 25.0%");
  EXPECT_EQ(PieLabelText(s, 1.5, 4, kStylePieValues), "1.5");
  EXPECT_EQ(PieLabelText(s, 1, 3, kStylePiePercents | kStylePieNames | kStylePieValues), "Apples 1 33.3%");
  EXPECT_EQ(PieLabelText(s, 1, 3, 0), "");
  EXPECT_EQ(PieLabelText(s, 2, 3, kStylePiePercents), "66.7%");
  // Long names are cut at 99 characters, and nothing follows 90.
  s.Caption = std::string(120, 'n');
  EXPECT_EQ(PieLabelText(s, 1, 4, kStylePieNames | kStylePiePercents), std::string(99, 'n'));
  s.Caption = std::string(87, 'n');
  EXPECT_EQ(PieLabelText(s, 1, 4, kStylePieNames | kStylePieValues | kStylePiePercents),
            std::string(87, 'n') + " 1 25.0%");
  s.Caption = std::string(88, 'n');
  EXPECT_EQ(PieLabelText(s, 1, 4, kStylePieNames | kStylePieValues | kStylePiePercents),
            std::string(88, 'n') + " 1");
  s.Caption.reset();
  EXPECT_EQ(PieLabelText(s, 1, 4, kStylePieNames | kStylePiePercents), "25.0%");
}

TEST(PieLabels, Spacing) {
  const int lh = 10, hh = 60;
  // Far enough apart: unchanged.
  std::vector<int> tops = {-40, -20, 0, 30};
  SpacePieLabelsDownwards(tops, lh, hh);
  EXPECT_EQ(tops, (std::vector<int>{-40, -20, 0, 30}));
  // Crowded above the centre: the earlier ones move up.
  tops = {-20, -18, -16};
  SpacePieLabelsDownwards(tops, lh, hh);
  EXPECT_EQ(tops, (std::vector<int>{-36, -26, -16}));
  // Crowded below: each goes a line under the previous one, held at the
  // lower limit hh - lh - 1 = 49, pushing the others up.
  tops = {40, 42, 44, 46};
  SpacePieLabelsDownwards(tops, lh, hh);
  EXPECT_EQ(tops, (std::vector<int>{19, 29, 39, 49}));
  // The left side mirrors it: labels going up.
  tops = {40, 38, 36};
  SpacePieLabelsUpwards(tops, lh, hh);
  EXPECT_EQ(tops, (std::vector<int>{49, 39, 29}));
  for (auto* space : {&SpacePieLabelsDownwards, &SpacePieLabelsUpwards}) {
    tops = {0, 0, 0, 0, 0};
    (*space)(tops, lh, hh);
    for (std::size_t j = 1; j < tops.size(); ++j) EXPECT_GE(std::abs(tops[j] - tops[j - 1]), lh);
  }
}

TEST(DrawSeriesPie, LabelsBesideTheirSlices) {
  Pies k;
  MChart& c = *k.chart;
  c.Style = kStylePiePercents;
  k.Add({1});
  k.Add({1});
  const PixMap& pm = k.Draw(400, 300);
  // One pie; the right half's label right of it, the left half's left.
  c.SetLegendFont();
  const int tw = k.Width("50.0%");
  const int cx = c.PlotLeft + (c.DrawWidth - c.PlotLeft - c.PlotRight) / 2;
  const int cy = c.PlotTop + (c.DrawHeight - c.PlotTop - c.PlotBottom - 1) / 2;
  const Box right = InkBox(pm, cx + 1, cy - 20, 400, cy + 20, kWhite);
  const Box left = InkBox(pm, 0, cy - 20, cx - 1, cy + 20, kWhite);
  ASSERT_FALSE(right.empty());
  ASSERT_FALSE(left.empty());
  // The text plus its leader line beyond the circle.
  EXPECT_GE(right.right - cx, tw);
  EXPECT_GE(cx - left.left, tw);
  // Labels enabled on a pie with no room for one line: nothing is drawn.
  const PixMap& tiny = k.Draw(200, 40);
  EXPECT_FALSE(Inked(tiny, 0, 0, 200, 40));
}

TEST(DrawSeriesPie, TitlesAndFrames) {
  Pies k;
  MChart& c = *k.chart;
  c.Style = kStyleBox;
  c.XLabels = {"one", "two"};
  k.Add({1, 2});
  const PixMap& pm = k.Draw(400, 200);
  c.SetAxisFont();
  const int band = c.Canvas->TextHeight("MyMy") + 2;
  // Two cells side by side, framed from top to bottom.
  const int pw = 400 - 32, ph = 200 - 32 - 1;
  const int w = pw / 2;
  for (int cell = 0; cell < 2; ++cell) {
    const int left = 16 + cell * w;
    EXPECT_EQ(pm.at(left, 16 + ph / 2), kBlack) << cell;
    EXPECT_EQ(pm.at(left + w / 2, 16), kBlack) << cell;
    // The title under the pie, centred on it.
    const double radius = std::max(0.45 * std::min(double(w), double(ph) - band), 0.0);
    const int half = (ph - band) / 2;
    const int top = 16 + half + int(std::min(band + radius, double(half)));
    const Box title = InkBox(pm, left + 1, top, left + w - 1, top + band, kWhite);
    ASSERT_FALSE(title.empty()) << cell;
    EXPECT_NEAR((title.left + title.right) / 2.0, left + w / 2, 2) << cell;
  }
}

}  // namespace
}  // namespace zolt::test
