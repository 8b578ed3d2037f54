// The automatic scale choice of every drawing: the data ranges of the
// enabled series, anchoring at 0, round calibrations, where the axes cross,
// and the alternate y axis.
//
// Every answer is finite: ends beyond the largest double are held at
// kChartBig, a span of 0 or too large for a double is calibrated like equal
// ends, and a series with an empty value list adds no range, nor does a
// missing value (IsMissingValue).
#include <algorithm>
#include <cmath>

#include "chart/chart.h"
#include "chart/chart_kinds.h"

namespace zolt {

namespace {

// Turns the data of the enabled series into axis scales and tick calibrations. ChooseScale sets
// fallback scales, gathers the x, y and alternate ranges, moves their lower ends to 0 where the
// chart type wants it, and clears a logarithmic flag whose range reaches 0 or below. Calibration
// has to come after these steps, as it works on the adjusted ranges and flags. ChooseCalibration
// rounds one range to steps that suit the length of the axis. A Range starts inverted, so it
// counts as empty until real values widen it.
struct Range {
  double min = kChartBig;
  double max = -kChartBig;
  bool empty() const { return !(min <= max); }
  void widen(double lo, double hi) {
    min = std::min(min, lo);
    max = std::max(max, hi);
  }
  bool spans_zero() const { return min < 0 && max > 0; }
};


// The range widened by the first and last of each explicit tick list.
void widen_by_ticks(Range& r, const std::vector<double>& major, const std::vector<double>& minor) {
  for (const auto* ticks : {&major, &minor})
    if (!ticks->empty()) r.widen(std::min(ticks->front(), ticks->back()), std::max(ticks->front(), ticks->back()));
}

// Category axes step by whole categories: 1, 5, 10 or 100 by the last one.
double category_step(double last) { return last < 25 ? 1 : last < 50 ? 5 : last < 100 ? 10 : 100; }

}  // namespace

// On a logarithmic axis the steps are chosen among exponents and the ends raised back to values
// last. On a linear axis of length 500, 17 to 85 spans 68, which gives steps 10 and 5, first major
// 10, first minor 15 and the scale 10 to 90.
void MChart::ChooseCalibration(double min, double max, bool log, int length, ChartScale& scale,
                               AxisCalibration& calib) {
  if (log) {
    min = SafeLog10(min);
    max = SafeLog10(max);
  }
  min = Held(min);
  max = Held(max);
  if (min > max) std::swap(min, max);
  double range = max - min;
  if (range == 0 || !std::isfinite(range)) {
    // Equal ends (or a span too large for a double: its larger end).
    const double v = std::fabs(max) >= std::fabs(min) ? max : min;
    // A single value still needs a span: 0 gives -1 to 1, 5 gives 0 to 5, -5 gives -10 to 0. On a
    // logarithmic axis v is an exponent, so 100 alone gives 1 to 100.
    if (v == 0) {
      min = -1;
      max = 1;
    } else if (v > 0) {
      min = 0;
      max = v;
    } else {
      min = Held(2 * v);
      max = 0;
    }
    range = max - min;
  }
  // The step's magnitude stays a normal double however small the range.
  const double mag = std::max(std::pow(10.0, std::floor(std::log10(range)) - 1), 2.2250738585072014e-308);
  // The range in units of mag, from 10 to 100 unless mag was raised to its lower bound: a range of
  // 37 has mag 1 and n 37.
  const double n = std::ceil(range / mag);
  const double m = mag;
  bool small = false;
  if (!log) {
    // Shorter axes take wider steps, so that fewer labels share the space: with n 70 the major
    // step is 50, 20 or 10 times m as the length grows.
    if (length < 200) {
      small = true;
      if (n < 20) {
        calib.MajorStep = 5 * m, calib.MinorStep = 5 * m;
      } else if (n < 40) {
        calib.MajorStep = 10 * m, calib.MinorStep = 5 * m;
      } else if (n < 60) {
        calib.MajorStep = 20 * m, calib.MinorStep = 10 * m;
      } else {
        calib.MajorStep = 50 * m, calib.MinorStep = 10 * m;
      }
    } else if (length < 400) {
      if (n <= 10) {
        calib.MajorStep = 2 * m, calib.MinorStep = 2 * m;
      } else if (n < 40) {
        calib.MajorStep = 5 * m, calib.MinorStep = 5 * m;
      } else if (n < 60) {
        calib.MajorStep = 10 * m, calib.MinorStep = 5 * m;
      } else {
        calib.MajorStep = 20 * m, calib.MinorStep = 10 * m;
      }
    } else {
      if (n <= 10) {
        calib.MajorStep = m, calib.MinorStep = m;
      } else if (n < 20) {
        calib.MajorStep = 2 * m, calib.MinorStep = m;
      } else if (n < 40) {
        calib.MajorStep = 5 * m, calib.MinorStep = 5 * m;
      } else {
        calib.MajorStep = 10 * m, calib.MinorStep = 5 * m;
      }
    }
  } else if (length < 200) {
    // Here MajorStep counts exponents, while MinorStep multiplies each major tick, as
    // ComputedMinorTicks reads it: 10 leaves the major tick alone, 5 adds 6 times it.
    calib.MajorStep = 10 * m, calib.MinorStep = 10;
  } else if (length < 400) {
    if (n <= 10) {
      calib.MajorStep = m, calib.MinorStep = 10;
    } else {
      calib.MajorStep = 10 * m, calib.MinorStep = 5;
    }
  } else {
    calib.MajorStep = 10 * m, calib.MinorStep = n < 40 ? 1 : 5;
  }

  calib.MajorStep = Held(calib.MajorStep);
  calib.MinorStep = Held(calib.MinorStep);
  // Rounding outward can pass the largest double, hence Held: an upper end of 1.7e308 with step
  // 5e307 rounds to 2e308.
  calib.FirstMajor = Held(calib.MajorStep * std::floor(min / calib.MajorStep));
  if (log) {
    calib.FirstMinor = calib.FirstMajor;
  } else {
    calib.FirstMinor = Held(calib.MinorStep * std::floor(min / calib.MinorStep));
  }
  if (small) {
    // A short axis is rounded to minor steps only, so the major tick below min may lie off the
    // scale. With 12 to 85 and steps 50 and 10 the scale is 10 to 90, and the first major moves
    // from 0 to 50.
    if (calib.FirstMajor < calib.FirstMinor) calib.FirstMajor += calib.MajorStep;
    scale = {calib.FirstMinor, Held(calib.MinorStep * std::ceil(max / calib.MinorStep))};
    return;
  }
  scale = {calib.FirstMajor, Held(calib.MajorStep * std::ceil(max / calib.MajorStep))};
  if (log) {
    // Back from exponents to values: data from 3 to 700 has exponents rounded to 0 and 3, so the
    // scale is 1 to 1000.
    scale = {Held(std::pow(10.0, scale.min)), Held(std::pow(10.0, scale.max))};
    calib.FirstMajor = Held(std::pow(10.0, calib.FirstMajor));
    calib.FirstMinor = calib.FirstMajor;
  }
}

void MChart::ChooseScale() {
  // These defaults stand when an early return finds nothing to scale.
  XScale = {XLogScale ? 1.0 : 0.0, 10};
  YScale = {YLogScale ? 1.0 : 0.0, 10};
  YAltScale = {YAltLogScale ? 1.0 : 0.0, 10};
  ShowYAxis = ShowYAltAxis = 0;
  XIntercept = XScale.min;
  YIntercept = YScale.min;
  XAltIntercept = XScale.max;
  if (SeriesList.empty() || ChartType == kPieChart) return;

  Range x, y, alt;
  bool haveX = false, haveY = false, haveAlt = false, barX = false;
  if (ChartType == kStackedBarChart || ChartType == kHorizStackedBarChart) {
    int n = 0;
    for (const auto& s : SeriesList)
      if (s->Enabled) n = std::max(n, s->YCount());
    if (n > 0) {
      haveX = haveY = true;
      x = {0.5, n + 0.5};
      y = {0, 0};
      for (int i = 0; i < n; ++i) {
        // Positive and negative values stack apart: 3, -2 and 4 reach from -2 to 7.
        double up = 0, down = 0;
        for (const auto& s : SeriesList) {
          if (!s->Enabled || i >= s->YCount()) continue;
          const double v = s->YValues[i];
          if (IsMissingValue(v)) continue;
          (v >= 0 ? up : down) += v;
        }
        y.widen(down, up);
      }
    }
  } else {
    for (const auto& sp : SeriesList) {
      const MChartSeries& s = *sp;
      if (!s.Enabled) continue;
      const bool barLike =
          ChartType == kBarChart || ChartType == kHorizBarChart || (ChartType == kMixedChart && s.SeriesType == 2);
      double lo, hi;
      // A list that is present but holds no usable value also answers kChartOK, with inverted ends
      // that leave the range unchanged; haveX is corrected after the loop.
      if (s.GetXRange(&lo, &hi) == kChartOK) {
        haveX = true;
        x.widen(lo, hi);
      } else if (barLike) {
        haveX = barX = true;
        x.widen(0.5, s.YCount() + 0.5);
      } else if (s.YCount() > 0) {
        haveX = true;
        x.widen(0, s.YCount() - 1);
      } else {
        x.widen(0, 1);
      }
      if (s.GetYRange(&lo, &hi) != kChartOK) continue;
      // Bars grow from the intercept, so it belongs to the range: values 3 to 8 give 0 to 8 when
      // none is set.
      if (barLike && s.YCount() > 0) lo = std::min(lo, YInterceptSet != -kChartBig ? YInterceptSet : 0.0);
      if (s.UseAltScale) {
        haveAlt = true;
        alt.widen(lo, hi);
      } else {
        haveY = true;
        y.widen(lo, hi);
      }
    }
  }
  // A series with an empty value list gives no range.
  if (x.empty()) {
    haveX = false;
    x = {0, 1};
  }
  if (y.empty()) haveY = false;
  if (alt.empty()) haveAlt = false;
  if (!((haveX && haveY) || haveAlt)) return;

  // Anchoring at 0 (never on a logarithmic axis).
  switch (ChartType) {
    case kBarChart:
    case kStackedBarChart:
    case kHorizBarChart:
    case kHorizStackedBarChart:
      if (barX) x.min = 0.5;
      if (!YLogScale && y.min > 0) y.min = 0;
      if (!YAltLogScale && alt.min > 0) alt.min = 0;
      break;
    case kAreaChart:
      if (!XLogScale && x.min > 0 && x.min < 0.1 * x.max) x.min = 0;
      if (!YLogScale && y.min > 0) y.min = 0;
      if (!YAltLogScale && alt.min > 0) alt.min = 0;
      break;
    default:
      // Only a minimum already near 0 is moved: y from 30 to 100 starts at 0, from 50 to 100 stays
      // at 50.
      if (!XLogScale && x.min > 0 && x.min < 0.1 * x.max) x.min = 0;
      if (!YLogScale && y.min > 0 && y.min < 0.4 * y.max) y.min = 0;
      if (!YAltLogScale && alt.min > 0 && alt.min < 0.4 * alt.max) alt.min = 0;
      break;
  }
  // The members themselves are cleared, so calibration and the pixel transforms agree that the
  // axis is linear.
  if (haveY && y.min <= 0) YLogScale = 0;
  if (haveAlt && alt.min <= 0) YAltLogScale = 0;
  if (x.min <= 0) XLogScale = 0;

  const bool horizontal = IsHorizontalChart(ChartType);
  // The x axis.
  if (ChartType == kBarChart || ChartType == kStackedBarChart) {
    XScale = {Held(x.min), Held(x.max)};
    // A step of 0 yields no minor ticks, since the tick code refuses it.
    XCalib.MinorStep = 0;
    XCalib.MajorStep = category_step(x.max);
    XCalib.FirstMajor = XCalib.MajorStep;
    XLogScale = 0;
  } else if (horizontal) {
    // Horizontal charts swap the roles: values run along the x axis and categories up the y axis.
    ChooseCalibration(y.min, y.max, YLogScale, DrawWidth, XScale, XCalib);
  } else if (!XMajorTicks.empty() || !XMinorTicks.empty()) {
    // Explicit ticks bypass calibration, so the ends are not rounded: data 3 to 17 with ticks 0, 5
    // and 10 gives 0 to 17.
    Range r = x;
    widen_by_ticks(r, XMajorTicks, XMinorTicks);
    XScale = {Held(r.min), Held(r.max)};
  } else {
    ChooseCalibration(x.min, x.max, XLogScale, DrawWidth, XScale, XCalib);
  }
  if (XInterceptSet != -kChartBig) {
    XIntercept = Held(XInterceptSet);
  } else {
    // The test looks at the data range, not the rounded scale; without a sign change the crossing
    // is at the scale's minimum.
    XIntercept = (horizontal ? y : x).spans_zero() ? 0 : XScale.min;
  }

  // The y axis.
  if (horizontal) {
    ShowYAxis = 1;
    YScale = {Held(x.min), Held(x.max)};
    YCalib.MinorStep = 0;
    YCalib.MajorStep = category_step(x.max);
    YCalib.FirstMajor = YCalib.MajorStep;
    YLogScale = 0;
  } else if (!YMajorTicks.empty() || !YMinorTicks.empty()) {
    ShowYAxis = 1;
    // Without y data the ticks alone make the range.
    Range r = haveY ? y : Range{};
    widen_by_ticks(r, YMajorTicks, YMinorTicks);
    YScale = {Held(r.min), Held(r.max)};
  } else if (haveY) {
    ShowYAxis = 1;
    // Leaves a tenth of the span below the lowest value: 50 to 100 becomes 45 to 100. On a
    // logarithmic axis this could pass 0, as 1 to 1000 would give -98.9.
    if (y.min > 0 && !YLogScale) y.min -= 0.1 * (y.max - y.min);
    ChooseCalibration(y.min, y.max, YLogScale, DrawHeight, YScale, YCalib);
  }
  if (YInterceptSet != -kChartBig) {
    YIntercept = Held(YInterceptSet);
  } else {
    YIntercept = (horizontal ? x : y).spans_zero() ? 0 : YScale.min;
  }

  // The alternate y axis.
  if (!YAltMajorTicks.empty() || !YAltMinorTicks.empty()) {
    ShowYAltAxis = 1;
    Range r = haveAlt ? alt : Range{};
    widen_by_ticks(r, YAltMajorTicks, YAltMinorTicks);
    YAltScale = {Held(r.min), Held(r.max)};
  } else if (horizontal) {
    // No alternate axis beside values running across.
  } else if (haveAlt) {
    ShowYAltAxis = 1;
    if (alt.min > 0 && !YAltLogScale) alt.min -= 0.1 * (alt.max - alt.min);
    ChooseCalibration(alt.min, alt.max, YAltLogScale, DrawHeight, YAltScale, YAltCalib);
  } else if (Style & kStyleRightAxis) {
    ShowYAltAxis = 1;
    // The right axis mirrors the y axis, so this must follow its calibration.
    YAltScale = YScale;
    YAltCalib = YCalib;
    YAltLogScale = YLogScale;
  }
  // Set again because XScale has changed since the defaults.
  XAltIntercept = XScale.max;
}

}  // namespace zolt
