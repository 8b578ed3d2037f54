// Banded regions and their set operations.
#include "platform/region.h"

#include <algorithm>
#include <limits>

namespace zolt {

namespace {

// Stores a region as bands of rows, each with a sorted list of x edges taken in pairs, the left
// one inside and the right one outside. Set operations cut two regions into strips at their band
// edges, merge the spans of each strip and join equal neighbours again. RegionBuilder makes the
// same form from single rows. The code relies on bands running from top to bottom without overlap
// and never being empty. The Rgn calls at the end wrap these operations for handles.
int16_t clamp16(int32_t v) {
  return int16_t(std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Spans of the band covering row y, or null.
const std::vector<int32_t>* spans_at(const std::vector<Region::Band>& bands, std::size_t& i, int32_t y) {
  while (i < bands.size() && bands[i].bottom <= y) ++i;
  // The index only moves forward, so callers must ask for rows in increasing y; in return combine
  // passes over each band list once. A row in a gap between bands gives null.
  if (i < bands.size() && bands[i].top <= y) return &bands[i].xs;
  return nullptr;
}

// Walks the edges of both lists from left to right. Each edge flips whether its list is inside,
// and an edge is written when the answer of keep changes. For a = {0, 10} less b = {5, 15}, the
// answer turns true at 0 and false at 5, giving {0, 5}. A null list counts as empty, and keep must
// be false outside both lists, or the last span would have no end.
template <typename Pred>
std::vector<int32_t> merge_spans(const std::vector<int32_t>* a, const std::vector<int32_t>* b, Pred keep) {
  static const std::vector<int32_t> none;
  const auto& xa = a ? *a : none;
  const auto& xb = b ? *b : none;
  std::vector<int32_t> out;
  std::size_t ia = 0, ib = 0;
  bool in_a = false, in_b = false, in_out = false;
  while (ia < xa.size() || ib < xb.size()) {
    int32_t x;
    if (ib >= xb.size() || (ia < xa.size() && xa[ia] <= xb[ib])) {
      x = xa[ia];
    } else {
      x = xb[ib];
    }
    // All edges at x are taken before keep is asked, so {0, 5} united with {5, 9} becomes {0, 9},
    // without a break at 5.
    while (ia < xa.size() && xa[ia] == x) {
      in_a = !in_a;
      ++ia;
    }
    while (ib < xb.size() && xb[ib] == x) {
      in_b = !in_b;
      ++ib;
    }
    bool now = keep(in_a, in_b);
    if (now != in_out) {
      out.push_back(x);
      in_out = now;
    }
  }
  return out;
}

}  // namespace

// Puts pairs in any order into the form the bands need. {5, 8, 0, 3, 3, 4} sorts to (0, 3), (3,
// 4), (5, 8) and becomes {0, 4, 5, 8}. Empty or reversed pairs are dropped, and spans that overlap
// or merely touch are joined.
void NormaliseSpans(std::vector<int32_t>& xs) {
  std::vector<std::pair<int32_t, int32_t>> v;
  for (std::size_t i = 0; i + 1 < xs.size(); i += 2)
    if (xs[i] < xs[i + 1]) v.emplace_back(xs[i], xs[i + 1]);
  std::sort(v.begin(), v.end());
  xs.clear();
  for (auto& [a, b] : v) {
    if (!xs.empty() && a <= xs.back()) {
      xs.back() = std::max(xs.back(), b);
    } else {
      xs.push_back(a);
      xs.push_back(b);
    }
  }
}

Region Region::FromRect(const IRect& r) {
  Region g;
  if (!r.empty()) g.bands_.push_back(Band{r.top, r.bottom, {r.left, r.right}});
  return g;
}

namespace {

Region union_range(const std::vector<IRect>& rects, std::size_t lo, std::size_t hi) {
  if (hi - lo == 1) return Region::FromRect(rects[lo]);
  // Uniting by halves keeps most unions small, where adding one rectangle at a time would walk the
  // whole growing region each time. The range must not be empty, as it would then split forever;
  // FromRects checks for that.
  std::size_t mid = lo + (hi - lo) / 2;
  return union_range(rects, lo, mid).united(union_range(rects, mid, hi));
}

}  // namespace

Region Region::FromRects(const std::vector<IRect>& rects) {
  if (rects.empty()) return Region();
  return union_range(rects, 0, rects.size());
}

IRect Region::bounds() const {
  if (bands_.empty()) return {};
  // Top and bottom come straight from the first and last band, but any band may reach furthest
  // left or right. The extreme starting values give way to the first band's edges.
  IRect b{std::numeric_limits<int32_t>::max(), bands_.front().top, std::numeric_limits<int32_t>::min(),
          bands_.back().bottom};
  for (auto& band : bands_) {
    b.left = std::min(b.left, band.xs.front());
    b.right = std::max(b.right, band.xs.back());
  }
  return b;
}

bool Region::contains(int32_t x, int32_t y) const {
  for (auto& band : bands_) {
    // Bands are in order, so a row above this one lies in a gap or above the region.
    if (y < band.top) return false;
    if (y >= band.bottom) continue;
    for (std::size_t i = 0; i < band.xs.size(); i += 2)
      if (x >= band.xs[i] && x < band.xs[i + 1]) return true;
    return false;
  }
  return false;
}

bool Region::intersects(const IRect& r) const { return !intersected(FromRect(r)).empty(); }

std::vector<IRect> Region::rects() const {
  std::vector<IRect> out;
  for (auto& band : bands_)
    for (std::size_t i = 0; i < band.xs.size(); i += 2) out.push_back({band.xs[i], band.top, band.xs[i + 1], band.bottom});
  return out;
}

std::size_t Region::span_count() const {
  std::size_t n = 0;
  for (auto& band : bands_) n += band.xs.size() / 2;
  return n;
}

Region Region::combine(const Region& o, Op op) const {
  // Two rectangles meet in a rectangle (most clips are one).
  if (op == Op::kSect && bands_.size() == 1 && o.bands_.size() == 1 && bands_[0].xs.size() == 2 &&
      o.bands_[0].xs.size() == 2) {
    const Band &a = bands_[0], &b = o.bands_[0];
    // Rectangles that do not meet give a left edge at or past the right one, or the same for top
    // and bottom, and FromRect makes that the empty region.
    return FromRect(IRect{std::max(a.xs[0], b.xs[0]), std::max(a.top, b.top), std::min(a.xs[1], b.xs[1]),
                          std::min(a.bottom, b.bottom)});
  }
  // Between two neighbouring values of ys neither region changes, so one merge serves the whole
  // strip. Rows 0 to 10 and 5 to 15 give the strips 0 to 5, 5 to 10 and 10 to 15.
  std::vector<int32_t> ys;
  for (auto* r : {this, &o})
    for (auto& band : r->bands_) {
      ys.push_back(band.top);
      ys.push_back(band.bottom);
    }
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  Region out;
  std::size_t ia = 0, ib = 0;
  for (std::size_t k = 0; k + 1 < ys.size(); ++k) {
    int32_t y0 = ys[k], y1 = ys[k + 1];
    const auto* a = spans_at(bands_, ia, y0);
    const auto* b = spans_at(o.bands_, ib, y0);
    if (!a && !b) continue;
    std::vector<int32_t> xs;
    switch (op) {
      case Op::kUnion: xs = merge_spans(a, b, [](bool p, bool q) { return p || q; }); break;
      case Op::kSect: xs = merge_spans(a, b, [](bool p, bool q) { return p && q; }); break;
      case Op::kDiff: xs = merge_spans(a, b, [](bool p, bool q) { return p && !q; }); break;
      case Op::kXor: xs = merge_spans(a, b, [](bool p, bool q) { return p != q; }); break;
    }
    if (xs.empty()) continue;
    // Joins a strip to the band above when they touch and have equal spans, so cuts made only for
    // the comparison do not stay in the result.
    if (!out.bands_.empty() && out.bands_.back().bottom == y0 && out.bands_.back().xs == xs) {
      out.bands_.back().bottom = y1;
    } else {
      out.bands_.push_back(Band{y0, y1, std::move(xs)});
    }
  }
  return out;
}

Region Region::united(const Region& o) const { return combine(o, Op::kUnion); }
Region Region::intersected(const Region& o) const { return combine(o, Op::kSect); }
Region Region::subtracted(const Region& o) const { return combine(o, Op::kDiff); }
Region Region::xored(const Region& o) const { return combine(o, Op::kXor); }

void Region::offset(int32_t dx, int32_t dy) {
  for (auto& band : bands_) {
    band.top += dy;
    band.bottom += dy;
    for (auto& x : band.xs) x += dx;
  }
}

namespace {

// Erodes (d > 0) or dilates (d < 0) a region by |d| pixels along one axis.
Region morph(const Region& r, int32_t d, bool horizontal) {
  Region g = r;
  int32_t n = d < 0 ? -d : d;
  // Every shift up to n takes part, not just n itself: eroding {0, 3, 4, 7} by 2 with that shift
  // alone would keep pixel 4, though its neighbour 3 is outside.
  for (int32_t k = 1; k <= n && !g.empty(); ++k) {
    Region a = r, b = r;
    if (horizontal) {
      a.offset(k, 0);
      b.offset(-k, 0);
    } else {
      a.offset(0, k);
      b.offset(0, -k);
    }
    // A pixel survives erosion only if all pixels within n of it on this axis are in the region;
    // dilation adds every pixel within n of one. The copies shift the original r, not the partial
    // result.
    g = d > 0 ? g.intersected(a).intersected(b) : g.united(a).united(b);
  }
  return g;
}

}  // namespace

// Positive amounts shrink the region and negative ones grow it, first sideways and then up and
// down.
Region Region::inset(int32_t dx, int32_t dy) const { return morph(morph(*this, dx, true), dy, false); }

// Turns the collected row into a band, or lengthens the last band when the row directly follows it
// with the same spans. Bands are appended without sorting, so rows must arrive in increasing y,
// each row's spans together.
void RegionBuilder::flush_row() {
  if (!have_row_) return;
  NormaliseSpans(row_);
  if (!row_.empty()) {
    auto& bands = out_.bands_;
    if (!bands.empty() && bands.back().bottom == row_y_ && bands.back().xs == row_) {
      bands.back().bottom = row_y_ + 1;
    } else {
      bands.push_back(Region::Band{row_y_, row_y_ + 1, row_});
    }
  }
  row_.clear();
  have_row_ = false;
}

void RegionBuilder::add_span(int32_t y, int32_t x0, int32_t x1) {
  if (!have_row_ || y != row_y_) {
    flush_row();
    row_y_ = y;
    have_row_ = true;
  }
  // An empty span adds nothing, and a row left with no spans makes no band.
  if (x0 < x1) {
    row_.push_back(x0);
    row_.push_back(x1);
  }
}

// Closes any row still open, then adds this one complete, so a given y should come only once.
void RegionBuilder::add_row(int32_t y, std::vector<int32_t> xs) {
  flush_row();
  row_y_ = y;
  have_row_ = true;
  row_ = std::move(xs);
  flush_row();
}

Region RegionBuilder::finish() {
  // The last row is still waiting here and would otherwise be lost. The bands are then moved out
  // of the builder.
  flush_row();
  return std::move(out_);
}

// The region is on the heap and belongs to the caller until DisposeRgn.
RgnHandle NewRgn() { return new Region(); }
void DisposeRgn(RgnHandle r) { delete r; }
void CopyRgn(RgnHandle src, RgnHandle dst) { *dst = *src; }
void SetEmptyRgn(RgnHandle r) { *r = Region(); }
void SetRectRgn(RgnHandle r, int left, int top, int right, int bottom) {
  *r = Region::FromRect(IRect{left, top, right, bottom});
}
void RectRgn(RgnHandle r, const Rect& rect) { *r = Region::FromRect(rect); }
void OffsetRgn(RgnHandle r, int dh, int dv) { r->offset(dh, dv); }
void InsetRgn(RgnHandle r, int dh, int dv) { *r = r->inset(dh, dv); }
// The result is complete before it is assigned, so dst may be a or b; the three calls below work
// alike.
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = a->intersected(*b); }
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = a->united(*b); }
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = a->subtracted(*b); }
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) { *dst = a->xored(*b); }
bool PtInRgn(Point p, RgnHandle r) { return r->contains(p.h, p.v); }
bool RectInRgn(const Rect& rect, RgnHandle r) { return r->intersects(IRect{rect.left, rect.top, rect.right, rect.bottom}); }
bool EqualRgn(RgnHandle a, RgnHandle b) { return *a == *b; }
bool EmptyRgn(RgnHandle r) { return r->empty(); }

// Regions use 32-bit coordinates and Rect 16-bit ones, so edges are held at the limits instead of
// wrapping: a right edge of 40000 is reported as 32767.
Rect* GetRegionBounds(RgnHandle r, Rect* out) {
  IRect b = r->bounds();
  *out = Rect{clamp16(b.top), clamp16(b.left), clamp16(b.bottom), clamp16(b.right)};
  return out;
}

}  // namespace zolt
