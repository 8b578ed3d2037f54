// Selective specification where the session cannot show it: the markers and
// sequence numbers of the models, the frame left for the completion, and the
// state left behind by a refused expression.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/argument.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/opframe.h"
#include "interp/structural/framework.h"
#include "interp/structural/selspec.h"
#include "support/arraykit.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Models : public WsTest {
 protected:
  // The markers of an integer array, less the first marker.
  std::vector<uint32_t> positions(wsoff o) {
    std::vector<uint32_t> v;
    for (uint64_t i = 0; i < obj_count(ws, o); i++) v.push_back(ws.u32(obj_data(ws, o) + 4 * uint32_t(i)) - kMarker);
    return v;
  }
};

TEST_F(Models, AFlatModelNamesEachElementByItsRavelPosition) {
  push_node(ws, leaf(shaped(T_CHR, {2, 3}, {97, 98, 99, 100, 101, 102})));
  xopafx(AM_NOTEST, argl, ws[stktop], ws);
  EXPECT_EQ(make_model(ws), kMarker + 6);
  const wsoff m = ent_value(ws, ws[stktop]);
  EXPECT_EQ(obj_type(ws, m), T_INT);
  EXPECT_EQ(obj_rank(ws, m), 2u);
  EXPECT_EQ(positions(m), (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_HEAP_OK(ws);
}

TEST_F(Models, ANestedModelNumbersLeavesDepthFirstAndArraysInPreOrder) {
  // (1 2) ((3 4) 5) 'xy', and an empty item.
  const Node n = nest({ints({1, 2}), nest({ints({3, 4}), leaf(scal(T_INT, 5))}), str("xy"),
                       empty_nest(std::make_shared<Node>(ints({0})))});
  push_node(ws, n);
  xopafx(AM_NOTEST, argl, ws[stktop], ws);
  EXPECT_EQ(make_model_nest(ws), kMarker + 7);
  const wsoff m = ent_value(ws, ws[stktop]);
  ASSERT_EQ(obj_type(ws, m), T_NEST);
  EXPECT_EQ(model_sequence(m, ws), 0u);
  const wsoff a = nested_item(ws, m, 0), b = nested_item(ws, m, 1), c = nested_item(ws, m, 2);
  const wsoff b0 = nested_item(ws, b, 0), b1 = nested_item(ws, b, 1), e = nested_item(ws, m, 3);
  EXPECT_EQ(positions(a), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(positions(b0), (std::vector<uint32_t>{2, 3}));
  EXPECT_EQ(positions(b1), (std::vector<uint32_t>{4}));
  EXPECT_EQ(positions(c), (std::vector<uint32_t>{5, 6}));
  EXPECT_EQ(obj_type(ws, c), T_INT);
  // Pre-order: a 1, b 2, b0 3, b1 4, c 5, the empty item 6.
  EXPECT_EQ(model_sequence(a, ws), 1u);
  EXPECT_EQ(model_sequence(b, ws), 2u);
  EXPECT_EQ(model_sequence(b0, ws), 3u);
  EXPECT_EQ(model_sequence(b1, ws), 4u);
  EXPECT_EQ(model_sequence(c, ws), 5u);
  EXPECT_EQ(model_sequence(e, ws), 6u);
  // The empty item keeps its shape, with an empty integer vector as prototype.
  EXPECT_EQ(obj_type(ws, e), T_NEST);
  EXPECT_EQ(obj_dim(ws, e, 0), 0u);
  ASSERT_TRUE(has_prototype(ws, e));
  EXPECT_EQ(obj_type(ws, stored_prototype(ws, e)), T_INT);
  EXPECT_EQ(obj_count(ws, stored_prototype(ws, e)), 0u);
  EXPECT_HEAP_OK(ws);
}

class SelSpec : public DefnTest {};

TEST_F(SelSpec, ARefusedExpressionLeavesNoStateBehind) {
  lines({"V←⍳5", "N←(1 2)(3 4)"});
  const wsoff top = ws[stktop];
  for (const char* line : {"(1+V)←2", "(V⍳V)←1", "(7↑V)←⍳7", "(∊N)←1 2", "(⍎V)←1", "((V←3)⍴V)←1",
                           "(2⍴V)←1 2 3"}) {
    SCOPED_TRACE(line);
    lines({line});
    EXPECT_EQ(ws[eflags2] & (ES_SELSPEC | ES_PICKSHORT), 0);
    EXPECT_EQ(ws[stktop], top);
    EXPECT_EQ(obj_count(ws, value("V")), 5u);
    EXPECT_HEAP_OK(ws);
  }
}

TEST_F(SelSpec, ThePickShortcutDoesNotOutliveAnErrorBeforePickRuns) {
  lines({"V←⍳5"});
  EXPECT_EQ(run("(2⊃V)←7"), "");
  EXPECT_EQ(read_ints(ws, value("V")), (std::vector<int32_t>{1, 7, 3, 4, 5}));
  EXPECT_NE(run("((1 2 3)⊃V)←0").find("ERROR"), std::string::npos);
  EXPECT_EQ(ws[eflags2] & ES_PICKSHORT, 0);
  // The next pick is an ordinary one.
  EXPECT_EQ(run("2⊃V"), "7\n");
  EXPECT_EQ(read_ints(ws, value("V")), (std::vector<int32_t>{1, 7, 3, 4, 5}));
}

}  // namespace
}  // namespace zolt::test
