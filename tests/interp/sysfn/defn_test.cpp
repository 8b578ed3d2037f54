// The ∇ editor: line numbers, headers, storing and replacing lines, the
// indentation levels of control structures, time stamps, locking, and
// definitions of names that running functions have localised.
#include <gtest/gtest.h>

#include <string>

#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/tokeniser.h"
#include "interp/kernel/lexerr.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/defn.h"
#include "interp/sysfn/defn_edit.h"
#include "interp/sysfn/defn_lineno.h"
#include "interp/sysfn/defn_si.h"
#include "interp/workspace/task_header.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

class Defn : public DefnTest {
 protected:
  // The line numbered n (packed) of a function.
  wsoff line_of(std::string_view fn, uint32_t n) {
    wsoff line, prev;
    return findl(value(fn), n, line, prev, ws) ? line : 0;
  }
  std::vector<uint32_t> numbers(std::string_view fn) {
    std::vector<uint32_t> r;
    for (wsoff l = ws.u32(value(fn) + tl::next); l != 0; l = ws.u32(l + tl::next))
      r.push_back(ws.u32(l + kLineNumber));
    return r;
  }
};

TEST(LineNumbers, AdditionIncrementsAndPrompts) {
  EXPECT_EQ(bcd_add(0x00030000, 0x00010000), 0x00040000u);
  EXPECT_EQ(bcd_add(0x00031000, 0x00001000), 0x00032000u);
  EXPECT_EQ(bcd_add(0x00039900, 0x00000100), 0x00040000u);  // the carry crosses the point
  EXPECT_EQ(bcd_add(0x99990000, 0x00010000), kLineMax);
  EXPECT_EQ(bcd_increment(0x00030000), 0x00010000u);
  EXPECT_EQ(bcd_increment(0x00031000), 0x00001000u);
  EXPECT_EQ(bcd_increment(0x00032500), 0x00000100u);
  EXPECT_EQ(bcd_increment(0x00000001), 0x00000001u);
  EXPECT_EQ(bcd_from_int(1234), 0x12340000u);

  Workspace w;
  const struct {
    uint32_t n;
    const char* shown;
  } prompts[] = {{0x00010000, "[1]  "}, {0x00100000, "[10] "}, {0x00032500, "[3.25]"},
                 {0x00000000, "[0]  "}, {0x99999999, "[9999.9999]"}};
  for (const auto& p : prompts) {
    w.output.clear();
    EXPECT_EQ(dfnfmc(p.n, w.ws()), 32);
    EXPECT_EQ(uni(w.output), p.shown);
  }
}

TEST(LineNumbers, ReadingANumberInADirective) {
  Workspace w;
  const struct {
    const char* text;
    uint32_t n;
    char after;
  } good[] = {{"3]", 0x00030000, ']'},        {"1.23456]", 0x00012345, ']'},
              {".5 ]", 0x00005000, ']'},      {"2⎕]", 0x00020000, 0},
              {"9999.9999]", 0x99999999, ']'}};
  for (const auto& g : good) {
    const itext t = apl(g.text);
    const uint8_t* cur = t.data();
    uint32_t left = uint32_t(t.size()), n = 0;
    const uint8_t c = lbrfnm(cur, left, n, w.ws());
    EXPECT_EQ(n, g.n) << g.text;
    if (g.after) {
      EXPECT_EQ(c, apl(std::string(1, g.after))[0]) << g.text;
    }
  }
  for (const char* bad : {"12345]", "1.2.3]", "3", "3  ", "]", "x]"}) {
    const itext t = apl(bad);
    const uint8_t* cur = t.data();
    uint32_t left = uint32_t(t.size()), n = 0;
    EXPECT_THROW(lbrfnm(cur, left, n, w.ws()), LexResume) << bad;
    EXPECT_EQ(w.ws()[errnum], E_DEFN);
  }
}

TEST_F(Defn, HeadersAreReadFromTheirEnd) {
  const struct {
    const char* text;
    uint8_t kind;
    uint16_t word;
    uint16_t nlocals;
    const char* name;
  } good[] = {
      {"F", K_NILADIC, 1, 0, "F"},
      {"F X", K_MONADIC, 2, 0, "F"},
      {"L F R", K_DYADIC, 3, 0, "F"},
      {"Z←F", K_NILADIC, 0x8001, 0, "F"},
      {"Z←L F R;A;B", K_DYADIC, 0x8003, 2, "F"},
      {"F;⎕IO;⎕CT", K_NILADIC, 1, 2, "F"},
      {"(A OP) X", K_MONOP1, 2, 0, "OP"},
      {"L (A OP) X", K_MONOP2, 3, 0, "OP"},
      {"(A OP B) X", K_DYOP1, 2, 0, "OP"},
      {"Z←L (A OP B) X;T", K_DYOP2, 0x8003, 1, "OP"},
  };
  for (const auto& g : good) {
    SCOPED_TRACE(g.text);
    ASSERT_EQ(lex(g.text), LEX_LINE);
    HeaderForm h;
    ASSERT_TRUE(parse_header(ws[lastline], h, ws));
    EXPECT_EQ(h.kind, g.kind);
    EXPECT_EQ(h.word, g.word);
    EXPECT_EQ(h.nlocals, g.nlocals);
    EXPECT_EQ(h.name, ref_of(g.name));
    EXPECT_EQ(h.name_alone, std::string(g.text) == "F");
  }
  for (const char* bad : {"A B C D", "⎕IO←F", "Z←F ⎕IO", "F;;A", "F;A B", "F X;", "F 1", "(A OP)",
                          "(A B C D) X", "L:F", "F ⋄ G", "Z←", "⎕TS", "F;⎕TS", "A (B OP) C D",
                          "Z←Y←F", "(A OP) X Y", "⍝ F"}) {
    ASSERT_NE(lex(bad), -1) << bad;
    HeaderForm h;
    EXPECT_FALSE(parse_header(ws[lastline], h, ws)) << bad;
  }
}

TEST_F(Defn, LinesGoInNumberOrderAndARetypedLineKeepsItsStopAndTrace) {
  lines({"∇F", "1", "2", "3", "[2.5]25", "[1.5]15", "[0.5]5", "∇"});
  EXPECT_EQ(numbers("F"),
            (std::vector<uint32_t>{0x5000, 0x10000, 0x15000, 0x20000, 0x25000, 0x30000}));
  const wsoff two = line_of("F", 0x20000);
  ws.w8(two + obj::flags, uint8_t(ws.u8(two + obj::flags) | obj::F_STOP | obj::F_TRACE));
  // Opening renumbers the lines; the prompt is one past the last.
  lines({"∇F"});
  EXPECT_EQ(numbers("F"), (std::vector<uint32_t>{0x10000, 0x20000, 0x30000, 0x40000, 0x50000, 0x60000}));
  EXPECT_EQ(ws[dfnlno], 0x70000u);
  lines({"[4]NEW"});
  EXPECT_EQ(ws.u8(line_of("F", 0x40000) + obj::flags) & (obj::F_STOP | obj::F_TRACE),
            obj::F_STOP | obj::F_TRACE);
  EXPECT_EQ(ws[dfnlno], 0x50000u);
  // Closing with ⍫ locks the function and clears every stop and trace.
  lines({"⍫"});
  EXPECT_TRUE(ws.u8(value("F") + obj::flags) & fnobj::F_LOCKED);
  EXPECT_EQ(ws.u8(line_of("F", 0x40000) + obj::flags) & (obj::F_STOP | obj::F_TRACE), 0);
  EXPECT_EQ(run("∇F").substr(0, 11), "DEFN ERROR\n");
  EXPECT_EQ(ws[istate] & IS_DEFN, 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, ControlStructuresGiveTheLinesTheirLevels) {
  lines({"∇F", ":If 1", "2", ":Else", ":If 3", "4", ":EndIf", ":EndIf", ":if 1 ⋄ 5 ⋄ :endif",
         "6", ":End", "∇"});
  const int16_t want[] = {0, 1, 0, 1, 2, 1, 0, 0, 0, -1};
  int i = 0;
  for (wsoff l = ws.u32(value("F") + tl::next); l != 0; l = ws.u32(l + tl::next), i++) {
    EXPECT_EQ(ws.i16(l + tl::level), want[i]) << i;
    EXPECT_EQ((ws.u8(l + obj::flags) & obj::F_SELFCONT) != 0, i == 7) << i;
  }
  EXPECT_EQ(i, 10);
  EXPECT_EQ(ws.i16(value("F") + fnobj::maxlevel), 2);
  EXPECT_TRUE(ws.u8(value("F") + obj::flags) & fnobj::F_LEVELS);
  // A line that begins with a number whose low byte is a keyword's code is
  // not taken for the keyword.
  lines({"∇G", "97", "∇"});
  EXPECT_EQ(ws.i16(value("G") + fnobj::maxlevel), 0);
}

TEST_F(Defn, ClosingStampsTheTimeGrowingTheHeaderWhenItHasNoRoom) {
  w_.task().hooks.time_of_day = [](uint32_t& date) {
    date = 20301;
    return 45296000u;
  };
  ws[tfmt] = 0x8004;  // date first, year-month-day
  lines({"∇F", "1", "∇"});
  uint32_t ms = 0, date = 0;
  ASSERT_TRUE(get_timestamp(value("F"), ms, date, ws));
  EXPECT_EQ(ms, 45296000u);
  EXPECT_EQ(date, 20301u);
  const uint32_t size = obj_size(ws, value("F"));
  EXPECT_EQ(obj_owner(ws, ws.u32(value("F") + tl::next)), value("F"));
  // A second closing finds the room there.
  lines({"∇F", "∇"});
  EXPECT_EQ(obj_size(ws, value("F")), size);
  w_.output.clear();
  print_timestamp(value("F"), ws);
  EXPECT_EQ(uni(w_.output), "  2001-02-03 12.34.56");
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, RefusedDefinitionsAndTheirEffects) {
  lines({"∇F X", "X", "∇"});
  const wsoff fn = value("F");
  for (const char* bad : {"∇Z←F", "∇F Y", "∇F;A", "∇NEW[⎕]", "∇⎕TS", "∇1", "∇(A) X"}) {
    EXPECT_EQ(run(bad).substr(0, 11), "DEFN ERROR\n") << bad;
    EXPECT_EQ(ws[istate] & IS_DEFN, 0) << bad;
    EXPECT_EQ(ws[dfnstate], 0) << bad;
  }
  EXPECT_EQ(value("F"), fn);
  EXPECT_EQ(kind("NEW"), K_NOVALUE);
  // A directive error keeps the definition open.
  lines({"∇F"});
  for (const char* bad : {"[12345]", "[⎕]X", "[∆1]X", "[1⎕1.5]", "[2", "[Q]", "[⎕]⍫"}) {
    EXPECT_NE(run(bad).find("DEFN ERROR\n"), std::string::npos) << bad;  // after any listing
    EXPECT_TRUE(ws[istate] & IS_DEFN) << bad;
  }
  lines({"∇"});
  EXPECT_EQ(ws[istate] & IS_DEFN, 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, ANewHeaderAsLineZeroRenamesTheFunction) {
  lines({"∇F Z", "Z", "∇", "∇F", "[0]Z←G Z;T", "∇"});
  EXPECT_EQ(kind("F"), K_NOVALUE);
  EXPECT_EQ(kind("G"), K_MONADIC);
  EXPECT_EQ(uses("F"), 0);  // no value, no header: the entry is free again
  EXPECT_EQ(run("G 4"), "4\n4\n");
  EXPECT_EQ(run("∇G[0]G;T∇"), "");  // the same name stays
  EXPECT_EQ(kind("G"), K_NILADIC);
  lines({"∇H", "∇"});
  EXPECT_EQ(run("∇G[0]H∇").substr(0, 11), "DEFN ERROR\n");  // H has a value
  EXPECT_EQ(ws[istate] & IS_DEFN, IS_DEFN);
  lines({"∇"});
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, RenamingASuspendedFunctionDamagesItsFrame) {
  lines({"∇F;T", "÷0", "∇"});
  run("F");
  ASSERT_EQ(frames(), 1);
  EXPECT_EQ(run("∇F[0]G;T∇"), "SI DAMAGE\n");
  EXPECT_EQ(ws[curlno], -1);
  EXPECT_EQ(kind("F") & 0x7f, K_NOVALUE);
  EXPECT_EQ(kind("G"), K_NILADIC);
  clear_si();
  EXPECT_EQ(frames(), 0);
  EXPECT_EQ(uses("F"), 0);
  EXPECT_EQ(kind("T"), K_NOVALUE);
  EXPECT_EQ(run("G").substr(0, 13), "DOMAIN ERROR\n");
  clear_si();
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, DeletingListingAndTheCurrentNumberAfterADirective) {
  lines({"∇F", "1", "2", "3"});
  lines({"[∆2]"});
  EXPECT_EQ(ws[dfnlno], 0x30000u);  // n plus its increment
  EXPECT_EQ(numbers("F"), (std::vector<uint32_t>{0x10000, 0x30000}));
  EXPECT_EQ(run("[⎕3]"), "[3]    3\n      ∇\n");
  EXPECT_EQ(ws[dfnlno], 0x40000u);
  EXPECT_EQ(run("[1⎕]"), "[1]    1\n");
  EXPECT_EQ(ws[dfnlno], 0x10000u);
  EXPECT_EQ(run("[⎕][2]TWO"), "      ∇F\n[1]    1\n[3]    3\n      ∇\n");
  EXPECT_EQ(numbers("F"), (std::vector<uint32_t>{0x10000, 0x20000, 0x30000}));
  lines({"∇"});
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, OpeningALineForEditing) {
  lines({"∇F", "1", "2"});
  // [n⎕m]: the host is asked to edit with the cursor at column m, the prompt
  // and the line are shown, and the current number becomes n.
  EXPECT_EQ(run("[2⎕3]"), "[2]    2");
  EXPECT_EQ(ws.host<int16_t>(th::hostreq), th::REQ_EDIT);
  EXPECT_EQ(ws.host<uint32_t>(th::editcol), 3u);
  EXPECT_EQ(ws[dfnlno], 0x20000u);
  // The line comes back as the session shows it, prompt first, and replaces
  // line 2 (the host's read ends the request).
  ws.host<int16_t>(th::hostreq) = th::REQ_NONE;
  lines({"[2]    2+3"});
  EXPECT_EQ(run("[2⎕]"), "[2]    2+3\n");
  // The header is line 0; a line that does not exist only prompts.
  EXPECT_EQ(run("[0⎕1]"), "[0]   F");
  EXPECT_EQ(run("[9⎕1]"), "[9]   ");
  EXPECT_EQ(ws.host<int16_t>(th::hostreq), th::REQ_PROMPT);
  EXPECT_EQ(ws[dfnlno], 0x90000u);
  ws.host<int16_t>(th::hostreq) = th::REQ_NONE;
  // The column is a whole number.
  EXPECT_EQ(run("[2⎕1.5]").substr(0, 11), "DEFN ERROR\n");
  lines({"∇"});
  EXPECT_EQ(numbers("F"), (std::vector<uint32_t>{0x10000, 0x20000}));
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, ADefinitionActsOnTheGlobalValueOfALocalisedName) {
  lines({"∇F;G", "÷0", "∇"});
  run("F");
  ASSERT_EQ(frames(), 1);
  EXPECT_NE(gtglbl(ref_of("G"), ws), entry("G"));
  lines({"∇G", "7", "∇"});
  EXPECT_EQ(kind("G") & 0x7f, K_NOVALUE);  // the local G is untouched
  clear_si();
  EXPECT_EQ(kind("G"), K_NILADIC);
  EXPECT_EQ(run("G"), "7\n");
  EXPECT_HEAP_OK(ws);
}

TEST_F(Defn, EditingAPendentFunctionIsRefusedAndASuspendedOneIsDamaged) {
  lines({"∇F", "G", "∇", "∇G", "L:÷0", "∇"});
  run("F");
  ASSERT_EQ(frames(), 2);
  // F waits for G: it cannot be edited. G is suspended at the top.
  EXPECT_EQ(run("∇F∇").substr(0, 11), "DEFN ERROR\n");
  EXPECT_EQ(run("∇G[0.5]0∇"), "SI DAMAGE\n");  // the label moved to line 2
  EXPECT_EQ(int_of("L"), 2);
  EXPECT_EQ(ws[curlno], 1);
  EXPECT_EQ(run("∇G[∆2]∇"), "SI DAMAGE\n");  // the labelled line is gone
  EXPECT_EQ(ws[curlno], -1);
  clear_si();
  EXPECT_HEAP_OK(ws);
}

}  // namespace
}  // namespace zolt::test
