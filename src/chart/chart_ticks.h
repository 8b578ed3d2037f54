// The tick values of an axis as the layout measures them and the axes and
// grid draw them, and the texts of tick labels.
//
// Computed ticks run from the calibration's first tick while at most the
// scale maximum. Tick k is first + k x step (first x 10^(k x step) on a
// logarithmic axis), never a running sum, and a run holds at most kMaxTicks
// values, so that steps below the spacing of doubles at the data's size and
// scales near the largest double end after a bounded count. (A calibrated
// axis has some hundred ticks at most; only a category axis of more than
// 100,000 bars loses the labels past the thousandth.)
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "chart/chart.h"

namespace zolt {

inline constexpr int kMaxTicks = 1000;
// Label texts are cut to this many characters.
inline constexpr std::size_t kMaxLabelLength = 99;

// The computed major ticks up to max. On a linear axis a value closer to 0
// than a ten-thousandth of the major step is exactly 0.
std::vector<double> ComputedMajorTicks(const AxisCalibration& calib, double max, bool log);
// The computed minor ticks: on a linear axis from FirstMinor by MinorStep;
// on a logarithmic one at d x (1 + k x MinorStep) for k below 10 / MinorStep,
// for each decade start d of the major ticks below max.
std::vector<double> ComputedMinorTicks(const AxisCalibration& calib, double max, bool log);
// "%G" of the value.
std::string NumberLabel(double v);
// Entry i of a label list cut to kMaxLabelLength, or "%G" of v without one.
std::string TickLabel(const std::vector<std::string>& labels, std::size_t i, double v);

}  // namespace zolt
