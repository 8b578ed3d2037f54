// Small rules shared by the chart engine's steps: the families of chart
// types, the text sample of a line's height, and truncation of computed
// pixel positions.
#pragma once

#include <algorithm>
#include <cmath>

#include "chart/chart.h"

namespace zolt {

// The sample whose height stands for a line of a font, and the one whose
// width stands for a character.
inline constexpr const char* kLineSample = "MyMy";
inline constexpr const char* kCharSample = "M";

// Bars running across, their values on the horizontal axis.
inline bool IsHorizontalChart(int type) { return type == kHorizBarChart || type == kHorizStackedBarChart; }
// Upright bars standing on category positions 1, 2, ...
inline bool IsCategoryChart(int type) { return type == kBarChart || type == kStackedBarChart; }

// Truncated toward zero and held within the int range; NaN gives 0.
inline int Whole(double v) {
  if (std::isnan(v)) return 0;
  return int(std::clamp(v, -2147483648.0, 2147483647.0));
}

// A value held within +-kChartBig; NaN gives 0.
inline double Held(double v) {
  if (std::isnan(v)) return 0;
  return std::clamp(v, -kChartBig, kChartBig);
}

// Whether a scale has values between its ends: not when they are equal or
// too far apart for a double.
inline bool ScaleHasInside(const ChartScale& s) {
  const double span = s.max - s.min;
  return span != 0 && std::isfinite(span);
}

// The x value of a series' point i: its own, or its position without one.
inline double PointX(const MChartSeries& s, int i) { return i < s.XCount() ? s.XValues[i] : double(i); }

// Whether a series' point i has its y value and, where the series has x
// values, its x value: a point with a missing one is not drawn.
inline bool PointPresent(const MChartSeries& s, int i) {
  return !IsMissingValue(s.YValues[i]) && !(i < s.XCount() && IsMissingValue(s.XValues[i]));
}

}  // namespace zolt
