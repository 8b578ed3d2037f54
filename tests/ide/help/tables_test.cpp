// The help tables: their sizes, their page names and a few known rows.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "host/utf8.h"
#include "ide/help/tables.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {
namespace {

// The exact counts matter beyond themselves: the tests below address rows by number, so a row
// added or removed moves what they look at.
TEST(HelpTables, SizesAndPageNameForms) {
  EXPECT_EQ(HelpPrimitives.size(), 94u);
  EXPECT_EQ(HelpSC.size(), 23u);
  EXPECT_EQ(HelpSysCmds.size(), 44u);
  EXPECT_EQ(HelpQuads.size(), 136u);
  EXPECT_EQ(HelpQwi.size(), 461u);
  // regex_match must cover the whole name, so a name with an extension such as .htm fails. The
  // last group may have three to five digits.
  const std::regex form("ch_[0-9]{3}_[0-9]{3}_[0-9]{3,5}");
  auto check = [&](std::string_view page) { EXPECT_TRUE(std::regex_match(std::string(page), form)) << page; };
  for (const auto& r : HelpPrimitives) check(r.page);
  for (const auto& r : HelpSC) check(r.page);
  for (const auto& r : HelpSysCmds) check(r.page);
  for (const auto& r : HelpQuads) check(r.page);
  for (const auto& r : HelpQwi) check(r.page);
  // All control structure rows lead to one shared page, so key and title alone tell them apart.
  for (const auto& r : HelpSC) EXPECT_EQ(r.page, "ch_020_010_047");
}

// Every primitive row's key is the internal code of its glyph, in order; the
// first-axis scan is ⍀ (0x1A), not ⌿.
TEST(HelpTables, PrimitiveGlyphsInOrder) {
  // One char32_t per glyph makes an index here a row index. A glyph described by several rows is
  // repeated once for each, as ⍕ is at 67, 68 and 69.
  const std::u32string glyphs =
      U"++--××÷÷⌈⌈⌊⌊||⍳⍳??**⍟⍟○○!!⌹⌹<≤=≥>≠≡≡∊∊⍷~~∨^⍱⍲⍴⍴,,⍪⌽⌽⊖⍉↑↑↓⊂⊂⊃⊃⌷⍋⍒⊤⊥⍺⍕⍕⍕⍎⍇⍈⍐⍗⎕⎕⍞⍞/⌿\\⍀/⌿\\⍀.∘¨[]←→";
  // An assertion rather than an expectation, because the loop below uses this length to index the
  // table.
  ASSERT_EQ(glyphs.size(), 94u);
  for (size_t i = 0; i < glyphs.size(); i++)
    EXPECT_EQ(convert_to_unicode(uint8_t(HelpPrimitives[i].code)), uint32_t(glyphs[i])) << "row " << i + 1;
  // Index 82 is row 83 counted from one, hence page 830.
  EXPECT_EQ(HelpPrimitives[82].code, 0x1Au);
  EXPECT_EQ(HelpPrimitives[82].title, "1st axis scan");
  EXPECT_EQ(HelpPrimitives[82].page, "ch_020_020_830");
  // Row n's page is ch_020_020_ and 10 n, ] sharing ['s; ← and → elsewhere.
  for (int n = 1; n <= 91; n++) {
    char page[32];
    // %03d pads the first row's 10 to 010; row 91, the [ at index 90, gives 910.
    std::snprintf(page, sizeof page, "ch_020_020_%03d", 10 * n);
    EXPECT_EQ(HelpPrimitives[size_t(n - 1)].page, page);
  }
  EXPECT_EQ(HelpPrimitives[91].page, "ch_020_020_910");
  EXPECT_EQ(HelpPrimitives[92].page, "ch_020_010_110");
  EXPECT_EQ(HelpPrimitives[93].page, "ch_020_010_043");
  EXPECT_EQ(HelpPrimitives[0].title, "Conjugate");
  EXPECT_EQ(HelpPrimitives[67].title, "Format");
}

TEST(HelpTables, KnownRows) {
  EXPECT_EQ(HelpSC[0].key, "IF");
  EXPECT_EQ(HelpSC[22].key, "END");
  EXPECT_EQ(HelpSC[22].title, "End control structure");
  EXPECT_EQ(HelpSysCmds[16].key, "LOAD");
  EXPECT_EQ(HelpSysCmds[16].page, "ch_020_060_160");
  // Page numbers here do not follow from the row position as the primitives' do: index 5 has 055,
  // and index 16 has 160 rather than 170.
  EXPECT_EQ(HelpSysCmds[5].page, "ch_020_060_055");
  EXPECT_EQ(HelpSysCmds[43].title, "Load WS & suppress latent expression");

  // A key that is not found yields a blank row, so the comparison fails instead of reading past
  // the table. Keys are case-sensitive: A and a are different rows.
  auto quad = [](std::string_view key) {
    for (const auto& r : HelpQuads)
      if (r.key == key) return r;
    return HelpRow{};
  };
  EXPECT_EQ(quad("A").title, "Alphabet, Upper Case");
  EXPECT_EQ(quad("A").page, "ch_020_070_010");
  EXPECT_EQ(quad("a").title, "Alphabet, Lower Case");
  EXPECT_EQ(quad("a").page, "ch_020_070_020");
  EXPECT_EQ(quad("DISPLAY").title, "Display Array Structure");
  EXPECT_EQ(quad("WI").title, "Windowing interface");
  EXPECT_EQ(quad("UCS").title, "Convert to/from Unicode");
  EXPECT_EQ(quad("FAPPEND").page, "ch_020_071_010");
  EXPECT_EQ(quad("WSSIZE").page, "ch_020_070_890");
  EXPECT_EQ(HelpQuads.front().key, "A");
  EXPECT_EQ(HelpQuads.back().key, "WSSIZE");
  // Component-file functions have pages of their own chapter; FC, FI and FMT
  // do not; the ten TC names share one page; every other name has its own.
  std::set<std::string_view> pages;
  for (const auto& r : HelpQuads) {
    // The size test keeps a key of just F out of the file chapter, and FX is excluded too. FAPPEND
    // passes every condition and so belongs to 071.
    const bool file = r.key.size() > 1 && r.key[0] == 'F' && r.key != "FC" && r.key != "FI" && r.key != "FMT" &&
                      r.key != "FX";
    EXPECT_EQ(r.page.substr(0, 11), file ? "ch_020_071_" : "ch_020_070_") << r.key;
    // The TC rows stay out of the set, since their shared page would fail the uniqueness check;
    // insert reports false in second for a page already seen.
    if (r.key.substr(0, 2) == "TC")
      EXPECT_EQ(r.page, "ch_020_070_770") << r.key;
    else
      EXPECT_TRUE(pages.insert(r.page).second) << r.key;
  }
}

// The table is one run of four blocks, in the order objects, properties, methods, callbacks. The
// rows on either side of the block borders are pinned by name, so a wrong block count shows up
// here.
TEST(HelpTables, WindowInterfaceRows) {
  EXPECT_EQ(HelpQwi[0].key, "APL");
  EXPECT_EQ(HelpQwi[0].title, "APL (child task) object");
  EXPECT_EQ(HelpQwi[kHelpQwiObjects - 1].key, "Window");
  EXPECT_EQ(HelpQwi[kHelpQwiObjects].key, "action");
  EXPECT_EQ(HelpQwi[kHelpQwiObjects].title, "action property");
  EXPECT_EQ(HelpQwi[kHelpQwiObjects + kHelpQwiProperties].key, "Abort");
  EXPECT_EQ(HelpQwi[kHelpQwiObjects + kHelpQwiProperties].title, "Abort method");
  EXPECT_EQ(HelpQwi[kHelpQwiRows - 1].key, "onDisconnect");
  EXPECT_EQ(HelpQwi[kHelpQwiRows - 1].title, "onDisconnect");
  auto row = [](std::string_view key) {
    for (const auto& r : HelpQwi)
      if (r.key == key) return r;
    return HelpRow{};
  };
  // The two spaces are part of the table's title, and the comparison is exact.
  EXPECT_EQ(row("lowvalues").title, "lowvalues  property");
  EXPECT_EQ(row("Socket").title, "Network socket object");
  EXPECT_EQ(row("onClick").title, "onClick callback");
  // Unlike most ⎕ names, different objects may share a page, as Label and Static do.
  EXPECT_EQ(row("Label").page, "ch_030_020_150");
  EXPECT_EQ(row("Static").page, "ch_030_020_150");
  EXPECT_EQ(row("Form").page, "ch_030_020_120");
  EXPECT_EQ(row("Window").page, "ch_030_020_120");
  EXPECT_EQ(row("Radio").page, "ch_030_020_260");
  EXPECT_EQ(row("Option").page, "ch_030_020_260");
  for (int i = 0; i < kHelpQwiRows; i++) {
    // The tests run in order, so each needs only its block's upper end. Methods end where the
    // callbacks, counted back from the last row, begin: action, the first row after the objects,
    // gets 030, and onDisconnect, the last row, gets 050.
    const std::string_view prefix = i < kHelpQwiObjects                                        ? "ch_030_020_"
                                    : i < kHelpQwiObjects + kHelpQwiProperties                 ? "ch_030_030_"
                                    : i < kHelpQwiRows - kHelpQwiCallbacks                     ? "ch_030_040_"
                                                                                               : "ch_030_050_";
    EXPECT_EQ(HelpQwi[size_t(i)].page.substr(0, 11), prefix) << HelpQwi[size_t(i)].key;
  }
}

}  // namespace
}  // namespace zolt
