// Control structures and loops: where the level records lie and what they
// hold, the objects they own (a :Select value, a :For list) and their
// release, and the for loop's item assignment.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interp/kernel/control.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/loops.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Control : public DefnTest {
 protected:
  wsoff top_frame() { return ws[sitop] - sif::link; }
  // The record of a level as the suspended function's own line sees it.
  wsoff function_record(int32_t level) {
    const uint16_t st = ws[istate];
    ws[istate] = uint16_t(st & ~IS_IMMED);
    const wsoff rec = sc_find_local_data(level, ws);
    ws[istate] = st;
    return rec;
  }
  uint8_t kind_of(wsoff rec) { return ws.u8(rec + lcl::kind); }
  // The live heap objects owned through the given slot.
  int owned_through(wsoff slot) {
    int n = 0;
    for (wsoff o = heap_start(ws); o < ws[heaptop]; o += obj_size(ws, o) + 4)
      if (!(ws.u8(o + obj::state) & obj::FREE) && ws.u32(o - 4) == slot) ++n;
    return n;
  }
};

TEST_F(Control, EachLevelHasItsRecordBelowTheFunctionsOtherRecords) {
  lines({"∇F;A", ":If 1", ":While 1", "÷0", ":EndWhile", ":EndIf", "∇"});
  EXPECT_EQ(ws.i16(value("F") + fnobj::maxlevel), 2);
  run("F");
  ASSERT_EQ(frames(), 1);
  const wsoff F = top_frame();
  const uint32_t n = ws.u16(F + sif::type);
  EXPECT_EQ(n, 5u + 1 + 2);  // five header slots, a local, three levels (less one)
  // Level 0 is the lowest record, the stack top while the function waits.
  EXPECT_EQ(function_record(0), ws[stktop]);
  for (int32_t l = 0; l <= 2; l++) {
    const wsoff rec = function_record(l);
    EXPECT_EQ(rec, F - lcl::SIZE * (n - uint32_t(l)) - lcl::SIZE);
    EXPECT_EQ(ws.u8(rec + lcl::marker), lcl::MARKER);
  }
  EXPECT_EQ(kind_of(function_record(0)), SK_IF);
  EXPECT_EQ(ws.u16(function_record(0) + lcl::line), 1);
  EXPECT_EQ(ws.i32(function_record(0) + lcl::counter), 1);
  EXPECT_EQ(kind_of(function_record(1)), SK_WHILE);
  EXPECT_EQ(ws.u16(function_record(1) + lcl::line), 2);
  EXPECT_EQ(kind_of(function_record(2)), SK_NONE);
  // Above the level records lie the others; beyond the frame's records
  // there is no record at all.
  EXPECT_NE(ws.u8(function_record(3)), lcl::MARKER);
  EXPECT_EQ(function_record(int32_t(n) + 1), 0u);
  // The immediate-execution level has its own record.
  EXPECT_EQ(sc_find_local_data(0, ws), immlcl);
  EXPECT_EQ(ws.u8(immlcl), lcl::MARKER);
  clear_si();
  EXPECT_HEAP_OK(ws);
}

TEST_F(Control, ASelectedValueIsTheRecordsOwnAndGoesWithTheFrame) {
  lines({"∇F;V", "V←'abc'", ":Select V", ":Case 'abc'", "÷0", ":EndSelect", "∇"});
  run("F");
  ASSERT_EQ(frames(), 1);
  const wsoff rec = function_record(0);
  ASSERT_EQ(kind_of(rec), SK_SELECT);
  const wsoff o = ws.u32(rec + lcl::object);
  ASSERT_NE(o, 0u);
  EXPECT_NE(o, value("V"));  // a copy of the variable's value
  EXPECT_EQ(ws.u32(o - 4), rec + lcl::object);
  EXPECT_EQ(ws.u8(o + obj::state), OWN_WORD);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(obj_data(ws, o))), 3), "\xe1\xe2\xe3");
  EXPECT_HEAP_OK(ws);
  // Compaction moves it and tells the record.
  force_gcol(ws);
  EXPECT_EQ(ws.u32(ws.u32(rec + lcl::object) - 4), rec + lcl::object);
  EXPECT_HEAP_OK(ws);
  ASSERT_EQ(owned_through(rec + lcl::object), 1);
  run("→");
  EXPECT_EQ(frames(), 0);
  EXPECT_EQ(owned_through(rec + lcl::object), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Control, AnOpenerReusesItsRecordAndFreesWhatItHeld) {
  // The first :Select is left by a branch; the next opener at its level
  // frees the value it kept.
  lines({"∇F", ":Select 'first'", "→4", ":EndSelect", ":Select 2", ":Case 2", "÷0", ":EndSelect",
         "∇"});
  run("F");
  const wsoff rec = function_record(0);
  const wsoff o = ws.u32(rec + lcl::object);
  EXPECT_EQ(obj_type(ws, o), T_INT);
  EXPECT_EQ(ws.u16(rec + lcl::line), 4);
  EXPECT_EQ(owned_through(rec + lcl::object), 1);
  EXPECT_HEAP_OK(ws);
  clear_si();
  EXPECT_HEAP_OK(ws);
}

TEST_F(Control, AForListOfAnIndexGeneratorIsAProgression) {
  lines({"∇F;I", ":For I :In ⍳5", "÷I≠3", ":EndFor", "∇"});
  run("F");
  ASSERT_EQ(frames(), 1);
  const wsoff rec = function_record(0);
  ASSERT_EQ(kind_of(rec), SK_FOR);
  const wsoff list = ws.u32(rec + lcl::object);
  EXPECT_EQ(obj_type(ws, list), T_PROG);
  EXPECT_EQ(obj_dim(ws, list, 0), 5u);
  EXPECT_EQ(ws.i32(obj_data(ws, list)), 1);
  EXPECT_EQ(ws.u16(list + obj::cstruct), ref_of("I"));
  EXPECT_EQ(ws.i32(rec + lcl::counter), 3);
  EXPECT_EQ(int_of("I"), 3);
  // Resumed at its end line, the loop goes on with the next items.
  EXPECT_EQ(run("→3"), "1\n1\n");
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

// The for loop's item assignment on a list held by the immediate level's
// record, as :In leaves it.
class ForItems : public DefnTest {
 protected:
  void hold(wsoff list) {
    ws[stktop] += ent::SIZE;  // the constructor's entry
    ws.w8(immlcl + lcl::marker, lcl::MARKER);
    ws.w8(immlcl + lcl::kind, SK_FOR);
    ws.w32(immlcl + lcl::object, list);
    ws.w32(immlcl + lcl::counter, 0);
    set_owner(ws, list, immlcl + lcl::object, OWN_WORD);
    ws.w16(list + obj::cstruct, uint16_t((entry("I") - symtab) / 8));
  }
  // Assigns every item; returns each as the variable shows it (the first
  // integer, or the character code), and checks that from the second item
  // on neither the variable's object nor the heap top changes.
  std::vector<int32_t> walk() {
    std::vector<int32_t> got;
    wsoff first = 0;
    uint32_t top = 0;
    while (!sc_in_assign(immlcl, ws)) {
      const wsoff v = value("I");
      const wsoff d = obj_data(ws, v);
      switch (obj_type(ws, v)) {
        case T_CHR: got.push_back(ws.u8(d)); break;
        case T_FLT: got.push_back(int32_t(ws.at<double>(d) * 10)); break;
        case T_BOOL: got.push_back(int32_t(ws.u32(d) >> 31)); break;
        default: got.push_back(ws.i32(d)); break;
      }
      if (got.size() == 1) {
        first = v;
        top = ws[heaptop];
      } else {
        EXPECT_EQ(v, first);
        EXPECT_EQ(ws[heaptop], top);
      }
    }
    sc_clear_local_data(immlcl, ws);
    EXPECT_HEAP_OK(ws);
    return got;
  }
};

TEST_F(ForItems, SimpleItemsAfterTheFirstAreWrittenIntoTheVariable) {
  hold(make_int(ws, {4, -7, 9}));
  EXPECT_EQ(walk(), (std::vector<int32_t>{4, -7, 9}));
  hold(make_prog(ws, 4, 0));
  EXPECT_EQ(walk(), (std::vector<int32_t>{0, 1, 2, 3}));
  hold(make_chr(ws, "xyz"));
  EXPECT_EQ(walk(), (std::vector<int32_t>{'x', 'y', 'z'}));
  hold(make_flt(ws, {0.5, 2.5}));
  EXPECT_EQ(walk(), (std::vector<int32_t>{5, 25}));
  std::vector<int> bits(40, 0);
  bits[0] = bits[33] = 1;
  hold(make_bool(ws, bits));
  const std::vector<int32_t> got = walk();
  ASSERT_EQ(got.size(), 40u);
  EXPECT_EQ(got[0] + got[33], 2);
  EXPECT_EQ(got[1] + got[32] + got[39], 0);
  // A scalar list makes one pass.
  hold(make_int_scalar(ws, 8));
  EXPECT_EQ(walk(), (std::vector<int32_t>{8}));
}

TEST_F(ForItems, AVariableOfAnotherTypeGetsANewObject) {
  hold(make_int(ws, {1, 2}));
  ASSERT_FALSE(sc_in_assign(immlcl, ws));
  // The variable now holds a character: the next item cannot be written
  // into it.
  run("I←'c'");
  const wsoff before = value("I");
  ASSERT_FALSE(sc_in_assign(immlcl, ws));
  EXPECT_NE(value("I"), before);
  EXPECT_EQ(int_of("I"), 2);
  EXPECT_TRUE(sc_in_assign(immlcl, ws));
  sc_clear_local_data(immlcl, ws);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
