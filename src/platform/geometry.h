// Points and rectangles of the drawing port: 16-bit coordinates, a point's
// vertical before its horizontal, a rectangle covering the pixels from left to
// right - 1 and from top to bottom - 1.
#pragma once

#include <cstdint>

namespace zolt {

struct Point {
  int16_t v = 0;
  int16_t h = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Rect {
  int16_t top = 0;
  int16_t left = 0;
  int16_t bottom = 0;
  int16_t right = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// Whether a number can be one of those coordinates (a frame's size, a
// window's bounds and a point are kept in 16 bits): what does not fit must be
// refused before it is stored, as storing it would wrap.
constexpr bool FitsCoordinate(int64_t v) { return v >= INT16_MIN && v <= INT16_MAX; }

inline Point MakePoint(int h, int v) { return Point{int16_t(v), int16_t(h)}; }
inline Rect MakeRect(int left, int top, int right, int bottom) {
  return Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)};
}
inline int RectWidth(const Rect& r) { return r.right - r.left; }
inline int RectHeight(const Rect& r) { return r.bottom - r.top; }

void SetRect(Rect* r, int left, int top, int right, int bottom);
void OffsetRect(Rect* r, int dh, int dv);
void InsetRect(Rect* r, int dh, int dv);
// The intersection; false (and an empty rectangle) when there is none.
bool SectRect(const Rect& a, const Rect& b, Rect* out);
void UnionRect(const Rect& a, const Rect& b, Rect* out);
bool PtInRect(Point p, const Rect& r);
bool EmptyRect(const Rect& r);
bool EqualRect(const Rect& a, const Rect& b);
void Pt2Rect(Point a, Point b, Rect* out);
void AddPt(Point src, Point* dst);
void SubPt(Point src, Point* dst);
// The top-left corner of a frame of `width` by `height` centred over the
// rectangle `over`, moved into `area` (a screen's work area): its right and
// bottom edges where they fit, its top-left corner (a title bar) always.
Point CentredOver(int width, int height, const Rect& over, const Rect& area);

}  // namespace zolt
