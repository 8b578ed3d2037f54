// Typed reduction loops.
#include "interp/scalar/kernels_reduce.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "interp/kernel/argctl.h"
#include "kernel_fixture.h"

namespace zolt::test {
namespace {

// Drives the reduction kernels over vectors, matrices and a three-dimensional array for integer,
// floating and boolean arguments. A helper turns axis length, stride and number of results into
// the kernel's arguments. Kernels combine items from right to left, so the order decides both the
// value of a subtraction and whether a partial sum overflows. As with the other typed loops, a
// nonzero return hands the case back to the caller, and domain errors are raised.
class Reduce : public KernelTest {
 protected:
  // Reduces along an axis of length n whose items are `stride` elements
  // apart, producing `results` results into z.
  template <class Z, class A>
  int run(ReduceKernel k, PrimCode p, uint32_t n, uint32_t stride, uint32_t results,
          std::vector<Z>& z, std::vector<A>& a) {
    // The kernel reads the number of results from this field, so it must be set before each call.
    // The kernel also counts it down, which is why it cannot be set once for several calls.
    ws.w32(wsf::argz + ac::acount, results);
    // The first argument is the offset of the last item on the axis, where a right-to-left
    // reduction begins. For three items 4 apart it is 8.
    return k((n - 1) * stride, stride, n, stride, primoff(p), bytes(z), bytes(a), ws);
  }
  // Reads back the count that run stored; it is 0 once all results have been produced.
  uint32_t left_to_do() { return ws.u32(wsf::argz + ac::acount); }
};

TEST_F(Reduce, IntegerSumOverflowsIntoTheFloatRedo) {
  std::vector<int32_t> a{2147483647, 1}, z(1);
  EXPECT_EQ(run(xrdii, P_PLUS, 2, 1, 1, z, a), K_REDO_FLOAT);
  std::vector<double> f(1);
  EXPECT_EQ(run(xrdif, P_PLUS, 2, 1, 1, f, a), 0);
  EXPECT_EQ(f[0], 2147483648.0);
  // A partial sum from the right decides: ¯1 + (1 + 2147483647) overflows.
  std::vector<int32_t> b{-1, 1, 2147483647};
  EXPECT_EQ(run(xrdii, P_PLUS, 3, 1, 1, z, b), K_REDO_FLOAT);
  // The same values in reverse order fit: 1 + -1 is 0, and adding 2147483647 stays in range.
  // Summing in another order would change the return code.
  std::vector<int32_t> c{2147483647, 1, -1};
  EXPECT_EQ(run(xrdii, P_PLUS, 3, 1, 1, z, c), 0);
  EXPECT_EQ(z[0], 2147483647);
}

TEST_F(Reduce, IntegerReductionsRightToLeft) {
  struct Case {
    PrimCode p;
    std::vector<int32_t> a;
    int32_t z;
    int code;
  };
  // Worked from the right: 1 - (2 - (3 - 4)) is -2, 2 to the power (3 to the power 2) is 512, and
  // the residue 3 | (10 | 7) is 3 | 7, or 1. An overflowing product or power returns 4, whereas an
  // overflowing sum returns K_REDO_FLOAT.
  const Case cases[] = {
      {P_MINUS, {1, 2, 3, 4}, -2, 0},   {P_CEIL, {-5, -3, -9}, -3, 0},
      {P_FLOOR, {-5, -3, -9}, -9, 0},    {P_TIMES, {2, 3, 7}, 42, 0},
      {P_TIMES, {65536, 65536}, 0, 4},   {P_STAR, {2, 3, 2}, 512, 0},
      {P_STAR, {2, 2, 5}, 0, 4},         {P_MAG, {3, 10, 7}, 1, 0},
      {P_FILL, {4, 5}, 0, 0},            {P_FACT, {2, 4}, 6, 0},
      {P_DIV, {1, 2}, 0, K_ELEMENT_PATH},
  };
  for (const auto& c : cases) {
    auto a = c.a;
    std::vector<int32_t> z(1, 99);
    EXPECT_EQ(run(xrdii, c.p, uint32_t(a.size()), 1, 1, z, a), c.code) << int(c.p);
    if (c.code == 0) {
      EXPECT_EQ(z[0], c.z) << int(c.p);
      EXPECT_EQ(left_to_do(), 0u);
    }
  }
  // A long vector for the block loop of ⌈ and ⌊.
  std::vector<int32_t> v(1000);
  // The values are scattered between -1000 and 1002. The minimum, -1000, is item 0, the last one
  // reached from the right, so a block loop that dropped its tail would miss it.
  for (int i = 0; i < 1000; ++i) v[i] = (i * 7919) % 2003 - 1000;
  std::vector<int32_t> z(1);
  EXPECT_EQ(run(xrdii, P_CEIL, 1000, 1, 1, z, v), 0);
  EXPECT_EQ(z[0], *std::max_element(v.begin(), v.end()));
  EXPECT_EQ(run(xrdii, P_FLOOR, 1000, 1, 1, z, v), 0);
  EXPECT_EQ(z[0], *std::min_element(v.begin(), v.end()));
}

TEST_F(Reduce, ColumnsAndRowsOfAMatrix) {
  // +⌿ on 3 × 4: stride 4, axis length 3, start 8.
  std::vector<int32_t> m{1, 2, 3, 4, 10, 20, 30, 40, 100, 200, 300, 400}, z(4);
  EXPECT_EQ(run(xrdii, P_PLUS, 3, 4, 4, z, m), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{111, 222, 333, 444}));
  // +/ on the same: stride 1, axis length 4, three results.
  std::vector<int32_t> r(3);
  EXPECT_EQ(run(xrdii, P_PLUS, 4, 1, 3, r, m), 0);
  EXPECT_EQ(r, (std::vector<int32_t>{10, 100, 1000}));
  // -[2] on 2 × 3 × 2: axis length 3, items 2 apart, two outer blocks.
  std::vector<int32_t> t{1, 2, 3, 4, 10, 20, 30, 40, 50, 60, 70, 80}, zz(4);
  // Items 0, 2 and 4 make the first result and items 1, 3 and 5 the second. The third has to start
  // at item 6, past the whole first block, not at item 2.
  EXPECT_EQ(run(xrdii, P_MINUS, 3, 2, 4, zz, t), 0);
  EXPECT_EQ(zz, (std::vector<int32_t>{1 - (3 - 10), 2 - (4 - 20), 30 - (50 - 70), 40 - (60 - 80)}));
}

TEST_F(Reduce, FloatReductions) {
  // 8 ÷ (4 ÷ 2) is 4; working from the left would give 1.
  std::vector<double> a{8, 4, 2}, z(1);
  EXPECT_EQ(run(xrdff, P_DIV, 3, 1, 1, z, a), 0);
  EXPECT_EQ(z[0], 4.0);
  // 0 ÷ 0 is defined as 1, while 1 ÷ 0 below is a domain error.
  std::vector<double> zeros{0, 0};
  EXPECT_EQ(run(xrdff, P_DIV, 2, 1, 1, z, zeros), 0);
  EXPECT_EQ(z[0], 1.0);
  std::vector<double> one_zero{1, 0};
  EXPECT_EQ(apl_error([&] { run(xrdff, P_DIV, 2, 1, 1, z, one_zero); }), E_DOMAIN);
  // The sum 2e308 exceeds the largest double and must raise an error, not store an infinity.
  std::vector<double> big{1e308, 1e308};
  EXPECT_EQ(apl_error([&] { run(xrdff, P_PLUS, 2, 1, 1, z, big); }), E_DOMAIN);
  // -2 × 0 is a negative zero in floating arithmetic, and the kernel must store a plain zero.
  std::vector<double> mz{-2, 0};
  EXPECT_EQ(run(xrdff, P_TIMES, 2, 1, 1, z, mz), 0);
  EXPECT_FALSE(negative_zero(z[0]));
  EXPECT_EQ(run(xrdff, P_AND, 2, 1, 1, z, mz), K_ELEMENT_PATH);
  std::vector<int32_t> ints{1, 2, 3, 4};
  EXPECT_EQ(run(xrdif, P_MINUS, 4, 1, 1, z, ints), 0);
  EXPECT_EQ(z[0], -2.0);
}

TEST_F(Reduce, BooleanOrAndAnd) {
  // ∨/ over 1000 items whose last is 1; ∧/ over all ones.
  std::string v(1000, '0');
  v.back() = '1';
  auto a = bits(v);
  std::vector<uint32_t> z(1);
  EXPECT_EQ(run(xrdbb, P_OR, 1000, 1, 1, z, a), 0);
  EXPECT_EQ(text_of(z, 1), "1");
  v.back() = '0';
  a = bits(v, 1);  // pad bits 1 must not count
  EXPECT_EQ(run(xrdbb, P_OR, 1000, 1, 1, z, a), 0);
  EXPECT_EQ(text_of(z, 1), "0");
  // 77 bits leave 13 in the third word, padded here with zeros. If the padding were counted, the
  // result would wrongly be 0.
  auto ones = bits(std::string(77, '1'), 0);
  EXPECT_EQ(run(xrdbb, P_AND, 77, 1, 1, z, ones), 0);
  EXPECT_EQ(text_of(z, 1), "1");
  EXPECT_EQ(run(xrdbb, P_NE, 77, 1, 1, z, ones), K_ELEMENT_PATH);
  // ∨⌿ on a 3 × 40 matrix: 40 results packed into two words.
  std::string m = std::string(40, '0') + std::string(40, '0') + std::string(40, '0');
  // The three ones lie in different rows and in columns 5, 39 and 0, so each row must contribute
  // and column 39 must land in the second result word.
  m[40 + 5] = '1';
  m[2 * 40 + 39] = '1';
  m[0] = '1';
  auto mm = bits(m);
  // Starting from all ones exposes a kernel that merges its bits into old contents: the second
  // word has 8 result bits, and its other 24 must end up 0.
  std::vector<uint32_t> zz(2, 0xFFFFFFFF);
  EXPECT_EQ(run(xrdbb, P_OR, 3, 40, 40, zz, mm), 0);
  std::string want(40, '0');
  want[0] = want[5] = want[39] = '1';
  EXPECT_EQ(text_of(zz, 40), want);
  EXPECT_EQ(zz[1] & 0x00FFFFFFu, 0u);  // the partial word's pad bits
  // ∧/ along rows of 40 × 3 (stride 1, from word-crossing ranges).
  std::string rows;
  // Rows are 3 bits long, so some straddle two words; row 10 covers bits 30 to 32.
  for (int i = 0; i < 40; ++i) rows += (i % 3 == 0) ? "110" : "111";
  auto rr = bits(rows);
  EXPECT_EQ(run(xrdbb, P_AND, 3, 1, 40, zz, rr), 0);
  std::string want2;
  for (int i = 0; i < 40; ++i) want2 += (i % 3 == 0) ? '0' : '1';
  EXPECT_EQ(text_of(zz, 40), want2);
}

TEST_F(Reduce, BooleanToInteger) {
  std::string v = "101101110111101111101111110111111101";  // 36 bits
  auto a = bits(v);
  std::vector<int32_t> z(1);
  // Counts 33 of the 36 bits: a full word and one bit of the next. The ones among the last three
  // bits must be left out.
  EXPECT_EQ(run(xrdbi, P_PLUS, 33, 1, 1, z, a), 0);
  EXPECT_EQ(z[0], int32_t(std::count(v.begin(), v.begin() + 33, '1')));
  EXPECT_EQ(run(xrdbi, P_TIMES, 3, 1, 1, z, a), 0);  // 1 0 1
  EXPECT_EQ(z[0], 0);
  EXPECT_EQ(run(xrdbi, P_CEIL, 2, 1, 1, z, a), 0);
  EXPECT_EQ(z[0], 1);
  EXPECT_EQ(run(xrdbi, P_MINUS, 4, 1, 1, z, a), 0);  // 1 - (0 - (1 - 1))
  EXPECT_EQ(z[0], 1);
  // The general path ticks the poll counter once per result.
  std::vector<int32_t> col(3);
  // The spaces only separate the rows. Column 0 reads 1 0 1, so its alternating difference is 1 -
  // (0 - 1) = 2.
  auto m = bits("101 011 110");
  ws[wsf::atncnt] = 10;
  EXPECT_EQ(run(xrdbi, P_MINUS, 3, 3, 3, col, m), 0);
  EXPECT_EQ(col, (std::vector<int32_t>{1 - (0 - 1), 0 - (1 - 1), 1 - (1 - 0)}));
  EXPECT_EQ(ws[wsf::atncnt], 7);
  EXPECT_EQ(run(xrdbi, P_NE, 3, 3, 3, col, m), K_ELEMENT_PATH);
  // +⌿ with a stride: counts per column.
  EXPECT_EQ(run(xrdbi, P_PLUS, 3, 3, 3, col, m), 0);
  EXPECT_EQ(col, (std::vector<int32_t>{2, 2, 2}));
}

}  // namespace
}  // namespace zolt::test
