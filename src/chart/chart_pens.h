// How the chart engine puts lines, boxes, polygons and text on a canvas.
//
// The canvas keeps 16-bit coordinates; chart values far off the scale (or
// on a logarithmic axis, below 0) give pixel positions far beyond them. So
// everything passes through here: a line with an end beyond the square of
// +-kPixelLimit is cut to the canvas (with a margin), a box is clamped to
// the square, a polygon clipped to it, a text or marker placed beyond it
// left out. Inside the square nothing changes.
//
// Polylines (the lines of line and stair series) are drawn with fewer
// canvas calls where that gives the very same pixels: a run of points in
// one pixel column covers one span of that column, which two or three
// vertical lines cover just as well.
#pragma once

#include <string>
#include <vector>

#include "forms/canvas.h"

namespace zolt {

inline constexpr int kPixelLimit = 16000;

// MoveTo the first point, LineTo the second (clipped).
void ChartLine(TCanvas* canvas, int x0, int y0, int x1, int y1);
void ChartRectangle(TCanvas* canvas, int x1, int y1, int x2, int y2);
void ChartEllipse(TCanvas* canvas, int x1, int y1, int x2, int y2);
void ChartPolygon(TCanvas* canvas, const std::vector<TPoint>& points);
// Font-code text with its top-left corner at (x, y).
void ChartTextOut(TCanvas* canvas, int x, int y, const std::string& text);
int ChartTextWidth(TCanvas* canvas, const std::string& text);
bool InPixelLimit(int x, int y);

// A polyline drawn as MoveTo the first point and LineTo each further one.
class ChartPolyline {
 public:
  // With `reduce` false every LineTo is made as it stands (the general way
  // that the reduced one must match).
  explicit ChartPolyline(TCanvas* canvas, bool reduce = true);
  ChartPolyline(const ChartPolyline&) = delete;
  ~ChartPolyline();
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  // Draws what is pending; the destructor does too.
  void Flush();

 private:
  void emit_run();
  void line_to(int x, int y);

  TCanvas* canvas_;
  bool reduce_;
  // The pen as the canvas will have it after the calls made so far.
  int penX_ = 0, penY_ = 0;
  bool penInLimit_ = true;
  // A run of LineTos within the pen's column, not yet made, and the row
  // the canvas pen stands on before it.
  std::vector<int> run_;
  int runFrom_ = 0;
};

}  // namespace zolt
