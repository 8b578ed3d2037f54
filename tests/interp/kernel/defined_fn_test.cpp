// Defined-function call, localisation and exit: the frame and its records,
// arguments and results, local names shadowing global ones and coming back
// on every exit, labels, localised system variables, deep and runaway
// recursion, and calls of a defined operator's derived function.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/localise.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

constexpr uint8_t kLocalNoValue = KIND_LOCAL | K_NOVALUE;

class DefinedFn : public DefnTest {
 protected:
  wsoff top_frame() { return ws[sitop] - sif::link; }
  wsoff record(int i) { return top_frame() - lr::SIZE * uint32_t(i + 1); }
  uint16_t ref(std::string_view n) { return uint16_t((entry(n) - symtab) / 8); }
};

TEST_F(DefinedFn, TheCallPlacesItsRecordsInOrderBelowTheFrame) {
  lines({"∇Z←L F R;A;⎕IO", "M:1", "÷0", "N:2", "∇"});
  const uint16_t fuses = uses("F");
  EXPECT_EQ(run("3 F 4"), "1\nDOMAIN ERROR\nF[2] ÷0\n     ^\n");
  ASSERT_EQ(frames(), 1);
  // Five header slots, two locals, two labels, one level record.
  EXPECT_EQ(ws.u16(top_frame() + sif::type), 9);
  EXPECT_EQ(ws[stktop], record(9));
  const struct {
    uint8_t kind;
    const char* name;
  } want[] = {{RK_NAME, "Z"}, {RK_NAME, "L"}, {RK_NAME, "R"}, {RK_EMPTY, nullptr},
              {RK_EMPTY, nullptr}, {RK_NAME, "A"}, {RK_NAME, "⎕IO"}, {RK_LABEL, "M"},
              {RK_LABEL, "N"}, {RK_LEVEL, nullptr}};
  for (int i = 0; i < 10; i++) {
    SCOPED_TRACE(i);
    EXPECT_EQ(ws.u8(record(i) + lr::kind), want[i].kind);
    if (want[i].name) {
      EXPECT_EQ(ws.u16(record(i) + lr::token), i == 6 ? 2 * SV_IO : ref(want[i].name));
    }
  }
  EXPECT_EQ(kind("L"), KIND_LOCAL | K_VAR);
  EXPECT_EQ(int_of("L"), 3);
  EXPECT_EQ(int_of("R"), 4);
  EXPECT_EQ(kind("A"), kLocalNoValue);
  EXPECT_EQ(kind("Z"), kLocalNoValue);
  EXPECT_EQ(kind("M"), KIND_LOCAL | K_LABEL);
  EXPECT_EQ(int_of("M"), 1);
  EXPECT_EQ(int_of("N"), 3);
  EXPECT_EQ(get_qio(ws), 1);  // a localised ⎕IO keeps the caller's value
  EXPECT_EQ(uses("F"), fuses + 2);  // the active call, and the calling line kept in the frame
  EXPECT_EQ(ws[curlno], 2);
  EXPECT_HEAP_OK(ws);

  clear_si();
  EXPECT_EQ(frames(), 0);
  for (const char* n : {"Z", "L", "R", "A", "M", "N"}) EXPECT_EQ(kind(n) & 0x7f, K_NOVALUE) << n;
  EXPECT_EQ(uses("F"), fuses);
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, ALocalShadowsAGlobalWhichComesBackAfterAReturnAndAfterAnError) {
  set_int("X", 42);
  lines({"∇G;X", "1", "∇", "∇F;X", "X", "∇"});
  const uint16_t xuses = uses("X");
  EXPECT_EQ(run("G"), "1\n");
  EXPECT_EQ(kind("X"), K_VAR);
  EXPECT_EQ(int_of("X"), 42);
  EXPECT_EQ(uses("X"), xuses);

  EXPECT_EQ(run("F").substr(0, 11), "VALUE ERROR");
  EXPECT_EQ(kind("X"), kLocalNoValue);
  EXPECT_EQ(run("X").substr(0, 11), "VALUE ERROR");
  clear_si();
  EXPECT_EQ(kind("X"), K_VAR);
  EXPECT_EQ(int_of("X"), 42);
  EXPECT_EQ(uses("X"), xuses);
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, ResultsAndCallsWithoutOne) {
  lines({"∇Z←F Z", "∇", "∇Z←G X", "∇", "∇H X", "∇", "∇Z←N", "∇", "∇A D B", "B", "∇"});
  EXPECT_EQ(run("F 5"), "5\n");
  EXPECT_EQ(run("1+F 5"), "6\n");
  EXPECT_EQ(run("G 1"), "");  // a result never given a value is no value
  EXPECT_EQ(run("H 1"), "");
  EXPECT_EQ(run("2+H 1").substr(0, 12), "VALUE ERROR\n");
  EXPECT_EQ(ws[qet_major], 3);
  EXPECT_EQ(ws[qet_minor], 2);
  EXPECT_EQ(run("N"), "");
  EXPECT_EQ(run("D 7"), "7\n");  // a dyadic function called monadically
  EXPECT_EQ(run("1 D 8"), "8\n");
  EXPECT_EQ(run("1 F 2").substr(0, 14), "VALENCE ERROR\n");
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, TheLeftArgumentOfAMonadicCallHasNoValue) {
  lines({"∇A D B", "÷0", "∇"});
  run("D 1");
  EXPECT_EQ(kind("A"), kLocalNoValue);
  EXPECT_EQ(int_of("B"), 1);
  clear_si();
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, LocalisedSystemVariablesGetTheirValuesBack) {
  // The global ⎕LX: a character object owned by its entry.
  const wsoff lx = symtab + se::value;
  const wsoff text = make_chr(ws, "abc");
  ws[stktop] += ent::SIZE;
  ws.w32(lx, text);
  set_owner(ws, text, symtab, OWN_SYM);
  uint8_t ct[10];
  std::memcpy(ct, ws.p(qct), 10);

  lines({"∇F;⎕IO;⎕CT;⎕RL;⎕LX", "÷0", "∇"});
  run("F");
  ASSERT_EQ(frames(), 1);
  EXPECT_EQ(ws.u32(lx), 0u);  // a local ⎕LX starts empty
  // What assignments inside the function would do.
  ws.w32(symtab + 16 * SV_IO + se::value, 0);
  ws[qrl] = 5;
  std::memset(ws.p(qct), 0, 10);
  const wsoff local = make_chr(ws, "xyz");
  ws[stktop] += ent::SIZE;
  ws.w32(lx, local);
  set_owner(ws, local, symtab, OWN_SYM);

  clear_si();
  EXPECT_EQ(get_qio(ws), 1);
  EXPECT_EQ(ws[qrl], 16807u);
  EXPECT_EQ(std::memcmp(ws.p(qct), ct, 10), 0);
  const wsoff back = ws.u32(lx);
  ASSERT_NE(back, 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(obj_data(ws, back))), 3), "abc");
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, AFunctionThatLocalisesItsOwnNameStillRunsItsLines) {
  lines({"∇F;F", "1", "÷0", "3", "∇"});
  const wsoff fn = value("F");
  EXPECT_EQ(run("F").substr(0, 15), "1\nDOMAIN ERROR\n");
  EXPECT_EQ(kind("F"), kLocalNoValue);
  // The definition is reached through the record that saved it.
  EXPECT_EQ(ws.u32(ws[lclchain] + lr::value), fn);
  wsoff line;
  ASSERT_EQ(xffndl(line, 3, ws), 4);
  clear_si();
  EXPECT_EQ(kind("F"), K_NILADIC);
  EXPECT_EQ(value("F"), fn);
  lines({"∇G;G", "1", "2", "∇"});
  EXPECT_EQ(run("G"), "1\n2\n");
  EXPECT_EQ(kind("G"), K_NILADIC);
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, CallsOneHundredDeepReturnTheirResultsThroughEveryLevel) {
  for (int k = 1; k <= 100; k++) {
    const std::string n = "F" + std::to_string(k);
    if (k < 100)
      lines({"∇Z←" + n + " Z;T", "F" + std::to_string(k + 1) + " Z", "∇"});
    else
      lines({"∇Z←" + n + " Z;T", "∇"});
  }
  set_int("Z", -1);
  set_int("T", -2);
  std::string want;
  for (int k = 0; k < 100; k++) want += "7\n";
  EXPECT_EQ(run("F1 7"), want);
  EXPECT_EQ(frames(), 0);
  EXPECT_EQ(int_of("Z"), -1);
  EXPECT_EQ(int_of("T"), -2);
  EXPECT_EQ(uses("F1"), 2);  // its header token and its value
  EXPECT_EQ(uses("F50"), 3);  // and the token in F49
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, RunawayRecursionEndsInWsFullAndTheWorkspaceIsCleanAfterwards) {
  set_int("X", 9);
  lines({"∇F X", "F X+1", "∇"});
  const uint16_t fuses = uses("F"), xuses = uses("X");
  EXPECT_EQ(run("F 1").substr(0, 8), "WS FULL\n");
  EXPECT_GT(frames(), 100);
  EXPECT_HEAP_OK(ws);
  clear_si();
  EXPECT_EQ(frames(), 0);
  EXPECT_EQ(uses("F"), fuses);
  EXPECT_EQ(uses("X"), xuses);
  EXPECT_EQ(int_of("X"), 9);
  EXPECT_HEAP_OK(ws);
  lines({"∇Z←G Z", "∇"});
  EXPECT_EQ(run("G 3"), "3\n");
}

// Label values are made while the records are placed: in a nearly full
// workspace they must not reach the frame, whatever the room left.
TEST_F(DefinedFn, LabelValuesNeverReachTheFrameInANearlyFullWorkspace) {
  std::vector<std::string_view> fn = {"∇F"};
  std::vector<std::string> labels;
  for (int i = 0; i < 30; i++) labels.push_back("L" + std::to_string(i) + ":⍝");
  for (const auto& l : labels) fn.push_back(l);
  fn.push_back("∇");
  for (auto l : fn) run(l);
  set_int("L7", 77);
  int fulls = 0, calls = 0;
  for (uint32_t room = 200; room < 3200; room += 4) {
    force_gcol(ws);
    const int64_t gap = int64_t(ws[stktop]) - int64_t(ws[heaptop]);
    // A character vector that leaves `room` bytes free, held by a name.
    const wsoff fill = getspc(uint64_t(gap - int64_t(room)), ws);
    ws.w8(fill + obj::type, T_CHR);
    ws.w16(fill + obj::rank4, 4);
    ws.w32(fill + obj::dims, obj_size(ws, fill) - 16);
    const wsoff holder = entry("FILLER");
    ws.w32(holder + se::value, fill);
    set_owner(ws, fill, holder, OWN_SYM);
    const std::string out = run("F");
    (out.empty() ? calls : fulls)++;
    EXPECT_HEAP_OK(ws) << room;
    clear_si();
    EXPECT_EQ(int_of("L7"), 77) << room;
    mgarb(ws.u32(holder + se::value), ws);
    ws.w32(holder + se::value, 0);
    EXPECT_HEAP_OK(ws) << room;
  }
  EXPECT_GT(fulls, 0);
  EXPECT_GT(calls, 0);
}

TEST_F(DefinedFn, AnErrorWhileTheRecordsArePlacedRestoresOnlyThoseWritten) {
  lines({"∇F;A;B", "1", "∇"});
  set_int("A", 5);
  const uint16_t auses = uses("A");
  const wsoff b = entry("B");
  const uint16_t buses = ws.u16(b + se::uses);
  ws.w16(b + se::uses, 65535);
  EXPECT_EQ(run("F").substr(0, 13), "SYSTEM LIMIT\n");
  ASSERT_EQ(frames(), 1);
  EXPECT_EQ(kind("A"), kLocalNoValue);
  clear_si();
  EXPECT_EQ(kind("A"), K_VAR);
  EXPECT_EQ(int_of("A"), 5);
  EXPECT_EQ(uses("A"), auses);
  EXPECT_EQ(ws.u16(b + se::uses), 65535);
  ws.w16(b + se::uses, buses);
  EXPECT_HEAP_OK(ws);
}

// A header name (result, argument, operand) whose use count is full stops
// the call while its records are placed, before the arguments and operands
// the call's stack entries hold are bound: leaving the function (→, or the
// error going on to the caller of a locked one) frees them with the call.
// Every mention in a function line counts a use, so a function mentioning
// the name often enough brings it to the limit.
class UseLimit : public DefnTest {
 protected:
  UseLimit() : DefnTest(1024 * 1024) {}
  // Fixes MANY, whose lines mention the name until its use count is full.
  void fill_uses(const std::string& name) {
    const int need = 65535 - uses(name);
    const std::string row = "(2×" + std::to_string(1000 * name.size()) + ")⍴'" + name + " '";
    lines({"ROW←" + row, "⎕FX (⊂'MANY'),(" + std::to_string(need / 1000) + "⍴⊂ROW),⊂(2×" +
                             std::to_string(need % 1000 * name.size()) + ")⍴'" + name + " '"});
    ASSERT_EQ(uses(name), 65535);
  }
};

TEST_F(UseLimit, AHeaderNameAtItsUseLimitLeavesTheArgumentsToTheCall) {
  struct Case {
    const char* full;
    const char* call;
    const char* error;  // a locked function's is raised again in its caller
  };
  const Case cases[] = {
      {"B", "1 F 2", "SYSTEM LIMIT\n"}, {"A", "1 F 2", "SYSTEM LIMIT\n"}, {"R", "1 F 2", "SYSTEM LIMIT\n"},
      {"X", "-TW 3", "SYSTEM LIMIT\n"}, {"G", "-TW 3", "SYSTEM LIMIT\n"}, {"B", "1 LF 2", "DOMAIN ERROR\n"},
  };
  lines({"∇R←A F B", "R←A+B", "∇", "∇Z←(G TW)X", "Z←G G X", "∇", "A←B←R←X←G←7"});
  run("1 ⎕FX 'R←A LF B' 'R←A+B'");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.full) + " in " + c.call);
    const uint16_t before = uses(c.full);
    fill_uses(c.full);
    EXPECT_EQ(run(c.call).substr(0, 13), c.error);
    if (frames() == 1) run("→");
    EXPECT_EQ(frames(), 0);
    EXPECT_EQ(uses(c.full), 65535);
    run("⎕EX 'MANY'");
    EXPECT_EQ(uses(c.full), before);
    EXPECT_EQ(int_of(c.full), 7);
    EXPECT_HEAP_OK(ws);
    EXPECT_EQ(run("1 F 2"), "3\n");
  }
}

// The error of a locked function is raised again in its caller: what its
// failing line held on the stack must go with its frame.
TEST_F(DefinedFn, AnErrorInALockedFunctionLeavesNothingBelowItsFrame) {
  run("1 ⎕FX 'LK' '1+÷0'");
  EXPECT_EQ(run("LK").substr(0, 13), "DOMAIN ERROR\n");
  EXPECT_EQ(frames(), 0);
  const wsoff top = ws[stktop];
  for (int i = 0; i < 100; i++) push_fake(ws);  // over the place the function's stack was
  ws[stktop] = top;
  EXPECT_HEAP_OK(ws);
}

TEST_F(DefinedFn, PrivateCopiesOfNamedArguments) {
  set_int("X", 12);
  const wsoff e = push_fake(ws);
  set_entry_symref(ws, e, SC_VALUE, 0, ref("X"));
  xfarg(e, ws);
  ASSERT_EQ(ws.u8(e), ent::OWNS | SC_VALUE);
  const wsoff copy = ent_value(ws, e);
  EXPECT_NE(copy, value("X"));
  EXPECT_EQ(ws.i32(obj_data(ws, copy)), 12);
  EXPECT_EQ(obj_owner(ws, copy), e);
  xfarg(e, ws);  // an owning entry stays as it is
  EXPECT_EQ(ent_value(ws, e), copy);
  set_entry(ws, e, ent::OWNS | SC_VALUE, 0, 0);
  EXPECT_THROW(xfarg(e, ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_VALUE);
}

TEST_F(DefinedFn, AnOperatorsDerivedFunctionBindsItsOperandsAndArguments) {
  lines({"∇Z←(F OP G) X;T", "∇"});
  ASSERT_EQ(kind("OP"), K_DYOP1);
  // The derived function: OP with + as its right operand (slot A) and an
  // embedded integer 3 as its left one (slot B).
  const wsoff three = make_int_scalar(ws, 3);
  const uint32_t tsize = obj_size(ws, three);
  const wsoff rec = getspc(34 + tsize, ws);
  std::memset(ws.p(rec + 8), 0, obj_size(ws, rec) - 8);
  ws.w8(rec + 12, SC_DYOP);
  put_be16(ws.p(rec + 14), ref("OP"));
  ws.w8(rec + 18, SC_PRIM);
  ws.w8(rec + 21, 91);  // +
  ws.w8(rec + 24, 33);
  ws.w32(rec + 26, 42);
  std::memcpy(ws.p(rec + 42), ws.p(three), tsize);
  ws.w8(rec + 42, 0);
  make_int_scalar(ws, 10);  // the right argument
  const wsoff derived = push_fake(ws);
  set_entry(ws, derived, ent::OWNS | SC_DERIVED, 0, rec);
  set_owner(ws, rec, derived, OWN_STACK);
  ASSERT_EQ(xmnfn_uop(ws), PS_FNLINE);
  EXPECT_EQ(kind("X"), KIND_LOCAL | K_VAR);
  EXPECT_EQ(int_of("X"), 10);
  EXPECT_EQ(kind("F"), KIND_LOCAL | K_VAR);
  EXPECT_EQ(int_of("F"), 3);
  EXPECT_EQ(kind("G"), KIND_LOCAL | K_FUNCTION);
  EXPECT_EQ(ws.u8(value("G") + 18), SC_PRIM);
  EXPECT_EQ(ws.u8(value("G") + 21), 91);
  EXPECT_EQ(kind("T"), kLocalNoValue);
  EXPECT_EQ(uses("OP"), 3);
  xfnclr(ws);
  for (const char* n : {"F", "G", "X", "T", "Z"}) EXPECT_EQ(kind(n) & 0x7f, K_NOVALUE) << n;
  EXPECT_EQ(uses("OP"), 2);
  EXPECT_EQ(frames(), 0);
  EXPECT_HEAP_OK(ws);
}

// A derived function of one argument called with two would leave its left
// argument to nobody: VALENCE ERROR.
TEST_F(DefinedFn, TheCallOfAnOperatorsDerivedFunctionChecksItsValence) {
  lines({"∇Z←(F OP) X", "∇"});
  const wsoff rec = getspc(34, ws);
  std::memset(ws.p(rec + 8), 0, obj_size(ws, rec) - 8);
  put_be16(ws.p(rec + 14), ref("OP"));
  make_int_scalar(ws, 1);
  const wsoff derived = push_fake(ws);
  set_entry(ws, derived, ent::OWNS | SC_DERIVED, 0, rec);
  set_owner(ws, rec, derived, OWN_STACK);
  make_int_scalar(ws, 2);
  EXPECT_THROW(xdyfn_uop(ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_VALENCE);
}

}  // namespace
}  // namespace zolt::test
