// The looks a series takes from its position in a chart's list when it is
// added: colour, marker kind, line type and fill pattern.
#pragma once

#include <array>
#include <cstdint>

#include "chart/chart_series.h"

namespace zolt {

// Positions 0 to 12; later positions get random colours.
inline constexpr std::array<int32_t, 13> default_colours = {
    0x00FF0000, 0x000000FF, 0x00008000, 0x00000080, 0x00800080, 0x0000FFFF, 0x00FFFF00,
    0x00800000, 0x00808000, 0x0000FF00, 0x00FF00FF, 0x00C0C0C0, 0x00008000,
};
// Indexed by position modulo the size.
inline constexpr std::array<CH_MARKERTYPE, 14> default_markers = {
    kMarkerCircle,     kMarkerTriangleUp,  kMarkerTriangleDown, kMarkerDiamond, kMarkerSquare,
    kMarkerPlus,       kMarkerCross,       kMarkerStar,         kMarkerCircleVBar, kMarkerCircleHBar,
    kMarkerArrowUp,    kMarkerArrowDown,   kMarkerArrowLeft,    kMarkerArrowRight,
};
inline constexpr std::array<int, 5> default_linetypes = {0, 2, 1, 3, 4};
inline constexpr std::array<int, 8> default_fill_patterns = {4, 5, 6, 7, 2, 3, 1, 0};

}  // namespace zolt
