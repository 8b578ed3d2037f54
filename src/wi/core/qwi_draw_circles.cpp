// Circles, ellipses, arcs, pies and chords of the drawing recorder: the
// figures read from a command, drawn exactly with the canvas's ellipse,
// arc, pie and chord, or as a polygon when the figure is turned.
#include <cmath>
#include <vector>

#include "forms/canvas.h"
#include "host/arg_helpers.h"
#include "wi/core/qwi_conversions.h"
#include "wi/core/qwi_draw.h"
#include "wi/core/qwi_obj.h"
#include "wi/core/qwi_value_view.h"

namespace zolt {

namespace {

// The rounded value is enough here: each sine and cosine built on it ends as a whole pixel.
constexpr double kPi = 3.141592654;

// The sizes are y, x, radius (3), then ratio (4), start and end angle (6), type (7) and rotation
// (8). Five is refused because it would give a start angle without its end.
bool figure_size_ok(uint64_t n) { return n == 3 || n == 4 || n == 6 || n == 7 || n == 8; }

// The pen set to width 1 and no outline while a fill is drawn alone.
class FillOnly {
 public:
  // The pen's own width and style are saved before they are changed. Its colour is left alone.
  explicit FillOnly(TCanvas* c) : c_(c), width_(c->Pen->Width), style_(c->Pen->Style) {
    c_->Pen->Width = 1;
    c_->Pen->Style = 5;
  }
  // The pen comes back when the scope ends, so edges drawn after the block use the caller's
  // outline again.
  ~FillOnly() {
    c_->Pen->Width = width_;
    c_->Pen->Style = style_;
  }
  FillOnly(const FillOnly&) = delete;
  FillOnly& operator=(const FillOnly&) = delete;

 private:
  TCanvas* c_;
  int width_, style_;
};

}  // namespace

int QwiDraw::DrawCircle(const uint8_t* c, bool chord) {
  ValueView cmd(c);
  const uint64_t n = cmd.count() - 1;
  if (n == 0) return kQwiLength;
  // One figure of k numbers: defaults filled in, then drawn.
  auto draw = [&](const double* f, uint64_t k, int32_t type) {
    // A figure of three numbers is a circle (ratio 1), and one without angles is a whole turn from
    // 0 to 360.
    const double ratio = k >= 4 ? f[3] : 1;
    const double start = k >= 6 ? f[4] : 0, end = k >= 6 ? f[5] : 360;
    const double rotation = k == 8 ? f[7] : 0;
    // Only a turned figure needs the polygon, since the canvas's ellipse calls take an upright
    // bounding box. Eight numbers with rotation 0 still take the exact path.
    if (k == 8 && rotation != 0)
      DisplaySegmentAsPoly(f[0], f[1], f[2], ratio, start, end, type, rotation, chord);
    else
      DisplaySegment(f[0], f[1], f[2], ratio, start, end, type, int(k), chord);
  };
  const uint8_t* first = cmd.item(1);
  if (!first) return kQwiDomain;
  ValueView fv(first);
  if (fv.nested()) return kQwiRank;
  // The rank of the first argument decides the form of the whole command: scalars make one figure,
  // vectors one figure each, a matrix one figure per row.
  if (fv.rank() == 0) {
    if (!figure_size_ok(n)) return kQwiLength;
    double f[8] = {};
    uint8_t error = 0;
    int32_t type = 1;
    // Number 6, the type, is skipped here and read below as an integer. Read errors collect in
    // `error`, and nothing is drawn when one is set.
    for (uint64_t i = 0; i < n; ++i)
      if (i != 6) f[i] = get_nth_float(int32_t(i + 1), c, error);
    if (n >= 7) {
      type = get_nth_arg(7, c, 7, error);
      if (!error && (type < 0 || type > 7)) return kQwiDomain;
    }
    if (error) return kQwiDomain;
    draw(f, n, type);
    return kQwiOk;
  }
  if (fv.rank() == 1) {
    // Each vector is drawn as soon as it is checked, so an error in a later one leaves the earlier
    // figures on the canvas.
    for (uint64_t a = 1; a <= n; ++a) {
      const uint8_t* it = cmd.item(a);
      if (!it) return kQwiDomain;
      ValueView w(it);
      if (w.nested() || w.rank() != 1) return kQwiRank;
      const uint64_t k = w.count();
      if (!figure_size_ok(k)) return kQwiLength;
      double f[8] = {};
      int32_t type = 1;
      for (uint64_t i = 0; i < k; ++i)
        if (!w.number(i, f[i])) return kQwiDomain;
      if (k >= 7) {
        if (!w.integer(6, type)) return kQwiDomain;
        if (type < 0 || type > 7) return kQwiDomain;
      }
      draw(f, k, type);
    }
    return kQwiOk;
  }
  if (fv.rank() == 2) {
    const uint64_t k = fv.dim(1);
    if (n != 1 || !figure_size_ok(k)) return kQwiLength;
    if (fv.type() == img::kBool) return kQwiOk;
    if (fv.type() != img::kInt && fv.type() != img::kFloat) return kQwiDomain;
    for (uint64_t r = 0; r < fv.dim(0); ++r) {
      double f[8] = {};
      for (uint64_t i = 0; i < k; ++i) fv.number(r * k + i, f[i]);
      int32_t type = 1;
      if (k >= 7) {
        // The small addition absorbs float noise before the floor: 2.999995 becomes type 3, while
        // 2.5 becomes 2.
        if (!truncated_int(std::floor(f[6] + 0.00001), type) || type < 0 || type > 7) return kQwiDomain;
      }
      draw(f, k, type);
    }
    return kQwiOk;
  }
  return kQwiRank;
}

void QwiDraw::DisplaySegment(double y, double x, double r, double ratio, double start, double end, long type,
                             int count, bool chord) {
  const int cx = UserXtoPixels(x), cy = UserYtoPixels(y);
  const double a = std::fabs(r);
  double rx, ry;
  // A positive ratio makes r the horizontal radius, otherwise r is the vertical one. At one pixel
  // per unit, r 10 with ratio 2 gives rx 10 and ry 20; with ratio -2 it gives rx 20 and ry 10.
  if (ratio > 0) {
    rx = UserWidthtoPixels(a);
    ry = UserHeighttoPixels(a * ratio);
  } else {
    ry = UserHeighttoPixels(a);
    rx = UserWidthtoPixels(a * std::fabs(ratio));
  }
  const int left = pixels(cx - rx), top = pixels(cy - ry);
  const int right = pixels(cx + rx), bottom = pixels(cy + ry);
  TCanvas* cv = canvas_;
  // Without angles there is no type to follow: the figure is filled and outlined whole.
  if (count == 3 || count == 4) {
    cv->Ellipse(left, top, right, bottom);
    return;
  }
  const bool full = start == end || (start == 0 && end == 360);
  // Pixel rows grow downwards, so dividing by -180 turns the sine over: 90 degrees lands at cy -
  // ry, the top, and angles run anticlockwise.
  const int sx = pixels(rx * std::cos(start * kPi / 180) + cx);
  const int sy = pixels(ry * std::sin(start * kPi / -180) + cy);
  const int ex = pixels(rx * std::cos(end * kPi / 180) + cx);
  const int ey = pixels(ry * std::sin(end * kPi / -180) + cy);
  if (!chord) {
    if (full) {
      // A whole figure is filled and outlined when its arc is asked for;
      // without the arc bit it is filled alone, as a partial figure is.
      if (type & 1) {
        cv->Ellipse(left, top, right, bottom);
      } else {
        FillOnly fill(cv);
        cv->Ellipse(left, top, right, bottom);
      }
      return;
    }
    // Type 7 asks for all three edges, which one Pie call draws together with the fill.
    if (type == 7) {
      cv->Pie(left, top, right, bottom, sx, sy, ex, ey);
      return;
    }
    {
      // The fill goes first, so that it does not cover the edges. Its block must close before they
      // are drawn, or they would get the pen without an outline.
      FillOnly fill(cv);
      cv->Pie(left, top, right, bottom, sx, sy, ex, ey);
    }
    // Bit 2 is the radius to the start angle and bit 4 the one to the end angle.
    if (type & 2) {
      cv->MoveTo(cx, cy);
      cv->LineTo(sx, sy);
    }
    if (type & 1) cv->Arc(left, top, right, bottom, sx, sy, ex, ey);
    if (type & 4) {
      cv->MoveTo(ex, ey);
      cv->LineTo(cx, cy);
    }
    return;
  }
  // A chord has two edges, the arc (1) and the straight line (2), so type 3 is complete in one
  // call. Bit 4 has no effect on a chord.
  if (type == 3) {
    if (full)
      cv->Ellipse(left, top, right, bottom);
    else
      cv->Chord(left, top, right, bottom, sx, sy, ex, ey);
    return;
  }
  {
    FillOnly fill(cv);
    if (full)
      cv->Ellipse(left, top, right, bottom);
    else
      cv->Chord(left, top, right, bottom, sx, sy, ex, ey);
  }
  if (type & 1) {
    // Equal start and end points make Arc go all the way round, so a full figure passes its
    // rightmost point twice.
    if (full)
      cv->Arc(left, top, right, bottom, right, cy, right, cy);
    else
      cv->Arc(left, top, right, bottom, sx, sy, ex, ey);
  }
  if (type & 2) {
    cv->MoveTo(sx, sy);
    cv->LineTo(ex, ey);
  }
}

void QwiDraw::DisplaySegmentAsPoly(double y, double x, double r, double ratio, double start, double end, long type,
                                   double rotation, bool chord) {
  const int cx = UserXtoPixels(x), cy = UserYtoPixels(y);
  const double a = std::fabs(r);
  double rx, ry;
  if (ratio > 0) {
    rx = UserWidthtoPixels(a);
    ry = UserHeighttoPixels(a * ratio);
  } else {
    ry = UserHeighttoPixels(a);
    rx = UserWidthtoPixels(a * std::fabs(ratio));
  }
  // Points are produced upwards from the lower angle, whichever way round the two were given.
  double a1 = std::min(start, end), a2 = std::max(start, end);
  bool full = false;
  if (a1 == a2) {
    a1 = 0;
    a2 = 360;
    full = true;
  } else if (a1 == 0 && a2 == 360) {
    full = true;
  }
  // Beyond two turns the polygon repeats its points: whole pairs of turns
  // go (which keeps the fill's parity), so that a huge angle cannot ask
  // for millions of points.
  if (a2 - a1 > 720) a2 = a1 + 360 + std::fmod(a2 - a1 - 360, 720.0);
  // For example, a sweep of 1500 was cut to 360 + fmod(1140, 720) = 780, exactly two turns less.
  const double sweep = a2 - a1;
  // Points 7.2 degrees apart, for at most eight turns.
  int n = int(std::trunc((sweep < 8 * 360.0 ? sweep : 8 * 360.0) * 50 / 360));
  // A sweep of 90 gives 12 points, the last at 79.2 degrees from the start; the end angle is added
  // after the loop. A full turn gives 50 points.
  double step = 7.2;
  // A sweep this small would give no points at all, so the start angle is kept as the only one.
  if (sweep < 7.2) {
    n = 1;
    step = sweep;
  }
  const double th = rotation * kPi / 180, s = std::sin(th), co = std::cos(th);
  // The point is found on the upright ellipse and then turned about the centre. With rotation 90
  // the rightmost point moves to the top.
  auto point = [&](double ang) {
    const double X = rx * std::cos(ang * kPi / 180), Y = ry * std::sin(ang * kPi / -180);
    return TPoint{cx + pixels(co * X + s * Y), cy + pixels(-s * X + co * Y)};
  };
  std::vector<TPoint> pts;
  for (int k = 0; k < n; ++k) {
    const double ang = a1 + k * step;
    if (ang > a2) break;
    pts.push_back(point(ang));
  }
  size_t arc_end = pts.size();  // one past the last arc point
  if (!full) {
    // The exact end angle closes the arc. A pie also gets its centre, added after `arc_end` is
    // taken so that the arc's outline does not run through it.
    pts.push_back(point(a2));
    arc_end = pts.size();
    if (!chord) pts.push_back(TPoint{cx, cy});
  }
  if (pts.empty()) return;
  // Polygon takes the index of the last point, not the number of points.
  const int last = int(pts.size()) - 1;
  TCanvas* cv = canvas_;
  if ((!chord && type == 7) || (chord && type == 3)) {
    cv->Polygon(pts.data(), last);
    return;
  }
  {
    FillOnly fill(cv);
    cv->Polygon(pts.data(), last);
  }
  auto outline = [&](size_t upto) {
    cv->MoveTo(pts[0].x, pts[0].y);
    for (size_t i = 1; i < upto; ++i) cv->LineTo(pts[i].x, pts[i].y);
    if (full) cv->LineTo(pts[0].x, pts[0].y);
  };
  if (!chord) {
    // A full figure has no radii to draw, so bits 2 and 4 count only for a partial one.
    if ((type & 2) && !full) {
      cv->MoveTo(cx, cy);
      cv->LineTo(pts[0].x, pts[0].y);
    }
    if (type & 1) outline(arc_end);
    if ((type & 4) && !full) {
      cv->MoveTo(pts[arc_end - 1].x, pts[arc_end - 1].y);
      cv->LineTo(cx, cy);
    }
  } else {
    if (type & 1) outline(pts.size());
    if (type & 2) {
      cv->MoveTo(pts[size_t(last)].x, pts[size_t(last)].y);
      cv->LineTo(pts[0].x, pts[0].y);
    }
  }
}

}  // namespace zolt
