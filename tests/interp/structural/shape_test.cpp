// Match and depth, shape and reshape, ravel, enlist and enclose, on arrays of
// every storage type and depth, through the primitive dispatch.
#include <gtest/gtest.h>

#include "interp/kernel/wsobj.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Structural : public WsTest {
 protected:
  Structural() : WsTest(1024 * 1024) {}
};

Node B(std::vector<double> v) { return leaf(vec(T_BOOL, std::move(v))); }
Node F(std::vector<double> v) { return leaf(vec(T_FLT, std::move(v))); }
Node I0(double x) { return leaf(scal(T_INT, x)); }
Node C0(char c) { return leaf(scal(T_CHR, uint8_t(c))); }
Node M(std::vector<uint32_t> shape, std::vector<double> v) { return leaf(shaped(T_INT, std::move(shape), std::move(v))); }

// (1 2)(3 (4 5)), and a structure nested d levels deep.
Node sample() { return nest({ints({1, 2}), nest({I0(3), ints({4, 5})})}); }
Node deep(int d) {
  Node n = ints({1, 2});
  for (int i = 1; i < d; i++) n = nest({n}, {});
  return n;
}

TEST_F(Structural, Depth) {
  EXPECT_EQ(mon(ws, P_MATCH, I0(5)), "I[]:0");
  EXPECT_EQ(mon(ws, P_MATCH, ints({5})), "I[]:1");
  EXPECT_EQ(mon(ws, P_MATCH, str("")), "I[]:1");
  EXPECT_EQ(mon(ws, P_MATCH, sample()), "I[]:3");
  // Empty nested arrays: 1 + the prototype's depth, or 0 without one.
  EXPECT_EQ(mon(ws, P_MATCH, empty_nest(std::make_shared<Node>(ints({0, 0})))), "I[]:2");
  EXPECT_EQ(mon(ws, P_MATCH, empty_nest(nullptr)), "I[]:0");
  EXPECT_EQ(mon(ws, P_MATCH, deep(100)), "I[]:100");
  EXPECT_EQ(mon(ws, P_MATCH, deep(101)), "ERROR 104");
  EXPECT_EQ(mon(ws, P_MATCH, I0(5), axis1(1)), "ERROR 96");
}

TEST_F(Structural, Match) {
  struct Case {
    Node l, r;
    int m;
  };
  const Case cases[] = {
      {ints({}), str(""), 0},
      {ints({}), F({}), 1},
      {M({2, 0}, {}), M({0, 2}, {}), 0},
      {ints({1, 0, 1}), B({1, 0, 1}), 1},
      {B({1, 0, 1}), ints({1, 0, 1}), 1},
      {B(std::vector<double>(40, 1)), B(std::vector<double>(40, 1)), 1},
      {F({1}), F({1 + 1e-15}), 1},
      {ints({1, 2}), F({1, 2.5}), 0},
      {str("abcde"), str("abcde"), 1},
      {str("abcde"), str("abcdf"), 0},
      {sample(), sample(), 1},
      {sample(), nest({ints({1, 2}), nest({I0(3), ints({4, 6})})}), 0},
      {nest({ints({1}), str("a")}), nest({str("a"), ints({1})}), 0},
      // Empty nested arrays compare their prototypes.
      {empty_nest(std::make_shared<Node>(ints({0}))), empty_nest(std::make_shared<Node>(ints({0}))), 1},
      {empty_nest(std::make_shared<Node>(ints({0}))), empty_nest(std::make_shared<Node>(str(" "))), 0},
      {empty_nest(nullptr), empty_nest(nullptr), 1},
      {empty_nest(nullptr), empty_nest(std::make_shared<Node>(ints({0}))), 0},
      {empty_nest(std::make_shared<Node>(ints({0}))), empty_nest(nullptr), 0},
  };
  for (size_t i = 0; i < std::size(cases); i++)
    EXPECT_EQ(dya(ws, cases[i].l, P_MATCH, cases[i].r), cases[i].m ? "B[]:1" : "B[]:0") << "case " << i;
  // ⎕CT 0 makes the comparison exact.
  set_ct(ws, 0);
  EXPECT_EQ(dya(ws, F({1}), P_MATCH, F({1 + 1e-15})), "B[]:0");
  EXPECT_EQ(dya(ws, deep(101), P_MATCH, deep(101)), "ERROR 104");
  EXPECT_EQ(dya(ws, deep(100), P_MATCH, deep(100)), "B[]:1");
}

TEST_F(Structural, Shape) {
  EXPECT_EQ(mon(ws, P_RHO, I0(5)), "I:");
  EXPECT_EQ(mon(ws, P_RHO, str("")), "I:0");
  EXPECT_EQ(mon(ws, P_RHO, M({2, 0, 3}, {})), "I:2 0 3");
  EXPECT_EQ(mon(ws, P_RHO, sample()), "I:2");
  EXPECT_EQ(mon(ws, P_RHO, I0(5), axis1(1)), "ERROR 96");
}

TEST_F(Structural, Reshape) {
  EXPECT_EQ(dya(ws, ints({2, 3}), P_RHO, ints({1, 2, 3, 4})), "I[2 3]:1 2 3 4 1 2");
  EXPECT_EQ(dya(ws, ints({0}), P_RHO, str("abc")), "C:''");
  EXPECT_EQ(dya(ws, ints({3}), P_RHO, str("")), "C:'   '");
  EXPECT_EQ(dya(ws, ints({3}), P_RHO, ints({})), "I:0 0 0");
  EXPECT_EQ(dya(ws, I0(4), P_RHO, B({1, 0})), "B:1 0 1 0");
  EXPECT_EQ(dya(ws, I0(5), P_RHO, F({1.5, 2})), "F:1.5 2 1.5 2 1.5");
  EXPECT_EQ(dya(ws, ints({2, 2}), P_RHO, I0(7)), "I[2 2]:7 7 7 7");
  // Booleans: pattern words for 1, 2, 4, 8 and 16 bits; any other count
  // copied bit by bit; the last word's unused bits are zero.
  std::string bits;
  for (int i = 0; i < 70; i++) bits += std::string(i ? " " : "") + (i % 3 == 1 ? "0" : "1");
  EXPECT_EQ(dya(ws, I0(70), P_RHO, B({1, 0, 1})), "B:" + bits);
  for (int n : {1, 2, 4, 8, 16, 5, 33, 40}) {
    std::vector<double> src;
    for (int i = 0; i < n; i++) src.push_back((i * 7 + 3) % 5 < 2);
    std::string want = "B:";
    for (int i = 0; i < 75; i++) want += std::string(i ? " " : "") + (src[i % n] ? "1" : "0");
    EXPECT_EQ(dya(ws, I0(75), P_RHO, B(src)), want) << n;
  }
  // Errors in their order.
  EXPECT_EQ(dya(ws, leaf(vec(T_INT, std::vector<double>(64, 1))), P_RHO, I0(0)), "ERROR 104");
  EXPECT_EQ(dya(ws, F({2.5}), P_RHO, I0(1)), "ERROR 12");
  EXPECT_EQ(dya(ws, ints({-1}), P_RHO, I0(1)), "ERROR 12");
  EXPECT_EQ(dya(ws, M({2, 2}, {1, 1, 1, 1}), P_RHO, I0(1)), "ERROR 16");
  EXPECT_EQ(dya(ws, nest({ints({1}), ints({2})}), P_RHO, I0(1)), "ERROR 12");
  EXPECT_EQ(dya(ws, I0(2), P_RHO, I0(1), axis1(1)), "ERROR 96");
  // Counts: an overflow is WS FULL unless a later dimension is 0.
  EXPECT_EQ(dya(ws, ints({1000000, 1000000, 0}), P_RHO, I0(1)), "I[1000000 1000000 0]:");
  EXPECT_EQ(dya(ws, ints({1000000, 1000000}), P_RHO, I0(1)), "ERROR 4");
  EXPECT_EQ(dya(ws, ints({65536, 65536, 2}), P_RHO, I0(1)), "ERROR 4");
  EXPECT_EQ(dya(ws, ints({2147483647, 1, 0}), P_RHO, I0(1)), "I[2147483647 1 0]:");
}

TEST_F(Structural, ReshapeNested) {
  // Each element its own copy; all-simple-scalar results are demoted.
  EXPECT_EQ(dya(ws, I0(3), P_RHO, nest({ints({1, 2}), str("ab")})), "N(I:1 2 C:'ab' I:1 2)");
  EXPECT_EQ(dya(ws, I0(1), P_RHO, nest({I0(1), ints({2, 3})})), "I:1");
  EXPECT_EQ(dya(ws, I0(3), P_RHO, nest({I0(1), F({2.5}), ints({2})})), "N(I[]:1 F:2.5 I:2)");
  // An empty result keeps a prototype: that of the first item.
  EXPECT_EQ(dya(ws, I0(0), P_RHO, nest({ints({1, 2}), str("ab")})), "N{B:0 0}");
  EXPECT_EQ(dya(ws, I0(0), P_RHO, nest({I0(1), str("ab")})), "I:");
  // From an empty nested array: copies of its stored prototype.
  const auto proto = std::make_shared<Node>(str("  "));
  EXPECT_EQ(dya(ws, I0(2), P_RHO, empty_nest(proto)), "N(C:'  ' C:'  ')");
  EXPECT_EQ(dya(ws, ints({0, 3}), P_RHO, empty_nest(proto)), "N[0 3]{C:'  '}");
  EXPECT_EQ(dya(ws, I0(2), P_RHO, empty_nest(nullptr)), "ERROR 24");
  EXPECT_EQ(dya(ws, I0(0), P_RHO, empty_nest(nullptr)), "N{}");
}

TEST_F(Structural, Ravel) {
  EXPECT_EQ(mon(ws, P_COMMA, M({2, 3}, {1, 2, 3, 4, 5, 6})), "I:1 2 3 4 5 6");
  EXPECT_EQ(mon(ws, P_COMMA, I0(5)), "I:5");
  EXPECT_EQ(mon(ws, P_COMMA, leaf(shaped(T_CHR, {2, 2}, {'a', 'b', 'c', 'd'}))), "C:'abcd'");
  // A fractional axis inserts an axis of length 1 after the first n.
  EXPECT_EQ(mon(ws, P_COMMA, ints({1, 2, 3}), axis1(1, 1)), "I[3 1]:1 2 3");
  EXPECT_EQ(mon(ws, P_COMMA, ints({1, 2, 3}), axis1(0, 1)), "I[1 3]:1 2 3");
  EXPECT_EQ(mon(ws, P_COMMA, ints({1, 2, 3}), axis1(2, 1)), "ERROR 96");
  EXPECT_EQ(mon(ws, P_COMMA, I0(4), axis1(0, 1)), "I:4");
  // A single axis keeps the shape.
  EXPECT_EQ(mon(ws, P_COMMA, M({2, 2}, {1, 2, 3, 4}), axis1(2)), "I[2 2]:1 2 3 4");
  EXPECT_EQ(mon(ws, P_COMMA, M({2, 2}, {1, 2, 3, 4}), axis1(3)), "ERROR 96");
  EXPECT_EQ(mon(ws, P_COMMA, I0(4), axis1(1)), "ERROR 96");
  // Axis lists: consecutive axes merged; an empty one adds a last axis.
  const Node a234 = M({2, 3, 4}, std::vector<double>(24, 0));
  EXPECT_EQ(mon(ws, P_RHO, leaf(vec(T_INT, {}))), "I:0");
  EXPECT_EQ(mon(ws, P_COMMA, ints({1, 2, 3}), axes({})), "I[3 1]:1 2 3");
  EXPECT_EQ(mon(ws, P_COMMA, a234, axes({1, 2})).substr(0, 7), "I[6 4]:");
  EXPECT_EQ(mon(ws, P_COMMA, a234, axes({2, 3})).substr(0, 8), "I[2 12]:");
  EXPECT_EQ(mon(ws, P_COMMA, a234, axes({1, 3})), "ERROR 96");
  EXPECT_EQ(mon(ws, P_COMMA, a234, axes({2, 1})), "ERROR 96");
  EXPECT_EQ(mon(ws, P_COMMA, a234, axes({3, 4})), "ERROR 96");
  // A merged length beyond any count, possible beside a zero dimension.
  EXPECT_EQ(mon(ws, P_COMMA, M({0, 65536, 65536}, {}), axes({2, 3})), "ERROR 4");
  EXPECT_EQ(mon(ws, P_COMMA, M({0, 65536, 2}, {}), axes({2, 3})), "I[0 131072]:");
  // Nested: item offsets follow the header's new length.
  EXPECT_EQ(mon(ws, P_COMMA, nest({sample(), str("x"), I0(7)}, {1, 3})), "N(N(I:1 2 N(I[]:3 I:4 5)) C:'x' I[]:7)");
  EXPECT_EQ(mon(ws, P_COMMA, nest({str("ab"), ints({1})}), axis1(1, 1)), "N[2 1](C:'ab' I:1)");
  EXPECT_EQ(mon(ws, P_COMMA, empty_nest(std::make_shared<Node>(ints({0})), {0, 2})), "N{I:0}");
}

TEST_F(Structural, Enlist) {
  EXPECT_EQ(mon(ws, P_EPSILON, nest({ints({1, 2}), str("ab")})), "N(I[]:1 I[]:2 C[]:'a' C[]:'b')");
  EXPECT_EQ(mon(ws, P_EPSILON, nest({ints({1, 2}), F({3.5})})), "F:1 2 3.5");
  EXPECT_EQ(mon(ws, P_EPSILON, nest({ints({}), nest({str("ab"), C0('c')})})), "C:'abc'");
  EXPECT_EQ(mon(ws, P_EPSILON, nest({B({1, 0}), B({1})})), "B:1 0 1");
  EXPECT_EQ(mon(ws, P_EPSILON, nest({B({1, 0}), ints({7})})), "I:1 0 7");
  EXPECT_EQ(mon(ws, P_EPSILON, nest({ints({})}, {})), "B:");
  EXPECT_EQ(mon(ws, P_EPSILON, sample()), "I:1 2 3 4 5");
  EXPECT_EQ(mon(ws, P_EPSILON, M({2, 2}, {1, 2, 3, 4})), "I:1 2 3 4");
  // Empty nested arrays and their prototypes contribute nothing.
  EXPECT_EQ(mon(ws, P_EPSILON, nest({empty_nest(std::make_shared<Node>(str("zz"))), ints({9})})), "I:9");
  EXPECT_EQ(mon(ws, P_EPSILON, deep(101)), "ERROR 104");
  EXPECT_EQ(mon(ws, P_EPSILON, sample(), axis1(1)), "ERROR 96");
  // 70 booleans across words.
  std::vector<Node> many;
  for (int i = 0; i < 35; i++) many.push_back(B({double(i % 2), 1}));
  std::string want = "B:";
  for (int i = 0; i < 35; i++) want += std::string(i ? " " : "") + std::to_string(i % 2) + " 1";
  EXPECT_EQ(mon(ws, P_EPSILON, nest(many)), want);
}

TEST_F(Structural, Enclose) {
  EXPECT_EQ(mon(ws, P_ENCLOSE, I0(5)), "I[]:5");
  EXPECT_EQ(mon(ws, P_ENCLOSE, str("ab")), "N[](C:'ab')");
  EXPECT_EQ(mon(ws, P_ENCLOSE, nest({str("ab")}, {})), "N[](N[](C:'ab'))");
  const Node m23 = M({2, 3}, {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axis1(2)), "N(I:1 2 3 I:4 5 6)");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axis1(1)), "N(I:1 4 I:2 5 I:3 6)");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axes({2, 1})), "N[](I[3 2]:1 4 2 5 3 6)");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axes({1, 2})), "N[](I[2 3]:1 2 3 4 5 6)");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axis1(1, 1)), "ERROR 96");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axis1(3)), "ERROR 96");
  EXPECT_EQ(mon(ws, P_ENCLOSE, I0(5), axis1(1)), "ERROR 96");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axes({2, 2})), "ERROR 96");
  EXPECT_EQ(mon(ws, P_ENCLOSE, m23, axes({})), "I[2 3]:1 2 3 4 5 6");
  EXPECT_EQ(mon(ws, P_ENCLOSE, leaf(shaped(T_BOOL, {2, 35}, std::vector<double>(70, 1))), axis1(1)).substr(0, 12),
            "N(B:1 1 B:1 ");
  EXPECT_EQ(mon(ws, P_ENCLOSE, leaf(shaped(T_CHR, {2, 2}, {'a', 'b', 'c', 'd'})), axis1(1)), "N(C:'ac' C:'bd')");
  // A nested argument: the items are copied into each sub-array.
  const Node n22 = nest({str("ab"), I0(1), ints({2, 3}), C0('z')}, {2, 2});
  EXPECT_EQ(mon(ws, P_ENCLOSE, n22, axis1(2)), "N(N(C:'ab' I[]:1) N(I:2 3 C[]:'z'))");
  EXPECT_EQ(mon(ws, P_ENCLOSE, n22, axis1(1)), "N(N(C:'ab' I:2 3) N(I[]:1 C[]:'z'))");
  // Each item enclosed by an empty list; a simple scalar item stays simple.
  EXPECT_EQ(mon(ws, P_ENCLOSE, nest({str("ab"), I0(1)}), axes({})), "N(N[](C:'ab') I[]:1)");
  // Empty results carry a prototype item of the item shape.
  EXPECT_EQ(mon(ws, P_ENCLOSE, M({0, 3}, {}), axis1(2)), "N{I:0 0 0}");
  EXPECT_EQ(mon(ws, P_ENCLOSE, leaf(shaped(T_CHR, {0, 2}, {})), axis1(2)), "N{C:'  '}");
  EXPECT_EQ(mon(ws, P_ENCLOSE, empty_nest(std::make_shared<Node>(ints({0})), {0, 2}), axis1(2)),
            "N{N(I:0 I:0)}");
  EXPECT_EQ(mon(ws, P_ENCLOSE, M({3, 0}, {}), axis1(2)), "N(I: I: I:)");
}

}  // namespace
}  // namespace zolt::test
