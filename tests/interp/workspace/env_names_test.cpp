// The environment's name queries: counts and sorted lists by class, an
// object's text, and fixing from edited text, with their refusals.
#include <gtest/gtest.h>

#include <string>

#include "host/translate.h"
#include "interp/kernel/ws.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/env_names.h"
#include "interp/workspace/si_commands.h"
#include "support/testkit.h"
#include "support/wskit.h"

namespace zolt::test {
namespace {

// UTF-8 text in the font code.
std::string font(std::string_view utf8) {
  std::string s;
  for (size_t i = 0; i < utf8.size();) {
    const uint8_t b = uint8_t(utf8[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    // The mask keeps the lead byte's payload bits. For ← (E2 86 90) n is 3 and the mask 0x0F,
    // leaving 2; the next two bytes add 6 and 0x10, which gives 0x2190.
    uint32_t cp = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n; k++) cp = cp << 6 | (uint8_t(utf8[i + k]) & 0x3F);
    i += n;
    // Two steps, Unicode to internal code and then to font code; ascii() undoes them in the
    // opposite order.
    s.push_back(char(fontout(convert_from_unicode(cp))));
  }
  return s;
}

// Font-code text as UTF-8 (13 kept as \r).
std::string ascii(const uint8_t* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; i++) {
    const uint8_t c = fontin(p[i]);
    // Code 13 is picked out before the table lookup, so line ends stay visible in the expected
    // strings.
    const uint32_t u = c == 13 ? '\r' : convert_to_unicode(c);
    if (u < 0x80) {
      s.push_back(char(u));
    } else if (u < 0x800) {
      s.push_back(char(0xC0 | (u >> 6)));
      s.push_back(char(0x80 | (u & 0x3F)));
    } else {
      // Three bytes reach up to 0xFFFF, the largest code this encodes.
      s.push_back(char(0xE0 | (u >> 12)));
      s.push_back(char(0x80 | ((u >> 6) & 0x3F)));
      s.push_back(char(0x80 | (u & 0x3F)));
    }
  }
  return s;
}

class EnvNames : public WsTest {};

TEST_F(EnvNames, CountsAndListsByClass) {
  // Starts at 7 so that the 0 below shows the count sets it even when it finds no name.
  uint32_t longest = 7;
  EXPECT_EQ(count_names(ws, ENC_FUNCTIONS, longest), 0u);
  EXPECT_EQ(longest, 0u);
  run_lines(w_, {"∇Z←ZETA X", "Z←X", "∇", "∇R←(F OPER) Y", "R←F Y", "∇", "1 ⎕FX 'Z←LOCKED' 'Z←1'",
                 "MAT←2 3⍴'ABCDEF'", "VEC←'ABC'", "NUM←2 2⍴1"});
  EXPECT_EQ(count_names(ws, ENC_FUNCTIONS, longest), 2u);  // the locked one is not listed
  // Four is the length of ZETA and OPER; LOCKED, with six letters, does not widen the list.
  EXPECT_EQ(longest, 4u);
  // Only MAT counts: VEC is a vector and NUM is numeric.
  EXPECT_EQ(count_names(ws, ENC_MATRICES, longest), 1u);
  EXPECT_EQ(longest, 3u);
  uint8_t buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(list_names(ws, ENC_FUNCTIONS, buf, sizeof buf, 0, 8), 0);
  EXPECT_EQ(buf[0], 'x');  // no rows: untouched
  // Two rows of eight fill the 16 bytes exactly. OPER comes first though ZETA was defined before
  // it, and short names are padded with blanks.
  EXPECT_EQ(list_names(ws, ENC_FUNCTIONS, buf, sizeof buf, 2, 8), 0);
  EXPECT_EQ(ascii(buf, 16), "OPER    ZETA    ");
  // Entry by entry: a locked function is of the class but not listable.
  int listable = 0, locked = 0;
  for (uint32_t i = 0; i < ws[wsf::nsyms]; i++) {
    uint32_t n;
    const uint8_t* name;
    // An answer of 4 is a name that can be listed. With 0 the name pointer tells a locked
    // function, where it is set, from an entry that is passed over.
    const int r = fetch_next_symbol(n, ENC_FUNCTIONS, i, name, ws);
    if (r == 4) ++listable;
    if (r == 0 && name != nullptr) ++locked;
  }
  EXPECT_EQ(listable, 2);
  EXPECT_EQ(locked, 1);
  // Rows beyond the buffer are not written.
  std::memset(buf, 'x', sizeof buf);
  // The size of 8 has room for one row of the two asked for, so byte 8, where the second would
  // start, keeps its x.
  EXPECT_EQ(list_names(ws, ENC_FUNCTIONS, buf, 8, 2, 8), 0);
  EXPECT_EQ(buf[8], 'x');
}

TEST_F(EnvNames, ObjectTextAndKind) {
  run_lines(w_, {"∇Z←ZETA X", "Z←X", "∇", "MAT←2 3⍴'AB    '", "VEC←'ABC'", "NOVAL←1", "⎕EX 'NOVAL'"});
  const uint8_t* text;
  uint32_t len;
  EXPECT_EQ(c_ent_get_object(ws, font("ZETA").c_str(), text, len), 0);
  EXPECT_EQ(ascii(text, len), "Z←ZETA X\rZ←X");
  EXPECT_EQ(c_ent_get_object(ws, font("MAT").c_str(), text, len), 1);
  // The matrix name comes first, then its rows without their trailing blanks, so the all-blank
  // second row leaves nothing after the last \r.
  EXPECT_EQ(ascii(text, len), "MAT\rAB\r");
  EXPECT_EQ(c_ent_get_object(ws, font("VEC").c_str(), text, len), -1);
  EXPECT_EQ(len, 0u);
  EXPECT_EQ(c_ent_get_object(ws, font("NEVER").c_str(), text, len), 0);
  // The answer 0 is also that of a function, so the null text is what marks a name not in use.
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(c_ent_get_object(ws, "", text, len), -1);
  // A name of 40 characters is cut to the field's 31.
  EXPECT_EQ(c_ent_get_object(ws, font(std::string(40, 'Q')).c_str(), text, len), 0);
}

TEST_F(EnvNames, FixingFromText) {
  uint32_t first;
  EXPECT_EQ(put_object(ws, "", 0, first, font("Z←TWICE X\nZ←2×X").c_str()), 0);
  // The length of the header line Z←TWICE X, nine characters of one byte each in the font code.
  EXPECT_EQ(first, 9u);
  EXPECT_EQ(run_lines(w_, {"TWICE 4"}), "8\n");
  EXPECT_EQ(put_object(ws, font("TXT").c_str(), 1, first, font("AB\r\nCDE").c_str()), 0);
  // CR LF counts as one line end, and AB is padded to the three columns of CDE.
  EXPECT_EQ(run_lines(w_, {"⍴TXT"}), "2 3\n");
  EXPECT_EQ(put_object(ws, font("1X").c_str(), 1, first, font("AB").c_str()), 12);
  EXPECT_EQ(put_object(ws, "", 0, first, font("   ").c_str()), 20);
  // Leaves the definition of FOO open, and fixing is refused with 112 while it is.
  run_lines(w_, {"∇FOO"});
  EXPECT_EQ(put_object(ws, "", 0, first, font("Z←G").c_str()), 112);
}

TEST_F(EnvNames, StateIndicatorText) {
  // FOO stops at its division by zero inside the call from BAR, so both stay on the state
  // indicator.
  run_lines(w_, {"∇FOO", "1÷0", "∇", "∇BAR", "FOO", "∇", "BAR"});
  const wsoff t = get_state_indicator(ws, 0x7FFFFFFF, 0);
  ASSERT_NE(t, 0u);
  const uint8_t* p = ws.p(t);
  std::string s;
  for (; *p != 0; p++) s.push_back(*p == 13 ? '\n' : char(convert_to_unicode(*p)));
  EXPECT_EQ(s, "FOO[1] *        \nBAR[1]  \n");
  // The second text lies at the same offset as the first, so the first has to be copied into s
  // before this call.
  EXPECT_EQ(get_state_indicator(ws, 1, 4), t);
  // Read without conversion, the capitals of FOO show as small letters, since their internal codes
  // are those of ASCII lower case.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(ws.p(t)), 3), "foo");  // the top entry, its statement after it
}

}  // namespace
}  // namespace zolt::test
