// Markers: the fourteen kinds, sized by the drawing's height, at a series'
// points and in the legend.
#include <array>

#include "chart/chart.h"
#include "chart/chart_kinds.h"
#include "chart/chart_pens.h"

namespace zolt {

// Draws markers at a series' points and as legend samples, through one routine that works in
// pixels. Colours are looked up per series, where -2 stands for the series' own colour, and are
// resolved only in DrawMarker. The size depends on the drawing's height alone, so the legend shows
// markers as large as those in the plot.
int32_t MChart::MarkerOutline(const MChartSeries& s) const {
  return s.MarkerColours[0] == -2 ? s.Colour : s.MarkerColours[0];
}

int32_t MChart::MarkerFill(const MChartSeries& s) const {
  return s.MarkerColours[1] == -2 ? s.Colour : s.MarkerColours[1];
}

void MChart::DrawSeriesMarker(const MChartSeries& s, CH_MARKERTYPE kind) {
  // Needed for the pen's width; DrawMarker sets colour and style itself.
  SetSeriesPen(s);
  const int32_t outline = MarkerOutline(s), fill = MarkerFill(s);
  for (int i = 0; i < s.YCount(); ++i)
    if (PointPresent(s, i)) DrawMarker(DrawX(PointX(s, i)), DrawY(s.YValues[i]), kind, outline, fill, s.FillMarker);
}

void MChart::DrawMarker(int x, int y, CH_MARKERTYPE kind, int32_t outline, int32_t fill, unsigned char filled) {
  // A kind outside the range or a position that InPixelLimit refuses draws nothing.
  if (kind <= kMarkerNone || kind > kMarkerArrowRight || !InPixelLimit(x, y)) return;
  // s is half the marker's size and d the longer reach of the diagonal strokes: a height of 300
  // gives 3 and 4.
  const int s = DrawHeight < 200 ? 2 : DrawHeight < 400 ? 3 : DrawHeight < 600 ? 4 : 5;
  const int d = 10 * s / 7;
  TCanvas* c = Canvas;
  c->Pen->Color = uint32_t(Monochrome ? ForeColour : ResolvedColour(outline));
  c->Pen->Style = psSolid;
  const bool closed = kind == kMarkerCircle || kind == kMarkerTriangleUp || kind == kMarkerTriangleDown ||
                      kind == kMarkerDiamond || kind == kMarkerSquare;
  if (closed) {
    if (filled) {
      c->Brush->Color = uint32_t(ResolvedColour(fill));
      c->Brush->Style = bsSolid;
    } else {
      c->Brush->Style = bsClear;
    }
  }
  auto line = [c](int x0, int y0, int x1, int y1) {
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
  };
  auto bent = [c](int x0, int y0, int x1, int y1, int x2, int y2) {
    c->MoveTo(x0, y0);
    c->LineTo(x1, y1);
    c->LineTo(x2, y2);
  };
  auto polygon = [c](std::initializer_list<TPoint> points) {
    // The second argument is the index of the last point, 2 for a triangle, as VCL open arrays
    // expect.
    c->Polygon(points.begin(), int(points.size()) - 1);
  };
  auto plus = [&] {
    // LineTo leaves out its end pixel, so the line aims one further: with s 3 it covers y + 3 to y
    // - 3.
    line(x, y + s, x, y - s - 1);
    line(x + s, y, x - s - 1, y);
  };
  auto cross = [&] {
    line(x - d, y + d, x + d + 1, y - d - 1);
    line(x + d, y + d, x - d - 1, y - d - 1);
  };
  auto circle = [&] { c->Ellipse(x - s, y - s, x + s, y + s); };
  switch (kind) {
    case kMarkerPlus: plus(); break;
    case kMarkerCross: cross(); break;
    case kMarkerStar:
      plus();
      cross();
      break;
    case kMarkerCircle: circle(); break;
    case kMarkerCircleVBar:
      circle();
      line(x, y + s, x, y - s - 1);
      break;
    case kMarkerCircleHBar:
      circle();
      line(x - s, y, x + s + 1, y);
      break;
    case kMarkerTriangleUp: polygon({{x - s, y + s}, {x, y - 3 * s / 2}, {x + s, y + s}}); break;
    case kMarkerTriangleDown: polygon({{x - s, y - s}, {x, y + 3 * s / 2}, {x + s, y - s}}); break;
    case kMarkerDiamond: polygon({{x, y - s}, {x - s, y}, {x, y + s}, {x + s, y}}); break;
    case kMarkerSquare: polygon({{x - s, y - s}, {x - s, y + s}, {x + s, y + s}, {x + s, y - s}}); break;
    case kMarkerArrowUp:
      line(x, y - s, x, y + s);
      // The middle point is the arrow's tip, where the two strokes of the head meet the shaft.
      bent(x - s, y, x, y - s, x + s, y);
      break;
    case kMarkerArrowDown:
      line(x, y - s, x, y + s);
      bent(x - s, y, x, y + s, x + s, y);
      break;
    case kMarkerArrowLeft:
      line(x - s, y, x + s, y);
      bent(x, y - s, x - s, y, x, y + s);
      break;
    case kMarkerArrowRight:
      line(x - s, y, x + s, y);
      bent(x, y - s, x + s, y, x, y + s);
      break;
    default: break;
  }
}

}  // namespace zolt
