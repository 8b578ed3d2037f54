// Dyadic typed loops with integer results.
#include "interp/scalar/kernels_dyadic_int.h"

#include <gtest/gtest.h>

#include "kernel_fixture.h"

namespace zolt::test {
namespace {

class DyadicInt : public KernelTest {};

TEST_F(DyadicInt, IntegersThroughVectorRoutinesAndElementRoutines) {
  struct Case {
    PrimCode p;
    std::vector<int32_t> l, r, z;
    int code;
  };
  const Case cases[] = {
      {P_PLUS, {2147483647}, {1}, {}, 8},  // the vector routine's overflow
      {P_MAG, {3}, {-3, -2, -1, 0, 1, 2, 3}, {0, 1, 2, 0, 1, 2, 0}, 0},
      {P_MAG, {7}, {-3}, {4}, 0},
      {P_STAR, {2}, {31}, {}, 4},  // starfd's code at the first element
      {P_STAR, {2, 3}, {10, 3}, {1024, 27}, 0},
      {P_FACT, {2, 3}, {5, 6}, {10, 20}, 0},
      {P_CEIL, {1, -5}, {-1, -3}, {1, -3}, 0},
      {P_DIV, {1}, {1}, {}, K_ELEMENT_PATH},
  };
  for (const auto& c : cases) {
    auto l = c.l, r = c.r;
    const uint32_t n = uint32_t(std::max(l.size(), r.size()));
    std::vector<int32_t> z(n, 99);
    uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
    const bool ls = l.size() == 1 && n > 1, rs = r.size() == 1 && n > 1;
    const int code = xdyiii(kflags(ls, rs), primoff(c.p), zc, lc, rc, ls ? 0 : 4, rs ? 0 : 4, n, ws);
    EXPECT_EQ(code, c.code) << int(c.p);
    if (code == 0) {
      EXPECT_EQ(z, c.z) << int(c.p);
      EXPECT_EQ(moved(zc, z), ptrdiff_t(4 * n));
      EXPECT_EQ(moved(rc, r), rs ? 0 : ptrdiff_t(4 * n));
    }
  }
}

TEST_F(DyadicInt, PowerOverflowStopsBeforeStoring) {
  std::vector<int32_t> l{2, 2, 2}, r{3, 31, 2}, z(3, 99);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(xdyiii(0, primoff(P_STAR), zc, lc, rc, 4, 4, 3, ws), 4);
  EXPECT_EQ(z, (std::vector<int32_t>{8, 99, 99}));
  EXPECT_EQ(moved(zc, z), 4);  // left at the failing element
  EXPECT_EQ(moved(rc, r), 4);
}

TEST_F(DyadicInt, IntegerWithBooleans) {
  // 5 + 1 0 1: left single integer, right boolean vector: the element loop.
  std::vector<int32_t> five{5}, z(3);
  auto b = bits("101");
  uint8_t *zc = bytes(z), *lc = bytes(five), *rc = bytes(b);
  EXPECT_EQ(xdybii(kflags(true, false), primoff(P_PLUS), zc, lc, rc, 0, 4, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{6, 5, 6}));
  // 5 6 7 + 1: a single right boolean goes to the vector routine.
  std::vector<int32_t> l{5, 6, 7};
  auto one = bits("1");
  zc = bytes(z), lc = bytes(l), rc = bytes(one);
  EXPECT_EQ(xdybii(kflags(false, true), primoff(P_PLUS), zc, lc, rc, 4, 0, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{6, 7, 8}));
  EXPECT_EQ(rc, bytes(one));  // the caller's right cursor is not moved
  // 1 0 1 - 10 (left boolean): mirror.
  std::vector<int32_t> ten{10};
  zc = bytes(z), lc = bytes(b), rc = bytes(ten);
  EXPECT_EQ(xdyibi(kflags(false, true), primoff(P_MINUS), zc, lc, rc, 4, 0, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{-9, -10, -9}));
  // 1 - 3 2 1 (single left boolean, vector routine)
  std::vector<int32_t> r{3, 2, 1};
  zc = bytes(z), lc = bytes(one), rc = bytes(r);
  EXPECT_EQ(xdyibi(kflags(true, false), primoff(P_MINUS), zc, lc, rc, 0, 4, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{-2, -1, 0}));
}

TEST_F(DyadicInt, BooleansWithBooleans) {
  auto l = bits("101"), r = bits("110");
  std::vector<int32_t> z(3);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  EXPECT_EQ(xdybbi(0, primoff(P_PLUS), zc, lc, rc, 4, 4, 3, ws), 0);
  EXPECT_EQ(z, (std::vector<int32_t>{2, 1, 1}));
  // 33 elements: the 33rd is the top bit of the second word.
  auto a = bits(std::string(32, '0') + "1"), c = bits(std::string(33, '1'));
  std::vector<int32_t> zz(33);
  zc = bytes(zz), lc = bytes(a), rc = bytes(c);
  EXPECT_EQ(xdybbi(0, primoff(P_MINUS), zc, lc, rc, 4, 4, 33, ws), 0);
  EXPECT_EQ(zz[31], -1);
  EXPECT_EQ(zz[32], 0);
  EXPECT_EQ(moved(lc, a), 4);  // resting on the second word
}

TEST_F(DyadicInt, ElementLoopPollsTwiceIn70000) {
  // A loop of more than 65536 elements checks for attention itself, after
  // element 4464 and after the last.
  std::vector<int32_t> l(70000, 7), r(70000, 3), z(70000);
  uint8_t *zc = bytes(z), *lc = bytes(l), *rc = bytes(r);
  const int& polls = count_polls();
  ws[wsf::atncnt] = 100;
  ws[wsf::atnint] = 50;
  EXPECT_EQ(xdyiii(0, primoff(P_MAG), zc, lc, rc, 4, 4, 70000, ws), 0);
  EXPECT_EQ(polls, 2);
  EXPECT_EQ(ws[wsf::atncnt], 50);
  EXPECT_EQ(z[69999], 3);
}

}  // namespace
}  // namespace zolt::test
