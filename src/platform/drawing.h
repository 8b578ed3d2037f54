// The drawing calls on the current port: lines, the five verbs (frame, paint,
// erase, invert, fill) on rectangles, ovals, rounded rectangles, arcs,
// polygons and regions, and regions and polygons defined by drawing.
#pragma once

#include <vector>

#include "platform/port.h"

namespace zolt {

// A polygon defined between OpenPoly and ClosePoly.
struct Polygon {
  Rect polyBBox;
  std::vector<Point> polyPoints;
};
using PolyHandle = Polygon*;

struct Edge {
  double x0, y0, x1, y1;
};

// Edges and outlines collected on a port between OpenRgn and CloseRgn.
class RegionRecorder {
 public:
  std::vector<Edge> edges;
  Region outlines;
};

// Lines from the pen position; the pen rectangle hangs below and to the
// right of the line, and both end points are drawn.
void MoveTo(int h, int v);
void Move(int dh, int dv);
void LineTo(int h, int v);
void Line(int dh, int dv);

// Highlighting: after SetHiliteModeOn the next inversion (of any shape)
// exchanges the port's background colour with the highlight colour, leaving
// other pixels alone, and the mode goes off again.
inline constexpr RGBColor kDefaultHiliteColor{0xB4B4, 0xD5D5, 0xFFFF};
void SetHiliteModeOn();
void LMGetHiliteRGB(RGBColor* c);
void LMSetHiliteRGB(const RGBColor& c);

void FrameRect(const Rect& r);
void PaintRect(const Rect& r);
void EraseRect(const Rect& r);
void InvertRect(const Rect& r);
void FillRect(const Rect& r, const Pattern& pat);
void FillCRect(const Rect& r, PixPatHandle pp);

void FrameOval(const Rect& r);
void PaintOval(const Rect& r);
void EraseOval(const Rect& r);
void InvertOval(const Rect& r);
void FillOval(const Rect& r, const Pattern& pat);
void FillCOval(const Rect& r, PixPatHandle pp);

void FrameRoundRect(const Rect& r, int ovalWidth, int ovalHeight);
void PaintRoundRect(const Rect& r, int ovalWidth, int ovalHeight);
void EraseRoundRect(const Rect& r, int ovalWidth, int ovalHeight);
void InvertRoundRect(const Rect& r, int ovalWidth, int ovalHeight);
void FillRoundRect(const Rect& r, int ovalWidth, int ovalHeight, const Pattern& pat);
void FillCRoundRect(const Rect& r, int ovalWidth, int ovalHeight, PixPatHandle pp);

// Angles in whole degrees, 0 at twelve o'clock, clockwise, relative to the
// rectangle; a negative arc angle runs counter-clockwise.
void FrameArc(const Rect& r, int startAngle, int arcAngle);
void PaintArc(const Rect& r, int startAngle, int arcAngle);
void EraseArc(const Rect& r, int startAngle, int arcAngle);
void InvertArc(const Rect& r, int startAngle, int arcAngle);
void FillArc(const Rect& r, int startAngle, int arcAngle, const Pattern& pat);
void FillCArc(const Rect& r, int startAngle, int arcAngle, PixPatHandle pp);

PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, int dh, int dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern& pat);
void FillCPoly(PolyHandle poly, PixPatHandle pp);

void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern& pat);
void FillCRgn(RgnHandle rgn, PixPatHandle pp);

// Region definition: lines, framed rectangles and polygons drawn between
// OpenRgn and CloseRgn bound the region (even-odd); framed ovals, rounded
// rectangles and arcs add their outline. Nothing is drawn meanwhile.
void OpenRgn();
void CloseRgn(RgnHandle dst);

// Which part of a shape a verb draws, and with what; used by pictures.
enum class Verb : uint8_t { kFrame, kPaint, kErase, kInvert, kFill, kFillC };
enum class ShapeKind : uint8_t { kRect, kOval, kRoundRect, kArc, kPoly, kRgn };

struct Shape {
  ShapeKind kind = ShapeKind::kRect;
  Rect rect;
  int16_t a = 0, b = 0;       // oval size, or start and arc angles
  std::vector<Point> points;  // polygons
  Region rgn;                 // regions
};

// Draws (or records) one verb on one shape on the current port.
void DrawShape(const Shape& shape, Verb verb, const Pattern* pat, const PixPat* tile);

}  // namespace zolt
