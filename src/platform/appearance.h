// The look's theme as the toolbox's appearance calls give it: metrics (the
// scroll bar's width and overlap), the ramp of greys, dimmed text colours
// and the disclosure triangle of hierarchical lists.
#pragma once

#include <cstdint>

#include "platform/port.h"

namespace zolt {

enum ThemeMetric : int32_t {
  kThemeMetricScrollBarWidth = 0,
  kThemeMetricScrollBarOverlap = 9,
  kThemeMetricDisclosureTriangleWidth = 25,
};
inline constexpr OSErr themeUnknownMetricErr = -30560;

// The theme's value of a metric; themeUnknownMetricErr (value untouched) for
// a metric the look does not define.
OSErr GetThemeMetric(ThemeMetric metric, int32_t* value);

// Theme brushes: what the look paints a dialog's background with while its
// window is active and while it is inactive.
enum ThemeBrush : int16_t { kThemeBrushDialogBackgroundActive = 5, kThemeBrushDialogBackgroundInactive = 6 };
// The colour of a theme brush; false (colour untouched) for a brush the
// look does not define.
bool GetThemeBrushColour(int16_t brush, RGBColor& colour);

// The ramp of greys: 0 white, 1 to 12 lighter to darker greys, 13 black.
class UGAColorRamp {
 public:
  static constexpr int16_t kCount = 14;
  // Indexes outside the ramp give black.
  static RGBColor GetColor(int16_t index);
};

// The colour of dimmed (disabled) text: halfway from the colour to the
// current port's background colour.
void DimTextColor(RGBColor& colour);

// The disclosure triangle of a row that has children, drawn in the current
// foreground colour inside a box: pointing down when expanded, right when
// collapsed. The part of the box outside the triangle is erased with the
// background colour.
class LDropFlag {
 public:
  static void Draw(const Rect& box, bool down);
};

}  // namespace zolt
