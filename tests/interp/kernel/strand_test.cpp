// Strand notation: joining the two values on the stack top, by the cases of
// the strand mark.
#include <gtest/gtest.h>

#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/strand.h"
#include "interp/kernel/wsobj.h"
#include "support/testkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Strand : public WsTest {
 protected:
  void SetUp() override { push_primer(ws); }
  // Marks an object as a numeric constant or strand result.
  wsoff marked(wsoff o) {
    ws.w8(o + obj::state, uint8_t(ws.u8(o + obj::state) | obj::NUMLIT));
    return o;
  }
  // Joins the two values on top; returns the result object.
  wsoff join() {
    const wsoff lower = ws[stktop] + ent::SIZE;
    EXPECT_EQ(do_xnest(ws), 9);
    EXPECT_EQ(ws[stktop], lower);
    EXPECT_EQ(ent_class(ws, lower), ent::OWNS | SC_VALUE);
    const wsoff o = ent_value(ws, lower);
    EXPECT_EQ(obj_owner(ws, o), lower);
    EXPECT_TRUE(obj_state(ws, o) & obj::NUMLIT);  // a strand result is marked
    EXPECT_HEAP_OK(ws);
    return o;
  }
  // Scalars of each type.
  wsoff scalar_chr(char c) {
    const wsoff d = oprslt(1, 0, T_CHR, 0, ws);
    ws.w8(d, uint8_t(c));
    return d - obj::dims;
  }
  wsoff scalar_flt(double v) {
    const wsoff d = oprslt(1, 0, T_FLT, 0, ws);
    ws.at<double>(d) = v;
    return d - obj::dims;
  }
  wsoff scalar_bool(int b) {
    const wsoff d = oprslt(1, 0, T_BOOL, 0, ws);
    ws.w32(d, b ? 0x80000000u : 0);
    return d - obj::dims;
  }
  uint32_t count(wsoff o) { return obj_rank(ws, o) == 0 ? 1 : obj_dim(ws, o, 0); }
  // Item i of a nested vector.
  wsoff item(wsoff o, uint32_t i) { return o + ws.u32(obj_data(ws, o) + 4 * i); }
  std::string describe(wsoff o) {
    std::string s = std::to_string(obj_type(ws, o)) + ":" + std::to_string(obj_rank(ws, o)) + ":";
    const wsoff d = obj_data(ws, o);
    for (uint32_t i = 0; i < count(o); i++) {
      switch (obj_type(ws, o)) {
        case T_INT: s += std::to_string(ws.i32(d + 4 * i)) + " "; break;
        case T_FLT: s += std::to_string(ws.at<double>(d + 8 * i)) + " "; break;
        case T_CHR: s += char(ws.u8(d + i)); break;
        case T_BOOL: s += std::to_string((ws.u32(d + 4 * (i / 32)) >> (31 - i % 32)) & 1) + " "; break;
        default: s += "?"; break;
      }
    }
    return s;
  }
};

TEST_F(Strand, NumericScalarsMakeASimpleVectorOfTheWidestType) {
  // X Y Z: first Y Z, then X joined to it.
  make_int_scalar(ws, 3);
  scalar_flt(2.5);
  scalar_bool(1);
  join();
  const wsoff o = join();
  EXPECT_EQ(describe(o), "9:1:1.000000 2.500000 3.000000 ");
}

TEST_F(Strand, MixedKindsMakeNestedVectorsOfScalars) {
  scalar_chr('a');
  marked(make_int_scalar(ws, 1));
  const wsoff o = join();  // 1 'a'
  ASSERT_EQ(obj_type(ws, o), T_NEST);
  ASSERT_EQ(count(o), 2u);
  EXPECT_EQ(describe(item(o, 0)), "7:0:1 ");
  EXPECT_EQ(describe(item(o, 1)), "11:0:a");
}

TEST_F(Strand, CharacterScalarsJoinCharacterVectorsStayItems) {
  scalar_chr('b');
  scalar_chr('a');
  EXPECT_EQ(describe(join()), "11:1:ab");
  make_chr(ws, "cd");
  make_chr(ws, "ab");
  const wsoff o = join();
  ASSERT_EQ(count(o), 2u);
  EXPECT_EQ(describe(item(o, 0)), "11:1:ab");
  EXPECT_EQ(describe(item(o, 1)), "11:1:cd");
}

TEST_F(Strand, ParenthesisedVectorsAreItemsOfAStrand) {
  // (1 2)(3 4)(5 6)
  make_int(ws, {5, 6});
  make_int(ws, {3, 4});
  join();
  make_int(ws, {1, 2});
  const wsoff o = join();
  ASSERT_EQ(count(o), 3u);
  EXPECT_EQ(describe(item(o, 0)), "7:1:1 2 ");
  EXPECT_EQ(describe(item(o, 1)), "7:1:3 4 ");
  EXPECT_EQ(describe(item(o, 2)), "7:1:5 6 ");
}

TEST_F(Strand, AMarkedVectorIsExplodedAnUnmarkedOneStaysWhole) {
  // 1 2 (3 4): three items.
  make_int(ws, {3, 4});
  marked(make_int(ws, {1, 2}));
  wsoff o = join();
  ASSERT_EQ(count(o), 3u);
  EXPECT_EQ(describe(item(o, 0)), "7:0:1 ");
  EXPECT_EQ(describe(item(o, 2)), "7:1:3 4 ");
  // (1 2) 3: two items.
  marked(make_int_scalar(ws, 3));
  make_int(ws, {1, 2});
  o = join();
  ASSERT_EQ(count(o), 2u);
  EXPECT_EQ(describe(item(o, 0)), "7:1:1 2 ");
  EXPECT_EQ(describe(item(o, 1)), "7:0:3 ");
}

TEST_F(Strand, AVariableBeforeAConstant) {
  // A 1 2 3 with a numeric scalar A: a simple vector of four.
  marked(make_int(ws, {1, 2, 3}));
  make_int_scalar(ws, 9);
  EXPECT_EQ(describe(join()), "7:1:9 1 2 3 ");
  // With a vector A: four items, A whole.
  marked(make_int(ws, {1, 2, 3}));
  make_int(ws, {8, 9});
  wsoff o = join();
  ASSERT_EQ(count(o), 4u);
  EXPECT_EQ(describe(item(o, 0)), "7:1:8 9 ");
  EXPECT_EQ(describe(item(o, 3)), "7:0:3 ");
  // 'x' 1 2: three items.
  marked(make_int(ws, {1, 2}));
  scalar_chr('x');
  o = join();
  ASSERT_EQ(count(o), 3u);
  EXPECT_EQ(describe(item(o, 0)), "11:0:x");
  EXPECT_EQ(describe(item(o, 2)), "7:0:2 ");
}

TEST_F(Strand, AMatrixAndAScalarAreTwoItems) {
  marked(make_int_scalar(ws, 5));
  make_int(ws, {1, 2, 3, 4}, {2, 2});
  const wsoff o = join();
  ASSERT_EQ(count(o), 2u);
  EXPECT_EQ(obj_rank(ws, item(o, 0)), 2u);
  EXPECT_EQ(describe(item(o, 1)), "7:0:5 ");
}

TEST_F(Strand, ANestedStrandGivesItsItemsOneByOne) {
  // 'x' followed by the strand (1 2)(3 4): three items.
  make_int(ws, {3, 4});
  make_int(ws, {1, 2});
  join();
  scalar_chr('x');
  const wsoff o = join();
  ASSERT_EQ(count(o), 3u);
  EXPECT_EQ(describe(item(o, 0)), "11:0:x");
  EXPECT_EQ(describe(item(o, 1)), "7:1:1 2 ");
  EXPECT_EQ(describe(item(o, 2)), "7:1:3 4 ");
}

}  // namespace
}  // namespace zolt::test
