// Scan conversion: every shape becomes the region of the pixels it covers,
// without anti-aliasing. A pixel belongs to an oval, a wedge or a polygon when
// its centre lies inside; ovals are therefore symmetric about both axes, and
// polygons with corners on the grid cover exactly the rectangles they bound.
// Lines sweep the pen rectangle, whose top-left corner follows the line.
#pragma once

#include <vector>

#include "platform/drawing.h"
#include "platform/region.h"

namespace zolt {

Region OvalRegion(const IRect& r);
Region RoundRectRegion(const IRect& r, int32_t ovalWidth, int32_t ovalHeight);
// The part of the oval in r between startAngle and startAngle + arcAngle:
// whole degrees, 0 at twelve o'clock, growing clockwise, relative to the
// rectangle (45 points at the top-right corner). Only its part within
// `within` is made: each pixel is tested, so a drawing limits the work to
// what it can show.
inline constexpr IRect kEverywhere{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
Region WedgeRegion(const IRect& r, int32_t startAngle, int32_t arcAngle, const IRect& within = kEverywhere);
// The even-odd interior of closed paths given as edges.
Region EdgesRegion(const std::vector<Edge>& edges);
// The closed polygon through the points (even-odd).
Region PolygonRegion(const std::vector<Point>& points);
// The pen rectangle penWidth x penHeight swept from (x0, y0) to (x1, y1).
Region LineRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, int32_t penHeight);
// The same, the pen stepped along the line point by point (what LineRegion
// does but for level and upright lines, which are rectangles).
Region SweptLineRegion(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t penWidth, int32_t penHeight);

// Outlines drawn inside the shape with a pen of the given size.
Region FrameRectRegion(const IRect& r, int32_t pw, int32_t ph);
Region FrameOvalRegion(const IRect& r, int32_t pw, int32_t ph);
Region FrameRoundRectRegion(const IRect& r, int32_t ow, int32_t oh, int32_t pw, int32_t ph);
Region FrameArcRegion(const IRect& r, int32_t startAngle, int32_t arcAngle, int32_t pw, int32_t ph,
                      const IRect& within = kEverywhere);
Region FramePolyRegion(const std::vector<Point>& points, int32_t pw, int32_t ph);
Region FrameRgnRegion(const Region& rgn, int32_t pw, int32_t ph);

}  // namespace zolt
