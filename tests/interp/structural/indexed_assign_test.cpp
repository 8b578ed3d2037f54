// Indexed assignment where the session cannot show it: a store that runs out
// of room while widening or rebuilding the variable leaves it as it was, and
// the conformance rule of value and selection over a table of shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/argument.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/wsobj.h"
#include "interp/structural/indexed_assign.h"
#include "support/defnkit.h"
#include "support/dispatchkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class IndexedAssignRoom : public DefnTest {
 protected:
  IndexedAssignRoom() : DefnTest(64 * 1024) {}
};

TEST_F(IndexedAssignRoom, AWideningWithoutRoomLeavesTheVariableUnchanged) {
  lines({"V←⍳6000"});
  EXPECT_NE(run("V[1 2]←7 0.5").find("WS FULL"), std::string::npos);
  const wsoff v = value("V");
  EXPECT_EQ(obj_type(ws, v), T_INT);
  EXPECT_EQ(ws.i32(obj_data(ws, v)), 1);
  EXPECT_EQ(ws.i32(obj_data(ws, v) + 4), 2);
  EXPECT_HEAP_OK(ws);
}

TEST_F(IndexedAssignRoom, ARebuildWithoutRoomLeavesTheVariableUnchanged) {
  lines({"V←⍳6000"});
  EXPECT_NE(run("V[1 2]←7 'a'").find("WS FULL"), std::string::npos);
  const wsoff v = value("V");
  EXPECT_EQ(obj_type(ws, v), T_INT);
  EXPECT_EQ(ws.i32(obj_data(ws, v)), 1);
  EXPECT_HEAP_OK(ws);
  // With room the same store succeeds.
  lines({"V←⍳600", "V[1 2]←7 'a'"});
  EXPECT_EQ(obj_type(ws, value("V")), T_NEST);
  EXPECT_HEAP_OK(ws);
}

class AssignShape : public WsTest {};

TEST_F(AssignShape, LengthsOfOneArePassedOverOnEitherSide) {
  const struct {
    std::vector<uint32_t> s, t;
    int error;  // 0, or the error expected
  } cases[] = {
      {{2}, {2}, 0},          {{2}, {2, 1}, 0},       {{2}, {1, 2}, 0},     {{2, 1}, {2}, 0},
      {{1, 2, 1}, {1, 1, 2}, 0}, {{}, {1, 1}, 0},     {{0}, {0}, 0},        {{2}, {3}, E_LENGTH},
      {{2}, {2, 2}, E_RANK},  {{}, {3}, E_RANK},      {{2, 3}, {2}, E_RANK}, {{0}, {2}, E_LENGTH},
      {{2}, {1, 1}, E_LENGTH}, {{3, 2}, {2, 3}, E_LENGTH},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.s) + " " + testing::PrintToString(c.t));
    uint32_t n = 1;
    for (uint32_t d : c.t) n *= d;
    push_value(ws, shaped(T_INT, c.t, std::vector<double>(n, 1)));
    xopafx(AM_NOTEST, argr, ws[stktop], ws);
    int got = 0;
    try {
      check_assign_shape(c.s.data(), uint32_t(c.s.size()), ws);
    } catch (...) {
      got = ws[errnum];
    }
    EXPECT_EQ(got, c.error);
  }
}

}  // namespace
}  // namespace zolt::test
