// The variable details text of values made in a workspace: type lines,
// column limits and widths of both forms, number texts with the high minus,
// nested and mixed items, overlays, and images it must refuse.
#include "ide/workspace_tools/variable_details.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/translate.h"
#include "host/utf8.h"
#include "interp/kernel/symtab.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/unicode_table.h"
#include "support/apltext.h"
#include "support/testkit.h"
#include "support/wskit.h"

namespace zolt::test {
namespace {

class VariableDetailsText : public WsTest {
 protected:
  // The value image of a variable, from its state word.
  std::vector<uint8_t> image_of_var(std::string_view name) {
    const itext n = apl(name);
    std::memcpy(ws.p(wsf::fmtbuf), n.data(), n.size());
    wsoff freeslot, entry;
    EXPECT_EQ(symfnd(freeslot, entry, uint32_t(n.size()), ws), 0) << name;
    const wsoff v = ws.u32(symabs(entry) + se::value);
    return std::vector<uint8_t>(ws.p(v), ws.p(v) + obj_size(ws, v));
  }
  // The three texts in UTF-8, CR LF as they are; "none" when refused.
  static std::string utf8(const std::string& font) {
    std::string s;
    for (char c : font) {
      if (c == '\r' || c == '\n')
        s += c;
      else
        append_utf8(s, convert_to_unicode(fontin(uint8_t(c))));
    }
    return s;
  }
  struct Texts {
    std::string type, value, size;
  };
  Texts details(std::string_view expr, bool full = false) {
    run_lines(w_, {"V←" + std::string(expr)});
    const std::vector<uint8_t> image = image_of_var("V");
    const auto d = GetVariableDetailsText(image, full);
    if (!d) return {"none", "", ""};
    return {utf8(d->type_line), utf8(d->value_text), utf8(d->size_line)};
  }
};

TEST_F(VariableDetailsText, ShortForm) {
  struct Case {
    std::string_view expr;
    const char* type;
    const char* value;
    const char* size;
  };
  const std::string row30(30, 'x');
  const std::string rows = (row30 + " \r\n") + (row30 + " \r\n") + (row30 + " \r\n") + (row30 + " \r\n") +
                           (row30 + " \r\n") + "...\r\n";
  const Case cases[] = {
      {"42", "Integer scalar ", "42  \r\n", "1 element, total size 16 bytes"},
      {"0⍴5", "Integer vector, length 0", "", "Empty, total size 16 bytes"},
      {"10 30⍴'x'", "Character matrix, dimensions 10×30", rows.c_str(), "300 elements, total size 320 bytes"},
      {"⍳25",
       "Integer vector, length 25",
       "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20  ...\r\n",
       "25 elements, total size 116 bytes"},
      {"¯1.5E¯7", "Float scalar ", "¯1.5E¯07  \r\n", "1 element, total size 20 bytes"},
      {"(1 2 3)(4 5)", "Nested vector, length 2", "<IntVector> <IntVector>  \r\n", nullptr},
      {"1 'a' 2.5", "Mixed vector, length 3", "1 a 2.5  \r\n", nullptr},
      {"1 0 1", "Binary vector, length 3", "1 0 1  \r\n", "3 elements, total size 20 bytes"},
      {"'ab',⎕TC[2],'c'", "Character vector, length 4", "ab c \r\n", nullptr},
      {"2 3 4⍴⍳24",
       "Integer array, dimensions 2×3×4",
       " 1  2  3  4  \r\n 5  6  7  8  \r\n 9 10 11 12  \r\n...\r\n",
       "24 elements, total size 120 bytes"},
      {"2 2⍴'a' (1 2) 3 (2 2 2⍴0)",
       "Nested matrix, dimensions 2×2",
       "          a <IntVector>  \r\n          3 <BinRank3>   \r\n",
       nullptr},
      // The numbers of this strand are floats: the widest "%f" text
      // (-3.000000) sets the width of every column.
      {"2 2⍴1 2.5 ¯3 'z'",
       "Mixed matrix, dimensions 2×2",
       "        1       2.5  \r\n       ¯3         z  \r\n",
       nullptr},
  };
  for (const Case& c : cases) {
    const Texts t = details(c.expr);
    EXPECT_EQ(t.type, c.type) << c.expr;
    EXPECT_EQ(t.value, c.value) << c.expr;
    if (c.size) {
      EXPECT_EQ(t.size, c.size) << c.expr;
    }
  }
}

TEST_F(VariableDetailsText, ColumnsShownByWidth) {
  // 3 × 40 of two-digit numbers: 20 columns (20 × 2 is within 50); three
  // digits: 16 (50 ÷ 3).
  for (const auto& [expr, shown] : {std::pair{"3 40⍴10+⍳40", 20}, std::pair{"3 40⍴100+⍳40", 16}}) {
    const Texts t = details(expr);
    const std::string first = t.value.substr(0, t.value.find("\r\n"));
    const size_t w = std::string(expr).find("100") != std::string::npos ? 3 : 2;
    EXPECT_EQ(first.size(), shown * (w + 1) + 1 + 3) << expr << ": " << first;
    EXPECT_EQ(first.substr(first.size() - 4), " ...") << expr;
    EXPECT_EQ(t.type, "Integer matrix, dimensions 3×40");
  }
  // The long form shows up to 500 rows and more columns.
  const Texts t = details("10 30⍴'x'", true);
  EXPECT_EQ(t.value.find("..."), std::string::npos);
  EXPECT_EQ(t.value.size(), 10u * 33);
  EXPECT_EQ(details("3 40⍴100+⍳40", true).value.find("..."), std::string::npos);
}

TEST_F(VariableDetailsText, OverlaysAndRefusals) {
  run_lines(w_, {"X←1 2 3", "O←0 ⎕OV 'X'"});
  std::vector<uint8_t> image = image_of_var("O");
  auto d = GetVariableDetailsText(image, false);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->type_line, "Overlay");
  EXPECT_EQ(d->value_text, "");
  EXPECT_EQ(d->size_line, "Total size " + std::to_string(image.size()) + " bytes");

  run_lines(w_, {"V←2 3⍴⍳6", "N←1 (2 3)"});
  image = image_of_var("V");
  ASSERT_TRUE(GetVariableDetailsText(image, false));
  // A rank above 63; an image cut short of its data; a nested item whose
  // offset points outside the image.
  std::vector<uint8_t> bad = image;
  bad[10] = 0;
  bad[11] = 1;  // rank 64
  EXPECT_FALSE(GetVariableDetailsText(bad, false));
  bad[10] = 253;
  bad[11] = 0;
  EXPECT_FALSE(GetVariableDetailsText(bad, false));
  EXPECT_FALSE(GetVariableDetailsText(std::span(image).first(image.size() - 8), false));
  EXPECT_FALSE(GetVariableDetailsText(std::span(image).first(8), false));
  bad = image_of_var("N");
  const uint32_t far = 1u << 30;
  std::memcpy(bad.data() + 20, &far, 4);
  EXPECT_FALSE(GetVariableDetailsText(bad, false));
  // A type without a description.
  bad = image;
  bad[8] = 19;
  EXPECT_FALSE(GetVariableDetailsText(bad, false));
}

}  // namespace
}  // namespace zolt::test
