// Golden pictures in the test font, each checked by probes at points the
// layout and drawing rules determine and against its stored picture: a line
// chart with title and legend, a bar chart with category labels, a stacked
// bar, candles, the fourteen markers at two sizes, a left legend, turned
// labels and pies.
#include <cmath>

#include "chart/chartkit.h"

namespace zolt::test {
namespace {

constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x008000;  // pixels of series 0, 1, 2

// Legend geometry in the legend font of the last drawing.
struct LegendFont {
  int lh, mw, rh;
  explicit LegendFont(ChartKit& k) {
    k.chart->SetLegendFont();
    lh = k.Canvas().TextHeight("MyMy");
    mw = k.Width("M");
    rh = lh * 3 / 2;
  }
};

TEST(Golden, LineChartWithTitleAndLegend) {
  ChartKit k;
  MChart& c = *k.chart;
  c.Title = "Sales";
  MChartSeries& a = k.Add({1, 4, 2, 8, 5, 7});
  a.Caption = "First";
  MChartSeries& b = k.Add({3, 3, 5, 1, 2, 6});
  b.Caption = "Second";
  b.MarkerSet = true;
  const PixMap& pm = k.Draw(400, 300);
  ASSERT_EQ(Px(a.Colour), kBlue);
  ASSERT_EQ(Px(b.Colour), kRed);
  // The first series passes through its points (a line stops short of its
  // end, the next one starts there).
  // (The first lies on the y axis, drawn over it.)
  for (int i = 1; i < 5; ++i) EXPECT_EQ(pm.at(c.UserXtoPixels(i), c.UserYtoPixels(a.YValues[i])), kBlue) << i;
  // The second has its triangles: the lower left corner of each.
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(pm.at(c.UserXtoPixels(i) - 3, c.UserYtoPixels(b.YValues[i]) + 3), kRed) << i;
  // The x axis along 0.
  EXPECT_EQ(pm.at(c.UserXtoPixels(2.5), c.UserYtoPixels(0)), kBlack);
  // The title centred in its band at the top.
  const Box title = InkBox(pm, 0, 16, 400, 16 + 18);
  EXPECT_NEAR((title.left + title.right) / 2.0, (400 + 16 - 16) / 2, 2);
  EXPECT_GE(title.top, 16 + 2);
  // The legend's two entries centred over the plot in the band above it.
  const LegendFont g(k);
  const int ew = 6 * g.mw + k.Width("Second");
  const int x0 = c.UserXtoPixels(2.5) - 2 * ew / 2, y0 = c.UserYtoPixels(8) - (g.rh / 2 + g.rh);
  EXPECT_EQ(y0, 16 + 18) << "under the title";
  EXPECT_EQ(pm.at(x0 + g.mw, y0 + 2 * g.rh / 3), kBlue);
  EXPECT_EQ(pm.at(x0 + ew + g.mw, y0 + 2 * g.rh / 3), kRed);
  EXPECT_EQ(pm.at(x0 + ew + 5 * g.mw / 2 - 3, y0 + 2 * g.rh / 3 + 3), kRed) << "the marker in the legend";
  EXPECT_TRUE(MatchesGolden(pm, "line_title_legend"));
}

TEST(Golden, BarChartWithCategoryLabels) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kBarChart;
  c.Style = kStyleBox | kStyleGridMajorX;
  c.XLabels = {"Jan", "Feb", "Mar"};
  k.Add({3, 5, 2, 6}).Caption = "Rain";
  const PixMap& pm = k.Draw(400, 300);
  c.SetAxisFont();
  const int axis = c.UserYtoPixels(0);
  for (int i = 0; i < 4; ++i) {
    const int x = c.UserXtoPixels(i + 1);
    // Each bar from i + 0.6 to i + 1.4, up from 0.
    EXPECT_EQ(pm.at(x, c.UserYtoPixels(1)), kBlue) << i;
    EXPECT_EQ(pm.at(c.UserXtoPixels(i + 0.62), c.UserYtoPixels(1)), kBlue) << i;
    EXPECT_EQ(pm.at(c.UserXtoPixels(i + 0.55), c.UserYtoPixels(1)), kWhite) << i;
    // No tick mark; a label below.
    EXPECT_EQ(CountPx(pm, kBlack, x - 1, axis + 1, x + 2, axis + c.MajorTickLength), 0) << i;
    EXPECT_FALSE(InkBox(pm, x - 15, axis + c.MajorTickLength, x + 15, axis + c.MajorTickLength + 12).empty());
    // Grid lines half a step after each labelled position.
    EXPECT_EQ(pm.at(c.UserXtoPixels(i + 1.5), c.UserYtoPixels(0.5)), kBlack) << i;
  }
  EXPECT_TRUE(MatchesGolden(pm, "bar_labels"));
}

TEST(Golden, StackedThreeMinusTwoFour) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kStackedBarChart;
  k.Add({3});
  k.Add({-2});
  k.Add({4});
  const PixMap& pm = k.Draw(300, 300);
  const int x = c.UserXtoPixels(1);
  // Blocks 0 to 3, 0 to -2 and 3 to 7.
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(1.5)), kBlue);
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(-1)), kRed);
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(5)), kGreen);
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(3)), kBlue);
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(3) - 1), kGreen);
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(7) - 1), kWhite);
  EXPECT_EQ(pm.at(x, c.UserYtoPixels(-2)), kWhite);
  // The bar covers B / 100 of its slot around position 1.
  EXPECT_EQ(pm.at(c.UserXtoPixels(0.62), c.UserYtoPixels(5)), kGreen);
  EXPECT_EQ(pm.at(c.UserXtoPixels(0.58), c.UserYtoPixels(5)), kWhite);
  EXPECT_TRUE(MatchesGolden(pm, "stacked"));
}

TEST(Golden, Candles) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kCandleChart;
  c.LegendPlace = kPlaceNone;
  // Rising (open 5, close 8), falling (8 to 5), flat (6).
  MChartSeries& s = k.Add({8, 5, 6}, {1, 2, 3});
  s.OpenValues.assign({5, 8, 6});
  s.HighValues.assign({9, 9, 7});
  s.LowValues.assign({4, 4, 5});
  // A hidden series widens the x scale to 0 .. 4.
  k.Add({4, 9}, {0, 4}).Visible = false;
  const PixMap& pm = k.Draw(600, 600);
  ASSERT_EQ(c.MinorTickLength, 4);
  const int t = 4;
  const int rising = c.UserXtoPixels(1), falling = c.UserXtoPixels(2), flat = c.UserXtoPixels(3);
  const int mid = c.UserYtoPixels(6.5);
  // A hollow body outlined in the series' colour, over the high-low line.
  EXPECT_EQ(pm.at(rising - t, mid), kBlue);
  EXPECT_EQ(pm.at(rising + t - 1, mid), kBlue);
  EXPECT_EQ(pm.at(rising - t + 2, mid), kWhite);
  EXPECT_EQ(pm.at(rising, mid), kWhite);
  EXPECT_EQ(pm.at(rising, c.UserYtoPixels(8.5)), kBlue);
  EXPECT_EQ(pm.at(rising, c.UserYtoPixels(4.5)), kBlue);
  // A body filled in the series' colour.
  EXPECT_EQ(pm.at(falling - t + 2, mid), kBlue);
  EXPECT_EQ(pm.at(falling + t, mid), kWhite);
  // A flat line at 6 across the body's width.
  EXPECT_EQ(pm.at(flat - t, c.UserYtoPixels(6)), kBlue);
  EXPECT_EQ(pm.at(flat + t - 1, c.UserYtoPixels(6)), kBlue);
  EXPECT_EQ(pm.at(flat - t, c.UserYtoPixels(6) - 2), kWhite);
  EXPECT_EQ(pm.at(flat, c.UserYtoPixels(6.8)), kBlue);
  EXPECT_TRUE(MatchesGolden(pm, "candles"));
}

TEST(Golden, FourteenMarkersAtTwoSizes) {
  for (auto [height, s, name] : {std::tuple{180, 2, "markers_small"}, {650, 5, "markers_large"}}) {
    ChartKit k;
    MChart& c = *k.chart;
    c.ChartType = kScatterChart;
    c.LegendPlace = kPlaceNone;
    for (int m = 1; m <= 14; ++m) {
      MChartSeries& series = k.Add({double(m)}, {double(m)});
      series.Marker = CH_MARKERTYPE(m);
      series.FillMarker = true;
      // The fourteenth series' colour is random: the picture takes a fixed
      // one.
      if (m == 14) series.Colour = 0x404040;
    }
    const PixMap& pm = k.Draw(500, height);
    auto it = c.SeriesList.begin();
    for (int m = 1; m <= 14; ++m, ++it) {
      const int x = c.UserXtoPixels(m), y = c.UserYtoPixels(m);
      const uint32_t colour = Px((*it)->Colour);
      // Every marker has its ink in its series' colour, within the reach
      // its size allows (d = 10 s / 7 for the crosses).
      const int reach = 10 * s / 7 + 1;
      const Box ink = InkBox(pm, x - reach - 3, y - reach - 3, x + reach + 4, y + reach + 4);
      EXPECT_GE(ink.left, x - reach) << m;
      EXPECT_LE(ink.right, x + reach + 1) << m;
      EXPECT_GT(CountPx(pm, colour, x - reach, y - reach, x + reach + 1, y + reach + 1), 0) << m;
      // The plus sign's arms reach s each way.
      if (m == 1) {
        EXPECT_EQ(ink.left, x - s);
        EXPECT_EQ(ink.right, x + s + 1);
      }
    }
    EXPECT_TRUE(MatchesGolden(pm, name));
  }
}

TEST(Golden, LeftLegend) {
  ChartKit k;
  MChart& c = *k.chart;
  c.LegendPlace = kPlaceLeft;
  k.Add({1, 5, 3, 4}).Caption = "North";
  k.Add({2, 2, 4, 1}).Caption = "South-west";
  const PixMap& pm = k.Draw(400, 300);
  const LegendFont g(k);
  const int ew = 6 * g.mw + k.Width("South-west");
  // The plot starts the legend's width, then the y labels' band, in.
  c.SetAxisFont();
  EXPECT_EQ(c.PlotLeft, 16 + ew + 5 + k.Width("5") + 2);
  const int y0 = c.UserYtoPixels((c.YScale.min + c.YScale.max) / 2) - g.rh;
  EXPECT_EQ(pm.at(16 + g.mw, y0 + 2 * g.rh / 3), kBlue);
  EXPECT_EQ(pm.at(16 + g.mw, y0 + g.rh + 2 * g.rh / 3), kRed);
  const Box captions = InkBox(pm, 16 + 5 * g.mw - 1, y0, 16 + ew + 1, y0 + 2 * g.rh);
  EXPECT_NEAR(captions.left, 16 + 5 * g.mw, 1);
  EXPECT_LE(captions.right, 16 + ew);
  EXPECT_TRUE(MatchesGolden(pm, "legend_left"));
}

TEST(Golden, LabelsTurnedBy45Degrees) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kBarChart;
  c.LegendPlace = kPlaceNone;
  c.XLabels = {std::string(30, 'A'), std::string(30, 'B')};
  k.Add({2, 3});
  const PixMap& pm = k.Draw(400, 300);
  ASSERT_EQ(c.XLabelAngle, 45);
  c.SetAxisFont();
  const int th = c.Canvas->TextHeight("MyMy"), w = k.Width(c.XLabels[0].c_str());
  EXPECT_EQ(c.XLabelHeight, int(th + w / 1.414));
  const int ly = c.UserYtoPixels(0) + c.MajorTickLength;
  for (int i = 1; i <= 2; ++i) {
    // The text runs up to the right and ends under its bar's position.
    const int x = c.UserXtoPixels(i);
    const Box ink = InkBox(pm, x - 150, ly, x + 10, 300);
    ASSERT_FALSE(ink.empty()) << i;
    EXPECT_LE(ink.right, x + 2) << i;
    EXPECT_GE(ink.right, x - th) << i;
    EXPECT_GE(ink.top, ly + 1) << i;
    EXPECT_LE(ink.top, ly + th) << i;
    EXPECT_GE(ink.left, x - int((th + w) / 1.414) - 2) << i;
    EXPECT_LE(ink.bottom, ly + 3 + int((w + th) / 1.414)) << i;
    EXPECT_GE(ink.bottom, ly + int(w / 1.414)) << i;
  }
  EXPECT_TRUE(MatchesGolden(pm, "labels_45"));
}

TEST(Golden, Pies) {
  for (auto [width, height, name] : {std::tuple{800, 260, "pies_wide"}, {400, 400, "pies_square"}}) {
    ChartKit k;
    MChart& c = *k.chart;
    c.ChartType = kPieChart;
    c.Style = kStyleBox;
    k.Add({1, 2, 3, 4, 5}).Caption = "Apples";
    k.Add({3, 1, 2, 1, 1}).Caption = "Pears";
    const PixMap& pm = k.Draw(width, height);
    const int pw = width - c.PlotLeft - c.PlotRight, ph = height - c.PlotTop - c.PlotBottom - 1;
    const int cols = width > height ? 5 : 3;
    const int w = pw / cols, h = ph / (width > height ? 1 : 2);
    for (int i = 0; i < 5; ++i) {
      const int cx = c.PlotLeft + w / 2 + (i % cols) * w, cy = c.PlotTop + h / 2 + (i / cols) * h;
      // Apples from twelve o'clock clockwise, Pears closing the circle.
      const double r = 0.3 * std::min(w, h);
      EXPECT_EQ(pm.at(cx + int(r * std::sin(0.2)), cy - int(r * std::cos(0.2))), kBlue) << name << i;
      EXPECT_EQ(pm.at(cx - int(r * std::sin(0.2)), cy - int(r * std::cos(0.2))), kRed) << name << i;
      // The cell's frame.
      EXPECT_EQ(pm.at(c.PlotLeft + (i % cols) * w, cy), kBlack) << name << i;
    }
    EXPECT_TRUE(MatchesGolden(pm, name));
  }
}

}  // namespace
}  // namespace zolt::test
