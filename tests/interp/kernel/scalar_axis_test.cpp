// Scalar functions with an axis through every axis form (a byte on the
// function entry, a list in a derived-function record): the three ways of
// filling the result, their storage types, and the errors.
#include <gtest/gtest.h>

#include "interp/kernel/wsobj.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

constexpr uint8_t P_PLUS = 45, P_EQUAL = 37, P_AND = 41, P_MINUS = 95;

Node M(std::vector<uint32_t> shape, std::vector<double> v) { return leaf(shaped(T_INT, std::move(shape), std::move(v))); }
Node BM(std::vector<uint32_t> shape, std::vector<double> v) { return leaf(shaped(T_BOOL, std::move(shape), std::move(v))); }
Node iota(uint32_t n, std::vector<uint32_t> shape) {
  std::vector<double> v(n);
  for (uint32_t i = 0; i < n; i++) v[i] = i + 1;
  return M(std::move(shape), v);
}

class ScalarAxis : public WsTest {};

TEST_F(ScalarAxis, FillingByKernelsByIndexAndByItem) {
  const Node m23 = iota(6, {2, 3}), a234 = iota(24, {2, 3, 4});
  struct Case {
    Node l;
    uint8_t k;
    Node r;
    Axis axis;
    const char* result;
  } cases[] = {
      {ints({1, 2}), P_PLUS, m23, axis1(1), "I[2 3]:2 3 4 6 7 8"},
      {ints({1, 2, 3}), P_PLUS, m23, axis1(2), "I[2 3]:2 4 6 5 7 9"},
      {m23, P_PLUS, ints({1, 2, 3}), axis1(2), "I[2 3]:2 4 6 5 7 9"},
      // The list form, in a derived-function record; written in any order.
      {iota(8, {2, 4}), P_PLUS, a234, axes({1, 3}),
       "I[2 3 4]:2 4 6 8 6 8 10 12 10 12 14 16 18 20 22 24 22 24 26 28 26 28 30 32"},
      {iota(8, {2, 4}), P_PLUS, a234, axes({3, 1}),
       "I[2 3 4]:2 4 6 8 6 8 10 12 10 12 14 16 18 20 22 24 22 24 26 28 26 28 30 32"},
      {iota(12, {3, 4}), P_MINUS, a234, axes({2, 3}),
       "I[2 3 4]:0 0 0 0 0 0 0 0 0 0 0 0 -12 -12 -12 -12 -12 -12 -12 -12 -12 -12 -12 -12"},
      // Boolean chunks that do not fall on word boundaries.
      {BM({3, 3}, {1, 0, 0, 1, 1, 0, 0, 1, 1}), P_AND, BM({2, 3, 3}, std::vector<double>(18, 1)), axes({2, 3}),
       "B[2 3 3]:1 0 0 1 1 0 0 1 1 1 0 0 1 1 0 0 1 1"},
      {ints({1, 2}), P_EQUAL, iota(4, {2, 2}), axis1(1), "B[2 2]:1 0 0 0"},
      // Integer overflow: the whole result again in floating point.
      {ints({2147483647, 1}), P_PLUS, M({2, 2}, {1, 1, 1, 1}), axis1(1), "F[2 2]:2.14748e+09 2.14748e+09 2 2"},
      {M({2, 2}, {2147483647, 1, 1, 1}), P_PLUS, ints({1, 0}), axis1(2), "F[2 2]:2.14748e+09 1 2 1"},
      // Nested arguments, one result item at a time.
      {nest({ints({1, 2}), ints({3, 4})}), P_PLUS, M({2, 2}, {10, 20, 30, 40}), axis1(1),
       "N[2 2](I:11 12 I:21 22 I:33 34 I:43 44)"},
      {nest({leaf(scal(T_INT, 1)), leaf(scal(T_CHR, 'a'))}), P_EQUAL,
       nest({leaf(scal(T_INT, 1)), leaf(scal(T_CHR, 'a')), leaf(scal(T_CHR, 'b')), leaf(scal(T_INT, 2))}, {2, 2}),
       axis1(1), "B[2 2]:1 0 0 0"},
      // The prototype of an empty result comes from the right argument when
      // it is empty.
      {empty_nest(std::make_shared<Node>(ints({1, 2}))), P_PLUS, M({0, 2}, {}), axis1(1), "N[0 2]{B[]:0}"},
      {M({0, 2}, {}), P_PLUS, empty_nest(std::make_shared<Node>(ints({1, 2}))), axis1(1), "N[0 2]{B:0 0}"},
      // Axes that change nothing.
      {leaf(scal(T_INT, 5)), P_PLUS, ints({1, 2, 3}), axis1(1), "I:6 7 8"},
      {m23, P_PLUS, m23, axes({1, 2}), "I[2 3]:2 4 6 8 10 12"},
      // Errors.
      {ints({1, 2, 3}), P_PLUS, m23, axis1(1), "ERROR 20"},
      {leaf(scal(T_INT, 5)), P_PLUS, m23, axis1(1), "ERROR 96"},
      {ints({1, 2}), P_PLUS, m23, axis1(2, 1), "ERROR 96"},
      {ints({1, 2}), P_PLUS, m23, axis1(3), "ERROR 96"},
      {ints({1, 2}), P_PLUS, m23, axes({1, 2}), "ERROR 96"},
      {ints({1, 2}), P_PLUS, a234, axes({1, 1}), "ERROR 96"},
      {ints({1, 2}), P_PLUS, a234, axes({4}), "ERROR 96"},
  };
  for (const Case& c : cases) EXPECT_EQ(dya(ws, c.l, c.k, c.r, c.axis), c.result);
  // A monadic scalar function takes no axis, in either form.
  EXPECT_EQ(mon(ws, P_MINUS, m23, axis1(1)), "ERROR 96");
  EXPECT_EQ(mon(ws, P_MINUS, m23, axes({1, 2})), "ERROR 96");
}

}  // namespace
}  // namespace zolt::test
