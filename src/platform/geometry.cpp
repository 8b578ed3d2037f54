// Rectangle and point arithmetic of the drawing port.
#include "platform/geometry.h"

#include <algorithm>

namespace zolt {

// Computes rectangles and points in int and narrows them to 16 bits when the result is made, so a
// coordinate of 32768 would wrap to -32768. Results are stored after the inputs have been read, so
// an output may be one of the inputs. A rectangle is empty when its right is not beyond its left
// or its bottom not beyond its top.
void SetRect(Rect* r, int left, int top, int right, int bottom) { *r = MakeRect(left, top, right, bottom); }

void OffsetRect(Rect* r, int dh, int dv) {
  *r = MakeRect(r->left + dh, r->top + dv, r->right + dh, r->bottom + dv);
}

void InsetRect(Rect* r, int dh, int dv) {
  Rect n = MakeRect(r->left + dh, r->top + dv, r->right - dh, r->bottom - dv);
  // Edges that meet or cross give the all-zero rectangle, not one at the old place: a width of 10
  // inset by 5 is already empty.
  if (n.right <= n.left || n.bottom <= n.top) n = Rect{};
  *r = n;
}

bool SectRect(const Rect& a, const Rect& b, Rect* out) {
  Rect r = MakeRect(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                    std::min(a.bottom, b.bottom));
  if (r.right <= r.left || r.bottom <= r.top) {
    *out = Rect{};
    return false;
  }
  *out = r;
  return true;
}

void UnionRect(const Rect& a, const Rect& b, Rect* out) {
  // An empty rectangle adds nothing; otherwise an all-zero one would stretch the union to the
  // origin.
  if (EmptyRect(a)) {
    *out = b;
    return;
  }
  if (EmptyRect(b)) {
    *out = a;
    return;
  }
  *out = MakeRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                  std::max(a.bottom, b.bottom));
}

bool PtInRect(Point p, const Rect& r) { return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom; }

bool EmptyRect(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

bool EqualRect(const Rect& a, const Rect& b) { return a == b; }

void Pt2Rect(Point a, Point b, Rect* out) {
  *out = MakeRect(std::min(a.h, b.h), std::min(a.v, b.v), std::max(a.h, b.h), std::max(a.v, b.v));
}

void AddPt(Point src, Point* dst) { *dst = MakePoint(dst->h + src.h, dst->v + src.v); }
void SubPt(Point src, Point* dst) { *dst = MakePoint(dst->h - src.h, dst->v - src.v); }

Point CentredOver(int width, int height, const Rect& over, const Rect& area) {
  int left = over.left + (RectWidth(over) - width) / 2;
  int top = over.top + (RectHeight(over) - height) / 2;
  // The right edge is fitted first and the left last, so the left wins: 800 wide in an area from 0
  // to 640 gives at most -160, then 0.
  left = std::max(int(area.left), std::min(left, area.right - width));
  top = std::max(int(area.top), std::min(top, area.bottom - height));
  return MakePoint(left, top);
}

}  // namespace zolt
