// Scan conversion of rectangles, ovals, rounded rectangles, wedges, polygons
// and pen strokes into regions.
#include "platform/raster.h"

#include <algorithm>
#include <cmath>

namespace zolt {

namespace {

// Turns shapes into regions, mostly by finding which pixel centres of each row lie inside and
// handing those spans to a RegionBuilder from the top row down. Outlines are made from filled
// shapes: the shape less its inset copy, an oval ring cut by a wedge, or the united strokes of a
// path. Rectangles are half-open, with right and bottom outside. An inset that leaves nothing
// becomes an empty rectangle, so a pen too thick for a shape fills it. A pen without width or
// height gives an empty region.
IRect inset_rect(const IRect& r, int32_t dx, int32_t dy) {
  IRect n{r.left + dx, r.top + dy, r.right - dx, r.bottom - dy};
  if (n.empty()) return IRect{};
  return n;
}

// Left inset of row i of an oval w x h: the pixels of the row are those
// whose centres lie inside the ellipse; -1 when the row has none.
int32_t oval_row_inset(int32_t w, int32_t h, int32_t i) {
  double rx = w / 2.0, ry = h / 2.0;
  double dy = (i + 0.5 - ry) / ry;
  double q = 1.0 - dy * dy;
  if (q < 0) return -1;
  double hw = rx * std::sqrt(q);
  // Pixel k has its centre at k + 0.5, so the first one inside is rx - hw - 0.5 rounded up. In row
  // 0 of a 4 x 4 oval hw is about 1.32, which gives an inset of 1 and leaves pixels 1 and 2.
  int32_t inset = int32_t(std::ceil(rx - hw - 0.5));
  if (inset < 0) inset = 0;
  // The insets from the two sides meet, so no centre lies between them.
  if (2 * inset >= w) return -1;
  return inset;
}

}  // namespace

Region OvalRegion(const IRect& r) {
  RegionBuilder b;
  if (r.empty()) return Region();
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  for (int32_t i = 0; i < h; ++i) {
    int32_t in = oval_row_inset(w, h, i);
    if (in >= 0) b.add_span(r.top + i, r.left + in, r.right - in);
  }
  return b.finish();
}

Region RoundRectRegion(const IRect& r, int32_t ow, int32_t oh) {
  if (r.empty()) return Region();
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  // Corners cannot be larger than the rectangle. The lower limit also matters:
  // FrameRoundRectRegion may pass negative sizes for the inner shape, which become 0 and so square
  // corners.
  ow = std::clamp(ow, 0, w);
  oh = std::clamp(oh, 0, h);
  if (ow == 0 || oh == 0) return Region::FromRect(r);
  RegionBuilder b;
  // The top rows use the upper half of the corner oval, the bottom rows its lower half, and the
  // rows between run the full width. With h = 20 and oh = 7, rows 0 to 2 use oval rows 0 to 2, and
  // rows 17 to 19 use oval rows 4 to 6.
  int32_t half = oh / 2;
  for (int32_t i = 0; i < h; ++i) {
    int32_t in = 0;
    if (i < half) {
      in = oval_row_inset(ow, oh, i);
    } else if (i >= h - half) {
      in = oval_row_inset(ow, oh, oh - (h - i));
    }
    if (in >= 0) b.add_span(r.top + i, r.left + in, r.right - in);
  }
  return b.finish();
}

Region WedgeRegion(const IRect& r, int32_t startAngle, int32_t arcAngle, const IRect& within) {
  if (r.empty() || arcAngle == 0) return Region();
  Region oval = OvalRegion(r);
  if (arcAngle >= 360 || arcAngle <= -360) return oval;
  if (within != kEverywhere) oval = oval.intersected(Region::FromRect(within));
  int32_t s = startAngle, e = arcAngle;
  // A backward sweep is the same wedge started from its other end: start 30 with arc -60 becomes
  // start -30 with arc 60, and the start is then brought to 330.
  if (e < 0) {
    s += e;
    e = -e;
  }
  s %= 360;
  // The remainder keeps the sign of the dividend, so a negative start still needs a full turn
  // added.
  if (s < 0) s += 360;
  double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  double rx = (r.right - r.left) / 2.0, ry = (r.bottom - r.top) / 2.0;
  RegionBuilder b;
  for (auto& band : oval.bands()) {
    for (int32_t y = band.top; y < band.bottom; ++y) {
      double ny = (y + 0.5 - cy) / ry;
      for (std::size_t k = 0; k < band.xs.size(); k += 2) {
        int32_t run = -1;
        for (int32_t x = band.xs[k]; x < band.xs[k + 1]; ++x) {
          double nx = (x + 0.5 - cx) / rx;
          // Passing x first and y negated makes the angle 0 at the top and lets it grow clockwise.
          // Dividing by the radii beforehand puts the corner directions at 45 degrees whatever the
          // rectangle's proportions.
          double a = std::atan2(nx, -ny) * 180.0 / M_PI;
          if (a < 0) a += 360.0;
          // The clockwise distance from the start, brought into one turn, so wedges across twelve
          // o'clock work: with start 330 and arc 60, angle 10 gives -320, then 40, which is
          // inside. The start angle belongs to the wedge and the end angle does not, so
          // neighbouring wedges share no pixel.
          double d = a - s;
          if (d < 0) d += 360.0;
          bool in = d < e;
          if (in && run < 0) run = x;
          if (!in && run >= 0) {
            b.add_span(y, run, x);
            run = -1;
          }
        }
        if (run >= 0) b.add_span(y, run, band.xs[k + 1]);
      }
    }
  }
  return b.finish();
}

Region EdgesRegion(const std::vector<Edge>& edges) {
  if (edges.empty()) return Region();
  double ymin = edges[0].y0, ymax = edges[0].y0;
  for (auto& e : edges) {
    ymin = std::min({ymin, e.y0, e.y1});
    ymax = std::max({ymax, e.y0, e.y1});
  }
  RegionBuilder b;
  std::vector<double> xs;
  for (int32_t y = int32_t(std::floor(ymin)); y < int32_t(std::ceil(ymax)); ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (auto& e : edges) {
      // A level edge crosses no row centre, and the division below would be by zero.
      if (e.y0 == e.y1) continue;
      double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      // The lower y counts and the upper does not, so a corner where a path passes on through a
      // row centre is counted once, keeping the crossings in pairs.
      if (yc < lo || yc >= hi) continue;
      xs.push_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0));
    }
    std::sort(xs.begin(), xs.end());
    std::vector<int32_t> spans;
    for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
      // Both ends round alike, so shapes sharing an edge neither overlap nor leave a gap.
      // Crossings at 2.5 and 5.0 give 2 and 5, that is pixels 2 to 4.
      int32_t x0 = int32_t(std::ceil(xs[k] - 0.5)), x1 = int32_t(std::ceil(xs[k + 1] - 0.5));
      if (x0 < x1) {
        spans.push_back(x0);
        spans.push_back(x1);
      }
    }
    if (!spans.empty()) b.add_row(y, std::move(spans));
  }
  return b.finish();
}

Region PolygonRegion(const std::vector<Point>& points) {
  std::vector<Edge> edges;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Point& a = points[i];
    // The index wraps to join the last point to the first. If the path already repeats its first
    // point, the extra edge is level and EdgesRegion skips it.
    const Point& b = points[(i + 1) % points.size()];
    edges.push_back(Edge{double(a.h), double(a.v), double(b.h), double(b.v)});
  }
  return EdgesRegion(edges);
}

Region LineRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return Region();
  // A level or upright line sweeps a rectangle.
  if (x0 == x1 || y0 == y1)
    return Region::FromRect(IRect{std::min(x0, x1), std::min(y0, y1), std::max(x0, x1) + pw, std::max(y0, y1) + ph});
  return SweptLineRegion(x0, y0, x1, y1, pw, ph);
}

Region SweptLineRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return Region();
  int32_t top = std::min(y0, y1), rows = std::abs(y1 - y0) + ph;
  std::vector<std::vector<int32_t>> spans(rows);
  // Integer line stepping: dy is held negative and err weighs the two directions against each
  // other. From (0, 0) to (4, 2) the pen visits (0, 0), (1, 1), (2, 1), (3, 2) and (4, 2).
  int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
  int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  int32_t err = dx + dy, x = x0, y = y0;
  for (;;) {
    for (int32_t k = 0; k < ph; ++k) {
      auto& row = spans[y - top + k];
      // The pen moves at most one pixel each way per step, so its spans in a row touch and grow
      // into one.
      if (!row.empty() && row.back() >= x && row[row.size() - 2] <= x + pw) {
        row[row.size() - 2] = std::min(row[row.size() - 2], x);
        row.back() = std::max(row.back(), x + pw);
      } else {
        row.push_back(x);
        row.push_back(x + pw);
      }
    }
    if (x == x1 && y == y1) break;
    // Both tests use the error from before the step, which lets one step move in x and y together.
    int32_t e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  RegionBuilder b;
  for (int32_t i = 0; i < rows; ++i)
    if (!spans[i].empty()) b.add_row(top + i, std::move(spans[i]));
  return b.finish();
}

Region FrameRectRegion(const IRect& r, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return Region();
  return Region::FromRect(r).subtracted(Region::FromRect(inset_rect(r, pw, ph)));
}

Region FrameOvalRegion(const IRect& r, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return Region();
  return OvalRegion(r).subtracted(OvalRegion(inset_rect(r, pw, ph)));
}

Region FrameRoundRectRegion(const IRect& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return Region();
  // The inner corners lose the pen size on both sides, as the inner rectangle does.
  return RoundRectRegion(r, ow, oh).subtracted(RoundRectRegion(inset_rect(r, pw, ph), ow - 2 * pw, oh - 2 * ph));
}

Region FrameArcRegion(const IRect& r, int32_t startAngle, int32_t arcAngle, int32_t pw, int32_t ph,
                      const IRect& within) {
  if (pw <= 0 || ph <= 0) return Region();
  return FrameOvalRegion(r, pw, ph).intersected(WedgeRegion(r, startAngle, arcAngle, within));
}

Region FramePolyRegion(const std::vector<Point>& points, int32_t pw, int32_t ph) {
  Region out;
  if (points.empty()) return out;
  if (points.size() == 1) return LineRegion(points[0].h, points[0].v, points[0].h, points[0].v, pw, ph);
  // The path is left open: no stroke joins the last point to the first.
  for (std::size_t i = 0; i + 1 < points.size(); ++i)
    out = out.united(LineRegion(points[i].h, points[i].v, points[i + 1].h, points[i + 1].v, pw, ph));
  return out;
}

Region FrameRgnRegion(const Region& rgn, int32_t pw, int32_t ph) {
  if (pw <= 0 || ph <= 0) return Region();
  return rgn.subtracted(rgn.inset(pw, ph));
}

}  // namespace zolt
