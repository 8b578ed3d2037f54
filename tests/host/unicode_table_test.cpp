// The internal-code-to-Unicode table and UTF-8.
#include <gtest/gtest.h>

#include "interp/sysfn/unicode_table.h"
#include "host/utf8.h"

namespace zolt {
namespace {

TEST(UnicodeTable, RowsAndBothDirections) {
  ASSERT_EQ(_unicode_table.size(), 256u);
  EXPECT_EQ(_unicode_table[76], 0x2395);   // ⎕
  EXPECT_EQ(_unicode_table[96], 0x22C4);   // ⋄
  EXPECT_EQ(_unicode_table[97], 0x0041);   // A
  EXPECT_EQ(_unicode_table[251], 0x2359);  // ⍙
  EXPECT_EQ(_unicode_table[253], 0x20AC);  // €
  for (int c : {0, 128, 215, 222, 223, 224, 254}) EXPECT_EQ(convert_to_unicode(uint8_t(c)), 32u) << c;

  EXPECT_EQ(convert_from_unicode(9), 137);  // the tab, not the glyph at 9
  EXPECT_EQ(convert_from_unicode(13), 13);  // the lower of two codes
  EXPECT_EQ(convert_from_unicode(8364), 253);
  EXPECT_EQ(convert_from_unicode(65), 97);
  EXPECT_EQ(convert_from_unicode(9647), 76);  // an alias of the quad
  EXPECT_EQ(convert_from_unicode(12345), 81);
  for (int c = 1; c < 256; c++) {
    if (_unicode_table[c] == 0) continue;
    EXPECT_EQ(convert_to_unicode(convert_from_unicode(_unicode_table[c])), _unicode_table[c]) << c;
  }
}

// The code of every code point up to past the planes in use, taken from the
// table made once, is what a search gives: the lowest code whose entry it
// is, else the alias's code, else -1.
TEST(UnicodeTable, CodeOfEveryCodePointIsTheSearchsAnswer) {
  const std::pair<uint32_t, int> aliases[] = {
      {166, 77},   {945, 65},   {946, 220},  {949, 69},   {953, 73},   {961, 82},
      {969, 87},   {8211, 95},  {8217, 75},  {8220, 160}, {8221, 160}, {8232, 13},
      {8233, 13},  {8254, 64},  {8260, 47},  {8722, 95},  {8725, 47},  {8739, 77},
      {8743, 41},  {8764, 84},  {8902, 80},  {9647, 76},  {9674, 96},
  };
  for (uint32_t cp = 0; cp < 0x30000; cp++) {
    int want = -1;
    for (int i = 0; i < 256 && want < 0; i++)
      if (_unicode_table[size_t(i)] == cp) want = i;
    for (auto [a, code] : aliases)
      if (want < 0 && a == cp) want = code;
    ASSERT_EQ(code_from_unicode(cp), want) << cp;
  }
  EXPECT_EQ(code_from_unicode(0xFFFFFFFF), -1);
}

// What is typed, pasted or read as a line is the set's own character or
// another form of an APL symbol; anything else is refused (a look-alike of
// another letter too), and named by its code point.
TEST(UnicodeTable, TypedCharactersAreTheSetsOwnOrAnotherFormOfASymbol) {
  const std::pair<uint32_t, int> cases[] = {
      {'a', 225},   {0x2373, 73},  {0x2227, 41}, {0x25CA, 96}, {0x03B1, 65}, {0x03C1, 82},
      {0x2019, 75}, {0x236C, -1},  {0x2713, -1}, {0x03B2, -1}, {0x65E5, -1}, {0xFFFD, -1},
  };
  for (auto [cp, code] : cases) EXPECT_EQ(code_of_typed(cp), code) << cp;
  // Read (⎕UCS, files), β stands for ß all the same.
  EXPECT_EQ(convert_from_unicode(0x03B2), 220);
  EXPECT_EQ(unknown_character_text(0x236C), "UNKNOWN CHARACTER U+236C");
  EXPECT_EQ(unknown_character_text(0x1F600), "UNKNOWN CHARACTER U+1F600");
}

TEST(Utf8, RoundTripAndMalformedInput) {
  const std::u32string cps = {0x41, 0xAF, 0x2395, 0x1F600};
  std::string s;
  for (char32_t c : cps) append_utf8(s, c);
  EXPECT_EQ(s, "A¯⎕\xF0\x9F\x98\x80");
  EXPECT_EQ(decode_utf8(s), cps);
  EXPECT_EQ(decode_utf8("\xC0\x80x\xE2\x8C"), (std::u32string{0xFFFD, 0xFFFD, 'x', 0xFFFD, 0xFFFD}));
}

// Text from elsewhere shown as one line: bounded in bytes, never cut inside
// a character, every control character a blank, malformed bytes made sound.
TEST(Utf8, OneLineToShow) {
  struct Case {
    std::string text;
    size_t bytes;
    std::string line;
  };
  const Case cases[] = {
      {"unknown property: captoin", 1024, "unknown property: captoin"},
      {"a\nb\r\nc", 1024, "a b  c"},
      {"\x1b]52;c;aGk=\a\x1b[2J\x7f", 1024, " ]52;c;aGk=  [2J "},
      {std::string(4096, '\n'), 1024, std::string(1024, ' ')},
      {"⎕⎕⎕", 7, "⎕⎕"},  // 3 bytes each
      {"ab\xC0z", 1024, "ab\xEF\xBF\xBDz"},
      {"", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(utf8_one_line(c.text, c.bytes), c.line) << c.text;
}

}  // namespace
}  // namespace zolt
