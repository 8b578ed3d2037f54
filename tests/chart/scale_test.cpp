// Automatic scaling: round calibrations by range and axis length, the scale
// choice over the series with its anchoring, intercepts and alternate
// axis, and the coordinate transforms both ways.
#include <climits>
#include <cmath>

#include "chart/chartkit.h"

namespace zolt::test {
namespace {

struct Calibration {
  double min, max;
  bool log;
  int length;
  ChartScale scale;
  AxisCalibration calib;  // MajorStep, MinorStep, FirstMajor, FirstMinor
};

TEST(ChooseCalibration, RoundStepsByRangeAndLength) {
  const std::vector<Calibration> cases = {
      // 0..30 on 300 pixels: mag 1, n 30, steps 5 and 5.
      {0, 30, false, 300, {0, 30}, {5, 5, 0, 0}},
      // 99..110 on 450 pixels: range 11, mag 1, n 11: steps 2 and 1.
      {99, 110, false, 450, {98, 110}, {2, 1, 98, 99}},
      // Equal ends: 7 gives (0, 7), -7 gives (-14, 0), 0 gives (-1, 1).
      {7, 7, false, 450, {0, 7}, {1, 0.5, 0, 0}},
      {-7, -7, false, 450, {-14, 0}, {2, 1, -14, -14}},
      {0, 0, false, 450, {-1, 1}, {0.5, 0.5, -1, -1}},
      // n exactly 10 at each length.
      {0, 100, false, 100, {0, 100}, {50, 50, 0, 0}},
      {0, 100, false, 300, {0, 100}, {20, 20, 0, 0}},
      {0, 100, false, 500, {0, 100}, {10, 10, 0, 0}},
      // A short axis ends on minor ticks, its first major tick on the first
      // whole major step inside: 3..58 on 150 pixels, mag 1, n 55: steps 20
      // and 10, first minor 0, first major 0.
      {3, 58, false, 150, {0, 60}, {20, 10, 0, 0}},
      // 13..58 on 150 pixels: first minor 10, first major 0 raised to 20.
      {13, 58, false, 150, {10, 60}, {20, 10, 20, 10}},
      // n from 40 to 59 and 60 up on a middle axis.
      {0, 45, false, 300, {0, 50}, {10, 5, 0, 0}},
      {0, 75, false, 300, {0, 80}, {20, 10, 0, 0}},
      // Logarithmic: 1..1000 is 3 decades (mag 0.1, n 30).
      {1, 1000, true, 450, {1, 1000}, {1, 1, 1, 1}},
      {1, 1000, true, 300, {1, 1000}, {1, 5, 1, 1}},
      {1, 1000, true, 150, {1, 1000}, {1, 10, 1, 1}},
      // 10..1e6: 5 decades, mag 0.1, n 50: code 5 on a long axis.
      {10, 1e6, true, 450, {10, 1e6}, {1, 5, 10, 10}},
  };
  for (const Calibration& c : cases) {
    ChartScale scale;
    AxisCalibration calib;
    MChart::ChooseCalibration(c.min, c.max, c.log, c.length, scale, calib);
    const std::string what = std::to_string(c.min) + ".." + std::to_string(c.max) + " on " + std::to_string(c.length);
    EXPECT_DOUBLE_EQ(scale.min, c.scale.min) << what;
    EXPECT_DOUBLE_EQ(scale.max, c.scale.max) << what;
    EXPECT_DOUBLE_EQ(calib.MajorStep, c.calib.MajorStep) << what;
    EXPECT_DOUBLE_EQ(calib.MinorStep, c.calib.MinorStep) << what;
    EXPECT_DOUBLE_EQ(calib.FirstMajor, c.calib.FirstMajor) << what;
    EXPECT_DOUBLE_EQ(calib.FirstMinor, c.calib.FirstMinor) << what;
  }
}

// A chart of the given type and drawing size with one series per value
// list, the scale chosen.
struct Scaled : ChartKit {
  Scaled(int type, int width, int height) {
    chart->ChartType = type;
    chart->DrawWidth = width;
    chart->DrawHeight = height;
  }
  void Choose() { chart->ChooseScale(); }
};

TEST(ChooseScale, LineOfTenTwentyThirty) {
  Scaled k(kLineChart, 400, 300);
  k.Add({10, 20, 30});
  k.Choose();
  // x data (0, 2); y minimum 10 < 0.4 x 30 anchors y at 0.
  EXPECT_EQ(k.chart->XScale.min, 0);
  EXPECT_EQ(k.chart->XScale.max, 2);
  EXPECT_EQ(k.chart->YScale.min, 0);
  EXPECT_EQ(k.chart->YScale.max, 30);
  EXPECT_EQ(k.chart->YCalib.MajorStep, 5);
  EXPECT_EQ(k.chart->YCalib.MinorStep, 5);
  EXPECT_EQ(k.chart->ShowYAxis, 1);
  EXPECT_EQ(k.chart->ShowYAltAxis, 0);
  EXPECT_EQ(k.chart->XIntercept, 0);
  EXPECT_EQ(k.chart->YIntercept, 0);
  EXPECT_EQ(k.chart->XAltIntercept, 2);
}

TEST(ChooseScale, HundredToHundredTenIsLoweredNotAnchored) {
  Scaled k(kLineChart, 400, 450);
  k.Add({100, 102, 104, 106, 108, 110});
  k.Choose();
  EXPECT_EQ(k.chart->YScale.min, 98);
  EXPECT_EQ(k.chart->YScale.max, 110);
  EXPECT_EQ(k.chart->YCalib.MajorStep, 2);
  EXPECT_EQ(k.chart->YCalib.MinorStep, 1);
  EXPECT_EQ(k.chart->YCalib.FirstMajor, 98);
  EXPECT_EQ(k.chart->YCalib.FirstMinor, 99);
  EXPECT_EQ(k.chart->YIntercept, 98);
}

TEST(ChooseScale, ThirtyBars) {
  Scaled k(kBarChart, 400, 300);
  k.Add(std::vector<double>(30, 4));
  k.Choose();
  EXPECT_EQ(k.chart->XScale.min, 0.5);
  EXPECT_EQ(k.chart->XScale.max, 30.5);
  EXPECT_EQ(k.chart->XCalib.MajorStep, 5);
  EXPECT_EQ(k.chart->XCalib.MinorStep, 0);
  EXPECT_EQ(k.chart->XCalib.FirstMajor, 5);
  EXPECT_EQ(k.chart->YScale.min, 0) << "bars stand on 0";
  // Category steps by the last category.
  for (auto [n, step] : {std::pair{20, 1}, {40, 5}, {80, 10}, {120, 100}}) {
    Scaled b(kBarChart, 400, 300);
    b.Add(std::vector<double>(std::size_t(n), 1));
    b.Choose();
    EXPECT_EQ(b.chart->XCalib.MajorStep, step) << n;
  }
}

TEST(ChooseScale, EqualValues) {
  for (auto [v, lo, hi] : {std::tuple{7.0, 0.0, 7.0}, {-7.0, -14.0, 0.0}, {0.0, -1.0, 1.0}}) {
    Scaled k(kLineChart, 400, 450);
    k.Add({v, v, v});
    k.Choose();
    EXPECT_EQ(k.chart->YScale.min, lo) << v;
    EXPECT_EQ(k.chart->YScale.max, hi) << v;
  }
}

TEST(ChooseScale, LogarithmicAxesThatCannotBe) {
  {
    Scaled k(kLineChart, 400, 300);
    k.chart->YLogScale = 1;
    k.Add({1, 10, 100});
    k.Choose();
    EXPECT_EQ(k.chart->YLogScale, 1);
    EXPECT_EQ(k.chart->YScale.min, 1);
    EXPECT_EQ(k.chart->YScale.max, 100);
  }
  {
    Scaled k(kLineChart, 400, 300);
    k.chart->YLogScale = 1;
    k.Add({0, 10, 100});
    k.Choose();
    EXPECT_EQ(k.chart->YLogScale, 0) << "a value <= 0";
  }
  {
    Scaled k(kBarChart, 400, 300);
    k.chart->YLogScale = 1;
    k.chart->XLogScale = 1;
    k.Add({5, 10, 100});
    k.Choose();
    EXPECT_EQ(k.chart->YLogScale, 0) << "bars include 0";
    EXPECT_EQ(k.chart->XLogScale, 0);
  }
  {
    Scaled k(kLineChart, 400, 300);
    k.chart->XLogScale = k.chart->YAltLogScale = 1;
    k.Add({1, 2}, {-1, 10});
    k.Add({3, 4}).UseAltScale = true;
    k.Choose();
    EXPECT_EQ(k.chart->XLogScale, 0);
    EXPECT_EQ(k.chart->YAltLogScale, 1);
  }
}

TEST(ChooseScale, ExplicitTicks) {
  Scaled k(kLineChart, 400, 300);
  k.Add({10, 60});
  k.chart->YMajorTicks = {0, 50, 100};
  k.chart->YCalib = {7, 3, 1, 2};
  k.Choose();
  EXPECT_EQ(k.chart->YScale.min, 0);
  EXPECT_EQ(k.chart->YScale.max, 100);
  EXPECT_EQ(k.chart->YCalib.MajorStep, 7) << "the calibration is untouched";
  EXPECT_EQ(k.chart->YCalib.FirstMinor, 2);
  EXPECT_EQ(k.chart->ShowYAxis, 1);

  // x ticks widen the x scale the same way.
  Scaled x(kLineChart, 400, 300);
  x.Add({1, 2, 3});
  x.chart->XMinorTicks = {-1, 0.5};
  x.chart->XMajorTicks = {0, 4};
  x.Choose();
  EXPECT_EQ(x.chart->XScale.min, -1);
  EXPECT_EQ(x.chart->XScale.max, 4);
}

TEST(ChooseScale, Intercepts) {
  Scaled k(kLineChart, 400, 300);
  k.Add({3, 4, 5}, {-5, 0, 5});
  k.Choose();
  EXPECT_EQ(k.chart->XIntercept, 0) << "the y axis through x = 0";
  EXPECT_EQ(k.chart->XScale.min, -5);

  Scaled set(kLineChart, 400, 300);
  set.Add({3, -4, 5});
  set.chart->XInterceptSet = 1.5;
  set.chart->YInterceptSet = 2.5;
  set.Choose();
  EXPECT_EQ(set.chart->XIntercept, 1.5);
  EXPECT_EQ(set.chart->YIntercept, 2.5);

  // A bar chart's bars reach down to a requested intercept.
  Scaled bars(kBarChart, 400, 300);
  bars.Add({5, 6});
  bars.chart->YInterceptSet = -3;
  bars.Choose();
  EXPECT_LE(bars.chart->YScale.min, -3);
}

TEST(ChooseScale, AlternateAxis) {
  {
    Scaled k(kLineChart, 400, 300);
    k.chart->Style = kStyleRightAxis;
    k.Add({1, 5, 9});
    k.Choose();
    EXPECT_EQ(k.chart->ShowYAltAxis, 1);
    EXPECT_EQ(k.chart->YAltScale.min, k.chart->YScale.min);
    EXPECT_EQ(k.chart->YAltScale.max, k.chart->YScale.max);
    EXPECT_EQ(k.chart->YAltCalib.MajorStep, k.chart->YCalib.MajorStep);
  }
  {
    Scaled k(kLineChart, 400, 300);
    k.Add({1, 5, 9});
    k.Add({100, 300}).UseAltScale = true;
    k.Choose();
    EXPECT_EQ(k.chart->ShowYAltAxis, 1);
    EXPECT_EQ(k.chart->YAltScale.min, 0);
    EXPECT_EQ(k.chart->YAltScale.max, 300);
    EXPECT_EQ(k.chart->YScale.max, 10);
  }
  {
    // Only an alternate series: no primary y axis.
    Scaled k(kLineChart, 400, 300);
    k.Add({2, 4}).UseAltScale = true;
    k.Choose();
    EXPECT_EQ(k.chart->ShowYAxis, 0);
    EXPECT_EQ(k.chart->ShowYAltAxis, 1);
  }
}

TEST(ChooseScale, StackedAndHorizontal) {
  Scaled k(kStackedBarChart, 400, 300);
  k.Add({3, 1});
  k.Add({-2, 2});
  k.Add({4});
  MChartSeries& off = k.Add({100, 100});
  off.Enabled = false;
  k.Choose();
  EXPECT_EQ(k.chart->XScale.min, 0.5);
  EXPECT_EQ(k.chart->XScale.max, 2.5);
  // Positive sums 7 and 3, negative sums -2 and 0.
  ChartScale y;
  AxisCalibration c;
  MChart::ChooseCalibration(-2, 7, false, 300, y, c);
  EXPECT_EQ(k.chart->YScale.min, y.min);
  EXPECT_EQ(k.chart->YScale.max, y.max);

  Scaled h(kHorizBarChart, 400, 300);
  h.Add({3, -5, 2});
  h.Choose();
  EXPECT_EQ(h.chart->YScale.min, 0.5);
  EXPECT_EQ(h.chart->YScale.max, 3.5);
  EXPECT_EQ(h.chart->YCalib.MajorStep, 1);
  EXPECT_EQ(h.chart->YCalib.FirstMajor, 1);
  EXPECT_EQ(h.chart->XIntercept, 0) << "the values span 0";
  MChart::ChooseCalibration(-5, 3, false, 400, y, c);
  EXPECT_EQ(h.chart->XScale.min, y.min);
  EXPECT_EQ(h.chart->XScale.max, y.max);
}

TEST(ChooseScale, WhatCounts) {
  // A disabled series counts for nothing; a hidden one shapes the scale.
  Scaled k(kLineChart, 400, 450);
  k.Add({1, 2});
  k.Add({1000}).Enabled = false;
  k.Add({0, 0, 0, 0, 50}).Visible = false;
  k.Choose();
  EXPECT_EQ(k.chart->YScale.max, 50);
  EXPECT_EQ(k.chart->XScale.max, 4);

  // No series, or a pie chart: the defaults.
  for (int type : {kLineChart, kPieChart}) {
    Scaled p(type, 400, 300);
    if (type == kPieChart) p.Add({1, 2});
    p.chart->YLogScale = 1;
    p.Choose();
    EXPECT_EQ(p.chart->XScale.min, 0);
    EXPECT_EQ(p.chart->YScale.min, 1) << "1 on a logarithmic axis";
    EXPECT_EQ(p.chart->YScale.max, 10);
    EXPECT_EQ(p.chart->ShowYAxis, 0);
  }
}

// --- Transforms -------------------------------------------------------------------

// A chart laid out by hand: plot area 100..400 across, 50..250 down.
struct Placed : ChartKit {
  Placed() {
    MChart& c = *chart;
    c.DrawWidth = 500;
    c.DrawHeight = 300;
    c.PlotLeft = 100;
    c.PlotRight = 100;
    c.PlotTop = 50;
    c.PlotBottom = 50;
    c.XScale = {0, 30};
    c.YScale = {-10, 10};
    c.YAltScale = {0, 1000};
  }
};

TEST(Transforms, LinearBothWays) {
  Placed k;
  MChart& c = *k.chart;
  EXPECT_EQ(c.UserXtoPixels(0), 100);
  EXPECT_EQ(c.UserXtoPixels(30), 400);
  EXPECT_EQ(c.UserXtoPixels(10), 200);
  EXPECT_EQ(c.UserXtoPixels(0.099), 100) << "truncated";
  EXPECT_EQ(c.UserXtoPixels(-0.099), 100) << "toward zero";
  EXPECT_EQ(c.UserYtoPixels(-10), 250);
  EXPECT_EQ(c.UserYtoPixels(10), 50);
  EXPECT_EQ(c.UserYtoPixels(0), 150);
  EXPECT_EQ(c.UserWidthtoPixels(3), 30);
  EXPECT_EQ(c.UserHeighttoPixels(5), 50);
  EXPECT_DOUBLE_EQ(c.PixelsXtoUser(200), 10);
  EXPECT_DOUBLE_EQ(c.PixelsYtoUser(100), 5);
  EXPECT_DOUBLE_EQ(c.PixelsWidthtoUser(30), 3);
  EXPECT_DOUBLE_EQ(c.PixelsHeighttoUser(50), 5);
  // The alternate scale while UseAltScale is set.
  c.UseAltScale = 1;
  EXPECT_EQ(c.UserYtoPixels(500), 150);
  EXPECT_EQ(c.UserHeighttoPixels(100), 20);
  EXPECT_DOUBLE_EQ(c.PixelsYtoUser(50), 1000);
  c.UseAltScale = 0;
  EXPECT_EQ(c.UserYtoPixels(500), 250 - 5100);
  // Far values saturate rather than wrap: the conversion, then the sum.
  EXPECT_EQ(c.UserXtoPixels(1e300), INT_MAX);
  EXPECT_EQ(c.UserXtoPixels(-1e300), 100 + INT_MIN);
  EXPECT_EQ(c.UserYtoPixels(1e300), 250 - INT_MAX);
  EXPECT_EQ(c.UserYtoPixels(-1e300), INT_MAX);
}

TEST(Transforms, Logarithmic) {
  Placed k;
  MChart& c = *k.chart;
  c.XLogScale = 1;
  c.XScale = {1, 1000};
  c.YLogScale = 1;
  c.YScale = {10, 1e4};
  EXPECT_EQ(c.UserXtoPixels(10), 200);
  EXPECT_EQ(c.UserXtoPixels(100), 300);
  EXPECT_EQ(c.UserXtoPixels(0), 100) << "x <= 0 at the left edge";
  EXPECT_EQ(c.UserXtoPixels(-5), 100);
  EXPECT_EQ(c.UserYtoPixels(1000), 250 - 133);
  EXPECT_EQ(c.UserYtoPixels(0), 250) << "only 0 at the bottom";
  EXPECT_EQ(c.UserYtoPixels(-5), INT_MAX) << "a negative value lands far below";
  EXPECT_NEAR(c.PixelsXtoUser(200), 10, 1e-9);
  EXPECT_NEAR(c.PixelsYtoUser(250 - 100), std::pow(10, 2.5), 1e-6);
  // Extents on a logarithmic axis are taken against max / min.
  EXPECT_EQ(c.UserWidthtoPixels(100), 30);
  EXPECT_DOUBLE_EQ(c.PixelsWidthtoUser(30), 100);
  EXPECT_EQ(MChart::SafeLog10(1000), 3);
  EXPECT_EQ(MChart::SafeLog10(0), -1.797693134e308);
  EXPECT_EQ(MChart::SafeLog10(-1), -1.797693134e308);
  // A minimum <= 0 makes the inverse linear.
  c.XScale = {0, 1000};
  EXPECT_DOUBLE_EQ(c.PixelsXtoUser(250), 500);
}

TEST(Transforms, RoundTripsUpToTruncation) {
  Placed k;
  MChart& c = *k.chart;
  for (double x = 0; x <= 30; x += 0.37) EXPECT_NEAR(c.PixelsXtoUser(c.UserXtoPixels(x)), x, 30.0 / 300) << x;
  for (double y = -10; y <= 10; y += 0.29) EXPECT_NEAR(c.PixelsYtoUser(c.UserYtoPixels(y)), y, 20.0 / 200) << y;
}

TEST(Transforms, NoInsideAnswersThePlotEdge) {
  Placed k;
  MChart& c = *k.chart;
  c.XScale = {5, 5};
  c.YScale = {2, 2};
  EXPECT_EQ(c.UserXtoPixels(7), 100);
  EXPECT_EQ(c.UserYtoPixels(7), 250);
  EXPECT_EQ(c.UserWidthtoPixels(7), 0);
  EXPECT_EQ(c.UserHeighttoPixels(7), 0);
  c.XScale = {-1.7e308, 1.7e308};  // wider than a double holds
  EXPECT_EQ(c.UserXtoPixels(7), 100);
  EXPECT_EQ(c.UserWidthtoPixels(7), 0);
  // A plot area of no size.
  Placed z;
  MChart& d = *z.chart;
  d.PlotLeft = d.PlotRight = 250;
  d.PlotTop = d.PlotBottom = 200;
  EXPECT_EQ(d.UserXtoPixels(12), 250);
  EXPECT_EQ(d.UserYtoPixels(3), 100);
  EXPECT_EQ(d.PixelsXtoUser(260), 0) << "the scale's minimum";
  EXPECT_EQ(d.PixelsYtoUser(20), -10);
  EXPECT_EQ(d.PixelsWidthtoUser(5), 0);
  EXPECT_EQ(d.PixelsHeighttoUser(5), 0);
}

TEST(Transforms, BeforeTheFirstDrawing) {
  MChart c(nullptr);
  // Drawing 100 x 100, plot margins 25: a 50-pixel plot on (0, 10).
  EXPECT_EQ(c.UserXtoPixels(0), 25);
  EXPECT_EQ(c.UserXtoPixels(10), 75);
  EXPECT_EQ(c.UserYtoPixels(0), 75);
  EXPECT_EQ(c.UserYtoPixels(10), 25);
}

}  // namespace
}  // namespace zolt::test
