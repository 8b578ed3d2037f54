// ⎕FX and ⎕CR: the three text forms, round trips, failing lines that keep
// the previous definition, locking, and the argument checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "interp/kernel/argument.h"
#include "interp/kernel/defined_fn.h"
#include "interp/kernel/errors.h"
#include "interp/kernel/resume.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/sysvars.h"
#include "interp/kernel/tokline.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/fix.h"
#include "support/defnkit.h"

namespace zolt::test {
namespace {

using namespace wsf;

// Fixes and lists functions in two ways: by pushing argument objects and calling the handlers
// directly, and by running APL lines through run(). The fixture's helpers leave objects on the
// workspace stack, and fx() and cr() go through call(), which picks up the arguments and gives
// back the offset of the result. A left argument must therefore be pushed before the right one.
// Refused arguments surface as ParserResume with the error number in errnum. The last test reads
// names with sffn in a workspace of its own, without this fixture.
class Fix : public DefnTest {
 protected:
  // A character matrix of the rows, padded with blanks, pushed on the stack.
  wsoff matrix(const std::vector<std::string>& rows) {
    size_t width = 0;
    std::vector<itext> r;
    for (const auto& s : rows) {
      // The width is measured after apl(), which gives one element per APL character, so Z←F X;T
      // counts as 7 columns although its UTF-8 form is longer.
      r.push_back(apl(s));
      width = std::max(width, r.back().size());
    }
    std::string flat;
    for (auto& x : r) {
      x.resize(width, 32);
      flat.append(x.begin(), x.end());
    }
    return make_chr(ws, flat, {uint32_t(rows.size()), uint32_t(width)});
  }
  wsoff text(const std::string& s) {
    const itext t = apl(s);
    return make_chr(ws, std::string(t.begin(), t.end()));
  }
  // Calls a handler with the right argument on the stack top (and the left
  // one below it); returns the result object.
  wsoff call(int (*monadic)(Ws&), int (*dyadic)(Ws&), bool with_left) {
    xopafx(AM_NOTEST, argr, ws[stktop], ws);
    if (with_left) {
      // The entry pushed earlier lies at the higher offset, so the left argument is one entry size
      // above the stack top.
      xopafx(AM_NOTEST, argl, ws[stktop] + ent::SIZE, ws);
      EXPECT_EQ(dyadic(ws), 2);
    } else {
      EXPECT_EQ(monadic(ws), 2);
    }
    // The stack top is read again after the handler, because that is where it leaves its result.
    return ent_value(ws, ws[stktop]);
  }
  wsoff fx(bool with_left = false) { return call(sffx_monadic, sffx_dyadic, with_left); }
  wsoff cr(bool with_left = false) { return call(sfcr_monadic, sfcr_dyadic, with_left); }
  std::string chars(wsoff o) {
    // Starting from 1 makes a scalar count as one character, while a zero dimension makes the text
    // empty.
    uint32_t n = 1;
    for (uint32_t i = 0; i < obj_rank(ws, o); i++) n *= obj_dim(ws, o, i);
    const uint8_t* p = ws.p(obj_data(ws, o));
    return uni(std::string(p, p + n));
  }
  std::vector<uint32_t> shape(wsoff o) {
    std::vector<uint32_t> s;
    for (uint32_t i = 0; i < obj_rank(ws, o); i++) s.push_back(obj_dim(ws, o, i));
    return s;
  }
  int lines_of(std::string_view fn) {
    int n = 0;
    // The walk starts at the link held in the function's own value, so the header is not counted,
    // and a zero link ends it.
    for (wsoff l = ws.u32(value(fn) + tl::next); l != 0; l = ws.u32(l + tl::next)) ++n;
    return n;
  }
};

TEST_F(Fix, EachTextFormFixesAFunctionAndGivesItsName) {
  matrix({"Z←F X;T", "Z←X", "T←1"});
  EXPECT_EQ(chars(fx()), "F");
  EXPECT_EQ(kind("F"), K_MONADIC);
  EXPECT_EQ(lines_of("F"), 2);

  text("G\rA\r\rB\r");  // an empty line stores nothing; a last return ends the text
  EXPECT_EQ(chars(fx()), "G");
  EXPECT_EQ(kind("G"), K_NILADIC);
  EXPECT_EQ(lines_of("G"), 2);

  EXPECT_EQ(run("⎕FX 'A H B' 'A+B' '5'"), "H\n");  // a character scalar is a line too
  EXPECT_EQ(kind("H"), K_DYADIC);
  EXPECT_EQ(lines_of("H"), 2);
  EXPECT_EQ(run("2 H 3"), "5\n5\n");
  EXPECT_EQ(run("⎕FX 'K' 1"), "2\n");  // an item that is not text ends it
  // The mask drops the high bit of the kind, so the check holds whether or not that bit is set.
  EXPECT_EQ(kind("K") & 0x7f, K_NOVALUE);
  EXPECT_EQ(ws[istate] & (IS_DEFN | IS_NADECL), 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Fix, ListingsFixBackToTheSameFunctionInEveryForm) {
  lines({"∇Z←L F R;A", "L+R", "M:⍝ note", ":If 1 ⋄ R ⋄ :EndIf", "∇"});
  text("F");
  const wsoff before = cr();
  const std::string listing = chars(before);
  // Four lines, as wide as the longest, :If 1 ⋄ R ⋄ :EndIf, which has 18 characters.
  EXPECT_EQ(shape(before), (std::vector<uint32_t>{4, 18}));
  // substr counts UTF-8 bytes: the 18 columns of the first row take 20 bytes, because ← needs
  // three.
  EXPECT_EQ(listing.substr(0, 20), "Z←L F R;A         ");
  for (int code = 0; code <= 2; code++) {
    SCOPED_TRACE(code);
    make_int_scalar(ws, code);
    text("F");
    const wsoff form = cr(true);
    if (code == 1) {
      EXPECT_EQ(chars(form), "Z←L F R;A\nL+R\nM:⍝ note\n:If 1 ⋄ R ⋄ :EndIf");
    }
    if (code == 2) {
      ASSERT_EQ(ws.u8(form + obj::type), T_NEST);
      ASSERT_EQ(shape(form), std::vector<uint32_t>{4});
      // Items are held as 4-byte offsets relative to the nested object itself, so the second one
      // is found at data + 4 and added to form.
      const wsoff item = form + ws.u32(obj_data(ws, form) + 4);
      EXPECT_EQ(chars(item), "L+R");
    }
    // The listing cr() left on the stack top is the argument here, so nothing may be pushed
    // between the two calls.
    EXPECT_EQ(chars(fx()), "F");
    text("F");
    EXPECT_EQ(chars(cr()), listing);
  }
  EXPECT_HEAP_OK(ws);
}

TEST_F(Fix, AFailingLineGivesItsIndexAndKeepsThePreviousDefinition) {
  lines({"∇F", "1", "∇"});
  const wsoff fn = value("F");
  const uint16_t fuses = uses("F");
  // The row at index 1 fails, so the answer is ⎕IO + 1 and the row after it does not matter.
  matrix({"F", "[3]X", "2"});
  wsoff r = fx();
  EXPECT_EQ(ws.u8(r + obj::type), T_INT);
  EXPECT_EQ(obj_rank(ws, r), 0u);
  EXPECT_EQ(ws.i32(obj_data(ws, r)), 2);  // ⎕IO + 1
  EXPECT_EQ(value("F"), fn);
  EXPECT_EQ(kind("F"), K_NILADIC);
  EXPECT_EQ(uses("F"), fuses);
  EXPECT_EQ(run("F"), "1\n");

  // Sets ⎕IO to 0 straight in its 16-byte symbol entry, so the failing second row is now reported
  // as 1. It is put back below because the later expectations count from 1.
  ws.w32(symtab + 16 * SV_IO + se::value, 0);
  matrix({"F", "∇"});
  EXPECT_EQ(ws.i32(obj_data(ws, fx())), 1);
  ws.w32(symtab + 16 * SV_IO + se::value, 1);

  set_int("X", 3);
  matrix({"X", "1"});  // a variable's name
  EXPECT_EQ(ws.i32(obj_data(ws, fx())), 1);
  EXPECT_EQ(kind("X"), K_VAR);

  matrix({"NEW", "2", "[", "4"});  // a new name fails: no value is left
  EXPECT_EQ(ws.i32(obj_data(ws, fx())), 3);
  EXPECT_EQ(kind("NEW") & 0x7f, K_NOVALUE);
  EXPECT_EQ(uses("NEW"), 0);

  // Blank text holds no function name, so the header line itself is the one reported.
  text(" ");
  EXPECT_EQ(ws.i32(obj_data(ws, fx())), 1);
  EXPECT_EQ(ws[istate] & (IS_DEFN | IS_NADECL), 0);
  EXPECT_EQ(ws[dfnstate], 0);
  EXPECT_HEAP_OK(ws);
}

TEST_F(Fix, ARunningFunctionIsNotReplaced) {
  // F tries to replace itself while it runs; the refusal is reported against the header, hence 1,
  // and the value's offset stays the same.
  lines({"∇F", "⎕FX 'F' '22'", "∇"});
  const wsoff fn = value("F");
  EXPECT_EQ(run("F"), "1\n");
  EXPECT_EQ(value("F"), fn);
  EXPECT_EQ(run("⎕FX 'G' '⎕FX ''F'' ''22'''"), "G\n");
  EXPECT_EQ(run("G"), "F\n");  // F was not running
  EXPECT_EQ(run("F"), "22\n");
  EXPECT_HEAP_OK(ws);
}

TEST_F(Fix, LockingAndTheLeftArgument) {
  make_int_scalar(ws, 1);
  matrix({"F", "1"});
  EXPECT_EQ(chars(fx(true)), "F");
  text("F");
  wsoff r = cr();
  // A locked function can still be named, but its listing is an empty matrix, the same as for a
  // name that is no function.
  EXPECT_EQ(shape(r), (std::vector<uint32_t>{0, 0}));
  make_int(ws, {1, 0, 0, 0});
  matrix({"G", "1"});
  fx(true);
  EXPECT_TRUE(ws.u8(value("G") + obj::flags) & fnobj::F_LOCKED);
  make_int(ws, {0});
  matrix({"H", "1"});
  fx(true);
  EXPECT_FALSE(ws.u8(value("H") + obj::flags) & fnobj::F_LOCKED);

  const struct {
    std::vector<int32_t> left;
    std::vector<uint32_t> shape;
    // The 2 by 2 case holds the same four numbers that were accepted above as a vector, so only
    // its rank is at fault.
    int err;
  } bad[] = {{{1, 0}, {}, E_LENGTH}, {{2}, {}, E_DOMAIN}, {{1, 0, 0, 0}, {2, 2}, E_RANK}};
  for (const auto& b : bad) {
    make_int(ws, b.left, b.shape);
    matrix({"K", "1"});
    EXPECT_THROW(fx(true), ParserResume);
    EXPECT_EQ(ws[errnum], b.err);
  }
  text("A");
  matrix({"K", "1"});
  EXPECT_THROW(fx(true), ParserResume);
  EXPECT_EQ(ws[errnum], E_DOMAIN);
  make_int(ws, {1, 2});
  EXPECT_THROW(fx(), ParserResume);  // numbers to fix
  EXPECT_EQ(ws[errnum], E_DOMAIN);
  make_chr(ws, "ABCDEFGH", {2, 2, 2});
  EXPECT_THROW(fx(), ParserResume);
  EXPECT_EQ(ws[errnum], E_RANK);
  // None of the refused calls above may have given K a definition.
  EXPECT_EQ(kind("K") & 0x7f, K_NOVALUE);
}

TEST_F(Fix, ListingsOfWhatIsNotAFunctionAreEmpty) {
  set_int("X", 1);
  const struct {
    int code;  // -1: monadic
    std::vector<uint32_t> shape;
  } cases[] = {{-1, {0, 0}}, {0, {0, 0}}, {1, {0}}, {2, {0}}};
  for (const auto& c : cases) {
    // A variable, an unknown name and text that is not a single name all give an empty character
    // result, not an error; the left argument only decides between a matrix and a vector.
    for (const char* name : {"X", "NOSUCH", "", "A B", "1X"}) {
      if (c.code >= 0) make_int_scalar(ws, c.code);
      text(name);
      const wsoff r = cr(c.code >= 0);
      EXPECT_EQ(ws.u8(r + obj::type), T_CHR) << name;
      EXPECT_EQ(shape(r), c.shape) << name << " " << c.code;
    }
  }
  // A number as the right argument also gives the empty matrix, whereas a character matrix is
  // refused for its rank.
  make_int_scalar(ws, 42);
  EXPECT_EQ(shape(cr()), (std::vector<uint32_t>{0, 0}));
  matrix({"X"});
  EXPECT_THROW(cr(), ParserResume);
  EXPECT_EQ(ws[errnum], E_RANK);
  make_int_scalar(ws, 3);
  text("X");
  EXPECT_THROW(cr(true), ParserResume);
  EXPECT_EQ(ws[errnum], E_DOMAIN);
  EXPECT_EQ(run("1 2 ⎕CR 'X'").substr(0, 11), "RANK ERROR\n");
  EXPECT_EQ(run("3 ⎕CR 'X'").substr(0, 13), "DOMAIN ERROR\n");
  EXPECT_EQ(run("'A' ⎕CR 'X'").substr(0, 13), "DOMAIN ERROR\n");
}

TEST(FixNames, ANameReadFromText) {
  Workspace w;
  Ws& ws = w.ws();
  // Entered beforehand so that ABC is found, which gives 8; a well-formed name without an entry
  // gives 4, and text that is no name gives 0. Surrounding blanks are not counted in the length,
  // and the 31-character name is cut to 30.
  symbol_for(apl("ABC"), ws);
  const struct {
    const char* text;
    int result;
    uint32_t len;
  } cases[] = {{" ABC ", 8, 3}, {"ABD", 4, 3}, {"A B", 0, 0},          {"", 0, 0},
               {"   ", 0, 0},    {"1A", 0, 0}, {"A_¯1∆⍙", 4, 6},       {"⎕IO", 0, 0},
               {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", 4, 30}};
  for (const auto& c : cases) {
    const itext t = apl(c.text);
    wsoff entry = 0;
    uint32_t len = 0;
    EXPECT_EQ(sffn({t.data(), t.size()}, entry, len, ws), c.result) << c.text;
    // The length is compared only when a name was read.
    if (c.result) {
      EXPECT_EQ(len, c.len) << c.text;
    }
  }
}

}  // namespace
}  // namespace zolt::test
