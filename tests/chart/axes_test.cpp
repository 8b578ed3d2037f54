// Axes: computed tick values (snapped near 0, logarithmic subdivisions,
// bounded runs), label texts, and the axes, tick marks, labels, grid and
// box as drawn.
#include <cmath>

#include "chart/chart_ticks.h"
#include "chart/chartkit.h"

namespace zolt::test {
namespace {

TEST(Ticks, LinearRunsAreSnappedNearZero) {
  // A tick at 1e-17 on an axis stepping by 0.5 is 0 and labelled "0".
  auto ticks = ComputedMajorTicks({0.5, 0.5, 1e-17, 0}, 1.5, false);
  ASSERT_EQ(ticks.size(), 4u);
  EXPECT_EQ(ticks[0], 0);
  EXPECT_EQ(NumberLabel(ticks[0]), "0");
  EXPECT_EQ(ticks[3], 1.5);
  // Tick k is first + k x step: from -0.3 by 0.1 the fourth is 0, not the
  // running sum's 5.55e-17.
  ticks = ComputedMajorTicks({0.1, 0.1, -0.3, -0.3}, 0.3, false);
  ASSERT_GE(ticks.size(), 4u);
  EXPECT_EQ(ticks[3], 0);
  EXPECT_EQ(NumberLabel(ticks[3]), "0");
  // Minor ticks snap by the major step too.
  ticks = ComputedMinorTicks({1, 0.1, 0, -0.3}, 0.5, false);
  ASSERT_GE(ticks.size(), 4u);
  EXPECT_EQ(ticks[3], 0);
  // A step of 0 (or below) gives no ticks.
  EXPECT_TRUE(ComputedMajorTicks({0, 1, 0, 0}, 10, false).empty());
  EXPECT_TRUE(ComputedMinorTicks({1, 0, 0, 0}, 10, false).empty());
  EXPECT_TRUE(ComputedMajorTicks({-1, 1, 0, 0}, 10, false).empty());
}

TEST(Ticks, LogarithmicDecades) {
  // Majors by multiplying by 10 to the step.
  EXPECT_EQ(ComputedMajorTicks({1, 1, 1, 1}, 1000, true), (std::vector<double>{1, 10, 100, 1000}));
  EXPECT_EQ(ComputedMajorTicks({2, 1, 1, 1}, 1e5, true), (std::vector<double>{1, 100, 10000}));
  // Minors decade by decade: code 1 at 1, 2, ... 10 times the decade's
  // start, code 5 at 1 and 6 times, code 10 at the start alone.
  EXPECT_EQ(ComputedMinorTicks({1, 1, 10, 10}, 1000, true),
            (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 200, 300, 400, 500, 600, 700, 800, 900,
                                 1000}));
  EXPECT_EQ(ComputedMinorTicks({1, 5, 10, 10}, 1000, true), (std::vector<double>{10, 60, 100, 600}));
  EXPECT_EQ(ComputedMinorTicks({1, 10, 10, 10}, 1000, true), (std::vector<double>{10, 100}));
}

TEST(Ticks, RunsAreBounded) {
  // Steps far below the spacing of doubles at the data's size, and steps
  // far too small for the range, end after a bounded count.
  ChartScale scale;
  AxisCalibration calib;
  MChart::ChooseCalibration(1e17, 1e17 + 20, false, 450, scale, calib);
  for (const auto& ticks :
       {ComputedMajorTicks(calib, scale.max, false), ComputedMinorTicks(calib, scale.max, false)}) {
    EXPECT_FALSE(ticks.empty());
    EXPECT_LE(ticks.size(), std::size_t(kMaxTicks));
    for (double v : ticks) EXPECT_TRUE(std::isfinite(v));
  }
  EXPECT_EQ(ComputedMajorTicks({1e-300, 1, 0, 0}, 1, false).size(), std::size_t(kMaxTicks));
  EXPECT_EQ(ComputedMinorTicks({1, 1e-300, 0, 0}, 1, false).size(), std::size_t(kMaxTicks));
  EXPECT_EQ(ComputedMinorTicks({1e-300, 1e-300, 1, 1}, 10, true).size(), std::size_t(kMaxTicks));
  // Near the largest double.
  MChart::ChooseCalibration(-1.7e308, 1.7e308, false, 450, scale, calib);
  EXPECT_TRUE(std::isfinite(scale.min) && std::isfinite(scale.max));
  EXPECT_LE(ComputedMajorTicks(calib, scale.max, false).size(), std::size_t(kMaxTicks));
}

TEST(Ticks, LabelTexts) {
  EXPECT_EQ(NumberLabel(0.5), "0.5");
  EXPECT_EQ(NumberLabel(-2.5), "-2.5");
  EXPECT_EQ(NumberLabel(100000), "100000");
  EXPECT_EQ(NumberLabel(1000000), "1E+06");
  EXPECT_EQ(NumberLabel(1e17), "1E+17");
  EXPECT_EQ(NumberLabel(0.0001), "0.0001");
  EXPECT_EQ(NumberLabel(0.00001), "1E-05");
  const std::vector<std::string> labels = {std::string(150, 'a'), "b"};
  EXPECT_EQ(TickLabel(labels, 0, 3), std::string(99, 'a'));
  EXPECT_EQ(TickLabel(labels, 1, 3), "b");
  EXPECT_EQ(TickLabel(labels, 2, 3), "3");
}

// A bar chart of four bars, three of them named.
struct Bars : ChartKit {
  Bars() {
    chart->ChartType = kBarChart;
    chart->LegendPlace = kPlaceNone;
    chart->XLabels = {"Jan", "Feb", "Mar"};
    Add({3, 5, 2, 6});
  }
};

TEST(DrawAxes, BarsAreNamedWithoutTickMarks) {
  Bars k;
  const PixMap& pm = k.Draw(400, 300);
  MChart& c = *k.chart;
  const int axis = c.UserYtoPixels(0);
  c.SetAxisFont();
  for (int i = 1; i <= 4; ++i) {
    const int x = c.UserXtoPixels(i);
    // No tick mark hangs from the axis at a bar.
    EXPECT_EQ(CountPx(pm, kBlack, x - 1, axis + 1, x + 2, axis + c.MajorTickLength), 0) << i;
    // A label centred under it: the name, or the bar's number after the
    // names run out.
    const Box label = InkBox(pm, x - 20, axis + c.MajorTickLength, x + 20, axis + c.MajorTickLength + 12);
    ASSERT_FALSE(label.empty()) << i;
    EXPECT_NEAR((label.left + label.right) / 2.0, x, 2) << i;
    const int width = k.Width(i <= 3 ? (&"Jan\0Feb\0Mar"[4 * (i - 1)]) : "4");
    EXPECT_NEAR(label.right - label.left, width, 2) << i;
  }
}

TEST(DrawGrid, BarGridLinesFallBetweenTheBars) {
  Bars k;
  k.chart->Style = kStyleBox | kStyleGridMajorX;
  const PixMap& pm = k.Draw(400, 300);
  MChart& c = *k.chart;
  const int y = c.UserYtoPixels(5.5);  // above the first three bars
  for (int i = 1; i <= 4; ++i) {
    EXPECT_EQ(pm.at(c.UserXtoPixels(i + 0.5), y), kBlack) << i;
    EXPECT_EQ(pm.at(c.UserXtoPixels(i + 0.5), c.UserYtoPixels(1)), kBlack) << "between the bars " << i;
    if (i < 4) {
      EXPECT_EQ(pm.at(c.UserXtoPixels(i), y), kWhite) << i;
    }
  }
  // The box's top side.
  EXPECT_EQ(pm.at(c.UserXtoPixels(2.2), c.UserYtoPixels(c.YScale.max)), kBlack);
}

TEST(DrawBox, BottomSideWhenTheXAxisCrossesAboveIt) {
  ChartKit k;
  k.chart->Style = kStyleBox;
  k.chart->LegendPlace = kPlaceNone;
  k.Add({-4, 3, -1, 5});
  const PixMap& pm = k.Draw(400, 300);
  MChart& c = *k.chart;
  ASSERT_EQ(c.YIntercept, 0);
  ASSERT_LT(c.YScale.min, 0);
  const int bottom = c.UserYtoPixels(c.YScale.min), top = c.UserYtoPixels(c.YScale.max);
  const int right = c.UserXtoPixels(c.XScale.max);
  const int mid = c.UserXtoPixels(1.5);
  EXPECT_EQ(pm.at(mid, bottom), kBlack) << "bottom side";
  EXPECT_EQ(pm.at(mid, top), kBlack) << "top side";
  EXPECT_EQ(pm.at(right, (top + bottom) / 2 + 7), kBlack) << "right side";
  EXPECT_EQ(pm.at(mid, c.UserYtoPixels(0)), kBlack) << "the x axis at 0";

  // Without the box, nothing runs along the bottom.
  k.chart->Style = 0;
  const PixMap& plain = k.Draw(400, 300);
  EXPECT_EQ(plain.at(mid, bottom), kWhite);
}

TEST(DrawAxes, TickLabelsByTheAxes) {
  ChartKit k;
  k.chart->LegendPlace = kPlaceNone;
  k.Add({10, 20, 30, 25, 15, 5});
  const PixMap& pm = k.Draw(400, 300);
  MChart& c = *k.chart;
  c.SetAxisFont();
  const int xa = c.UserXtoPixels(c.XIntercept);
  const int th = 10, lx = xa - c.MajorTickLength - 1;
  // y labels 0 to 30 by 5, ending at lx and centred on their ticks.
  for (double v = 0; v <= 30; v += 5) {
    const int y = c.UserYtoPixels(v);
    const Box label = InkBox(pm, 0, y - th / 2, lx + 1, y - th / 2 + th);
    ASSERT_FALSE(label.empty()) << v;
    EXPECT_LE(label.right, lx + 1) << v;
    EXPECT_GE(label.right, lx - 2) << v;
    // The major tick mark pointing left (a line stops a pixel short).
    EXPECT_EQ(pm.at(xa - c.MajorTickLength + 1, y), kBlack) << v;
    EXPECT_EQ(pm.at(xa - c.MajorTickLength, y), kWhite) << v;
  }
  // x ticks hang from the axis; minor ones are half as long.
  const int axis = c.UserYtoPixels(0);
  EXPECT_EQ(pm.at(c.UserXtoPixels(1), axis + c.MajorTickLength - 1), kBlack);
  EXPECT_EQ(pm.at(c.UserXtoPixels(0.5), axis + c.MinorTickLength - 1), kBlack);
  EXPECT_EQ(pm.at(c.UserXtoPixels(0.5), axis + c.MinorTickLength), kWhite);
}

TEST(DrawAxes, HorizontalBarsTakeComputedTicksAndExplicitGrid) {
  ChartKit k;
  MChart& c = *k.chart;
  c.ChartType = kHorizBarChart;
  c.LegendPlace = kPlaceNone;
  c.Style = kStyleGridMajorX;
  c.XMajorTicks = {1.5};
  c.XLabels = {"Alpha", "Beta"};
  k.Add({3, 5});
  const PixMap& pm = k.Draw(400, 300);
  // The horizontal axis is calibrated from the values, 0 to 5.
  EXPECT_EQ(c.XScale.min, 0);
  EXPECT_EQ(c.XScale.max, 5);
  // One grid line, at the explicit tick.
  const int y = c.UserYtoPixels(2.45);  // between the bars
  EXPECT_EQ(pm.at(c.UserXtoPixels(1.5), y), kBlack);
  EXPECT_EQ(pm.at(c.UserXtoPixels(1), y), kWhite);
  // The categories are named by the x labels left of the axis.
  c.SetAxisFont();
  const int lx = c.UserXtoPixels(0) - c.MajorTickLength - 1;
  const Box alpha = InkBox(pm, 0, c.UserYtoPixels(1) - 5, lx + 1, c.UserYtoPixels(1) + 5);
  EXPECT_NEAR(alpha.right - alpha.left, k.Width("Alpha"), 2);
}

}  // namespace
}  // namespace zolt::test
