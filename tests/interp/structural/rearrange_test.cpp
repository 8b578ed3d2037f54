// The rearranging primitives on nested arguments, described item by item
// (the session cannot show nested values yet): catenate, take and drop,
// rotate and transpose, replicate, expand and partition, pick and first,
// disclose; and the selection that squad takes from pick.
#include <gtest/gtest.h>

#include "interp/kernel/argument.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/pick.h"
#include "support/arraykit.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

enum : uint8_t {
  P_GRADE_UP = 17, P_ROTATE = 18, P_TRANSPOSE = 19, P_REPLICATE = 47, P_EXPAND = 63, P_DROP = 85,
  P_DISCLOSE = 88, P_TAKE = 89
};

class Rearrange : public WsTest {
 protected:
  Rearrange() : WsTest(1024 * 1024) {}
};

Node I0(double x) { return leaf(scal(T_INT, x)); }
Node C0(char c) { return leaf(scal(T_CHR, uint8_t(c))); }

TEST_F(Rearrange, NestedResults) {
  const Node pair = nest({ints({1, 2}), ints({3, 4, 5})});
  const struct {
    std::string got, want;
  } cases[] = {
      // Catenate: items copied whole, simple elements as scalar items.
      {dya(ws, pair, P_COMMA, str("ab")), "N(I:1 2 I:3 4 5 C[]:'a' C[]:'b')"},
      {dya(ws, nest({ints({1, 2})}, {}), P_COMMA, str("xy")), "N(I:1 2 C[]:'x' C[]:'y')"},
      {dya(ws, I0(1), P_COMMA, C0('a')), "N(I[]:1 C[]:'a')"},
      // Take pads with the prototype of each row's first item taken.
      {dya(ws, I0(3), P_TAKE, pair), "N(I:1 2 I:3 4 5 B:0 0)"},
      {dya(ws, I0(-3), P_TAKE, pair), "N(B:0 0 I:1 2 I:3 4 5)"},
      {dya(ws, ints({2, 3}), P_TAKE, nest({ints({1, 2}), ints({3, 4, 5}), I0(6), ints({7, 8})}, {2, 2})),
       "N[2 3](I:1 2 I:3 4 5 B:0 0 I[]:6 I:7 8 B[]:0)"},
      {dya(ws, I0(1), P_DROP, pair), "N(I:3 4 5)"},
      // Rotate keeps the item area; transpose copies the items it selects.
      {dya(ws, I0(1), P_ROTATE, pair), "N(I:3 4 5 I:1 2)"},
      {mon(ws, P_TRANSPOSE, nest({ints({1}), str("a"), ints({2}), str("b")}, {2, 2})),
       "N[2 2](I:1 I:2 C:'a' C:'b')"},
      // Replicate and expand fill with prototypes.
      {dya(ws, ints({1, -1, 2}), P_REPLICATE, nest({ints({1, 2}), ints({3, 4, 5}), str("x")})),
       "N(I:1 2 B:0 0 0 C:'x' C:'x')"},
      {dya(ws, ints({0, 1, 1}), P_EXPAND, pair), "N(B:0 0 I:1 2 I:3 4 5)"},
      // Partition: vectors of the argument's type; nested items copied.
      {dya(ws, ints({1, 1, 2}), P_ENCLOSE, str("abc")), "N(C:'ab' C:'c')"},
      {dya(ws, ints({1, 2}), P_ENCLOSE, pair), "N(N(I:1 2) N(I:3 4 5))"},
      {dya(ws, ints({0, 0}), P_ENCLOSE, str("ab")), "N{C[]:' '}"},
      // Pick and first copy the item out.
      {dya(ws, nest({I0(2), ints({2})}), P_DISCLOSE, nest({ints({1}), nest({str("ab"), str("cd")})})), "C:'cd'"},
      {mon(ws, P_TAKE, pair), "I:1 2"},
      {mon(ws, P_TAKE, empty_nest(std::make_shared<Node>(str("  ")))), "C:'  '"},
      {mon(ws, P_TAKE, empty_nest(nullptr)), "I:"},
      // Disclose: mixed kinds stay nested, each item padded with its own fill.
      {mon(ws, P_DISCLOSE, nest({ints({1, 2, 3}), str("ab")})), "N[2 3](I[]:1 I[]:2 I[]:3 C[]:'a' C[]:'b' C[]:' ')"},
      {mon(ws, P_DISCLOSE, nest({nest({ints({1, 2}), ints({3})}), nest({str("xyz")}, {})})),
       "N[2 2](I:1 2 I:3 C:'xyz' C:'   ')"},
      {mon(ws, P_DISCLOSE, empty_nest(std::make_shared<Node>(nest({ints({1, 2}), ints({3})})))), "N[0 2]{I:1 2}"},
      {mon(ws, P_DISCLOSE, empty_nest(std::make_shared<Node>(ints({0, 0, 0})))), "I[0 3]:"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Rearrange, SquadSelectionEnclosesAllButSimpleScalars) {
  // The array (1 2)(3) with the axis list naming its first and its second
  // element (⎕IO 1).
  const wsoff top = ws[stktop];
  push_node(ws, nest({ints({1, 2}), I0(3)}));
  const wsoff entry = ws[stktop];
  xopafx(AM_NOTEST, argr, entry, ws);
  for (const auto& [index, want] : {std::pair{1u, "N[](I:1 2)"}, std::pair{2u, "I[]:3"}}) {
    ws.w32(ws[axisbuf], index);
    pick_common(PickMode::Squad, argr, ws);
    EXPECT_EQ(describe(ws, ent_value(ws, ws[stktop])), want);
    mgarb(ent_value(ws, ws[stktop]), ws);
    ws[stktop] = ws[stktop] + ent::SIZE;
  }
  ws.w32(ws[axisbuf], 1);
  pick_common(PickMode::Value, argr, ws);
  EXPECT_EQ(describe(ws, ent_value(ws, ws[stktop])), "I:1 2");
  mgarb(ent_value(ws, ws[stktop]), ws);
  ws[stktop] = entry;
  mgarb(ent_value(ws, entry), ws);
  ws[stktop] = top;
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
