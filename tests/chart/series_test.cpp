// Series data: loading x and y values from APL arrays in every layout, the
// refusals that keep the old values, and the value ranges the scale choice
// asks for.
#include <cmath>

#include "chart/chartkit.h"

namespace zolt::test {
namespace {

// Copies count() doubles into a vector so that whole lists compare with one ==. An absent list and
// a present but empty one both come out as {}, so tests that care about the difference also check
// present().
std::vector<double> Values(const ChartValues& v) { return std::vector<double>(v.data(), v.data() + v.count()); }

// hasX is kept apart from xs because a 0 by 2 matrix gives x values that are present but empty,
// which xs alone can't tell from none.
struct Layout {
  const char* what;
  Image image;
  std::vector<double> ys;
  bool hasX;
  std::vector<double> xs;
};

TEST(SeriesValues, EveryLayout) {
  // A 2 by 2 matrix fits both the two-row and the two-column layout, and rows win: 5 6 7 8 gives x
  // 5 6 and y 7 8, where columns would give x 5 7 and y 6 8.
  const std::vector<Layout> layouts = {
      {"scalar", FloatImage({}, {4.5}), {4.5}, false, {}},
      {"vector", IntImage({3}, {7, -2, 9}), {7, -2, 9}, false, {}},
      {"boolean vector", BoolImage({3}, {1, 0, 1}), {1, 0, 1}, false, {}},
      {"one row", FloatImage({1, 3}, {1, 2, 3}), {1, 2, 3}, false, {}},
      {"two rows: x then y", FloatImage({2, 3}, {10, 20, 30, 1, 2, 3}), {1, 2, 3}, true, {10, 20, 30}},
      {"2 by 2 read by rows", IntImage({2, 2}, {5, 6, 7, 8}), {7, 8}, true, {5, 6}},
      {"one column", IntImage({3, 1}, {4, 5, 6}), {4, 5, 6}, false, {}},
      {"two columns: x then y", FloatImage({3, 2}, {10, 1, 20, 2, 30, 3}), {1, 2, 3}, true, {10, 20, 30}},
      {"empty vector", IntImage({0}, {}), {}, false, {}},
      {"0 by 1", IntImage({0, 1}, {}), {}, false, {}},
      {"0 by 2", IntImage({0, 2}, {}), {}, true, {}},
      {"large integers exactly", IntImage({2}, {2147483647, -2147483647 - 1}), {2147483647.0, -2147483648.0}, false, {}},
  };
  for (const Layout& l : layouts) {
    MChartSeries s;
    // Four old x values, more than any layout supplies, so a leftover shows whether the load
    // should replace them or drop them.
    s.XValues.assign({99, 98, 97, 96});
    s.OpenValues.assign({1});
    ASSERT_EQ(s.SetXYDataFromArray(l.image.data()), 0) << l.what;
    EXPECT_EQ(s.YCount(), int(l.ys.size())) << l.what;
    EXPECT_EQ(Values(s.YValues), l.ys) << l.what;
    EXPECT_EQ(s.XValues.present(), l.hasX) << l.what;
    EXPECT_EQ(Values(s.XValues), l.xs) << l.what;
    // Open, high and low values are not touched.
    EXPECT_EQ(Values(s.OpenValues), std::vector<double>{1}) << l.what;
  }
}

TEST(SeriesValues, RefusalsKeepTheValues) {
  struct Case {
    const char* what;
    Image image;
    int answer;
  };
  // 16 answers a numeric matrix with neither two rows or columns nor a single one, even an empty
  // one such as 0 by 3; 12 answers a wrong type or rank, or a value that isn't finite. The NaN
  // comes last, after a good x row, so storing x before checking y would show.
  const std::vector<Case> cases = {
      {"3 by 3", IntImage({3, 3}, {1, 2, 3, 4, 5, 6, 7, 8, 9}), 16},
      {"0 by 3", IntImage({0, 3}, {}), 16},
      {"4 by 5", IntImage({4, 5}, std::vector<int32_t>(20, 1)), 16},
      {"character vector", CharImage("abc"), 12},
      {"rank 3", IntImage({1, 1, 2}, {1, 2}), 12},
      {"nested", ValueImage(15, {0}, nullptr, 0), 12},
      {"an infinity", FloatImage({2}, {1, HUGE_VAL}), 12},
      {"a NaN", FloatImage({2, 2}, {1, 2, 3, NAN}), 12},
  };
  for (const Case& c : cases) {
    MChartSeries s;
    s.YValues.assign({1, 2});
    s.XValues.assign({3, 4});
    EXPECT_EQ(s.SetXYDataFromArray(c.image.data()), c.answer) << c.what;
    EXPECT_EQ(Values(s.YValues), (std::vector<double>{1, 2})) << c.what;
    EXPECT_EQ(Values(s.XValues), (std::vector<double>{3, 4})) << c.what;
  }
}

TEST(SeriesValues, AValueShorterThanItsShapeIsRefused) {
  Image img = FloatImage({4}, {1, 2, 3, 4});
  // The header still promises four elements, the image holds two.
  const uint32_t total = 12 + 4 + 16;
  // Only the length stored at offset 4 shrinks, to leave 16 bytes of data, two 8-byte values. The
  // buffer still holds all four, so the refusal has to come from comparing the shape with that
  // length.
  std::memcpy(img.data() + 4, &total, 4);
  MChartSeries s;
  EXPECT_EQ(s.SetXYDataFromArray(img.data()), 12);
  EXPECT_FALSE(s.YValues.present());
}

TEST(SeriesValues, APlainVectorDropsTheXValues) {
  MChartSeries s;
  ASSERT_EQ(s.SetXYDataFromArray(FloatImage({2, 2}, {1, 2, 3, 4}).data()), 0);
  ASSERT_EQ(s.XCount(), 2);
  ASSERT_EQ(s.SetXYDataFromArray(IntImage({3}, {5, 6, 7}).data()), 0);
  EXPECT_FALSE(s.XValues.present());
  EXPECT_EQ(s.XCount(), 0);
  EXPECT_EQ(Values(s.YValues), (std::vector<double>{5, 6, 7}));
}

TEST(SeriesRanges, AbsentEmptyAndFull) {
  MChartSeries s;
  // Starting from 5 proves that the call writes the zeros even when it answers 28.
  double lo = 5, hi = 5;
  EXPECT_EQ(s.GetXRange(&lo, &hi), 28);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);
  lo = hi = 5;
  EXPECT_EQ(s.GetYRange(&lo, &hi), 28);
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 0);

  // Present but empty: the starting literals come back.
  s.XValues.assign({});
  s.YValues.assign({});
  EXPECT_EQ(s.GetXRange(&lo, &hi), 0);
  // An exact comparison: this literal is slightly below DBL_MAX, which would fail here. The low
  // end lies above the high end, so callers must expect an inverted range from an empty list.
  EXPECT_EQ(lo, 1.797693134e308);
  EXPECT_EQ(hi, -1.797693134e308);
  EXPECT_EQ(s.GetYRange(&lo, &hi), 0);
  EXPECT_EQ(lo, 1.797693134e308);

  s.XValues.assign({3, -1, 2});
  EXPECT_EQ(s.GetXRange(&lo, &hi), 0);
  EXPECT_EQ(lo, -1);
  EXPECT_EQ(hi, 3);
}

TEST(SeriesRanges, YTakesOpenHighLowBelowTheYCount) {
  MChartSeries s;
  s.YValues.assign({5, 6});
  s.OpenValues.assign({4});
  // With two y values, only indexes 0 and 1 count: the low 2 and the high 9 win, while 100 and
  // -100 at index 2 are ignored. The single open value also requires stopping at each list's own
  // end.
  s.HighValues.assign({9, 8, 100});  // the third lies past the y count
  s.LowValues.assign({2, 3, -100});
  double lo, hi;
  ASSERT_EQ(s.GetYRange(&lo, &hi), 0);
  EXPECT_EQ(lo, 2);
  EXPECT_EQ(hi, 9);
}

}  // namespace
}  // namespace zolt::test
