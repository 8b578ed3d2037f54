// The names of chart types and placements as the Chart object and the quick
// chart's keywords and description use them: lower case, in number order.
#pragma once

#include <array>
#include <string_view>

namespace zolt {

// Chart types 0 to 11; the series types are the first seven.
inline constexpr std::array<std::string_view, 12> kChartTypeNames = {
    "line", "scatter", "bar", "stair", "area", "hilo", "candle", "stackedbar", "horizbar", "horizstackedbar",
    "pie",  "mixed"};
inline constexpr int kSeriesTypeCount = 7;

// Placements 0 to 8 on reading (8, none, reads as the empty text).
inline constexpr std::array<std::string_view, 9> kChartPlaceNames = {
    "top", "topleft", "topright", "bottom", "bottomleft", "bottomright", "left", "right", ""};

// The name of a type or placement number; "unknown" outside the table.
template <size_t N>
std::string_view ChartName(const std::array<std::string_view, N>& table, int n) {
  return n >= 0 && size_t(n) < N ? table[size_t(n)] : std::string_view("unknown");
}

}  // namespace zolt
