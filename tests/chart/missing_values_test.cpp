// Missing values (-1.7E308, what a Grid reads for a cell without a number,
// and anything below it): they widen no range, so a chart with one scales
// as if the point were not there and still draws its axes and the other
// points; the missing point itself is not drawn, and a line or area is
// broken there.
#include <cmath>
#include <limits>

#include "chart/chartkit.h"

namespace zolt::test {
namespace {

constexpr double M = -1.7e308;
constexpr uint32_t kFirstPx = 0x0000FF, kSecondPx = 0xFF0000;  // pixels of series 0 and 1

struct MissingChart : ChartKit {
  explicit MissingChart(int type) {
    chart->ChartType = type;
    chart->LegendPlace = kPlaceNone;
  }
  int X(double v) { return chart->UserXtoPixels(v); }
  int Y(double v) { return chart->UserYtoPixels(v); }
};

TEST(MissingValues, RangesLeaveThemOut) {
  MChartSeries s;
  s.YValues.assign({3, M, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), 7});
  s.XValues.assign({M, 1, 2, 3, 4});
  s.HighValues.assign({M, 9});
  double lo, hi;
  ASSERT_EQ(s.GetYRange(&lo, &hi), kChartOK);
  EXPECT_EQ(lo, 3);
  EXPECT_EQ(hi, 9);
  ASSERT_EQ(s.GetXRange(&lo, &hi), kChartOK);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 4);
  // Nothing but missing values: the empty range's starting ends.
  s.YValues.assign({M, M});
  s.HighValues.reset();
  ASSERT_EQ(s.GetYRange(&lo, &hi), kChartOK);
  EXPECT_EQ(lo, kChartBig);
  EXPECT_EQ(hi, -kChartBig);
  // A value just above the marker is a value.
  EXPECT_FALSE(IsMissingValue(-1.6e308));
  EXPECT_TRUE(IsMissingValue(M));
}

// Each type with the third of five points missing: the same scales as with
// that point at a value inside the others' range, the y axis shown, the
// other points drawn and nothing where the missing one would be.
TEST(MissingValues, EachTypeScalesAndDrawsWithoutThePoint) {
  const struct {
    int type;
    const char* name;
  } types[] = {{kLineChart, "line"},   {kScatterChart, "scatter"}, {kBarChart, "bar"},
               {kStairChart, "stair"}, {kAreaChart, "area"},       {kHorizBarChart, "horizbar"},
               {kStackedBarChart, "stackedbar"}};
  for (const auto& t : types) {
    MissingChart with(t.type), without(t.type);
    with.Add({3, 1, M, 2, 5});
    without.Add({3, 1, 2, 2, 5});
    if (t.type == kStackedBarChart) {
      with.Add({1, 1, 1, 1, 1});
      without.Add({1, 1, 1, 1, 1});
    }
    const PixMap& pm = with.Draw(400, 300);
    without.Draw(400, 300);
    const MChart &a = *with.chart, &b = *without.chart;
    EXPECT_EQ(a.XScale.min, b.XScale.min) << t.name;
    EXPECT_EQ(a.XScale.max, b.XScale.max) << t.name;
    EXPECT_EQ(a.YScale.min, b.YScale.min) << t.name;
    EXPECT_EQ(a.YScale.max, b.YScale.max) << t.name;
    EXPECT_EQ(a.ShowYAxis, 1) << t.name;
    // The axes: the x axis's line under the plot in the axis colour.
    EXPECT_GT(CountPx(pm, kBlack, a.PlotLeft, 0, a.DrawWidth - a.PlotRight, a.DrawHeight), 100) << t.name;
    if (t.type == kHorizBarChart) {
      // Categories run up the y axis: category 3 has no bar, 2 and 4 have.
      EXPECT_EQ(CountPx(pm, kFirstPx, 0, with.Y(3.4), 400, with.Y(2.6)), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, 0, with.Y(2.4), 400, with.Y(1.6)), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, 0, with.Y(4.4), 400, with.Y(3.6)), 0) << t.name;
      continue;
    }
    // Point i sits at x i + 1 on a category axis, at i elsewhere.
    const double shift = t.type == kBarChart || t.type == kStackedBarChart ? 1 : 0;
    const int x1 = with.X(1 + shift), x2 = with.X(2 + shift), x3 = with.X(3 + shift);
    if (t.type == kBarChart || t.type == kStackedBarChart) {
      EXPECT_EQ(CountPx(pm, kFirstPx, (x1 + x2) / 2, 0, (x2 + x3) / 2, 300), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, 0, 0, (x1 + x2) / 2, 300), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, (x2 + x3) / 2, 0, 400, 300), 0) << t.name;
      if (t.type == kStackedBarChart) {
        EXPECT_GT(CountPx(pm, kSecondPx, (x1 + x2) / 2, 0, (x2 + x3) / 2, 300), 0);
      }
    } else if (t.type == kScatterChart) {
      EXPECT_EQ(CountPx(pm, kFirstPx, x2 - 6, 0, x2 + 7, 300), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, x1 - 6, 0, x1 + 7, 300), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, x3 - 6, 0, x3 + 7, 300), 0) << t.name;
    } else {
      // Lines, stairs and areas are broken from point 2 to point 4.
      EXPECT_EQ(CountPx(pm, kFirstPx, x1 + 2, 0, x3 - 1, 300), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, 0, 0, x1 + 1, 300), 0) << t.name;
      EXPECT_GT(CountPx(pm, kFirstPx, x3, 0, 400, 300), 0) << t.name;
    }
  }
}

// Hilo and candle points draw only the parts whose values they have; a
// missing x leaves the whole point out.
TEST(MissingValues, PricePointsDrawThePartsTheyHave) {
  for (int type : {kHiLoChart, kCandleChart}) {
    MissingChart k(type);
    MChartSeries& s = k.Add({5, 6, 7, 6});
    s.HighValues.assign({8, M, 9, 8});
    s.LowValues.assign({2, 3, 4, 3});
    s.OpenValues.assign({4, 5, M, 5});
    const PixMap& pm = k.Draw(400, 300);
    EXPECT_EQ(k.chart->ShowYAxis, 1);
    EXPECT_LE(k.chart->YScale.max, 10);
    // Point 1: no high-low line; point 3 (clear of the y axis): one.
    EXPECT_EQ(pm.at(k.X(1), k.Y(3.5)), kWhite) << type;
    EXPECT_EQ(pm.at(k.X(3), k.Y(3.5)), kFirstPx) << type;
    if (type == kCandleChart) {
      // Point 2 has no open value: no body, its high-low line only.
      EXPECT_EQ(pm.at(k.X(2) + 2, k.Y(6.5)), kWhite);
      EXPECT_EQ(pm.at(k.X(2), k.Y(8.5)), kFirstPx);
    }
  }
  MissingChart k(kHiLoChart);
  MChartSeries& s = k.Add({5, 6, 7, 6});
  s.XValues.assign({1, M, 3, 4});
  s.HighValues.assign({8, 8, 8, 8});
  s.LowValues.assign({2, 2, 2, 2});
  const PixMap& pm = k.Draw(400, 300);
  EXPECT_GE(k.chart->XScale.min, 0);
  EXPECT_LE(k.chart->XScale.max, 5);
  EXPECT_EQ(pm.at(k.X(3), k.Y(5)), kFirstPx);
  EXPECT_EQ(pm.at(k.X(4), k.Y(5)), kFirstPx);
  EXPECT_EQ(CountPx(pm, kFirstPx, k.X(1) + 6, 0, k.X(3) - 6, 300), 0);
}

// A series of nothing but missing values has no range: the chart is drawn
// as one without data, its other series scaled alone.
TEST(MissingValues, ASeriesWithNoValueAddsNoRange) {
  MissingChart alone(kBarChart), withOther(kBarChart), other(kBarChart);
  alone.Add({M, M});
  alone.Draw(400, 300);
  EXPECT_EQ(alone.chart->ShowYAxis, 0);
  withOther.Add({M, M});
  withOther.Add({4, 6});
  withOther.Draw(400, 300);
  other.Add({4, 6});
  other.Draw(400, 300);
  EXPECT_EQ(withOther.chart->YScale.min, other.chart->YScale.min);
  EXPECT_EQ(withOther.chart->YScale.max, other.chart->YScale.max);
  EXPECT_EQ(withOther.chart->ShowYAxis, 1);
}

}  // namespace
}  // namespace zolt::test
