// TShapeChild: the pane of the window interface's shape objects, a TShape
// that paints one figure (a line, a rectangle, a rounded rectangle or an
// arc) with its canvas's pen and brush, outlined or filled. A filled figure
// is painted in the pen colour; the brush colour never shows in one.
#pragma once

#include <cstdint>

#include "forms/bevel.h"

namespace zolt {

class TShapeChild : public TShape {
 public:
  // The figure kinds: the shape objects' class numbers.
  enum Kind : int32_t { kLine = 11, kRectangle = 12, kRoundRect = 13, kArc = 14 };

  // An outline (the canvas brush clear) of kind 0 until the object sets it.
  explicit TShapeChild(TComponent* owner);

  // The framework's draw hook: the figure.
  void DrawSelf() override { Paint(); }
  // Draws the figure on the canvas, relative to the control.
  virtual void Paint();

  int32_t kind = 0;
  int32_t filled = 0;
  int32_t rounding_height = 8, rounding_width = 8;
  int32_t start_angle = 0, arc_angle = 0;
  int32_t line_x1 = 0, line_y1 = 0, line_x2 = 0, line_y2 = 0;
};

}  // namespace zolt
