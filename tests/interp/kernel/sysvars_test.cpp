// System variables: the near-integer rule, the specification routines on
// values the session cannot yet build, where the live values are kept (the
// host's copies and the tab table included), and that a refused value
// changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "interp/kernel/errors.h"
#include "interp/kernel/heap.h"
#include "interp/kernel/parser.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/typedmove.h"
#include "interp/kernel/wsobj.h"
#include "interp/scalar/flt80.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "support/lexkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class SysVars : public LexTest {
 protected:
  // The slot of the value on the stack top.
  wsoff top_slot() { return ws[stktop] + ent::value; }
  // Runs a specification routine on the value made last; the error number,
  // 0 when it was accepted.
  template <class F>
  int specify(F f) {
    try {
      f(top_slot(), ws);
    } catch (const ParserResume&) {
      return ws[errnum];
    }
    return 0;
  }
  std::vector<uint8_t> tab_table() {
    const uint8_t* t = ws.p(sup_tabs(ws));
    return std::vector<uint8_t>(t, t + tabs::SIZE);
  }
};

TEST_F(SysVars, TheNearIntegerRule) {
  constexpr int64_t kDomain = INT64_MIN;
  struct Case {
    double d;
    int64_t want;
  } cases[] = {
      {1 + 1e-14, 1},
      {1 - 1e-14, 1},
      {1 + 1e-13, kDomain},
      {1e-15, 0},
      {-0.0, 0},
      {0.5, kDomain},
      {-3.0, -3},
      {1e9 + 1e-6, 1000000000},
      {2147483647.0, 2147483647},
      {2147483648.0, kDomain},
      {-2147483648.0, -2147483648LL},
      {-2147483649.0, kDomain},
      {4294967295.0, kDomain},
      {1e300, kDomain},
      {std::ldexp(1.0, -46), kDomain},  // 2^-46 is no integer; 2^-47 counts as 0
      {std::ldexp(1.0, -47), 0},
  };
  for (const Case& c : cases) {
    int64_t got;
    try {
      got = getin3(c.d, ws);
    } catch (const ParserResume&) {
      EXPECT_EQ(ws[errnum], E_DOMAIN);
      got = kDomain;
    }
    EXPECT_EQ(got, c.want) << c.d;
  }
}

TEST_F(SysVars, NearIntegerMarginInDoubleUnits) {
  // One unit in the last place of a double is 2^11 units of the 80-bit
  // mantissa, so the margin of 0x80000 units above and 0x7FFFF below an
  // integer is 256 double units above and 255 below. The near-integer rule
  // and the integral test of the conversions agree on both edges. Both
  // look at the magnitude: n units away from zero, or towards it.
  auto step = [](double v, int n) {
    const double out = v < 0 ? -INFINITY : INFINITY;
    for (; n > 0; n--) v = std::nextafter(v, out);
    for (; n < 0; n++) v = std::nextafter(v, -out);
    return v;
  };
  for (int32_t k : {5, -7, 1000, 123456789, -2147483647}) {
    for (int n : {256, 257, -255, -256}) {
      const double d = step(double(k), n);
      const bool ok = n == 256 || n == -255;
      SCOPED_TRACE(testing::Message() << k << " " << n);
      int32_t got = 0;
      EXPECT_EQ(dblint(d, got), ok ? 4 : 0);
      try {
        EXPECT_EQ(getin3(d, ws), k);
        EXPECT_TRUE(ok);
      } catch (const ParserResume&) {
        EXPECT_FALSE(ok);
      }
    }
  }
}

TEST_F(SysVars, OneElementOfAnyRank) {
  make_int(ws, {0}, {1, 1});
  EXPECT_EQ(specify(xqio_specified), 0);
  EXPECT_EQ(get_qio(ws), 0);
  make_bool(ws, {1}, {1, 1, 1});
  EXPECT_EQ(specify(xqio_specified), 0);
  EXPECT_EQ(get_qio(ws), 1);
  make_int(ws, {0, 0}, {1, 2});
  EXPECT_EQ(specify(xqio_specified), E_LENGTH);
  make_int(ws, {}, {1, 0});
  EXPECT_EQ(specify(xqcs_specified), E_LENGTH);
  make_t16(ws, 1);
  EXPECT_EQ(specify(xqcs_specified), E_DOMAIN);  // no number
  EXPECT_EQ(get_qio(ws), 1);
}

TEST_F(SysVars, PrintWidthAndPromptReplacementReachTheHost) {
  make_int_scalar(ws, 120);
  EXPECT_EQ(specify(xqpw_specified), 0);
  EXPECT_EQ(ws.host<int16_t>(th::printwidth), 120);
  make_int_scalar(ws, 39);
  EXPECT_EQ(specify(xqpw_specified), E_DOMAIN);
  EXPECT_EQ(ws.host<int16_t>(th::printwidth), 120);

  make_chr(ws, "*", {1, 1});
  EXPECT_EQ(specify(xqpr_specified), 0);
  EXPECT_EQ(ws.host<int16_t>(th::promptrepl), '*');
  EXPECT_EQ(sysvar_value(ws, SV_PR), '*');
  make_chr(ws, "", {1, 0, 2});  // a 0 before anything else but 1s: empty
  EXPECT_EQ(specify(xqpr_specified), 0);
  EXPECT_EQ(ws.host<int16_t>(th::promptrepl), -1);
  EXPECT_EQ(ws.u32(sysvar_entry(SV_PR) + se::value) & 0xffff, kQprEmpty);
  make_chr(ws, "ab", {2, 1});
  EXPECT_EQ(specify(xqpr_specified), E_LENGTH);
  EXPECT_EQ(ws.host<int16_t>(th::promptrepl), -1);
}

TEST_F(SysVars, ComparisonToleranceIsKeptIn80Bits) {
  make_flt(ws, {0.5}, {});
  EXPECT_EQ(specify(xqct_specified), 0);
  EXPECT_EQ(load80(ws, qct), fltdbl(0.5));
  make_flt(ws, {-0.0}, {});
  EXPECT_EQ(specify(xqct_specified), E_DOMAIN);
  make_flt(ws, {1.0}, {});
  EXPECT_EQ(specify(xqct_specified), E_DOMAIN);
  EXPECT_EQ(load80(ws, qct), fltdbl(0.5));
  make_bool(ws, {0}, {});
  EXPECT_EQ(specify(xqct_specified), 0);
  EXPECT_EQ(load80(ws, qct), flt80{});
  // The clear workspace's value reads back as about 1E¯13.
  clear_ws_image(ws);
  EXPECT_EQ(run("⎕CT=1E¯13"), "1\n");
}

TEST_F(SysVars, TabPositionsMapToTheHostTable) {
  make_int(ws, {1, 32, 33, 160, 0, 161});
  EXPECT_EQ(specify(xqht_specified), 0);
  const std::vector<uint8_t> t = tab_table();
  EXPECT_EQ(t[0], 1);
  const wsoff map = sup_tabs(ws) + tabs::map;
  EXPECT_EQ(ws.u32(map), 0x80000001u);   // positions 1 and 32
  EXPECT_EQ(ws.u32(map + 4), 0x00000001u);  // 33
  EXPECT_EQ(ws.u32(map + 16), 0x80000000u);  // 160
  EXPECT_EQ(run("⎕HT"), "1 32 33 160\n");
  // Values whose storage holds no positions are refused, and a refused value
  // leaves the table as it was.
  const std::vector<uint8_t> before = tab_table();
  make_t16(ws, 2);
  EXPECT_EQ(specify(xqht_specified), E_DOMAIN);
  make_prog(ws, 3, 1);
  EXPECT_EQ(specify(xqht_specified), E_DOMAIN);
  make_int(ws, {5, -1});
  EXPECT_EQ(specify(xqht_specified), E_DOMAIN);
  make_int(ws, {5, 6}, {1, 2});
  EXPECT_EQ(specify(xqht_specified), E_RANK);
  EXPECT_EQ(tab_table(), before);
  // An empty vector clears every tab.
  make_int(ws, {});
  EXPECT_EQ(specify(xqht_specified), 0);
  EXPECT_EQ(tab_table(), std::vector<uint8_t>(tabs::SIZE, 0));
  EXPECT_EQ(run("⎕HT"), "\n");
}

TEST_F(SysVars, CopiedValuesAreTheirOwn) {
  EXPECT_EQ(run("X←'.,' ⋄ ⎕FC←X ⋄ ⎕LX←X"), "");
  const wsoff fc = ws.u32(sysvar_entry(SV_FC) + se::value);
  const wsoff lx = ws.u32(sysvar_entry(SV_LX) + se::value);
  const wsoff x = ws.u32(symentry(ref_of("X")) + se::value);
  EXPECT_NE(fc, x);
  EXPECT_NE(lx, x);
  EXPECT_EQ(obj_owner(ws, fc), sysvar_entry(SV_FC));
  EXPECT_EQ(obj_owner(ws, lx), sysvar_entry(SV_LX));
  EXPECT_EQ(run("⎕FC←'abc' ⋄ ⎕FC"), "abc\n");
  EXPECT_EQ(run("X"), ".,\n");
  // An indexed assignment to ⎕FC without a value first gives it the default.
  clear_ws_image(ws);
  push_primer(ws);
  qfc_default(ws);
  EXPECT_TRUE(is_primer(0, ws));
  EXPECT_EQ(run("⎕FC"), ".,*0_¯\n");
  EXPECT_NE(ws.u32(sysvar_entry(SV_FC) + se::value), 0u);
  EXPECT_HEAP_OK(ws);
}

TEST_F(SysVars, SharedVariablesAskTheirProcessor) {
  // A shared variable of a processor nobody serves answers VALUE ERROR, both
  // read and set; the error's ⎕ET is 0 1.
  const wsoff e = symabs(symbol_for(internal("SV"), ws));
  push_primer(ws);
  const wsoff share = make_int(ws, {0, 0, 5, 9});
  ws[stktop] += ent::SIZE;
  ws.w8(e + se::kind, K_SHARED);
  ws.w16(e + se::uses, 1);
  ws.w32(e + se::value, share);
  set_owner(ws, share, e, OWN_SYM);
  clrstk(0, ws);
  EXPECT_EQ(run("SV"), "VALUE ERROR\n      SV\n      ^\n");
  EXPECT_EQ(ws[qet_major], 0);
  EXPECT_EQ(ws[qet_minor], 1);
  EXPECT_EQ(ws.u8(e + se::kind), K_SHARED);
  EXPECT_EQ(run("SV←3"), "VALUE ERROR\n      SV←3\n      ^\n");
  EXPECT_EQ(ws[qet_minor], 1);
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
