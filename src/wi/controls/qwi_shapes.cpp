// The shape objects: construction, pen, filled flag, colours, the line's
// geometry, the rounded rectangle's corners and the arc's angles.
#include "wi/controls/qwi_shapes.h"

#include <algorithm>
#include <cmath>

#include "forms/canvas.h"
#include "host/arg_helpers.h"
#include "platform/geometry.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/shape_child.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// Tells whether a coordinate worked out in 64 bits can be narrowed to int32_t without loss.
bool fits(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

}  // namespace

// --- QwiShape ------------------------------------------------------------------------

TShapeChild* QwiShape::MakeShape(int32_t kind, QwiObj* parent) {
  // One number serves as the object's class number and as the kind its pane draws, so the
  // TShapeChild kinds must stay equal to the class numbers. Each shape's constructor calls this
  // before it uses shape(), which only casts the control made here.
  class_number = kind;
  TShapeChild* s = MakeQwiControl<TShapeChild>(this, parent, false);
  s->kind = kind;
  s->Repaint();
  return s;
}

void QwiShape::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Shape, props, events); }

TShapeChild* QwiShape::shape() const { return static_cast<TShapeChild*>(control); }

int QwiShape::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TCanvas* canvas = shape()->Canvas;
  switch (number) {
    case 8: return kQwiDomain;  // a shape has no caption
    // Height comes before width, the order in which SetProperty takes them.
    case 22: return put_integers(result, space, {canvas->Pen->Height, canvas->Pen->Width});
    case 23: return put_integer(result, space, shape()->filled);
    default: return QwiVisbase::GetProperty(number, result, space);
  }
}

int QwiShape::SetProperty(_QwiProperty number, const uint8_t* value) {
  TShapeChild* s = shape();
  TCanvas* canvas = s->Canvas;
  switch (number) {
    case 8: return kQwiDomain;
    case 14: {
      int32_t fore, back;
      // Both colours are decoded before either is applied, so a refused value changes neither. The
      // foreground goes to the pen and the background to the brush.
      if (int rc = DecodeColourProperty(value, &fore, &back)) return rc;
      canvas->Pen->Color = colour_or(fore, kQwiBlack);
      canvas->Brush->Color = colour_or(back, kQwiWhite);
      break;
    }
    case 22: {
      // The last number sets both widths, then the first the height.
      int32_t v[2];
      int32_t n = 0;
      if (int rc = get_n_integers(value, v, 2, n)) return rc;
      if (n == 0) return kQwiLength;
      // With 2 5 the width becomes 5 and the height 2. A lone 3 is both the last and the first
      // number, so it sets both.
      canvas->Pen->Width = v[n - 1];
      canvas->Pen->Height = v[0];
      break;
    }
    case 23: {
      int32_t f;
      if (int rc = get_one_integer(value, f)) return rc;
      if (f != 0 && f != 1) return kQwiDomain;
      s->filled = f;
      break;
    }
    default: return QwiVisbase::SetProperty(number, value);
  }
  // Reached only by the cases that changed something here. Errors and the properties left to the
  // base class have returned already.
  s->Invalidate();
  return kQwiOk;
}

// --- QwiLine ------------------------------------------------------------------------------

QwiLine::QwiLine(APLTask* t, const Text& n, QwiObj* p) : QwiShape(t, n, p) {
  TShapeChild* s = MakeShape(TShapeChild::kLine, p);
  s->line_x2 = s->Width;
  s->line_y2 = s->Height;
  // The line keeps its own start and signed extents beside the pane's box, because the box cannot
  // tell which way the line runs. Reads of properties 1, 3 and 4 answer from these fields.
  y_ = s->Top;
  x_ = s->Left;
  dy_ = s->Height;
  dx_ = s->Width;
}

void QwiLine::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Line, props, events); }

// Turns a start and signed extents into a pane box, which has no negative size, and the line's two
// ends inside it. Both the position and the size requests end here. On refusal neither the fields
// nor the pane have changed.
int QwiLine::RethinkCoordinates(int32_t y, int32_t x, int32_t dy, int32_t dx) {
  TShapeChild* s = shape();
  // Room for the pen's thickness, added to the pane's extent so the stroke is not cut off at the
  // far edge. It is held to 0 to 5: a width of 2 adds 2, a width of 8 adds 5.
  const int64_t pad = std::clamp<int64_t>(int32_t(s->Canvas->Pen->Width), 0, 5);
  // Along one axis: the pane's start and extent, and the line's ends in it.
  struct Axis {
    int64_t start, extent, from, to;
  };
  auto place = [pad](int64_t at, int64_t d) {
    // With pad 2, a start of 100 and an extent of -30 give a pane from 70, 32 long, and a line
    // from 30 to 0 in it, so from 100 back to 70. A start of 10 and an extent of 40 give a pane
    // from 10, 42 long, and a line from 0 to 40. The 64-bit sums matter: negating the lowest
    // int32_t would overflow.
    return d < 0 ? Axis{at + d, pad - d, -d, 0} : Axis{at, pad + d, 0, d};
  };
  const Axis v = place(y, dy), h = place(x, dx);
  // The far ends need no check: each is either 0 or the int32_t extent as passed in. An extent of
  // -2147483648 fails on its near end, 2147483648.
  for (int64_t n : {v.start, v.from, h.start, h.from})
    if (!fits(n)) return kQwiDomain;
  // The pane's size is kept in 16 bits.
  if (!FitsCoordinate(v.extent) || !FitsCoordinate(h.extent)) return kQwiDomain;
  // From here on nothing can be refused, so the kept geometry and the pane change together.
  y_ = y;
  x_ = x;
  dy_ = dy;
  dx_ = dx;
  s->Top = int32_t(v.start);
  s->Height = int32_t(v.extent);
  s->Left = int32_t(h.start);
  s->Width = int32_t(h.extent);
  s->line_y1 = int32_t(v.from);
  s->line_y2 = int32_t(v.to);
  s->line_x1 = int32_t(h.from);
  s->line_x2 = int32_t(h.to);
  s->Invalidate();
  return kQwiOk;
}

int QwiLine::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  double px, py, ox, oy;
  GetObjectScale(&px, &py, true);
  GetObjectScale(&ox, &oy, false);
  switch (number) {
    // Vertical comes first in each pair. The extents keep their sign and leave out the pen's
    // padding: dy_ -30 at 15 pixels per unit reads as -2. Properties 1 and 4 use the scale asked
    // for with true, property 3 the one asked for with false.
    case 1: return put_floats(result, space, {y_ / py, x_ / px, dy_ / py, dx_ / px});
    case 3: return put_floats(result, space, {dy_ / oy, dx_ / ox});
    case 4: return put_floats(result, space, {dy_ / py, dx_ / px});
    default: return QwiShape::GetProperty(number, result, space);
  }
}

int QwiLine::SetProperty(_QwiProperty number, const uint8_t* value) {
  double px, py, ox, oy;
  GetObjectScale(&px, &py, true);
  GetObjectScale(&ox, &oy, false);
  switch (number) {
    case 1: {
      double v[4];
      int32_t n = 0;
      if (int rc = get_n_floats(value, v, 4, n)) return rc;
      if (n != 2 && n != 4) return kQwiLength;
      // Two numbers only move the line: the extents start as the present pixel values and are
      // replaced only when four are given. Keeping them in pixels spares them a trip through the
      // scale.
      int32_t y, x, dy = dy_, dx = dx_;
      if (int rc = scale_to_pixels(v[0], py, y)) return rc;
      if (int rc = scale_to_pixels(v[1], px, x)) return rc;
      if (n == 4) {
        if (int rc = scale_to_pixels(v[2], py, dy)) return rc;
        if (int rc = scale_to_pixels(v[3], px, dx)) return rc;
      }
      return RethinkCoordinates(y, x, dy, dx);
    }
    case 3:
    case 4: {
      double v[2];
      if (int rc = get_exact_floats(value, v, 2)) return rc;
      // The same choice of scale as in GetProperty, so an extent is read in the units it was set
      // in.
      const double sy = number == 3 ? oy : py, sx = number == 3 ? ox : px;
      int32_t dy, dx;
      if (int rc = scale_to_pixels(v[0], sy, dy)) return rc;
      if (int rc = scale_to_pixels(v[1], sx, dx)) return rc;
      // The start is passed on unchanged, so a new size moves only the line's far end.
      return RethinkCoordinates(y_, x_, dy, dx);
    }
    default: return QwiShape::SetProperty(number, value);
  }
}

// --- QwiRectangle ---------------------------------------------------------------------------

QwiRectangle::QwiRectangle(APLTask* t, const Text& n, QwiObj* p) : QwiShape(t, n, p) {
  MakeShape(TShapeChild::kRectangle, p);
}

void QwiRectangle::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::Rectangle, props, events);
}

// --- QwiRoundRect -----------------------------------------------------------------------------

QwiRoundRect::QwiRoundRect(APLTask* t, const Text& n, QwiObj* p) : QwiShape(t, n, p) {
  MakeShape(TShapeChild::kRoundRect, p);
}

void QwiRoundRect::ValidAtThisLevel(bool* props, bool* events) {
  QwiValidAtLevel(QwiLevel::RoundRect, props, events);
}

int QwiRoundRect::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  if (number != 36) return QwiShape::GetProperty(number, result, space);
  double x, y;
  GetObjectScale(&x, &y, false);
  // The height is given first and divided by the vertical scale, though GetObjectScale delivers x
  // before y.
  return put_floats(result, space, {shape()->rounding_height / y, shape()->rounding_width / x});
}

int QwiRoundRect::SetProperty(_QwiProperty number, const uint8_t* value) {
  if (number != 36) return QwiShape::SetProperty(number, value);
  double v[2];
  int32_t n = 0;
  if (int rc = get_n_floats(value, v, 2, n)) return rc;
  if (n == 0) return kQwiLength;
  // A single number serves both directions but is scaled for each: 2 with y 16 and x 8 gives a
  // height of 32 and a width of 16 pixels.
  if (n == 1) v[1] = v[0];
  // Each number truncated, then scaled and truncated again.
  double x, y;
  GetObjectScale(&x, &y, false);
  int32_t height, width;
  // Truncating first makes 2.9 count as 2 whole units, 32 pixels at a scale of 16. Both numbers
  // are converted before either is stored, so a failure keeps the old corners.
  if (int rc = scale_to_pixels(std::trunc(v[0]), y, height)) return rc;
  if (int rc = scale_to_pixels(std::trunc(v[1]), x, width)) return rc;
  shape()->rounding_height = height;
  shape()->rounding_width = width;
  shape()->Invalidate();
  return kQwiOk;
}

// --- QwiArc ------------------------------------------------------------------------------------

QwiArc::QwiArc(APLTask* t, const Text& n, QwiObj* p) : QwiShape(t, n, p) { MakeShape(TShapeChild::kArc, p); }

void QwiArc::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Arc, props, events); }

int QwiArc::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  if (number != 37) return QwiShape::GetProperty(number, result, space);
  return put_integers(result, space, {shape()->start_angle, shape()->arc_angle});
}

int QwiArc::SetProperty(_QwiProperty number, const uint8_t* value) {
  if (number != 37) return QwiShape::SetProperty(number, value);
  double v[2];
  if (int rc = get_exact_floats(value, v, 2)) return rc;
  int32_t start, arc;
  // A scale of 1.0 leaves the angle's size alone; scale_to_pixels serves here to turn the double
  // into an int32_t and to report one it cannot convert. Both angles must pass before either is
  // stored.
  if (int rc = scale_to_pixels(v[0], 1.0, start)) return rc;
  if (int rc = scale_to_pixels(v[1], 1.0, arc)) return rc;
  shape()->start_angle = start;
  shape()->arc_angle = arc;
  shape()->Invalidate();
  return kQwiOk;
}

}  // namespace zolt
