// MChartSeries: one data series of a chart: up to five value lists (x, y or
// close, open, high, low) and how it is drawn. The chart that holds it owns
// it; its users set the drawing fields directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zolt {

// The literal that stands for "no value yet" at the ends of a range, and,
// negated, for an automatic intercept.
inline constexpr double kChartBig = 1.797693134e308;

// A value that stands for "no value": the one a Grid reads for a cell
// without a number (its conversion error value, -1.7E308 unless the
// program chose another), anything further below, and NaN. Such a value
// widens no range and is not drawn; the points around it are.
inline constexpr double kChartNoValue = -1.7e308;
inline bool IsMissingValue(double v) { return !(v > kChartNoValue); }

// Chart error numbers, as the window interface answers them.
enum ChartError : int {
  kChartOK = 0,
  kChartDomainError = 12,
  kChartRankError = 16,
  kChartValueError = 28,
  kChartNoMemory = 68,
  kChartFileLocked = 84,
};

// One value list of a series: absent, or a block of doubles (possibly of
// none).
class ChartValues {
 public:
  bool present() const { return mPresent; }
  int count() const { return int(mValues.size()); }
  const double* data() const { return mValues.data(); }
  double operator[](int i) const { return mValues[std::size_t(i)]; }
  // The list becomes absent.
  void reset() {
    mValues = {};
    mPresent = false;
  }
  // The list becomes these values (present even when empty).
  void assign(std::vector<double> values) {
    mValues = std::move(values);
    mPresent = true;
  }

 private:
  std::vector<double> mValues;
  bool mPresent = false;
};

// Marker kinds; kinds above 14 draw nothing, like 0.
enum CH_MARKERTYPE : int {
  kMarkerNone = 0,
  kMarkerPlus = 1,
  kMarkerCross = 2,
  kMarkerStar = 3,
  kMarkerCircle = 4,
  kMarkerCircleVBar = 5,
  kMarkerCircleHBar = 6,
  kMarkerTriangleUp = 7,
  kMarkerTriangleDown = 8,
  kMarkerDiamond = 9,
  kMarkerSquare = 10,
  kMarkerArrowUp = 11,
  kMarkerArrowDown = 12,
  kMarkerArrowLeft = 13,
  kMarkerArrowRight = 14,
};

class MChartSeries {
 public:
  MChartSeries() = default;
  MChartSeries(const MChartSeries&) = delete;
  MChartSeries& operator=(const MChartSeries&) = delete;

  int XCount() const { return XValues.count(); }
  int YCount() const { return YValues.count(); }
  int OpenCount() const { return OpenValues.count(); }
  int HighCount() const { return HighValues.count(); }
  int LowCount() const { return LowValues.count(); }
  // Drawn when enabled, visible and holding y values.
  bool IsDrawn() const { return Enabled && Visible && YCount() > 0; }

  // Both set to 0 first; 28 without x values; otherwise the smallest and
  // largest x value, starting from kChartBig and -kChartBig (missing values
  // left out: with no other value the ends stay there).
  int GetXRange(double* min, double* max) const;
  // The same over the y values and, below the y count, the open, high and
  // low values.
  int GetYRange(double* min, double* max) const;
  // Replaces the x and y values from an APL value image (boolean, integer
  // or float, rank 0 to 2; the shape picks the layout): 0, 12, 16 or 68,
  // the values unchanged on failure.
  int SetXYDataFromArray(const uint8_t* image);

  ChartValues XValues;
  ChartValues YValues;  // also the close values of hilo and candle series
  ChartValues OpenValues;
  ChartValues HighValues;
  ChartValues LowValues;
  // In a mixed chart: 0 line, 1 scatter, 2 bar, 3 stair, 4 area, 5 hilo, 6
  // candle.
  int SeriesType = 0;
  // 0x00BBGGRR; -2 the default (the chart's foreground colour).
  int32_t Colour = -2;
  int LineType = 0;
  // -1 takes the chart's line width.
  int LineWidth = -1;
  CH_MARKERTYPE Marker = kMarkerNone;
  // Outline and fill; -2 takes Colour.
  int32_t MarkerColours[2] = {-2, -2};
  int FillPattern = 0;
  bool MarkerSet = false;
  bool LineTypeSet = false;
  bool FillPatternSet = false;
  bool FillMarker = false;
  bool UseAltScale = false;
  bool Visible = true;
  bool Enabled = true;
  // The name in the font code; none when absent.
  std::optional<std::string> Caption;
  int UseCount = 0;
};

}  // namespace zolt
