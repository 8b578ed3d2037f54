// The canvas's arcs, chords and pies: radial points turned into platform
// arc angles (whole degrees, 0 at twelve o'clock, clockwise, relative to the
// rectangle), wedges filled and framed, chords built from a wedge and a
// parallelogram; and EasyPie, which takes platform angles directly.
#include <algorithm>
#include <cmath>

#include "forms/canvas.h"
#include "forms/graphic.h"
#include "platform/quickdraw.h"

namespace zolt {

namespace {

struct IntPoint {
  int x, y;
};

// The rectangle-relative angle of the direction from m to p, truncated to
// whole degrees.
int SegmentAngle(IntPoint p, IntPoint m, int w, int h) {
  if (p.x == m.x) return p.y <= m.y ? 0 : 180;
  constexpr double k = 57.29577950560105;  // 180 / 3.141592654
  const double f = double(m.y - p.y) * w / h;
  const double g = double(p.x - m.x);
  double a;
  if (f >= 0 && g > 0) {
    a = 90 - std::atan(f / g) * k;
  } else if (f >= 0) {
    a = 270 + std::atan(f / -g) * k;
  } else if (g > 0) {
    a = 90 + std::atan(-f / g) * k;
  } else {
    a = 270 - std::atan(f / g) * k;
  }
  return int(a);
}

}  // namespace

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawSegment(x1, y1, x2, y2, x3, y3, x4, y4, kArc);
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawSegment(x1, y1, x2, y2, x3, y3, x4, y4, kChord);
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  DrawSegment(x1, y1, x2, y2, x3, y3, x4, y4, kPie);
}

void TCanvas::DrawSegment(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4, SegType kind) {
  if (x1 == x2 || y1 == y2) return;
  const int left = std::min(x1, x2), right = std::max(x1, x2);
  const int top = std::min(y1, y2), bottom = std::max(y1, y2);
  const int w = right - left, h = bottom - top;
  const IntPoint m{left + w / 2, top + h / 2};
  // A radial point one past the centre of an odd side counts as on it.
  IntPoint p3{x3, y3}, p4{x4, y4};
  for (IntPoint* p : {&p3, &p4}) {
    if (w % 2 && p->x == m.x + 1) p->x = m.x;
    if (h % 2 && p->y == m.y + 1) p->y = m.y;
  }
  const int start = SegmentAngle(p3, m, w, h);
  int extent = start - SegmentAngle(p4, m, w, h);
  if (extent < 0) extent += 360;

  Operation op(*this);
  if (!op.ok()) return;
  const Rect r = MakeRect(op.x(left), op.y(top), op.x(right), op.y(bottom));
  // Counter-clockwise from start: a negative platform arc angle.
  const Shape wedge = RectShape(ShapeKind::kArc, r, start, -extent);
  const Point pm = MakePoint(op.x(m.x), op.y(m.y));
  const Point pp3 = MakePoint(op.x(p3.x), op.y(p3.y)), pp4 = MakePoint(op.x(p4.x), op.y(p4.y));
  if (kind == kPie) {
    FillShape(wedge, op);
  } else if (kind == kChord) {
    // The parallelogram P3, P4 and their opposites through the centre: for
    // arcs up to a half turn the wedge less it, beyond that the wedge and it.
    const Point q3 = MakePoint(2 * pm.h - pp3.h, 2 * pm.v - pp3.v), q4 = MakePoint(2 * pm.h - pp4.h, 2 * pm.v - pp4.v);
    Point pen;
    GetPen(&pen);
    Region q;
    OpenRgn();
    zolt::MoveTo(pp3.h, pp3.v);
    zolt::LineTo(pp4.h, pp4.v);
    zolt::LineTo(q3.h, q3.v);
    zolt::LineTo(q4.h, q4.v);
    zolt::LineTo(pp3.h, pp3.v);
    CloseRgn(&q);
    zolt::MoveTo(pen.h, pen.v);
    if (extent > 180) {
      Shape parallelogram;
      parallelogram.kind = ShapeKind::kRgn;
      parallelogram.rgn = q;
      GetRegionBounds(&q, &parallelogram.rect);
      FillShape(parallelogram, op);
      FillShape(wedge, op);
    } else {
      Region clip;
      GetClip(&clip);
      Region less = clip.subtracted(q);
      SetClip(&less);
      FillShape(wedge, op);
      SetClip(&clip);
    }
  }
  if (!OutlineDrawn()) return;
  FrameShape(wedge, op);
  if (extent == 0) return;
  if (kind == kPie) {
    zolt::MoveTo(pm.h, pm.v);
    zolt::LineTo(pp3.h, pp3.v);
    zolt::MoveTo(pp4.h, pp4.v);
    zolt::LineTo(pm.h, pm.v);
  } else if (kind == kChord) {
    zolt::MoveTo(pp3.h, pp3.v);
    zolt::LineTo(pp4.h, pp4.v);
  }
}

void TCanvas::EasyPie(int x1, int y1, int x2, int y2, int startAngle, int arcAngle, bool fill) {
  Operation op(*this);
  if (!op.ok()) return;
  const int start = startAngle % 360, extent = arcAngle % 360;
  const Rect r = MakeRect(op.x(x1), op.y(y1), op.x(x2), op.y(y2));
  if (fill) {
    RGBForeColor(op.brush_colour);
    PixPatHandle tile = Brush->Bitmap ? Brush->Bitmap->GetPixPatHandle() : nullptr;
    if (tile) {
      FillCArc(r, start, extent, tile);
    } else if (!Brush->Bitmap) {
      PaintArc(r, start, extent);
    }
  }
  RGBForeColor(op.pen_colour);
  RGBBackColor(op.brush_colour);
  FrameArc(r, start, extent);
  if (fill || extent == 0) return;
  const int mx = r.left + (r.right - r.left) / 2, my = r.top + (r.bottom - r.top) / 2;
  for (int a : {start, start + extent}) {
    const double rad = a * 3.141592654 / 180;
    zolt::MoveTo(mx, my);
    zolt::LineTo(mx + int(std::trunc((mx - r.left) * std::sin(rad))), my - int(std::trunc((my - r.top) * std::cos(rad))));
  }
}

}  // namespace zolt
