// Scalar functions on nested arrays where the session cannot show it: the
// storage types of the items, the prototypes of empty results, the depth
// budget, running out of room inside the nesting area, and the zero
// prototype on its own.
#include "interp/kernel/scalar_nested.h"

#include <gtest/gtest.h>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/framework.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

constexpr uint8_t P_PLUS = 45, P_MINUS = 95, P_EQUAL = 37, P_NE = 42, P_FLOOR = 68, P_AND = 41;

Node I0(double x) { return leaf(scal(T_INT, x)); }
Node C0(char c) { return leaf(scal(T_CHR, c)); }
Node B(std::vector<double> v) { return leaf(vec(T_BOOL, std::move(v))); }
Node F(std::vector<double> v) { return leaf(vec(T_FLT, std::move(v))); }
Node deep(int levels) {
  Node n = ints({1, 2});
  for (int i = 0; i < levels; i++) n = nest({n}, {});
  return n;
}

class ScalarNested : public WsTest {
 protected:
  ScalarNested() : WsTest(1024 * 1024) {}
};

TEST_F(ScalarNested, PervasionToAnyDepth) {
  const Node v12_34 = nest({ints({1, 2}), ints({3, 4})});
  struct Case {
    Node l;
    uint8_t k;
    Node r;
    const char* result;
  } cases[] = {
      {v12_34, P_PLUS, I0(10), "N(I:11 12 I:13 14)"},
      {I0(10), P_PLUS, v12_34, "N(I:11 12 I:13 14)"},
      {v12_34, P_PLUS, nest({ints({10, 20}), ints({30, 40})}), "N(I:11 22 I:33 44)"},
      // Each element of a simple argument goes with one item.
      {ints({1, 2}), P_PLUS, v12_34, "N(I:2 3 I:5 6)"},
      {ints({1, 2, 3}), P_PLUS, v12_34, "ERROR 20"},
      {nest({ints({1, 2}), ints({3, 4, 5})}), P_PLUS, v12_34, "ERROR 20"},
      {nest({leaf(shaped(T_INT, {1, 2}, {1, 2}))}), P_PLUS, nest({ints({1, 2})}), "ERROR 16"},
      // A nested scalar extends to the other argument.
      {nest({ints({1, 2})}, {}), P_PLUS, ints({1, 2, 3}), "N(I:2 3 I:3 4 I:4 5)"},
      {nest({I0(1), nest({I0(2), ints({3, 4})})}), P_MINUS, I0(1), "N(I[]:0 N(I[]:1 I:2 3))"},
      // Items overflow one by one: only the first is redone in floating point.
      {nest({ints({2147483647, 1}), ints({1, 1})}), P_PLUS, I0(1), "N(F:2.14748e+09 2 I:2 2)"},
      // A redo rewinds the item, not the pinned element of the simple argument.
      {ints({1, 2147483647}), P_PLUS, v12_34, "N(I:2 3 F:2.14748e+09 2.14748e+09)"},
      {B({0, 1}), P_PLUS, nest({ints({2147483647, 1}), ints({2147483647, 1})}),
       "N(I:2147483647 1 F:2.14748e+09 2)"},
      {B({1, 0, 1}), P_AND, nest({B({1, 1}), B({0, 1}), B({1, 0})}), "N(B:1 1 B:0 0 B:1 0)"},
      // Character items of an arithmetic function, at any depth.
      {nest({I0(1), C0('a')}), P_PLUS, I0(1), "ERROR 12"},
      {nest({I0(1), nest({I0(2), C0('a')})}), P_PLUS, I0(1), "ERROR 12"},
      // = and ≠ make a result of simple scalars simple, at every level.
      {nest({I0(1), C0('a'), I0(2)}), P_EQUAL, nest({I0(1), C0('b'), I0(2)}), "B:1 0 1"},
      {nest({I0(1), C0('a'), I0(2)}), P_NE, nest({I0(1), C0('b'), I0(2)}), "B:0 1 0"},
      {nest({nest({I0(1), C0('a')}), ints({1, 2})}), P_EQUAL, I0(1), "N(B:1 0 B:1 0)"},
      {v12_34, P_EQUAL, nest({ints({1, 2}), ints({3, 5})}), "N(B:1 1 B:1 0)"},
      {nest({I0(1), C0('a')}), P_PLUS, nest({I0(1), I0(2)}), "ERROR 12"},
  };
  for (const Case& c : cases) EXPECT_EQ(dya(ws, c.l, c.k, c.r), c.result);
  EXPECT_EQ(mon(ws, P_MINUS, nest({ints({1, 2}), nest({I0(3), ints({4, 5})})})),
            "N(I:-1 -2 N(I[]:-3 I:-4 -5))");
  EXPECT_EQ(mon(ws, P_FLOOR, nest({F({1.5, 2.5}), leaf(scal(T_FLT, -3.5))})), "N(I:1 2 I[]:-4)");
  EXPECT_EQ(mon(ws, P_MINUS, nest({I0(1), C0('a')})), "ERROR 12");
  // Monadic results are never made simple.
  EXPECT_EQ(mon(ws, P_MINUS, nest({I0(1), I0(2)})), "N(I[]:-1 I[]:-2)");
}

TEST_F(ScalarNested, PrototypesOfEmptyResults) {
  const Node empty12 = empty_nest(std::make_shared<Node>(ints({1, 2})));
  const Node empty_deep = empty_nest(std::make_shared<Node>(nest({str("ab"), F({1.5})})), {2, 0});
  EXPECT_EQ(dya(ws, empty12, P_PLUS, I0(1)), "N{B:0 0}");
  EXPECT_EQ(dya(ws, I0(1), P_PLUS, empty12), "N{B:0 0}");
  EXPECT_EQ(mon(ws, P_MINUS, empty_deep), "N[2 0]{N(B:0 0 B:0)}");
  // With a simple empty argument on the right the prototype is the boolean
  // scalar 0; the right argument is consulted first.
  EXPECT_EQ(dya(ws, empty12, P_PLUS, ints({})), "N{B[]:0}");
  EXPECT_EQ(dya(ws, ints({}), P_EQUAL, empty12), "N{B:0 0}");
}

TEST_F(ScalarNested, TheDepthBudget) {
  // Counting the outermost nested array as level 1, nested arrays reach
  // level 101 and no further.
  EXPECT_EQ(dya(ws, deep(101), P_PLUS, I0(1)).substr(0, 4), "N[](");
  EXPECT_EQ(dya(ws, deep(102), P_PLUS, I0(1)), "ERROR 104");
  EXPECT_EQ(mon(ws, P_MINUS, deep(102)), "ERROR 104");
  EXPECT_EQ(ws[qet_major], 1);
  EXPECT_EQ(ws[qet_minor], 10);
  EXPECT_EQ(ws[eflags] & 0x01, 0);
  // Also in the prototype of an empty result, where every level, the
  // simple one too, takes a unit.
  EXPECT_EQ(dya(ws, empty_nest(std::make_shared<Node>(deep(99))), P_PLUS, I0(1)).substr(0, 2), "N{");
  EXPECT_EQ(dya(ws, empty_nest(std::make_shared<Node>(deep(100))), P_PLUS, I0(1)), "ERROR 104");
}

TEST_F(ScalarNested, RunningOutOfRoomInsideTheNestingArea) {
  // Items of 2000 integers each: the result needs more than the free space.
  const Node big = nest(std::vector<Node>(120, ints(std::vector<double>(2000, 1))));
  EXPECT_EQ(dya(ws, big, P_PLUS, I0(1)), "ERROR 4");
  EXPECT_EQ(ws[eflags] & 0x01, 0);
  EXPECT_EQ(dya(ws, nest({ints({1})}), P_PLUS, I0(1)), "N(I:2)");
  EXPECT_HEAP_OK(ws);
}

TEST_F(ScalarNested, ZeroPrototype) {
  const wsoff src = push_node(ws, nest({str("abc"), nest({F({1.5, 2}), I0(3)}),
                                        empty_nest(std::make_shared<Node>(str("xy")))}));
  const wsoff at0 = ws[heaptop] + 64;
  wsoff at = at0;
  nest_reset(ws);
  const uint32_t left = zero_prototype(1000, at, src, ws);
  EXPECT_EQ(describe(ws, at0), "N(B:0 0 0 N(B:0 0 B[]:0) N{B:0 0})");
  EXPECT_EQ(obj_size(ws, at0), at - at0);
  EXPECT_EQ(left, 1000 - (at - at0));
  EXPECT_EQ(ws[nestlim], kNestAllowance);
  at = at0;
  try {
    zero_prototype(40, at, src, ws);
    FAIL() << "no error";
  } catch (const ParserResume&) {
    kill_dead_man(ws);
  }
  EXPECT_EQ(ws[errnum], E_WSFULL);
}

}  // namespace
}  // namespace zolt::test
