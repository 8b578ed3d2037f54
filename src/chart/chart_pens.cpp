// Lines, boxes, polygons and texts of the chart on a canvas, kept within the
// canvas's coordinates, and polylines with pixel-column runs reduced.
#include "chart/chart_pens.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "textengine/font_text.h"

namespace zolt {

namespace {

constexpr double kLimit = kPixelLimit;

int held(int v) { return std::clamp(v, -kPixelLimit, kPixelLimit); }

// Where a line reaching beyond the square is cut: the canvas with a margin
// wider than any pen, within the square.
struct ClipBox {
  double left = -kLimit, top = -kLimit, right = kLimit, bottom = kLimit;
};

ClipBox clip_box(TCanvas* canvas) {
  Rect r = MakeRect(-kPixelLimit, -kPixelLimit, kPixelLimit, kPixelLimit);
  canvas->GetLocalCanvasRect(r);
  constexpr int kMargin = 256;
  const double w = r.right - r.left, h = r.bottom - r.top;
  return ClipBox{std::max(-kLimit, -double(kMargin)), std::max(-kLimit, -double(kMargin)),
                 std::min(kLimit, w + kMargin), std::min(kLimit, h + kMargin)};
}

// The part of the segment inside the box (Liang and Barsky); false when
// none is.
bool clip_segment(const ClipBox& box, double& x0, double& y0, double& x1, double& y1) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - box.left, box.right - x0, y0 - box.top, box.bottom - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double r = q[i] / p[i];
    if (p[i] < 0) {
      if (r > t1) return false;
      t0 = std::max(t0, r);
    } else {
      if (r < t0) return false;
      t1 = std::min(t1, r);
    }
  }
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

// One side of the square in Sutherland and Hodgman's polygon clipping.
template <typename Inside, typename Cross>
std::vector<std::pair<double, double>> clip_side(const std::vector<std::pair<double, double>>& in, Inside inside,
                                                 Cross cross) {
  std::vector<std::pair<double, double>> out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    const auto& a = in[i];
    const auto& b = in[(i + 1) % in.size()];
    if (inside(b)) {
      if (!inside(a)) out.push_back(cross(a, b));
      out.push_back(b);
    } else if (inside(a)) {
      out.push_back(cross(a, b));
    }
  }
  return out;
}

// Pixels of a column (rows [top, bottom)) as a sorted list of disjoint,
// non-touching spans.
using Spans = std::vector<std::pair<int, int>>;

void canonical(Spans& s) {
  std::sort(s.begin(), s.end());
  Spans out;
  for (const auto& r : s) {
    if (!out.empty() && r.first <= out.back().second) {
      out.back().second = std::max(out.back().second, r.second);
    } else {
      out.push_back(r);
    }
  }
  s = std::move(out);
}

// The rows a LineTo from y0 to y1 within one column covers with a pen ph
// pixels high: it stops one pixel short of y1, or makes a dot when y1 = y0.
std::pair<int, int> vertical_cover(int y0, int y1, int ph) {
  const int e = y1 > y0 ? y1 - 1 : y1 < y0 ? y1 + 1 : y1;
  return {std::min(y0, e), std::max(y0, e) + ph};
}

Spans cover_of(int from, const int* targets, std::size_t n, int ph) {
  Spans s;
  for (std::size_t i = 0; i < n; ++i) {
    s.push_back(vertical_cover(from, targets[i], ph));
    from = targets[i];
  }
  canonical(s);
  return s;
}

}  // namespace

bool InPixelLimit(int x, int y) {
  return x >= -kPixelLimit && x <= kPixelLimit && y >= -kPixelLimit && y <= kPixelLimit;
}

void ChartLine(TCanvas* canvas, int x0, int y0, int x1, int y1) {
  if (InPixelLimit(x0, y0) && InPixelLimit(x1, y1)) {
    canvas->MoveTo(x0, y0);
    canvas->LineTo(x1, y1);
    return;
  }
  double ax = x0, ay = y0, bx = x1, by = y1;
  if (!clip_segment(clip_box(canvas), ax, ay, bx, by)) return;
  canvas->MoveTo(int(std::lround(ax)), int(std::lround(ay)));
  canvas->LineTo(int(std::lround(bx)), int(std::lround(by)));
}

void ChartRectangle(TCanvas* canvas, int x1, int y1, int x2, int y2) {
  canvas->Rectangle(held(x1), held(y1), held(x2), held(y2));
}

void ChartEllipse(TCanvas* canvas, int x1, int y1, int x2, int y2) {
  if (InPixelLimit(x1, y1) && InPixelLimit(x2, y2)) canvas->Ellipse(x1, y1, x2, y2);
}

void ChartPolygon(TCanvas* canvas, const std::vector<TPoint>& points) {
  if (points.empty()) return;
  if (std::all_of(points.begin(), points.end(), [](const TPoint& p) { return InPixelLimit(p.x, p.y); })) {
    canvas->Polygon(points.data(), int(points.size()) - 1);
    return;
  }
  using P = std::pair<double, double>;
  std::vector<P> poly;
  for (const TPoint& p : points) poly.emplace_back(p.x, p.y);
  auto at_x = [](const P& a, const P& b, double x) { return P{x, a.second + (x - a.first) * (b.second - a.second) / (b.first - a.first)}; };
  auto at_y = [](const P& a, const P& b, double y) { return P{a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second), y}; };
  poly = clip_side(poly, [](const P& p) { return p.first >= -kLimit; }, [&](const P& a, const P& b) { return at_x(a, b, -kLimit); });
  poly = clip_side(poly, [](const P& p) { return p.first <= kLimit; }, [&](const P& a, const P& b) { return at_x(a, b, kLimit); });
  poly = clip_side(poly, [](const P& p) { return p.second >= -kLimit; }, [&](const P& a, const P& b) { return at_y(a, b, -kLimit); });
  poly = clip_side(poly, [](const P& p) { return p.second <= kLimit; }, [&](const P& a, const P& b) { return at_y(a, b, kLimit); });
  if (poly.empty()) return;
  std::vector<TPoint> clipped;
  for (const P& p : poly) clipped.push_back(TPoint{int(std::lround(p.first)), int(std::lround(p.second))});
  canvas->Polygon(clipped.data(), int(clipped.size()) - 1);
}

void ChartTextOut(TCanvas* canvas, int x, int y, const std::string& text) {
  if (InPixelLimit(x, y)) canvas->TextOut(x, y, AnsiString(FontCodeUTF8(text)));
}

int ChartTextWidth(TCanvas* canvas, const std::string& text) {
  return canvas->TextWidth(AnsiString(FontCodeUTF8(text)));
}

// --- Polylines ------------------------------------------------------------------

ChartPolyline::ChartPolyline(TCanvas* canvas, bool reduce)
    : canvas_(canvas),
      // The same pixels come of fewer lines only when drawing a pixel twice
      // changes nothing (not in the exclusive-or modes).
      reduce_(reduce && (canvas->Pen->GetTransferMode() & 3) != 2) {}

ChartPolyline::~ChartPolyline() { Flush(); }

void ChartPolyline::Flush() { emit_run(); }

void ChartPolyline::MoveTo(int x, int y) {
  Flush();
  penX_ = x;
  penY_ = y;
  penInLimit_ = InPixelLimit(x, y);
  if (penInLimit_) canvas_->MoveTo(x, y);
}

void ChartPolyline::LineTo(int x, int y) {
  if (reduce_ && penInLimit_ && x == penX_ && InPixelLimit(x, y)) {
    if (run_.empty()) runFrom_ = penY_;
    run_.push_back(y);
    penY_ = y;
    return;
  }
  emit_run();
  line_to(x, y);
}

void ChartPolyline::line_to(int x, int y) {
  if (penInLimit_ && InPixelLimit(x, y)) {
    canvas_->LineTo(x, y);
  } else {
    ChartLine(canvas_, penX_, penY_, x, y);
  }
  penX_ = x;
  penY_ = y;
  penInLimit_ = InPixelLimit(x, y);
}

void ChartPolyline::emit_run() {
  if (run_.empty()) return;
  const int x = penX_, last = run_.back();
  std::vector<int> chosen;
  if (run_.size() > 1) {
    const int ph = canvas_->Pen->GetWidthV();
    const Spans want = cover_of(runFrom_, run_.data(), run_.size(), ph);
    int lo = runFrom_, hi = runFrom_;
    for (int y : run_) {
      lo = std::min(lo, y);
      hi = std::max(hi, y);
    }
    // Shorter ways through the run's lowest and highest rows to its last
    // one, tried in turn; a step to where the pen already stands is left
    // out when another follows (the next line starts on that pixel).
    const std::array<std::vector<int>, 5> ways = {{{last}, {lo, last}, {hi, last}, {lo, hi, last}, {hi, lo, last}}};
    for (const auto& way : ways) {
      std::vector<int> steps;
      int at = runFrom_;
      for (std::size_t i = 0; i < way.size(); ++i) {
        if (way[i] == at && i + 1 < way.size()) continue;
        steps.push_back(way[i]);
        at = way[i];
      }
      if (steps.size() < run_.size() && cover_of(runFrom_, steps.data(), steps.size(), ph) == want) {
        chosen = std::move(steps);
        break;
      }
    }
  }
  for (int y : chosen.empty() ? run_ : chosen) canvas_->LineTo(x, y);
  run_.clear();
}

}  // namespace zolt
