// Series drawn by type: bars side by side and on their x values, areas,
// stairs, hilo ticks, horizontal and stacked bars, mixed charts, hidden and
// disabled series, line types, monochrome and the alternate scale.
#include "chart/chartkit.h"

namespace zolt::test {
namespace {

constexpr uint32_t kBlue = 0x0000FF, kRed = 0xFF0000, kGreen = 0x008000;  // pixels of series 0, 1, 2

struct Drawn : ChartKit {
  explicit Drawn(int type) {
    chart->ChartType = type;
    chart->LegendPlace = kPlaceNone;
  }
  int X(double v) { return chart->UserXtoPixels(v); }
  int Y(double v) { return chart->UserYtoPixels(v); }
};

TEST(DrawSeriesBar, TwoSeriesSideBySide) {
  Drawn k(kBarChart);
  k.Add({3, 4, 5});
  k.Add({2, 5, 1});
  const PixMap& pm = k.Draw(400, 300);
  for (int i = 0; i < 3; ++i) {
    // The first from i + 0.6 to i + 1.0, the second from i + 1.0 to i + 1.4.
    EXPECT_EQ(pm.at(k.X(i + 0.8), k.Y(0.5)), kBlue) << i;
    EXPECT_EQ(pm.at(k.X(i + 1.2), k.Y(0.5)), kRed) << i;
    EXPECT_EQ(pm.at(k.X(i + 0.55), k.Y(0.5)), kWhite) << i;
    EXPECT_EQ(pm.at(k.X(i + 1.45), k.Y(0.5)), kWhite) << i;
  }
  // Heights from 0 to the value.
  EXPECT_EQ(pm.at(k.X(0.8), k.Y(2.9)), kBlue);
  EXPECT_EQ(pm.at(k.X(0.8), k.Y(3.1)), kWhite);
}

TEST(DrawSeriesBar, BarsOnTheirXValues) {
  Drawn k(kBarChart);
  k.Add({3, 4, 5}, {5, 10, 20});
  const PixMap& pm = k.Draw(400, 300);
  MChart& c = *k.chart;
  // A slot of (x max - x min) / 10, the bar B / 100 of it, centred on x.
  const double u = (c.XScale.max - c.XScale.min) / 10;
  ASSERT_EQ(c.XScale.min, 5) << "the scale of the x values";
  for (double x : {10.0, 20.0}) {
    EXPECT_EQ(pm.at(k.X(x), k.Y(1)), kBlue) << x;
    EXPECT_EQ(pm.at(k.X(x - 0.35 * u), k.Y(1)), kBlue) << x;
    EXPECT_EQ(pm.at(k.X(x + 0.45 * u), k.Y(1)), kWhite) << x;
    EXPECT_EQ(pm.at(k.X(x - 0.45 * u), k.Y(1)), kWhite) << x;
  }
  // The first bar is centred on the plot's edge.
  EXPECT_EQ(pm.at(k.X(5 + 0.35 * u), k.Y(1)), kBlue);
}

TEST(DrawSeries, MixedLineOverAndUnderBars) {
  // A mixed chart of two bar series and a line: the bars share each
  // position; the line comes between them in list order.
  Drawn k(kMixedChart);
  k.Add({4, 4, 4}).SeriesType = kBarChart;
  k.Add({2, 2, 2}).SeriesType = kLineChart;
  k.Add({3, 3, 3}, {}).SeriesType = kBarChart;
  const PixMap& pm = k.Draw(400, 300);
  EXPECT_EQ(pm.at(k.X(1.8), k.Y(1)), kBlue);
  EXPECT_EQ(pm.at(k.X(2.2), k.Y(1)), kGreen);
  // The line (drawn after the first bar series) over the blue bar, under
  // the green one.
  EXPECT_EQ(pm.at(k.X(1.8), k.Y(2)), kRed);
  EXPECT_EQ(pm.at(k.X(2.2), k.Y(2)), kGreen);
}

TEST(DrawSeries, AreaStairAndHiLo) {
  {
    Drawn k(kAreaChart);
    k.Add({2, 6, 4});
    const PixMap& pm = k.Draw(400, 300);
    EXPECT_EQ(pm.at(k.X(1), k.Y(3)), kBlue) << "under the line";
    EXPECT_EQ(pm.at(k.X(0.5), k.Y(1)), kBlue);
    EXPECT_EQ(pm.at(k.X(0.5), k.Y(5)), kWhite) << "above it";
    EXPECT_EQ(pm.at(k.X(1.5), k.Y(5.5)), kWhite);
  }
  {
    Drawn k(kStairChart);
    k.Add({2, 6, 4});
    const PixMap& pm = k.Draw(400, 300);
    // Across at the old value, then up or down to the new one.
    EXPECT_EQ(pm.at(k.X(0.5), k.Y(2)), kBlue);
    EXPECT_EQ(pm.at(k.X(1), k.Y(4)), kBlue);
    EXPECT_EQ(pm.at(k.X(1.5), k.Y(6)), kBlue);
    EXPECT_EQ(pm.at(k.X(0.5), k.Y(4)), kWhite) << "no diagonal";
  }
  {
    Drawn k(kHiLoChart);
    MChartSeries& s = k.Add({6, 3}, {1, 2});
    k.chart->XMinorTicks = {0, 3};  // room either side
    s.OpenValues.assign({4, 5});
    s.HighValues.assign({8, 7});
    s.LowValues.assign({2, 1});
    const PixMap& pm = k.Draw(400, 300);
    const int t = k.chart->MinorTickLength;
    ASSERT_GE(t, 2);
    for (int i = 0; i < 2; ++i) {
      const int x = k.X(i + 1);
      // High to low; the open tick to the left, the close tick to the
      // right.
      EXPECT_EQ(pm.at(x, k.Y(s.HighValues[i] - 0.2)), kBlue) << i;
      EXPECT_EQ(pm.at(x - 1, k.Y(s.OpenValues[i])), kBlue) << i;
      EXPECT_EQ(pm.at(x + 1, k.Y(s.OpenValues[i])), kWhite) << i;
      EXPECT_EQ(pm.at(x + 1, k.Y(s.YValues[i])), kBlue) << i;
      EXPECT_EQ(pm.at(x - 1, k.Y(s.YValues[i])), kWhite) << i;
    }
  }
}

TEST(DrawSeries, HorizontalBars) {
  {
    Drawn k(kHorizBarChart);
    k.Add({3, -2});
    k.Add({1, 2});
    const PixMap& pm = k.Draw(400, 300);
    // Position i between i + 0.6 and i + 1.0 for the first, up to 1.4 for
    // the second, from the intercept to the value.
    EXPECT_EQ(pm.at(k.X(2.5), k.Y(0.8)), kBlue);
    EXPECT_EQ(pm.at(k.X(3.5), k.Y(0.8)), kWhite);
    EXPECT_EQ(pm.at(k.X(-1), k.Y(1.8)), kBlue);
    EXPECT_EQ(pm.at(k.X(0.5), k.Y(1.2)), kRed);
    EXPECT_EQ(pm.at(k.X(1.5), k.Y(2.2)), kRed);
  }
  {
    Drawn k(kHorizStackedBarChart);
    k.Add({3});
    k.Add({-2});
    k.Add({4});
    const PixMap& pm = k.Draw(400, 300);
    EXPECT_EQ(pm.at(k.X(1.5), k.Y(1)), kBlue);
    EXPECT_EQ(pm.at(k.X(-1), k.Y(1)), kRed);
    EXPECT_EQ(pm.at(k.X(5), k.Y(1)), kGreen);
    EXPECT_EQ(pm.at(k.X(5), k.Y(1.45)), kWhite);
  }
}

TEST(DrawSeries, HiddenAndDisabledSeries) {
  Drawn k(kLineChart);
  k.chart->LegendPlace = kPlaceTop;
  k.Add({1, 2, 3});
  MChartSeries& hidden = k.Add({0, 0, 9});
  hidden.Visible = false;
  hidden.Caption = "hidden";
  MChartSeries& off = k.Add({5, 5, 5});
  off.Enabled = false;
  off.Caption = "off";
  const PixMap& pm = k.Draw(400, 300);
  EXPECT_EQ(k.chart->YScale.max, 10) << "the hidden one shapes the scale";
  EXPECT_EQ(k.chart->PlotTop, 16) << "no legend entry";
  EXPECT_EQ(CountPx(pm, kRed, 0, 0, 400, 300), 0);
  EXPECT_EQ(CountPx(pm, kGreen, 0, 0, 400, 300), 0);
  EXPECT_GT(CountPx(pm, kBlue, 0, 0, 400, 300), 0);
}

TEST(DrawSeries, PensFillsAndMonochrome) {
  // A line type given explicitly dashes the line; without it, solid.
  Drawn k(kLineChart);
  MChartSeries& s = k.Add({5, 5});
  s.LineType = psDot;
  const PixMap& solid = k.Draw(400, 300);
  const int y = k.Y(5), from = k.X(0.1), to = k.X(0.9);
  EXPECT_EQ(CountPx(solid, kBlue, from, y, to, y + 1), to - from);
  s.LineTypeSet = true;
  const PixMap& dotted = k.Draw(400, 300);
  const int dots = CountPx(dotted, kBlue, from, y, to, y + 1);
  EXPECT_GT(dots, 0);
  EXPECT_LT(dots, to - from);
  // Wider lines.
  s.LineTypeSet = false;
  s.LineWidth = 3;
  const PixMap& wide = k.Draw(400, 300);
  EXPECT_EQ(wide.at(k.X(0.5), y + 2), kBlue);

  // Monochrome: the foreground colour, fills by their patterns.
  Drawn m(kBarChart);
  m.chart->Monochrome = 1;
  m.chart->ForeColour = 0x404040;
  m.Add({5, 5});
  const PixMap& mono = m.Draw(400, 300);
  const int inBar = CountPx(mono, Px(0x404040), m.X(0.8), m.Y(4), m.X(1.2), m.Y(1));
  const int all = (m.X(1.2) - m.X(0.8)) * (m.Y(1) - m.Y(4));
  EXPECT_GT(inBar, 0);
  EXPECT_LT(inBar, all) << "a hatched fill";
  EXPECT_EQ(CountPx(mono, kBlue, 0, 0, 400, 300), 0);
}

TEST(DrawSeries, AlternateScale) {
  Drawn k(kLineChart);
  k.Add({1, 2, 3});
  MChartSeries& alt = k.Add({100, 200, 300});
  alt.UseAltScale = true;
  const PixMap& pm = k.Draw(400, 300);
  MChart& c = *k.chart;
  EXPECT_EQ(c.ShowYAltAxis, 1);
  c.UseAltScale = 1;
  const int y = c.UserYtoPixels(200);
  c.UseAltScale = 0;
  EXPECT_EQ(pm.at(k.X(1), y), kRed);
  EXPECT_EQ(c.UseAltScale, 0) << "back to 0 after the drawing";
}

}  // namespace
}  // namespace zolt::test
