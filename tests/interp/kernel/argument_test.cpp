// Argument control: element fetch and store through the 80-bit values, the
// integer conversion of a result element, positioning, the type rule.
#include <gtest/gtest.h>

#include "interp/kernel/argctl.h"
#include "interp/kernel/argument.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "support/dispatchkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Pushes a value as a stack entry, binds the argument block argr to it, and checks what is fetched
// into regR as an 80-bit value. The store test goes the other way, from regZ into a result that
// xoprfx must have set up first. The type rule is tested on the type bytes of argl and argr alone.
class Argument : public WsTest {
 protected:
  // Sets argr up over a value pushed as an argument entry.
  void setup_right(const Val& v) {
    push_value(ws, v);
    xopafx(AM_RIGHT, argr, ws[stktop], ws);
  }
  flt80 reg(wsoff r) { return load80(ws, r); }
};

TEST_F(Argument, FetchConvertsEachType) {
  setup_right(vec(T_INT, {-2147483648.0, 0, 5}));
  xopftc(argr, ws);
  // The exponent is 0x3fff + 31 = 0x401e, and the sign bit makes it 0xc01e.
  EXPECT_EQ(reg(regR), mk80(0xc01e, 0x8000000000000000));
  xopftc(argr, ws);
  EXPECT_EQ(reg(regR), flt80{});
  fetch_nth(2, argr, ws);
  EXPECT_EQ(reg(regR), intflt(5));
  // Two sequential fetches of 4-byte integers advanced the position by 8.
  EXPECT_EQ(ws.u32(argr + ac::acur), ws.u32(argr + ac::astart) + 8);  // not moved by fetch_nth

  setup_right(vec(T_BOOL, std::vector<double>(40, 0)));
  const wsoff o = arg_object(argr, ws);
  // Bits are packed from the top of each 32-bit word: element 33 is bit 1 of the second word,
  // 0x80000000 >> 1.
  ws.w32(obj_data(ws, o) + 4, 0x40000000);  // element 33
  point_nth(33, argr, ws);
  xopftc(argr, ws);
  EXPECT_EQ(reg(regR), _one);
  point_nth(32, argr, ws);
  xopftc(argr, ws);
  EXPECT_EQ(reg(regR), flt80{});
}

TEST_F(Argument, SetUpFlags) {
  setup_right(shaped(T_INT, {1, 1}, {4}));
  EXPECT_EQ(ws.u8(argr + ac::aflags), AF_SINGLE | AF_ONE_ARRAY);
  // A one-element argument has stride 0 whatever its rank, so stepping stays on that element.
  EXPECT_EQ(ws.u32(argr + ac::astride), 0u);
  setup_right(vec(T_FLT, {}));
  EXPECT_EQ(ws.u8(argr + ac::aflags), AF_VECTOR | AF_EMPTY);
  setup_right(vec(T_FLT, {1, 2}));
  EXPECT_EQ(ws.u32(argr + ac::astride), 8u);
}

TEST_F(Argument, IntegerStoreOfAResultElement) {
  // Four elements leave room after the three stores below, which is why each of them answers
  // SV_MORE.
  setup_right(vec(T_INT, {1, 2, 3, 4}));
  ws.w8(argl + ac::atype, 0);
  uint32_t type, extra;
  wsoff zdata, donor;
  xoprfx(type, extra, 0, argr, zdata, donor, ws);
  EXPECT_EQ(type, T_INT);
  struct Row {
    flt80 z;
    int rc;
    int32_t stored;
  };
  const Row rows[] = {
      {fltdbl(1e-14), SV_MORE, 0},  // below 2*¯46: stored as 0
      {fltdbl(-7), SV_MORE, -7},
      {fltdbl(-2147483648.0), SV_MORE, INT32_MIN},
      {fltdbl(0.5), SV_NOT_INT, 0},
      {fltdbl(2147483648.0), SV_NOT_INT, 0},
  };
  int stored = 0;
  for (const Row& r : rows) {
    store80(ws, regZ, r.z);
    EXPECT_EQ(stuff_value(ws), r.rc);
    // A refused value takes no place in the result, so the index counts accepted rows only: they
    // land at offsets 0, 4 and 8.
    if (r.rc == SV_NOT_INT) continue;
    EXPECT_EQ(ws.i32(zdata + 4 * stored), r.stored);
    ++stored;
  }
}

TEST_F(Argument, TypeRule) {
  ws.w8(argl + ac::atype, T_BOOL);
  ws.w8(argr + ac::atype, T_INT);
  uint32_t word = 0xabcd00ff;
  EXPECT_EQ(xoprfs(word, 0, ws), T_INT);
  EXPECT_EQ(word, 0xabcd0000u);  // (7 - 7) mod 256
  // With the same Boolean and integer arguments, 0x10 asks for a float result and 0x04 for a
  // Boolean one.
  EXPECT_EQ(xoprfs(word, 0x10, ws), T_FLT);
  EXPECT_EQ(xoprfs(word, 0x04, ws), T_BOOL);
  ws.w8(argr + ac::atype, T_FLT);
  EXPECT_EQ(xoprfs(word, 0, ws), T_FLT);
  ws.w8(argl + ac::atype, 0);  // monadic with 0x80: an integer from a float
  EXPECT_EQ(xoprfs(word, 0x80, ws), T_INT);
}

}  // namespace
}  // namespace zolt::test
