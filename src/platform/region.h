// Regions: sets of pixels kept as horizontal bands, each band a row range with
// its sorted, disjoint spans. Clip, visible and update regions and the shapes
// before they are painted are all regions. Coordinates are 32-bit inside; the
// toolbox calls take 16-bit rectangles.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/geometry.h"

namespace zolt {

// A rectangle in 32-bit coordinates, right and bottom exclusive.
struct IRect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
  friend bool operator==(const IRect&, const IRect&) = default;
};

class Region {
 public:
  struct Band {
    int32_t top = 0, bottom = 0;
    std::vector<int32_t> xs;  // pairs: start, end (exclusive)
    friend bool operator==(const Band&, const Band&) = default;
  };

  Region() = default;
  static Region FromRect(const IRect& r);
  static Region FromRect(const Rect& r) { return FromRect(IRect{r.left, r.top, r.right, r.bottom}); }
  // The union of any rectangles.
  static Region FromRects(const std::vector<IRect>& rects);

  bool empty() const { return bands_.empty(); }
  IRect bounds() const;
  const std::vector<Band>& bands() const { return bands_; }
  bool contains(int32_t x, int32_t y) const;
  // True when some pixel of r lies in the region.
  bool intersects(const IRect& r) const;
  // The region as rectangles, one per span of each band, top to bottom.
  std::vector<IRect> rects() const;
  std::size_t span_count() const;

  Region united(const Region& o) const;
  Region intersected(const Region& o) const;
  Region subtracted(const Region& o) const;
  Region xored(const Region& o) const;
  void offset(int32_t dx, int32_t dy);
  // Shrinks by dx on the left and right and dy at top and bottom (grows when
  // negative), as a pen of that size would see the inside.
  Region inset(int32_t dx, int32_t dy) const;

  friend bool operator==(const Region&, const Region&) = default;

 private:
  friend class RegionBuilder;
  enum class Op { kUnion, kSect, kDiff, kXor };
  Region combine(const Region& o, Op op) const;
  std::vector<Band> bands_;
};

// Builds a region row by row (rows in increasing order, each row's spans in
// any order, overlapping allowed); equal neighbouring rows merge into bands.
class RegionBuilder {
 public:
  void add_row(int32_t y, std::vector<int32_t> xs);
  // Adds one span to the row being built (rows must not go backwards).
  void add_span(int32_t y, int32_t x0, int32_t x1);
  Region finish();

 private:
  void flush_row();
  Region out_;
  int32_t row_y_ = 0;
  bool have_row_ = false;
  std::vector<int32_t> row_;
};

// Normalises a list of spans (pairs, any order, overlaps allowed) into sorted
// disjoint, non-touching spans.
void NormaliseSpans(std::vector<int32_t>& xs);

// The toolbox's region calls. A region handle is a pointer to a Region.
using RgnHandle = Region*;

RgnHandle NewRgn();
void DisposeRgn(RgnHandle r);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle r);
void SetRectRgn(RgnHandle r, int left, int top, int right, int bottom);
void RectRgn(RgnHandle r, const Rect& rect);
void OffsetRgn(RgnHandle r, int dh, int dv);
void InsetRgn(RgnHandle r, int dh, int dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
bool PtInRgn(Point p, RgnHandle r);
bool RectInRgn(const Rect& rect, RgnHandle r);
bool EqualRgn(RgnHandle a, RgnHandle b);
bool EmptyRgn(RgnHandle r);
// The bounding box, clamped to 16 bits.
Rect* GetRegionBounds(RgnHandle r, Rect* out);

}  // namespace zolt
