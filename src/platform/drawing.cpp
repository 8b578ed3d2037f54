// Lines, shapes with their verbs, polygon and region definition.
#include "platform/drawing.h"

#include "platform/blit.h"
#include "platform/picture.h"
#include "platform/raster.h"

namespace zolt {

namespace {

// Turns each drawing call on the current port into either pixels or a record. The shape calls pack
// their arguments into a Shape and go through DrawShape; LineTo is the other way in. Both look at
// the recorders hung on the port, for a region, a polygon or a picture, and an open one takes the
// call instead of the screen. Otherwise a Region is made from the shape or line, and PaintShape
// lays it down with an Ink chosen by the verb. OpenPoly and OpenRgn start such recording, and
// ClosePoly and CloseRgn end it. The highlight colour below is shared by all ports.
RGBColor gHiliteColor = kDefaultHiliteColor;

IRect irect(const Rect& r) { return IRect{r.left, r.top, r.right, r.bottom}; }

// A port must be current, since the pointer is followed unchecked; SetHiliteModeOn and KillPoly
// test it themselves.
GrafPort& port() { return *CurrentPort(); }

// A negative pnVis hides the pen, and a pen with no width or no height leaves no mark.
bool pen_shows(const GrafPort& p) { return p.pnVis >= 0 && p.pen.pnSize.h > 0 && p.pen.pnSize.v > 0; }

void add_edge(RegionRecorder& rr, Point a, Point b) {
  rr.edges.push_back(Edge{double(a.h), double(a.v), double(b.h), double(b.v)});
}

// `within`: where the shape can show (its pixels elsewhere are not made).
Region shape_region(const Shape& s, const IRect& within = kEverywhere) {
  switch (s.kind) {
    case ShapeKind::kRect: return Region::FromRect(s.rect);
    case ShapeKind::kOval: return OvalRegion(irect(s.rect));
    case ShapeKind::kRoundRect: return RoundRectRegion(irect(s.rect), s.a, s.b);
    // For arcs a and b are the start and arc angles, while for round rectangles they are the
    // corner oval's size.
    case ShapeKind::kArc: return WedgeRegion(irect(s.rect), s.a, s.b, within);
    case ShapeKind::kPoly: return PolygonRegion(s.points);
    case ShapeKind::kRgn: return s.rgn;
  }
  return Region();
}

// Covers what a pen of pw by ph leaves along the outline; as in shape_region, only arcs make use
// of `within`.
Region frame_region(const Shape& s, int32_t pw, int32_t ph, const IRect& within) {
  switch (s.kind) {
    case ShapeKind::kRect: return FrameRectRegion(irect(s.rect), pw, ph);
    case ShapeKind::kOval: return FrameOvalRegion(irect(s.rect), pw, ph);
    case ShapeKind::kRoundRect: return FrameRoundRectRegion(irect(s.rect), s.a, s.b, pw, ph);
    case ShapeKind::kArc: return FrameArcRegion(irect(s.rect), s.a, s.b, pw, ph, within);
    case ShapeKind::kPoly: return FramePolyRegion(s.points, pw, ph);
    case ShapeKind::kRgn: return FrameRgnRegion(s.rgn, pw, ph);
  }
  return Region();
}

// Outlines of a framed shape while a region is being defined.
void frame_into_region(RegionRecorder& rr, const Shape& s) {
  switch (s.kind) {
    case ShapeKind::kRect: {
      Point tl = MakePoint(s.rect.left, s.rect.top), tr = MakePoint(s.rect.right, s.rect.top);
      Point br = MakePoint(s.rect.right, s.rect.bottom), bl = MakePoint(s.rect.left, s.rect.bottom);
      add_edge(rr, tl, tr);
      add_edge(rr, tr, br);
      add_edge(rr, br, bl);
      add_edge(rr, bl, tl);
      break;
    }
    case ShapeKind::kPoly:
      // Writing i + 1 < size keeps an empty list from wrapping the unsigned size; a single point
      // adds no edge. The last point is not joined to the first here.
      for (std::size_t i = 0; i + 1 < s.points.size(); ++i) add_edge(rr, s.points[i], s.points[i + 1]);
      break;
    // The exclusive or keeps the even-odd rule: where two framed ovals overlap, the common part
    // drops out of the region.
    default: rr.outlines = rr.outlines.xored(shape_region(s)); break;
  }
}

Shape rect_shape(ShapeKind k, const Rect& r, int a = 0, int b = 0) {
  Shape s;
  s.kind = k;
  s.rect = r;
  s.a = int16_t(a);
  s.b = int16_t(b);
  return s;
}

// The points are copied, so the Shape stays valid whatever happens to the polygon afterwards.
Shape poly_shape(PolyHandle poly) {
  Shape s;
  s.kind = ShapeKind::kPoly;
  s.rect = poly->polyBBox;
  s.points = poly->polyPoints;
  return s;
}

Shape rgn_shape(RgnHandle rgn) {
  Shape s;
  s.kind = ShapeKind::kRgn;
  s.rgn = *rgn;
  GetRegionBounds(rgn, &s.rect);
  return s;
}

}  // namespace

// The order of the tests decides who gets the call: an open region first, then an open polygon,
// then a picture, and only then the screen. `pat` is used by kFill and `tile` by kFillC; the other
// verbs pass null for both.
void DrawShape(const Shape& s, Verb verb, const Pattern* pat, const PixPat* tile) {
  GrafPort& p = port();
  // The highlight mode lasts for one drawing call.
  bool hilite = p.hiliteMode;
  // Cleared ahead of the early returns, so a call that is only recorded, or one with another verb,
  // uses the mode up too.
  p.hiliteMode = false;
  // Only framing adds to a region being defined; the other verbs are dropped while it is open.
  if (p.rgnSave) {
    if (verb == Verb::kFrame) frame_into_region(*p.rgnSave, s);
    return;
  }
  // Polygons are built by LineTo alone, so shapes leave no trace while one is open.
  if (p.polySave) return;
  if (p.picSave) {
    p.picSave->shape(p, s, verb, pat, tile);
    return;
  }
  // Nothing outside these bounds can show, which spares the arc code from making pixels far
  // outside the visible part.
  const IRect within = DrawableRegion(p).bounds();
  switch (verb) {
    case Verb::kFrame:
      if (pen_shows(p)) PaintShape(p, frame_region(s, p.pen.pnSize.h, p.pen.pnSize.v, within), PenInk(p));
      break;
    case Verb::kPaint:
      // Painting fills the whole shape, so it heeds the pen's visibility but not its size. Erase,
      // invert and fill ignore the pen altogether.
      if (p.pnVis >= 0) PaintShape(p, shape_region(s, within), PenInk(p));
      break;
    case Verb::kErase: PaintShape(p, shape_region(s, within), EraseInk(p)); break;
    case Verb::kInvert: {
      Ink ink;
      ink.kind = Ink::kInvert;
      // With the mode on, an inversion becomes an exchange between the highlight colour and this
      // port's background colour.
      if (hilite) {
        ink.kind = Ink::kHilite;
        ink.fg = gHiliteColor;
        ink.bk = p.rgbBkColor;
      }
      PaintShape(p, shape_region(s, within), ink);
      break;
    }
    // A missing pattern fills with black.
    case Verb::kFill: PaintShape(p, shape_region(s, within), FillInk(p, pat ? *pat : kBlackPattern)); break;
    case Verb::kFillC: {
      Ink ink;
      ink.kind = Ink::kPixPat;
      ink.tile = tile;
      PaintShape(p, shape_region(s, within), ink);
      break;
    }
  }
}

void SetHiliteModeOn() {
  if (GrafPort* p = CurrentPort()) p->hiliteMode = true;
}
void LMGetHiliteRGB(RGBColor* c) { *c = gHiliteColor; }
void LMSetHiliteRGB(const RGBColor& c) { gHiliteColor = c; }

void MoveTo(int h, int v) { port().pen.pnLoc = MakePoint(h, v); }
void Move(int dh, int dv) {
  Point& l = port().pen.pnLoc;
  l = MakePoint(l.h + dh, l.v + dv);
}

// The pen moves before anything else, so its position is right for the next line even when this
// one is recorded or the pen is hidden.
void LineTo(int h, int v) {
  GrafPort& p = port();
  Point from = p.pen.pnLoc, to = MakePoint(h, v);
  p.pen.pnLoc = to;
  if (p.polySave) {
    auto& pts = p.polySave->polyPoints;
    // The first line also gives the polygon its starting point: MoveTo(0, 0), LineTo(10, 0),
    // LineTo(10, 10) stores three points. A later MoveTo stores nothing, so the next line runs on
    // from the last stored point.
    if (pts.empty()) pts.push_back(from);
    pts.push_back(to);
    return;
  }
  if (p.rgnSave) {
    add_edge(*p.rgnSave, from, to);
    return;
  }
  if (p.picSave) {
    p.picSave->line(p, from, to);
    return;
  }
  if (pen_shows(p)) PaintShape(p, LineRegion(from.h, from.v, to.h, to.v, p.pen.pnSize.h, p.pen.pnSize.v), PenInk(p));
}

void Line(int dh, int dv) {
  Point l = port().pen.pnLoc;
  LineTo(l.h + dh, l.v + dv);
}

// As with the shape calls after it, the name picks the kind and the verb; DrawShape does the rest.
void FrameRect(const Rect& r) { DrawShape(rect_shape(ShapeKind::kRect, r), Verb::kFrame, nullptr, nullptr); }
void PaintRect(const Rect& r) { DrawShape(rect_shape(ShapeKind::kRect, r), Verb::kPaint, nullptr, nullptr); }
void EraseRect(const Rect& r) { DrawShape(rect_shape(ShapeKind::kRect, r), Verb::kErase, nullptr, nullptr); }
void InvertRect(const Rect& r) { DrawShape(rect_shape(ShapeKind::kRect, r), Verb::kInvert, nullptr, nullptr); }
void FillRect(const Rect& r, const Pattern& pat) { DrawShape(rect_shape(ShapeKind::kRect, r), Verb::kFill, &pat, nullptr); }
void FillCRect(const Rect& r, PixPatHandle pp) { DrawShape(rect_shape(ShapeKind::kRect, r), Verb::kFillC, nullptr, pp); }

void FrameOval(const Rect& r) { DrawShape(rect_shape(ShapeKind::kOval, r), Verb::kFrame, nullptr, nullptr); }
void PaintOval(const Rect& r) { DrawShape(rect_shape(ShapeKind::kOval, r), Verb::kPaint, nullptr, nullptr); }
void EraseOval(const Rect& r) { DrawShape(rect_shape(ShapeKind::kOval, r), Verb::kErase, nullptr, nullptr); }
void InvertOval(const Rect& r) { DrawShape(rect_shape(ShapeKind::kOval, r), Verb::kInvert, nullptr, nullptr); }
void FillOval(const Rect& r, const Pattern& pat) { DrawShape(rect_shape(ShapeKind::kOval, r), Verb::kFill, &pat, nullptr); }
void FillCOval(const Rect& r, PixPatHandle pp) { DrawShape(rect_shape(ShapeKind::kOval, r), Verb::kFillC, nullptr, pp); }

void FrameRoundRect(const Rect& r, int ow, int oh) {
  DrawShape(rect_shape(ShapeKind::kRoundRect, r, ow, oh), Verb::kFrame, nullptr, nullptr);
}
void PaintRoundRect(const Rect& r, int ow, int oh) {
  DrawShape(rect_shape(ShapeKind::kRoundRect, r, ow, oh), Verb::kPaint, nullptr, nullptr);
}
void EraseRoundRect(const Rect& r, int ow, int oh) {
  DrawShape(rect_shape(ShapeKind::kRoundRect, r, ow, oh), Verb::kErase, nullptr, nullptr);
}
void InvertRoundRect(const Rect& r, int ow, int oh) {
  DrawShape(rect_shape(ShapeKind::kRoundRect, r, ow, oh), Verb::kInvert, nullptr, nullptr);
}
void FillRoundRect(const Rect& r, int ow, int oh, const Pattern& pat) {
  DrawShape(rect_shape(ShapeKind::kRoundRect, r, ow, oh), Verb::kFill, &pat, nullptr);
}
void FillCRoundRect(const Rect& r, int ow, int oh, PixPatHandle pp) {
  DrawShape(rect_shape(ShapeKind::kRoundRect, r, ow, oh), Verb::kFillC, nullptr, pp);
}

void FrameArc(const Rect& r, int s, int a) { DrawShape(rect_shape(ShapeKind::kArc, r, s, a), Verb::kFrame, nullptr, nullptr); }
void PaintArc(const Rect& r, int s, int a) { DrawShape(rect_shape(ShapeKind::kArc, r, s, a), Verb::kPaint, nullptr, nullptr); }
void EraseArc(const Rect& r, int s, int a) { DrawShape(rect_shape(ShapeKind::kArc, r, s, a), Verb::kErase, nullptr, nullptr); }
void InvertArc(const Rect& r, int s, int a) { DrawShape(rect_shape(ShapeKind::kArc, r, s, a), Verb::kInvert, nullptr, nullptr); }
void FillArc(const Rect& r, int s, int a, const Pattern& pat) {
  DrawShape(rect_shape(ShapeKind::kArc, r, s, a), Verb::kFill, &pat, nullptr);
}
void FillCArc(const Rect& r, int s, int a, PixPatHandle pp) {
  DrawShape(rect_shape(ShapeKind::kArc, r, s, a), Verb::kFillC, nullptr, pp);
}

// The caller gets the handle at once, while the port points at the same polygon until ClosePoly.
// The caller frees it with KillPoly, and its box is not set before ClosePoly.
PolyHandle OpenPoly() {
  auto* poly = new Polygon();
  port().polySave = poly;
  return poly;
}

void ClosePoly() {
  GrafPort& p = port();
  Polygon* poly = p.polySave;
  p.polySave = nullptr;
  // Without points there is nothing to measure, and the box keeps its initial value.
  if (!poly || poly->polyPoints.empty()) return;
  // Starting from the first point rather than from zero keeps the origin out of the box: (10, 10),
  // (20, 30) gives left 10, top 10, right 20, bottom 30.
  Rect b = MakeRect(poly->polyPoints[0].h, poly->polyPoints[0].v, poly->polyPoints[0].h, poly->polyPoints[0].v);
  for (auto& pt : poly->polyPoints)
    b = MakeRect(std::min(b.left, pt.h), std::min(b.top, pt.v), std::max(b.right, pt.h), std::max(b.bottom, pt.v));
  poly->polyBBox = b;
}

void KillPoly(PolyHandle poly) {
  GrafPort* p = CurrentPort();
  // A polygon killed while still open is first taken off the port, or the next LineTo would write
  // to freed memory.
  if (p && p->polySave == poly) p->polySave = nullptr;
  delete poly;
}

// The box moves along with the points, so it need not be measured again.
void OffsetPoly(PolyHandle poly, int dh, int dv) {
  for (auto& pt : poly->polyPoints) pt = MakePoint(pt.h + dh, pt.v + dv);
  OffsetRect(&poly->polyBBox, dh, dv);
}

void FramePoly(PolyHandle poly) { DrawShape(poly_shape(poly), Verb::kFrame, nullptr, nullptr); }
void PaintPoly(PolyHandle poly) { DrawShape(poly_shape(poly), Verb::kPaint, nullptr, nullptr); }
void ErasePoly(PolyHandle poly) { DrawShape(poly_shape(poly), Verb::kErase, nullptr, nullptr); }
void InvertPoly(PolyHandle poly) { DrawShape(poly_shape(poly), Verb::kInvert, nullptr, nullptr); }
void FillPoly(PolyHandle poly, const Pattern& pat) { DrawShape(poly_shape(poly), Verb::kFill, &pat, nullptr); }
void FillCPoly(PolyHandle poly, PixPatHandle pp) { DrawShape(poly_shape(poly), Verb::kFillC, nullptr, pp); }

void FrameRgn(RgnHandle rgn) { DrawShape(rgn_shape(rgn), Verb::kFrame, nullptr, nullptr); }
void PaintRgn(RgnHandle rgn) { DrawShape(rgn_shape(rgn), Verb::kPaint, nullptr, nullptr); }
void EraseRgn(RgnHandle rgn) { DrawShape(rgn_shape(rgn), Verb::kErase, nullptr, nullptr); }
void InvertRgn(RgnHandle rgn) { DrawShape(rgn_shape(rgn), Verb::kInvert, nullptr, nullptr); }
void FillRgn(RgnHandle rgn, const Pattern& pat) { DrawShape(rgn_shape(rgn), Verb::kFill, &pat, nullptr); }
void FillCRgn(RgnHandle rgn, PixPatHandle pp) { DrawShape(rgn_shape(rgn), Verb::kFillC, nullptr, pp); }

void OpenRgn() {
  GrafPort& p = port();
  // A definition still open is thrown away and a new one begins; the port owns the recorder until
  // CloseRgn.
  delete p.rgnSave;
  p.rgnSave = new RegionRecorder();
}

void CloseRgn(RgnHandle dst) {
  GrafPort& p = port();
  RegionRecorder* rr = p.rgnSave;
  // Taken off the port first, so that drawing reaches the screen or picture again.
  p.rgnSave = nullptr;
  // Closing without an open definition empties the destination rather than leaving its old
  // contents.
  if (!rr) {
    SetEmptyRgn(dst);
    return;
  }
  *dst = EdgesRegion(rr->edges).xored(rr->outlines);
  delete rr;
}

}  // namespace zolt
