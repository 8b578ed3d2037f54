// A series' value ranges and the loading of its x and y values from an APL
// array.
#include "chart/chart_series.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "host/arg_helpers.h"
#include "host/image_words.h"

namespace zolt {

namespace {

void widen(const ChartValues& values, int limit, double& min, double& max) {
  const int n = std::min(values.count(), limit);
  for (int i = 0; i < n; ++i) {
    const double v = values[i];
    if (IsMissingValue(v)) continue;
    if (v < min) min = v;
    if (v > max) max = v;
  }
}

// Bytes of the data of `count` elements of a simple numeric type.
uint64_t data_bytes(uint8_t type, uint64_t count) {
  switch (type) {
    case img::kBool: return 4 * ((count + 31) / 32);
    case img::kInt: return 4 * count;
    default: return 8 * count;
  }
}

}  // namespace

int MChartSeries::GetXRange(double* min, double* max) const {
  *min = *max = 0;
  if (!XValues.present()) return kChartValueError;
  *min = kChartBig;
  *max = -kChartBig;
  widen(XValues, XValues.count(), *min, *max);
  return kChartOK;
}

int MChartSeries::GetYRange(double* min, double* max) const {
  *min = *max = 0;
  if (!YValues.present()) return kChartValueError;
  *min = kChartBig;
  *max = -kChartBig;
  const int n = YValues.count();
  widen(YValues, n, *min, *max);
  widen(OpenValues, n, *min, *max);
  widen(HighValues, n, *min, *max);
  widen(LowValues, n, *min, *max);
  return kChartOK;
}

int MChartSeries::SetXYDataFromArray(const uint8_t* image) {
  const uint8_t type = image[8];
  const uint32_t rank = img::rd16(image + 10) / 4u;
  if ((type != img::kBool && type != img::kInt && type != img::kFloat) || rank > 2) return kChartDomainError;
  uint64_t dims[2] = {1, 1};
  for (uint32_t i = 0; i < rank; ++i) dims[i] = img::rd32(image + 12 + 4 * i);
  // A value whose header promises more data than it holds is refused.
  const uint64_t total = img::rd32(image + 4);
  const uint64_t elements = dims[0] * dims[1];
  if (12 + 4 * uint64_t(rank) + data_bytes(type, elements) > total) return kChartDomainError;

  // Points, and where point i's x and y lie in ravel order (x absent when
  // xAt is negative).
  uint64_t n = 0;
  int64_t xAt = -1, yAt = 0, step = 1;
  if (rank < 2) {
    n = rank == 0 ? 1 : dims[0];
  } else {
    const uint64_t rows = dims[0], cols = dims[1];
    if (rows == 1) {
      n = cols;
    } else if (rows == 2) {
      n = cols;
      xAt = 0;
      yAt = int64_t(cols);
    } else if (cols == 1) {
      n = rows;
    } else if (cols == 2) {
      n = rows;
      xAt = 0;
      yAt = 1;
      step = 2;
    } else {
      return kChartRankError;
    }
  }
  // Elements are read by 32-bit index.
  if (elements > uint64_t(INT32_MAX)) return kChartNoMemory;

  std::vector<double> ys, xs;
  try {
    ys.resize(std::size_t(n));
    if (xAt >= 0) xs.resize(std::size_t(n));
  } catch (const std::bad_alloc&) {
    return kChartNoMemory;
  }
  uint8_t error = 0;
  for (uint64_t i = 0; i < n; ++i) {
    const int64_t at = int64_t(i) * step;
    ys[i] = get_nth_float(int32_t(yAt + at), image, error);
    if (xAt >= 0) xs[i] = get_nth_float(int32_t(xAt + at), image, error);
  }
  if (error) return kChartDomainError;
  // Infinities and NaNs cannot be placed on an axis.
  for (const auto* list : {&ys, &xs})
    for (double v : *list)
      if (!std::isfinite(v)) return kChartDomainError;

  YValues.assign(std::move(ys));
  if (xAt >= 0) {
    XValues.assign(std::move(xs));
  } else {
    XValues.reset();
  }
  return kChartOK;
}

}  // namespace zolt
