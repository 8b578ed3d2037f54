// Shape panes: the figure of each kind, outlined or filled.
#include "wi/controls/shape_child.h"

#include "forms/canvas.h"

namespace zolt {

TShapeChild::TShapeChild(TComponent* owner) : TShape(owner) { Canvas->Brush->Style = bsClear; }

void TShapeChild::Paint() {
  TCanvas* canvas = Canvas;
  const int w = Width, h = Height;
  if (kind == kLine) {
    canvas->MoveTo(line_x1, line_y1);
    canvas->LineTo(line_x2, line_y2);
    return;
  }
  if (kind != kRectangle && kind != kRoundRect && kind != kArc) return;
  // Filled in the pen colour; the brush's own colour comes back after.
  const uint32_t brush_colour = canvas->Brush->Color;
  if (filled) {
    canvas->Brush->Color = canvas->Pen->Color;
    canvas->Brush->Style = bsSolid;
  } else {
    canvas->Brush->Style = bsClear;
  }
  switch (kind) {
    case kRectangle:
      if (filled)
        canvas->FillRect(TRect{0, 0, h, w});
      else
        canvas->Rectangle(0, 0, w, h);
      break;
    case kRoundRect: canvas->RoundRect(0, 0, w, h, rounding_width, rounding_height); break;
    default:
      if (start_angle != 0 || arc_angle != 0)
        canvas->EasyPie(0, 0, w, h, start_angle, arc_angle, filled != 0);
      else
        canvas->Ellipse(0, 0, w, h);
      break;
  }
  canvas->Brush->Color = brush_colour;
}

}  // namespace zolt
