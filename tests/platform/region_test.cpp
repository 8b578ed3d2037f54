// Regions: set operations against a pixel-grid model, offsets, insets and
// the toolbox calls.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/region.h"

namespace zolt {
namespace {

// Random rectangles have edges from -4 to 20 with the right and bottom ones exclusive, so pixels
// -4 to 19, 24 each way, hold everything they can cover.
constexpr int kN = 24;
using Grid = std::vector<bool>;

Grid grid_of(const Region& r) {
  Grid g(kN * kN);
  // Cells go row by row, shifted by 4: pixel (0, 0) is at index 4 * 24 + 4 = 100.
  for (int y = 0; y < kN; ++y)
    for (int x = 0; x < kN; ++x) g[y * kN + x] = r.contains(x - 4, y - 4);
  return g;
}

// Bands are sorted, non-empty, non-overlapping, with sorted disjoint spans,
// and neighbouring bands differ.
void expect_canonical(const Region& r) {
  const Region::Band* prev = nullptr;
  for (auto& b : r.bands()) {
    ASSERT_LT(b.top, b.bottom);
    ASSERT_FALSE(b.xs.empty());
    ASSERT_EQ(b.xs.size() % 2, 0u);
    // Strictly rising edges rule out empty spans and also spans that touch, which should have been
    // joined.
    for (std::size_t i = 0; i + 1 < b.xs.size(); ++i) ASSERT_LT(b.xs[i], b.xs[i + 1]);
    if (prev) {
      ASSERT_LE(prev->bottom, b.top);
      // Only bands that touch must differ, since equal ones should be a single band; across a gap
      // the same spans may recur.
      if (prev->bottom == b.top) {
        ASSERT_NE(prev->xs, b.xs);
      }
    }
    prev = &b;
  }
}

Region random_region(std::mt19937& rng) {
  std::uniform_int_distribution<int> c(-4, 20), n(0, 4);
  std::vector<IRect> rects;
  for (int i = n(rng); i > 0; --i) {
    // Sorting each pair keeps the edges in order, but equal draws still give rectangles with no
    // area, which FromRects must cope with, as it must with overlaps and an empty list.
    int a = c(rng), b = c(rng), d = c(rng), e = c(rng);
    rects.push_back(IRect{std::min(a, b), std::min(d, e), std::max(a, b), std::max(d, e)});
  }
  return Region::FromRects(rects);
}

TEST(Region, SetOperationsMatchAPixelModel) {
  std::mt19937 rng(1234);
  for (int iter = 0; iter < 400; ++iter) {
    Region a = random_region(rng), b = random_region(rng);
    Grid ga = grid_of(a), gb = grid_of(b);
    // Pairs each result with the same operation on single pixels.
    struct {
      Region r;
      bool (*f)(bool, bool);
    } ops[] = {
        {a.united(b), [](bool p, bool q) { return p || q; }},
        {a.intersected(b), [](bool p, bool q) { return p && q; }},
        {a.subtracted(b), [](bool p, bool q) { return p && !q; }},
        {a.xored(b), [](bool p, bool q) { return p != q; }},
    };
    for (auto& op : ops) {
      expect_canonical(op.r);
      Grid g = grid_of(op.r);
      for (int i = 0; i < kN * kN; ++i) ASSERT_EQ(g[i], op.f(ga[i], gb[i])) << "iteration " << iter;
    }
  }
}

TEST(Region, EqualSetsCompareEqualWhateverTheirMaking) {
  // The same square cut across and cut down: both must merge into one band with one span, or
  // comparing them would fail.
  Region a = Region::FromRect(IRect{0, 0, 10, 5}).united(Region::FromRect(IRect{0, 5, 10, 10}));
  Region b = Region::FromRect(IRect{0, 0, 5, 10}).united(Region::FromRect(IRect{5, 0, 10, 10}));
  EXPECT_EQ(a, Region::FromRect(IRect{0, 0, 10, 10}));
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.span_count(), 1u);
}

TEST(Region, OffsetAndInset) {
  Region r = Region::FromRect(IRect{0, 0, 10, 6});
  r.offset(3, -2);
  EXPECT_EQ(r.bounds(), (IRect{3, -2, 13, 4}));
  // From 3, -2, 13, 4 the sides move in by 2 and the top and bottom by 1, giving 5, -1, 11, 3.
  EXPECT_EQ(r.inset(2, 1), Region::FromRect(IRect{5, -1, 11, 3}));
  EXPECT_EQ(r.inset(-1, -1), Region::FromRect(IRect{2, -3, 14, 5}));
  EXPECT_TRUE(r.inset(5, 0).empty());
  // An L shape loses its thin arm.
  Region l = Region::FromRect(IRect{0, 0, 10, 2}).united(Region::FromRect(IRect{0, 0, 4, 10}));
  // The arm is two rows high and loses one from each side, so nothing of it remains beyond the
  // leg, which shrinks from 4 by 10 to 2 by 8.
  EXPECT_EQ(l.inset(1, 1), Region::FromRect(IRect{1, 1, 3, 9}));
}

TEST(Region, ToolboxCalls) {
  RgnHandle a = NewRgn(), b = NewRgn(), c = NewRgn();
  EXPECT_TRUE(EmptyRgn(a));
  SetRectRgn(a, 0, 0, 10, 10);
  RectRgn(b, MakeRect(5, 5, 15, 15));
  SectRgn(a, b, c);
  Rect box;
  EXPECT_EQ(*GetRegionBounds(c, &box), MakeRect(5, 5, 10, 10));
  DiffRgn(a, b, c);
  EXPECT_TRUE(PtInRgn(MakePoint(2, 2), c));
  EXPECT_FALSE(PtInRgn(MakePoint(7, 7), c));
  EXPECT_TRUE(RectInRgn(MakeRect(8, 0, 20, 3), c));
  EXPECT_FALSE(RectInRgn(MakeRect(6, 6, 9, 9), c));
  // From here a destination is also a source: c becomes a xor b, then the union of a and b, then
  // that less b, which must equal a less b.
  XorRgn(a, b, c);
  UnionRgn(c, a, c);
  DiffRgn(c, b, c);
  DiffRgn(a, b, b);
  EXPECT_TRUE(EqualRgn(b, c));
  OffsetRgn(c, -5, 0);
  InsetRgn(c, 1, 1);
  // The L shape's corner moves from (0, 0) to (-5, 0), and the inset takes it to (-4, 1).
  EXPECT_TRUE(PtInRgn(MakePoint(-4, 1), c));
  CopyRgn(c, a);
  EXPECT_TRUE(EqualRgn(a, c));
  SetEmptyRgn(a);
  EXPECT_TRUE(EmptyRgn(a));
  DisposeRgn(a);
  DisposeRgn(b);
  DisposeRgn(c);
}

TEST(Region, RectangleArithmetic) {
  Rect r;
  // The rectangles share only the edge x = 5, which belongs to the second alone; the result must
  // be set to empty even when the answer is false.
  EXPECT_FALSE(SectRect(MakeRect(0, 0, 5, 5), MakeRect(5, 0, 9, 5), &r));
  EXPECT_TRUE(EmptyRect(r));
  EXPECT_TRUE(SectRect(MakeRect(0, 0, 5, 5), MakeRect(3, 2, 9, 9), &r));
  EXPECT_EQ(r, MakeRect(3, 2, 5, 5));
  UnionRect(MakeRect(0, 0, 5, 5), MakeRect(3, 2, 9, 9), &r);
  EXPECT_EQ(r, MakeRect(0, 0, 9, 9));
  // Insetting a width of 9 by 5 would carry the left side to 5 and the right to 4, and sides that
  // cross must count as empty.
  InsetRect(&r, 5, 1);
  EXPECT_TRUE(EmptyRect(r));
  EXPECT_TRUE(PtInRect(MakePoint(0, 0), MakeRect(0, 0, 1, 1)));
  EXPECT_FALSE(PtInRect(MakePoint(1, 0), MakeRect(0, 0, 1, 1)));
}

}  // namespace
}  // namespace zolt
