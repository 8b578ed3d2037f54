// Pathological data in a bounded random loop: values near 1e17 with small
// ranges, near the largest double, equal ends, one point, all zero, empty
// lists, infinities placed directly, explicit ticks equal to the data,
// drawings and plot areas of no size, every chart type, logarithmic axes.
// Every drawing ends, and every scale, calibration, intercept and inverse
// transform is finite.
#include <cmath>
#include <limits>
#include <random>

#include "chart/chartkit.h"

namespace zolt::test {
namespace {

// Draws come from one seeded generator, so each result depends on every draw before it. Adding,
// removing or reordering a call changes the data of all later trials, and a failing trial can't be
// reproduced by starting the loop at its number.
class Pathology {
 public:
  explicit Pathology(unsigned seed) : rng_(seed) {}
  // Both ends are included, so pick(0, 3) == 0 holds one time in four.
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

  // Values of one of the troublesome kinds.
  std::vector<double> values(int n) {
    std::vector<double> v(static_cast<std::size_t>(n));
    // The kind is drawn once for the whole list, so its values share one kind of trouble. The
    // draws for base and same are made for every kind, used or not.
    const int kind = pick(0, 9);
    const double base = pick(0, 1) ? 1e17 : -1e17;
    const double same = std::vector<double>{0, 7, -7, 1e-300, 1e308}[std::size_t(pick(0, 4))];
    for (double& e : v) {
      switch (kind) {
        // Doubles near 1e17 lie 16 apart, so offsets 0 to 8 round back to the base and 9 to 20
        // round to base + 16: a list of this kind holds at most two distinct values.
        case 0: e = base + pick(0, 20); break;                       // steps below the doubles' spacing
        // With both signs in the list, the highest minus the lowest is 3.4e308, which overflows to
        // infinity.
        case 1: e = pick(0, 1) ? 1.7e308 : -1.7e308; break;          // a range beyond a double
        case 2: e = same; break;                                     // equal ends
        case 3: e = 0; break;                                        // all zero
        case 4: e = pick(0, 1) ? 1e-300 : 1e300; break;              // tiny and huge
        // The exponent is drawn anew for each value, so one list can mix magnitudes from subnormal
        // up to just under 1e308.
        case 5: e = real(-1, 1) * std::pow(10.0, pick(-320, 308)); break;
        // About one value in four is infinite, with either sign; the rest are ordinary, so finite
        // and infinite data meet in one list.
        case 6: e = pick(0, 3) ? real(-5, 5) : std::numeric_limits<double>::infinity() * (pick(0, 1) ? 1 : -1); break;
        case 7: e = real(1e17, 1e17 + 1e3); break;
        case 8: e = std::numeric_limits<double>::denorm_min() * pick(0, 3); break;
        default: e = real(-100, 100); break;
      }
    }
    return v;
  }
  // Empty lists and single points each get a quarter of the draws; a plain range of 0 to 60 would
  // seldom give them.
  int count() {
    switch (pick(0, 3)) {
      case 0: return 0;
      case 1: return 1;
      case 2: return pick(2, 5);
      default: return pick(5, 60);
    }
  }

 private:
  std::mt19937 rng_;
};

// isfinite rejects NaN as well as both infinities.
bool Finite(const ChartScale& s) { return std::isfinite(s.min) && std::isfinite(s.max); }
bool Finite(const AxisCalibration& a) {
  return std::isfinite(a.MajorStep) && std::isfinite(a.MinorStep) && std::isfinite(a.FirstMajor) &&
         std::isfinite(a.FirstMinor);
}

TEST(Pathological, RandomChartsFinishWithFiniteAnswers) {
  Pathology p(1979);
  // The smallest sizes can be less than the margins of up to 40 drawn below, which leaves no room
  // for the plot. The pick that indexes this table has its bound written out, so it must change
  // with the number of entries.
  const std::pair<int, int> sizes[] = {{1, 1}, {20, 10}, {60, 400}, {120, 90}, {400, 300}, {700, 160}};
  for (int trial = 0; trial < 400; ++trial) {
    ChartKit k;
    MChart& c = *k.chart;
    c.ChartType = p.pick(0, 11);
    c.Style = p.pick(0, 0x3FF);
    c.XLogScale = p.pick(0, 3) == 0;
    c.YLogScale = p.pick(0, 3) == 0;
    c.YAltLogScale = p.pick(0, 3) == 0;
    c.MarginLeft = p.pick(0, 40);
    c.MarginTop = p.pick(0, 40);
    // values(1) gives exactly one element, so taking [0] is valid; a count of 0 would leave
    // nothing to index.
    if (p.pick(0, 4) == 0) c.XInterceptSet = p.values(1)[0];
    if (p.pick(0, 4) == 0) c.YInterceptSet = p.values(1)[0];
    if (p.pick(0, 5) == 0) c.XMajorTicks = p.values(p.pick(1, 3));
    if (p.pick(0, 5) == 0) c.YMajorTicks = p.values(p.pick(1, 3));
    if (p.pick(0, 5) == 0) c.YAltMinorTicks = p.values(p.pick(1, 3));
    if (p.pick(0, 3) == 0) c.XLabels = {"a", "bb", "ccc"};
    if (p.pick(0, 3) == 0) c.Title = "Title";
    for (int s = p.pick(1, 3); s-- > 0;) {
      const int n = p.count();
      MChartSeries& series = k.Add(p.values(n), p.pick(0, 2) == 0 ? p.values(n) : std::vector<double>{});
      if (n == 0 && p.pick(0, 1)) series.XValues.assign({});
      series.SeriesType = p.pick(0, 6);
      series.UseAltScale = p.pick(0, 3) == 0;
      series.Caption = "s";
      series.MarkerSet = p.pick(0, 1);
      series.Marker = CH_MARKERTYPE(p.pick(0, 14));
      if (p.pick(0, 1)) {
        series.OpenValues.assign(p.values(n));
        // The high values get a count of their own, so this list can be shorter or longer than the
        // open and low lists beside it.
        series.HighValues.assign(p.values(p.count()));
        series.LowValues.assign(p.values(n));
      }
    }
    const auto [w, h] = sizes[p.pick(0, 5)];
    k.Draw(w, h);
    const std::string what = "trial " + std::to_string(trial);
    ASSERT_TRUE(Finite(c.XScale) && Finite(c.YScale) && Finite(c.YAltScale)) << what;
    ASSERT_TRUE(Finite(c.XCalib) && Finite(c.YCalib) && Finite(c.YAltCalib)) << what;
    ASSERT_TRUE(std::isfinite(c.XIntercept) && std::isfinite(c.YIntercept) && std::isfinite(c.XAltIntercept))
        << what;
    // Pixels far outside the drawing are converted too, since the inverse transforms must stay
    // finite beyond the plot.
    for (int px : {-100000, 0, 7, w / 2, w, 100000}) {
      ASSERT_TRUE(std::isfinite(c.PixelsXtoUser(px))) << what;
      ASSERT_TRUE(std::isfinite(c.PixelsYtoUser(px))) << what;
      ASSERT_TRUE(std::isfinite(c.PixelsWidthtoUser(px))) << what;
      ASSERT_TRUE(std::isfinite(c.PixelsHeighttoUser(px))) << what;
    }
    // Nothing is compared here: the conversions only have to return, even for infinity and values
    // near the largest double.
    for (double v : {-1.7e308, -1.0, 0.0, 1e-300, 3.0, 1e17, 1.7e308, std::numeric_limits<double>::infinity()}) {
      c.UserXtoPixels(v);
      c.UserYtoPixels(v);
      c.UserWidthtoPixels(v);
      c.UserHeighttoPixels(v);
    }
  }
}

TEST(Pathological, CalibrationsOfExtremeRanges) {
  Pathology p(17);
  const double ends[] = {0,     -0.0,    1e-320, -1e-320, 1e-300, 7,     -7,      1e17,
                         1e17 + 16, 1.7e308, -1.7e308, 1e308, 1.797693134e308, -1.797693134e308,
                         std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::quiet_NaN()};
  // Every ordered pair is tried, which includes reversed ends, equal ends and NaN on either side.
  for (double lo : ends)
    for (double hi : ends)
      for (bool log : {false, true})
        for (int length : {0, 150, 300, 450}) {
          ChartScale scale;
          AxisCalibration calib;
          MChart::ChooseCalibration(lo, hi, log, length, scale, calib);
          ASSERT_TRUE(Finite(scale) && Finite(calib)) << lo << " " << hi << " " << log << " " << length;
          // Equal ends are allowed, but the scale must come out in ascending order even when lo is
          // above hi.
          ASSERT_LE(scale.min, scale.max) << lo << " " << hi;
        }
  // Both ends come from one list and so share a kind, which gives close pairs such as 1e17 and
  // 1e17 + 16 along with random lengths.
  for (int i = 0; i < 2000; ++i) {
    const auto v = p.values(2);
    ChartScale scale;
    AxisCalibration calib;
    MChart::ChooseCalibration(v[0], v[1], p.pick(0, 1), p.pick(0, 900), scale, calib);
    ASSERT_TRUE(Finite(scale) && Finite(calib)) << v[0] << " " << v[1];
  }
}

TEST(Pathological, SeventeenDigitDataWithASmallRange) {
  // 1e17 .. 1e17 + 20: ticks stepping by less than the doubles' spacing
  // there still end, and the chart is drawn.
  ChartKit k;
  std::vector<double> v;
  // The 21 values collapse to two doubles: 1e17 for i up to 8, and 1e17 + 16 from 9 on.
  for (int i = 0; i <= 20; ++i) v.push_back(1e17 + i);
  k.Add(v);
  // Two equal values give the alternative scale a range of zero, next to the tiny range on the
  // main one.
  k.Add({1e17, 1e17}).UseAltScale = true;
  const PixMap& pm = k.Draw(400, 300);
  EXPECT_TRUE(Inked(pm, 0, 0, 400, 300));
  EXPECT_GE(k.chart->YScale.min, 0);
  EXPECT_TRUE(Finite(k.chart->YAltScale));
}

TEST(Pathological, AZeroSpanSkipsThePlot) {
  // One explicit tick equal to every value: a scale whose ends are equal.
  ChartKit k;
  MChart& c = *k.chart;
  c.Title = "Flat";
  c.YMajorTicks = {5};
  k.Add({5, 5, 5}).Caption = "five";
  const PixMap& pm = k.Draw(400, 300);
  EXPECT_EQ(c.YScale.min, 5);
  EXPECT_EQ(c.YScale.max, 5);
  // Titles and legend are drawn; nothing inside the plot.
  EXPECT_TRUE(Inked(pm, 0, 0, 400, c.PlotTop));
  // The box reaches 20 pixels past the plot on both sides and 10 below it, so marks drawn just
  // outside its edges would be caught as well.
  EXPECT_FALSE(Inked(pm, c.PlotLeft - 20, c.PlotTop, 400 - c.PlotRight + 20, 300 - c.PlotBottom + 10));
  // With min equal to max there is no span to divide by; the value maps to the bottom edge of the
  // plot.
  EXPECT_EQ(c.UserYtoPixels(5), 300 - c.PlotBottom);
}

}  // namespace
}  // namespace zolt::test
