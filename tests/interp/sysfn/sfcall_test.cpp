// The call of system functions: dispatch by the row held in the symbol
// entry, the checks before a handler runs, the labels of the three tables,
// the niladic values, and the lookup of a system name at run time.
#include <gtest/gtest.h>

#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/fncall.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/si_frames.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/niladic_values.h"
#include "interp/sysfn/sfcall.h"
#include "interp/sysfn/sftab.h"
#include "interp/workspace/supervisor.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class SfCall : public LexTest {
 protected:
  // A user name standing for a system function, as a loaded workspace may
  // hold it: kind 9 (or 6) and the row times 4 as its value.
  void make_sysfn_symbol(const char* name, uint8_t kind, uint32_t row) {
    const wsoff e = symabs(symbol_for(internal(name), ws));
    ws.w8(e + se::kind, kind);
    ws.w32(e + se::value, 4 * row);
    ws.w16(e + se::uses, 1);
  }
  // The result of a niladic label, popped off the stack.
  wsoff niladic(uint32_t label) {
    run_sftab_niladic(label, ws);
    const wsoff o = ent_value(ws, ws[stktop]);
    ws[stktop] += ent::SIZE;
    ws.w32(o - 4, 0);  // the test keeps it; nothing else refers to it
    return o;
  }
  itext chars(wsoff o) {
    uint32_t n = 1;
    for (uint32_t i = 0; i < obj_rank(ws, o); i++) n *= obj_dim(ws, o, i);
    return itext(ws.p(obj_data(ws, o)), n);
  }
};

TEST_F(SfCall, ASavedRowCallsItsFunction) {
  // Row 35 is ⎕FX, which accepts a nested argument: its handler is reached
  // (and fixes nothing from items that are not text: ⎕IO).
  make_sysfn_symbol("F", K_SYSFN, SFR_FX);
  EXPECT_EQ(run("F (1 2)(3 4)"), "1\n");
  EXPECT_EQ(ws[primno], 4u * SFR_FX);
  EXPECT_EQ(run("1 F 2"), "DOMAIN ERROR\n      1 F 2\n      ^\n");
  EXPECT_EQ(ws[primno], 4u * SFR_FX);
  // Row 36 (⎕NC) refuses a nested argument before its handler.
  make_sysfn_symbol("G", K_SYSFN, 36);
  EXPECT_EQ(run("G (1 2)(3 4)"), "DOMAIN ERROR\n      G(1 2)(3 4)\n      ^\n");
  // Row 45 (⎕DR) runs.
  make_sysfn_symbol("H", K_SYSFN, 45);
  EXPECT_EQ(run("H 'a'"), "4\n");
  // Rows past the tables are NONCE ERROR, never a stray index.
  make_sysfn_symbol("J", K_SYSFN, 400);
  EXPECT_EQ(run("J 1"), "NONCE ERROR\n      J 1\n      ^\n");
  make_sysfn_symbol("K", K_SYSNILADIC, 140);
  EXPECT_EQ(run("K"), "NONCE ERROR\n      K\n      ^\n");
  EXPECT_HEAP_OK(ws);
}

TEST_F(SfCall, AnAxisIsRefusedBeforeTheArgumentsAreLookedAt) {
  // ⎕CR[1] with a simple and with a nested argument (which ⎕CR refuses).
  EXPECT_EQ(run("N←(1 2)(3 4)"), "");
  ASSERT_EQ(lex("⎕CR N"), 4);
  const uint16_t cr = ref_of("⎕CR");
  const uint16_t n = ref_of("N");
  for (bool nested : {false, true}) {
    push_primer(ws);
    if (nested) {
      const wsoff arg = push_entry(SC_VALUE, 0, 0, ws);
      set_entry_symref(ws, arg, SC_VALUE, 0, n);
    } else {
      make_int_scalar(ws, 1);
    }
    const wsoff fn = push_entry(SC_FNNAME, 0, 0, ws);
    set_entry_symref(ws, fn, SC_FNNAME, 0, cr);
    ws.w16(fn + ent::value + 2, 0x0101);  // [1]
    EXPECT_THROW(do_xmnfn(ws), ParserResume);
    EXPECT_EQ(ws[errnum], E_AXIS);
    EXPECT_EQ(ws[qet_major], 5);
    EXPECT_EQ(ws[qet_minor], 6);
  }
  clrkil(ws);
  EXPECT_HEAP_OK(ws);
}

TEST_F(SfCall, LabelsOutsideEveryTableAreInternalFaults) {
  EXPECT_THROW(run_sftab_niladic(0x0D99, ws), SysErrorSeen);
  w_.syserrs = 0;
  clear_ws_image(ws);
  // A table's label whose handler comes later is NONCE ERROR.
  EXPECT_THROW(run_sftab_monadic(0x0D55, ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_NONCE);
  EXPECT_THROW(run_sftab_dyadic(SFL_VALENCE, ws), ParserResume);
  EXPECT_EQ(ws[errnum], E_VALENCE);
}

TEST_F(SfCall, CaseFoldedNamesShareTheirRow) {
  ASSERT_EQ(lex("⎕ts ⎕TS ⎕a ⎕A ⎕b ⎕B"), 4);
  auto value = [&](const char* n) { return ws.u32(symentry(ref_of(n)) + se::value); };
  EXPECT_NE(ref_of("⎕ts"), ref_of("⎕TS"));  // two entries
  EXPECT_EQ(value("⎕ts"), value("⎕TS"));     // one row
  EXPECT_EQ(value("⎕b"), value("⎕B"));
  EXPECT_NE(value("⎕a"), value("⎕A"));
  const uint32_t row = value("⎕TS") / 4;
  clrkil(ws);
  // ⎕ts and ⎕TS give the same 7 integers of today.
  const wsoff a = niladic(_sftab_niladic[row]);
  const std::vector<int32_t> ts = read_ints(ws, a);
  ASSERT_EQ(ts.size(), 7u);
  EXPECT_GE(ts[0], 2024);
  EXPECT_TRUE(ts[1] >= 1 && ts[1] <= 12 && ts[2] >= 1 && ts[2] <= 31);
  EXPECT_EQ(run("⎕ts=⎕TS").substr(0, 6), "1 1 1 ");  // the same day
}

TEST_F(SfCall, TimeStampFields) {
  int32_t f[7];
  sfts_common(3723004, 121526, 2026, f);
  EXPECT_EQ(std::vector<int32_t>(f, f + 7), (std::vector<int32_t>{2026, 12, 15, 1, 2, 3, 4}));
  sfts_common(86399999, 10191, 2091, f);
  EXPECT_EQ(std::vector<int32_t>(f, f + 7), (std::vector<int32_t>{2091, 1, 1, 23, 59, 59, 999}));
}

// The date word keeps two digits of the year; ⎕TS takes the century from
// the clock, and a stored stamp is the latest year not after the clock's.
TEST_F(SfCall, TheYearComesFromTheClock) {
  w_.task().hooks.time_of_day = [](uint32_t& date) {
    date = 10191;  // 1 January 2091
    return 1000u;
  };
  const std::vector<int32_t> ts = read_ints(ws, niladic(0x0D09));
  ASSERT_EQ(ts.size(), 7u);
  EXPECT_EQ(ts[0], 2091);
  EXPECT_EQ(sup_year(ws), 2091);
  EXPECT_EQ(date_year(121591, ws), 2091);
  EXPECT_EQ(date_year(121590, ws), 2090);
  EXPECT_EQ(date_year(121592, ws), 1992);
  EXPECT_EQ(date_year(121500, ws), 2000);
  w_.task().hooks.time_of_day = nullptr;
  // The host's own clock: this year in full.
  EXPECT_GE(sup_year(ws), 2024);
  EXPECT_EQ(date_year(uint32_t(sup_year(ws) % 100), ws), sup_year(ws));
}

TEST_F(SfCall, ConstantCharacters) {
  const itext av = chars(niladic(0x0D0E));
  ASSERT_EQ(av.size(), 256u);
  for (int i = 0; i < 256; i++) EXPECT_EQ(av[i], i);
  const itext c = chars(niladic(0x0D14));
  ASSERT_EQ(c.size(), 33u);
  EXPECT_EQ(c[0], 128);
  EXPECT_EQ(c[31], 159);
  EXPECT_EQ(c[32], 255);
  EXPECT_EQ(chars(niladic(0x0D1E)), (itext{5, 6}));
  EXPECT_EQ(chars(niladic(0x0D23)), (itext{8, 13, 10}));
  const wsoff n = niladic(0x0D1D);
  EXPECT_EQ(obj_rank(ws, n), 0u);
  EXPECT_EQ(chars(n), itext{1});
  const wsoff m = niladic(0x0D20);
  ASSERT_EQ(obj_rank(ws, m), 2u);
  EXPECT_EQ(obj_dim(ws, m, 0), 12u);
  EXPECT_EQ(obj_dim(ws, m, 1), 9u);
  EXPECT_EQ(uni(chars(m).substr(27, 9)), "APRIL    ");
  const wsoff w = niladic(0x0D1F);
  EXPECT_EQ(obj_dim(ws, w, 0), 7u);
  EXPECT_EQ(uni(chars(w).substr(27, 9)), "WEDNESDAY");
  EXPECT_EQ(read_ints(ws, niladic(0x0D0A))[4], 603);  // ⎕AI
}

TEST_F(SfCall, LineCountersWalkTheStateIndicator) {
  EXPECT_TRUE(read_ints(ws, niladic(0x0D08)).empty());
  // Immediate execution, then a function at its line 4 calling another at
  // its line 2 (curfn names the running function).
  build_si_entry(0, 0, 0, ws);
  ws[curfn] = 7;
  ws[curlno] = 4;
  build_si_entry(0, 0, 0, ws);
  ws[curfn] = 9;
  ws[curlno] = 2;
  EXPECT_EQ(read_ints(ws, niladic(0x0D08)), (std::vector<int32_t>{2, 4}));
  // An evaluation level is not counted.
  build_si_entry(0, 0, 1, ws);
  ws[istate] |= IS_EVAL;
  ws[curfn] = 65535;
  ws[curlno] = 1;
  EXPECT_EQ(read_ints(ws, niladic(0x0D08)), (std::vector<int32_t>{2, 4}));
  EXPECT_EQ(read_ints(ws, niladic(0x0D1C)), std::vector<int32_t>{1});  // ⎕CL
}

TEST_F(SfCall, SystemNamesEvaluatedAtRunTime) {
  push_primer(ws);
  auto eval = [&](const char* name) {
    const itext t = apl(name);
    return evaluate_quad(t.data(), uint32_t(t.size()), ws);
  };
  const wsoff io = eval("⎕io");
  ASSERT_NE(io, 0u);
  EXPECT_EQ(ent_value(ws, ws[stktop]), io);
  EXPECT_EQ(read_ints(ws, io), std::vector<int32_t>{1});
  const wsoff d = eval("⎕D");
  ASSERT_NE(d, 0u);
  EXPECT_EQ(uni(chars(d)), "0123456789");
  const wsoff top = ws[stktop];
  EXPECT_EQ(eval("⎕DL"), 0u);   // takes arguments
  EXPECT_EQ(eval("⎕XYZ"), 0u);  // no system name
  EXPECT_EQ(eval("⎕"), 0u);
  EXPECT_EQ(ws[stktop], top);
  clrstk(0, ws);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
