// The coordinate transforms between chart values and pixels of the latest
// drawing, on linear and logarithmic axes.
//
// Conversions to int truncate toward zero and saturate at the 32-bit range.
// A scale whose ends are equal (or too far apart for a double) and a plot
// area of no size have no inside: values then map to the plot's edge (its
// left or bottom side), and pixels to the scale's minimum. Values answered
// are held within +-kChartBig.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "chart/chart.h"
#include "chart/chart_kinds.h"

namespace zolt {

namespace {

constexpr int kDrawFar = 1 << 28;

// Truncated toward zero, saturated; NaN gives 0.
int64_t saturated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return int64_t(v);
}

int clamp_int(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int(v);
}

// The fraction of the way from min to max at which v lies; false when the
// scale has no inside. On a logarithmic axis `zeroOnly` gives 0 only to v
// = 0 (the y axes), else to every v <= 0.
bool fraction(double v, const ChartScale& s, bool log, bool zeroOnly, double& f) {
  if (log) {
    const double lo = MChart::SafeLog10(s.min), hi = MChart::SafeLog10(s.max);
    const double span = hi - lo;
    if (span == 0 || !std::isfinite(span)) return false;
    f = (zeroOnly ? v == 0 : v <= 0) ? 0 : (MChart::SafeLog10(v) - lo) / span;
    return true;
  }
  const double span = s.max - s.min;
  if (span == 0 || !std::isfinite(span)) return false;
  f = (v - s.min) / span;
  return true;
}

// The extent of the scale: max / min on a logarithmic axis whose minimum is
// positive, else max - min; 0 when it is not a usable divisor.
double extent(const ChartScale& s, bool log) {
  const double r = log && s.min > 0 ? s.max / s.min : s.max - s.min;
  return std::isfinite(r) ? r : 0;
}

double from_fraction(int t, int length, const ChartScale& s, bool log) {
  if (length <= 0) return s.min;
  if (!log || s.min <= 0) return Held(s.min + t * (s.max - s.min) / length);
  const double lo = std::log10(s.min);
  return Held(std::pow(10.0, lo + t * (MChart::SafeLog10(s.max) - lo) / length));
}

}  // namespace

double MChart::SafeLog10(double v) { return v > 0 ? std::log10(v) : -kChartBig; }

int MChart::UserXtoPixels(double x) {
  const int w = DrawWidth - PlotLeft - PlotRight;
  double f;
  if (w <= 0 || !fraction(x, XScale, XLogScale, false, f)) return PlotLeft;
  return clamp_int(int64_t(PlotLeft) + saturated(f * w));
}

int MChart::UserYtoPixels(double y) {
  const int h = DrawHeight - PlotTop - PlotBottom;
  const int bottom = DrawHeight - PlotBottom;
  double f;
  const ChartScale& s = UseAltScale ? YAltScale : YScale;
  if (h <= 0 || !fraction(y, s, UseAltScale ? YAltLogScale : YLogScale, true, f)) return bottom;
  return clamp_int(int64_t(bottom) - saturated(f * h));
}

int MChart::UserWidthtoPixels(double w) {
  const double r = extent(XScale, XLogScale);
  if (r == 0) return 0;
  return clamp_int(saturated(w / r * (DrawWidth - PlotLeft - PlotRight)));
}

int MChart::UserHeighttoPixels(double h) {
  const double r = UseAltScale ? extent(YAltScale, YAltLogScale) : extent(YScale, YLogScale);
  if (r == 0) return 0;
  return clamp_int(saturated(h / r * (DrawHeight - PlotTop - PlotBottom)));
}

int MChart::DrawX(double x) { return std::clamp(UserXtoPixels(x), -kDrawFar, kDrawFar); }
int MChart::DrawY(double y) { return std::clamp(UserYtoPixels(y), -kDrawFar, kDrawFar); }

double MChart::PixelsXtoUser(int px) {
  return from_fraction(px - PlotLeft, DrawWidth - PlotLeft - PlotRight, XScale, XLogScale);
}

double MChart::PixelsYtoUser(int py) {
  const ChartScale& s = UseAltScale ? YAltScale : YScale;
  return from_fraction(DrawHeight - PlotBottom - py, DrawHeight - PlotTop - PlotBottom, s,
                       UseAltScale ? YAltLogScale : YLogScale);
}

double MChart::PixelsWidthtoUser(int p) {
  const int w = DrawWidth - PlotLeft - PlotRight;
  return w > 0 ? Held(extent(XScale, XLogScale) / w * p) : 0;
}

double MChart::PixelsHeighttoUser(int p) {
  const int h = DrawHeight - PlotTop - PlotBottom;
  const double r = UseAltScale ? extent(YAltScale, YAltLogScale) : extent(YScale, YLogScale);
  return h > 0 ? Held(r / h * p) : 0;
}

}  // namespace zolt
