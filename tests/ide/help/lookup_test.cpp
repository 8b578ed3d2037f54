// Looking words up in the help tables, as typed or taken from a text window.
#include <gtest/gtest.h>

#include "ide/help/lookup.h"
#include "ide/help/test_support.h"

namespace zolt {
namespace {

using testing_help::font;

struct LookupCase {
  const char* word;   // UTF-8, looked up in the font code
  const char* title;  // null: nothing found
  const char* page;
};

TEST(HelpLookup, TableOfCases) {
  const LookupCase cases[] = {
      {"⎕A", "Alphabet, Upper Case", "ch_020_070_010"},
      {"⎕a", "Alphabet, Lower Case", "ch_020_070_020"},
      {"⎕wi", "Windowing interface", "ch_020_070_875"},
      {"⎕WI", "Windowing interface", "ch_020_070_875"},
      {"⎕ucs", "Convert to/from Unicode", "ch_020_070_822"},
      {"⎕NOSUCH", nullptr, nullptr},
      {")load", "Load workspace", "ch_020_060_160"},
      {")LOAD", "Load workspace", "ch_020_060_160"},
      {":if", "Start conditional block", "ch_020_010_047"},
      {":EndFor", "End of FOR loop", "ch_020_010_047"},
      {")", nullptr, nullptr},
      {":", nullptr, nullptr},
      {")NOSUCH", nullptr, nullptr},
      {"'button", "Button object", "ch_030_020_040"},
      {"'Button'", "Button object", "ch_030_020_040"},
      {"'BUTTON'", "Button object", "ch_030_020_040"},
      {"'List", "List object", "ch_030_020_168"},
      {"'list'", "List object", "ch_030_020_168"},
      {"'caption'", "caption property", "ch_030_030_1300"},
      {"'onClick'", "onClick callback", "ch_030_050_0400"},
      {"'nosuch'", nullptr, nullptr},
      {"'1abc", nullptr, nullptr},
      {"+", "Conjugate", "ch_020_020_010"},
      {"⍕", "Format", "ch_020_020_680"},
      {"⍳", "Index list", "ch_020_020_150"},
      {"⍀", "1st axis scan", "ch_020_020_830"},
      {"]", "Axis", "ch_020_020_910"},
      {"←", "Assign", "ch_020_010_110"},
      {"→", "Branch", "ch_020_010_043"},
      {"⎕", "Quad input", "ch_020_020_760"},
      {"ab", nullptr, nullptr},
      {"a", nullptr, nullptr},
      {"Z", nullptr, nullptr},
      {"∆", nullptr, nullptr},
      {"++", nullptr, nullptr},
      {"", nullptr, nullptr},
      {"   ", nullptr, nullptr},
      {"  ⎕FMT more text", "Format", "ch_020_070_315"},
      {"   ⍳", "Index list", "ch_020_020_150"},
      {"⍳ 5", "Index list", "ch_020_020_150"},
  };
  for (const LookupCase& c : cases) {
    const std::optional<HelpEntry> e = GetHelpIndex(font(c.word));
    if (!c.title) {
      EXPECT_FALSE(e) << c.word << " found " << (e ? e->title : "");
      continue;
    }
    ASSERT_TRUE(e) << c.word;
    EXPECT_EQ(e->title, c.title) << c.word;
    EXPECT_EQ(e->page, c.page) << c.word;
  }
}

// The word is cut after 30 characters, before anything is compared: a key
// within them is found; no longer word (every key being shorter) is, nor
// read past its cut, however long.
TEST(HelpLookup, ThirtyCharacterCut) {
  const std::string name = "'conversionerrorvalue'";  // 22 characters
  EXPECT_TRUE(GetHelpIndex(name + std::string(100, ' ') + "x"));
  EXPECT_TRUE(GetHelpIndex(std::string(8, ' ') + name));
  // Ten quotes after the name: the cut leaves nine, of which one is removed.
  EXPECT_FALSE(GetHelpIndex("'conversionerrorvalue" + std::string(10, '\'') + "'"));
  EXPECT_FALSE(GetHelpIndex(font("⎕") + std::string(29, 'A') + "A"));
  const std::string huge(100000, 'x');
  EXPECT_FALSE(GetHelpIndex(huge));
  EXPECT_FALSE(GetHelpIndex("'" + huge));
  EXPECT_FALSE(GetHelpIndex(font(")") + huge));
}

}  // namespace
}  // namespace zolt
