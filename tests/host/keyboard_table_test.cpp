// The built-in APL keyboard table: its size and layout, known keys, and the
// Option character of a key found by what it types.
#include "host/keyboard_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/utf8.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {
namespace {

uint8_t code(char32_t c) { return uint8_t(code_from_unicode(c)); }

std::string text_of(const KeyRecord& k) {
  std::string s;
  for (uint8_t c : k) append_utf8(s, c == 0 ? U'·' : char32_t(convert_to_unicode(c)));
  return s;
}

TEST(KeyboardTable, SizeAndKnownKeys) {
  const KeyboardTable& t = default_apl_kb_table();
  EXPECT_EQ(sizeof t, 474u);
  EXPECT_EQ(t.size(), 79u);
  // Plain, Shift, Caps Lock, Option, Option with Shift, with Caps Lock too.
  EXPECT_EQ(text_of(t[0]), "aAA⍺··");    // A
  EXPECT_EQ(text_of(t[15]), "rRR⍴··");   // R
  EXPECT_EQ(text_of(t[40]), "kKK'⍞⍞");   // K
  EXPECT_EQ(text_of(t[18]), "1!1¨⌶⌶");   // 1: Caps Lock leaves a digit alone
  EXPECT_EQ(text_of(t[33]), "[{[←⍇⍇");   // [
  EXPECT_EQ(text_of(t[50]), "`~`⋄⌻⌻");   // `
  EXPECT_EQ(text_of(t[10]), "······");   // the ISO key beside 1 gives nothing
  EXPECT_EQ(t[36][kKeyPlain], 13);       // Return
  EXPECT_EQ(t[76][kKeyOption], 13);      // the keypad's Enter
  EXPECT_EQ(t[51][kKeyPlain], code(8));  // Delete is a backspace
}

TEST(KeyboardTable, EveryCharacterKeyTypesADistinctCharacterOfTheSet) {
  // The 47 character keys of a US keyboard: each types a character of its
  // own plainly and with Shift, and what Option gives is in the character
  // set (a code with a Unicode character of its own).
  const KeyboardTable& t = default_apl_kb_table();
  std::set<uint8_t> typed, with_option;
  int keys = 0;
  for (int k = 0; k < 64; k++) {
    if (k == 36 || k == 48 || k == 49 || k == 51 || k == 53 || t[k][kKeyPlain] == 0) continue;
    keys++;
    EXPECT_TRUE(typed.insert(t[k][kKeyPlain]).second) << k;
    EXPECT_TRUE(typed.insert(t[k][kKeyShift]).second) << k;
    for (int p : {kKeyOption, kKeyOptionShift})
      if (t[k][p] != 0) {
        EXPECT_NE(_unicode_table[t[k][p]], 0) << k;
        EXPECT_TRUE(with_option.insert(t[k][p]).second) << k;
      }
  }
  EXPECT_EQ(keys, 47);
  // Every APL symbol of the set has a key.
  for (char32_t c : std::u32string(U"⍺⍵∊⍴⍳○∆∇⎕⍞⍎⍕⊂⊃∩∪⊥⊤←→↑↓⌈⌊¨¯≤≥≠∨×÷⍱⍲⍒⍋⌽⍉⊖⍟⌹⍝⍀⌿⋄⊢⊣⍪≡≢⍷⍸⍤⍥⌷⍙⌶⍫⍇⍈⍐⍗⌻⍂"))
    EXPECT_TRUE(with_option.count(code(c))) << uint32_t(c);
}

TEST(KeyboardTable, OptionCharacterOfWhatAKeyTypes) {
  const KeyboardTable& t = default_apl_kb_table();
  struct Case {
    char32_t typed, option;
  } cases[] = {
      {U'r', U'⍴'}, {U'i', U'⍳'}, {U'K', U'⍞'}, {U';', U'⍎'}, {U':', U'≡'}, {U'[', U'←'},
      {U'{', U'⍇'}, {U'-', U'×'}, {U'_', U'!'}, {U'*', U'⍟'},  // Shift 8, before the keypad's *
      {U'`', U'⋄'}, {U'?', U'⍂'},                               // Shift /, not Q's Option
  };
  for (const Case& c : cases) EXPECT_EQ(option_character(t, code(c.typed)), code(c.option)) << uint32_t(c.typed);
  // A key without an Option-with-Shift character, a character no key types
  // without Option, and nothing.
  EXPECT_EQ(option_character(t, code(U'R')), 0);
  EXPECT_EQ(option_character(t, code(U'⍴')), 0);
  EXPECT_EQ(option_character(t, 0), 0);
}

}  // namespace
}  // namespace zolt
