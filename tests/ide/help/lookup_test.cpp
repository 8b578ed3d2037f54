// Looking words up in the help tables, as typed or taken from a text window.
#include <gtest/gtest.h>

#include "ide/help/lookup.h"
#include "ide/help/qwi_names.h"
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
      // Names the first table lacks: a synonym, and names without a row.
      {"'maskcolour'", "maskcolour property", "ch_030_030_6300"},
      {"'Media'", "Media object", "ch_030_020_187"},
      {"'onRowSized'", "onRowSized callback", "ch_030_050_5700"},
      {"'PAGESETUP'", "Pagesetup method", "ch_030_040_9200"},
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

// A symbol with several rows answers by its use in its line: the text to
// its left (a value: dyadic; a function: an operator's operand) and an
// arrow after it.
TEST(HelpLookup, ASymbolsUseChoosesItsRow) {
  struct UseCase {
    const char* line;  // UTF-8; the symbol is the first one marked by at
    size_t at;         // its index in characters
    const char* title;
  };
  const UseCase cases[] = {
      {"⍴X", 0, "Shape of"},
      {"2 3⍴X", 3, "Reshape"},
      {"A ⍴ B", 2, "Reshape"},
      {"(2 3)⍴⍳6", 5, "Reshape"},
      {"X[1]⍴Y", 4, "Reshape"},
      {"'abc'⍴Y", 5, "Reshape"},
      {"Z←⍴X", 2, "Shape of"},
      {"(⍴X)", 1, "Shape of"},
      {"×/⍴X", 2, "Shape of"},
      {"-X", 0, "Negate"},
      {"A-B", 1, "Subtract"},
      {"⍕X", 0, "Format"},
      {"5 2⍕X", 3, "Format by specification"},
      {"'55.55'⍕X", 7, "Format by example"},
      {"+/X", 1, "Reduce"},
      {"1 0 1/X", 5, "Compress, Replicate"},
      {"+\\X", 1, "Scan"},
      {"1 0 1\\X", 5, "Expand"},
      {"⎕←1", 0, "Quad output"},
      {"X←⎕", 2, "Quad input"},
      {"⍞←'a'", 0, "Quote-Quad output"},
      {"⍳5", 0, "Index list"},
      {"A⍳B", 1, "Index of"},
  };
  for (const UseCase& c : cases) {
    const std::string line = font(c.line);
    const SymbolUse use = SymbolUseAt(line, c.at);
    const std::optional<HelpEntry> e = GetHelpIndex(line.substr(c.at, 1), use);
    ASSERT_TRUE(e) << c.line;
    EXPECT_EQ(e->title, c.title) << c.line;
  }
  // Without a use, the first row.
  EXPECT_EQ(GetHelpIndex(font("⍴"))->title, "Shape of");
}

// A word as a person names it: a window-interface name needs no quote;
// everything else is found as GetHelpIndex finds it.
TEST(HelpLookup, BareWords) {
  const LookupCase cases[] = {
      {"Grid", "Grid object", "ch_030_020_131"},
      {"value", "value property", "ch_030_030_12600"},
      {"onClick", "onClick callback", "ch_030_050_0400"},
      {"HTTPClient", "HTTP Client object", "ch_030_020_139"},
      {"Form", "Form object", "ch_030_020_120"},
      {"  where and more", "where property", "ch_030_030_13100"},
      {"ChooseColour", "ChooseColour object", "ch_030_020_064"},
      {"⎕WI", "Windowing interface", "ch_020_070_875"},
      {")load", "Load workspace", "ch_020_060_160"},
      {"⍳", "Index list", "ch_020_020_150"},
      {"'list'", "List object", "ch_030_020_168"},
      {"nosuch", nullptr, nullptr},
      {"1abc", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const LookupCase& c : cases) {
    const std::optional<HelpEntry> e = LookUpHelpWord(font(c.word));
    if (!c.title) {
      EXPECT_FALSE(e) << c.word << " found " << (e ? e->title : "");
      continue;
    }
    ASSERT_TRUE(e) << c.word;
    EXPECT_EQ(e->title, c.title) << c.word;
    EXPECT_EQ(e->page, c.page) << c.word;
  }
}

// Every class, property, method and event name of the window interface's
// own tables has a row: quoted, and as a bare word.
TEST(HelpLookup, EveryWindowInterfaceName) {
  auto check = [](const auto& table) {
    for (const QwiNameRow& r : table) {
      const std::string name(r.name);
      EXPECT_TRUE(GetHelpIndex("'" + name + "'")) << name;
      EXPECT_TRUE(LookUpHelpWord(name)) << name;
    }
  };
  check(_class_table);
  check(_property_table);
  check(_callback_table);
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
