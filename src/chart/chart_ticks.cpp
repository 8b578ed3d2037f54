// Computed tick values and tick label texts.
#include "chart/chart_ticks.h"

#include <cmath>
#include <cstdio>

namespace zolt {

namespace {

// Lists the tick values of a calibrated axis and makes their label texts. Linear ticks and
// logarithmic major ticks come from run, while logarithmic minor ticks are built decade by decade.
// Unusable steps give an empty list.
bool usable_step(double step) { return step > 0 && std::isfinite(step); }

// Values first + k x step (log: first x 10^(k x step)) while at most max.
void run(double first, double step, double max, bool log, double snap, std::vector<double>& out,
         std::size_t limit) {
  if (!usable_step(step) || !std::isfinite(first)) return;
  for (int k = 0; out.size() < limit; ++k) {
    double v = log ? first * std::pow(10.0, k * step) : first + k * step;
    // Written negated so that a NaN ends the run too.
    if (!(v <= max)) break;
    // Rounding leaves -0.3 + 3 x 0.1 at about 5.6e-17, which would be labelled 5.55112E-17.
    if (!log && std::fabs(v) < snap) v = 0;
    out.push_back(v);
  }
}

}  // namespace

std::vector<double> ComputedMajorTicks(const AxisCalibration& calib, double max, bool log) {
  std::vector<double> out;
  run(calib.FirstMajor, calib.MajorStep, max, log, std::fabs(calib.MajorStep * 0.0001), out, kMaxTicks);
  return out;
}

std::vector<double> ComputedMinorTicks(const AxisCalibration& calib, double max, bool log) {
  std::vector<double> out;
  if (!log) {
    run(calib.FirstMinor, calib.MinorStep, max, false, std::fabs(calib.MajorStep * 0.0001), out, kMaxTicks);
    return out;
  }
  if (!usable_step(calib.MinorStep) || !usable_step(calib.MajorStep) || !std::isfinite(calib.FirstMajor)) return out;
  const double per_decade = std::floor(10 / calib.MinorStep);
  for (int k = 0; k < kMaxTicks && out.size() < kMaxTicks; ++k) {
    const double d = calib.FirstMajor * std::pow(10.0, k * calib.MajorStep);
    // Strict, as the multiples of a decade starting at max lie beyond the axis.
    if (!(d < max)) break;
    for (double j = 0; j < per_decade && out.size() < kMaxTicks; ++j) out.push_back(d * (1 + j * calib.MinorStep));
  }
  return out;
}

std::string NumberLabel(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%G", v);
  return text;
}

std::string TickLabel(const std::vector<std::string>& labels, std::size_t i, double v) {
  // An entry that exists is used even when empty, which leaves the tick unlabelled.
  if (i < labels.size()) return labels[i].substr(0, kMaxLabelLength);
  return NumberLabel(v);
}

}  // namespace zolt
