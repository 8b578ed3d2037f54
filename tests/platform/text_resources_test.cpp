// The small resources kept as text (patterns, cursors, colour icons) with
// their malformed forms, the cursor-shape table, controls' text styles, and
// text broken into lines and drawn in a box.
#include <gtest/gtest.h>

#include <random>

#include "platform/color_icon.h"
#include "platform/control_text.h"
#include "platform/cursor_resource.h"
#include "platform/offscreen_host.h"
#include "platform/patterns.h"
#include "platform/pixkit.h"
#include "platform/reanimator.h"
#include "platform/text_drawing.h"

namespace zolt {
namespace {

// The number comes back through the pointer, and GetFNum gives 0 for a family it can't find, so 0
// here means the monospaced font is missing.
int16_t mono() {
  int16_t n = 0;
  GetFNum(kMonoFontName, &n);
  return n;
}

TEST(TextResources, PatternsComeFromTheStoreBeforeTheBuiltInOnes) {
  // Values may be decimal or hexadecimal: 0xFF reads as 255, the most a row's byte can hold.
  ResourceStore::SetText(ResKind::kPattern, 500, "pattern 500\nbits 1 2 3 4 5 6 7 0xFF\n");
  PatHandle p = GetPattern(500);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pat, (std::array<uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 255}));
  EXPECT_EQ(GetPattern(500), p);  // read once
  // Refused in turn for too few rows, a value past a byte, an unknown key and no content at all.
  for (const char* bad : {"bits 1 2 3", "bits 1 2 3 4 5 6 7 256", "dots 1 2 3 4 5 6 7 8", ""}) {
    ResourceStore::SetText(ResKind::kPattern, 501, bad);
    EXPECT_EQ(GetPattern(501), nullptr) << bad;
  }
  // No text was set for kPatDash, so this one is built in; 999 has neither source and gives null.
  EXPECT_NE(GetPattern(kPatDash), nullptr);
  EXPECT_EQ(GetPattern(999), nullptr);
}

TEST(TextResources, CursorsNameAHostShape) {
  // The count and two places are pinned, so adding or reordering shapes means changing these lines
  // too.
  EXPECT_EQ(kCursorShapeNames.size(), 17u);
  EXPECT_EQ(kCursorShapeNames[0].name, "arrow");
  EXPECT_EQ(kCursorShapeNames[15].shape, kCursorSplitH);
  // The hotspot is written horizontal first, and 15 is the last place accepted: 16 is refused
  // below.
  ResourceStore::SetText(ResKind::kCursor, 600, "cursor 600\nshape split-v\nhotspot 3 15\n");
  CursHandle c = GetCursor(600);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->hostShape, kCursorSplitV);
  EXPECT_EQ(c->hotSpot, MakePoint(3, 15));
  OffscreenHost host;
  SetCurrentHost(&host);
  SetCursor(c);
  EXPECT_EQ(host.cursor(), kCursorSplitV);
  // A null cursor puts the arrow back.
  SetCursor(nullptr);
  EXPECT_EQ(host.cursor(), kCursorArrow);
  // The host is a local, so it must stop being the current one before it goes out of scope.
  SetCurrentHost(nullptr);
  // Each bad text gets its own ID, so no answer kept for an earlier one can stand in for it.
  int16_t id = 601;
  // An unknown shape, a missing shape, a hotspot outside the cursor and an unknown key.
  for (const char* bad : {"shape sideways", "hotspot 1 1", "shape arrow\nhotspot 16 0", "shape arrow\nblink 1"}) {
    ResourceStore::SetText(ResKind::kCursor, id, bad);
    EXPECT_EQ(GetCursor(id++), nullptr) << bad;
  }
  EXPECT_EQ(GetCursor(700), nullptr);
}

TEST(TextResources, ColourIconsAreKeyedRowsWithATransparentDot) {
  ResourceStore::SetText(ResKind::kColourIcon, 800,
                         "coloricon 800\nsize 3 2\ncolour r 65535 0 0\ncolour b 0 0 65535\nrow r.b\nrow bbr\n");
  CIconHandle icon = GetCIcon(800);
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width(), 3);
  EXPECT_EQ(icon->height(), 2);
  // Masked means the pixel is drawn; the dot in "r.b" leaves (1, 0) unmasked, a hole.
  EXPECT_TRUE(icon->masked(0, 0));
  EXPECT_FALSE(icon->masked(1, 0));
  EXPECT_EQ(icon->colour(0, 0), (RGBColor{65535, 0, 0}));
  EXPECT_EQ(icon->colour(2, 0), (RGBColor{0, 0, 65535}));
  EXPECT_EQ(icon->colour(2, 1), (RGBColor{65535, 0, 0}));
  {
    test::Canvas canvas(6, 4);
    // Icon pixel (x, y) fills the two by two block from (2x, 2y): (1, 1) shows the red of (0, 0),
    // (2, 0) falls in the hole and stays white, and (5, 0) shows the blue of (2, 0).
    PlotCIcon(MakeRect(0, 0, 6, 4), icon);  // scaled by two
    EXPECT_EQ(canvas.at(1, 1), 0xFF0000u);
    EXPECT_EQ(canvas.at(2, 0), test::kWhitePx);
    EXPECT_EQ(canvas.at(5, 0), 0x0000FFu);
  }
  // The caller disposes of the icon once done with it.
  DisposeCIcon(icon);
  int16_t id = 801;
  // In turn: a key with no colour, a row too short, a row too few, no width, the dot given a
  // colour, a component past 65535, a key defined twice, and a row with no size.
  for (const char* bad : {"size 2 1\nrow xx", "size 2 1\ncolour x 1 2 3\nrow x", "size 2 2\ncolour x 1 2 3\nrow xx",
                          "size 0 1\nrow ", "size 1 1\ncolour . 1 2 3\nrow .", "size 1 1\ncolour x 1 2 70000\nrow x",
                          "size 1 1\ncolour x 1 2 3\ncolour x 1 2 3\nrow x", "row x"}) {
    ResourceStore::SetText(ResKind::kColourIcon, id, bad);
    EXPECT_EQ(GetCIcon(id++), nullptr) << bad;
  }
}

TEST(TextResources, AControlsTextStyleIsItsRecordUnderItsFontStyle) {
  LControlText text;
  EXPECT_EQ(text.GetTextStyle().font, systemFont);
  EXPECT_EQ(text.GetTextStyle().size, kDefaultTextSize);
  EXPECT_EQ(text.GetTextColour(), kBlackColor);
  ResourceStore::SetText(ResKind::kTextTraits, 900,
                         "size 9\nstyle 1\njustification -1\ncolor 0 0 65535\nfont \"DejaVu Sans Mono\"\n");
  text.SetTextTraitsID(900);
  EXPECT_EQ(text.GetTextStyle().font, mono());
  EXPECT_EQ(text.GetTextStyle().size, 9);
  EXPECT_EQ(text.GetTextStyle().face, bold);
  EXPECT_EQ(text.GetTextJustification(), -1);
  EXPECT_EQ(text.GetTextColour(), (RGBColor{0, 0, 65535}));
  // The font style's flagged fields win.
  ControlFontStyleRec st;
  // The face isn't flagged, so the bold from the traits must survive while size, colour and
  // justification are replaced.
  st.flags = kControlUseSizeMask | kControlUseForeColorMask | kControlUseJustMask;
  st.size = 20;
  st.foreColor = RGBColor{65535, 0, 0};
  st.just = 1;
  text.SetFontStyle(st);
  EXPECT_EQ(text.GetTextStyle().size, 20);
  EXPECT_EQ(text.GetTextStyle().face, bold);
  EXPECT_EQ(text.GetTextColour(), (RGBColor{65535, 0, 0}));
  EXPECT_EQ(text.GetTextJustification(), 1);
  // The system's APL font names stand for the mono family.
  for (std::string_view alias : kAPLFontAliases) {
    int16_t n = 0;
    GetFNum(alias, &n);
    EXPECT_EQ(n, mono()) << alias;
  }
}

TEST(TextResources, TextBreaksAtLineEndsAndWrapsAtBlanks) {
  // Every character 5 wide.
  const TextStyle st{mono(), 8, 0};
  // The widths in the table count on this, so the test stops here if the font measures otherwise.
  ASSERT_EQ(MeasureText(st, "abcd"), 20);
  struct Case {
    const char* text;
    int width;
    bool wrap;
    std::vector<std::string_view> lines;
  };
  // A return and a line feed each end a line, so the pair leaves an empty one between. Blanks at a
  // wrap are dropped. At width 34 "will be" needs 35 and breaks after "will"; at 40 it fits.
  // Breaks fall between characters, not bytes, and a line takes at least one character even when
  // that is too wide, or wrapping could never advance.
  const Case cases[] = {
      {"", 100, false, {""}},
      {"a\rb", 100, false, {"a", "b"}},
      {"a\r\nb", 100, false, {"a", "", "b"}},
      {"ab\r", 100, false, {"ab", ""}},
      {"abcd efgh", 100, false, {"abcd efgh"}},
      {"abcd efgh", 30, true, {"abcd", "efgh"}},
      {"abcd efgh", 75, true, {"abcd efgh"}},
      {"abcd   efgh", 30, true, {"abcd", "efgh"}},
      // A word too long for the width breaks before the character that took
      // the line past it.
      {"abcdefghij", 20, true, {"abcd", "efgh", "ij"}},
      // The last word's last character past the width moves the word down
      // (it is not drawn cut off at the edge).
      {"ab cd", 20, true, {"ab", "cd"}},
      {"will be lost", 34, true, {"will", "be", "lost"}},
      {"will be lost", 40, true, {"will be", "lost"}},
      {"\u2373\u2374\u2375\u2376", 10, true, {"\u2373\u2374", "\u2375\u2376"}},
      {"x", 1, true, {"x"}},
  };
  for (const Case& c : cases) EXPECT_EQ(UTextDrawing::BreakLines(st, c.text, c.width, c.wrap), c.lines) << c.text;
}

TEST(TextResources, JustifiedTextStaysInItsBox) {
  test::Canvas canvas(60, 40);
  TextFont(mono());
  TextSize(8);
  // First and last columns with ink in the given rows; a last column of -1 means the rows are
  // blank.
  auto ink_columns = [&](int top, int bottom) {
    int lo = 1000, hi = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < 60; ++x)
        if (canvas.at(x, y) != test::kWhitePx) {
          lo = std::min(lo, x);
          hi = std::max(hi, x);
        }
    return std::pair{lo, hi};
  };
  // Flush right in a box 20 wide: "MM", then "MMM".
  UTextDrawing::DrawWithJustification("MM MMM", MakeRect(10, 0, 30, 40), -1, true);
  auto [lo, hi] = ink_columns(0, 40);
  // "MMM" is 15 wide, so flush right against 30 it begins no earlier than 15; "MM", 10 wide,
  // begins no earlier than 20.
  EXPECT_GE(lo, 15);
  EXPECT_LT(hi, 30);
  // Two lines, one line height apart.
  FontInfo fi;
  GetFontInfo(&fi);
  int line = fi.ascent + fi.descent + fi.leading;
  EXPECT_GE(ink_columns(0, line).first, 20);
  EXPECT_LT(ink_columns(line, 2 * line).first, 20);
  // Nothing is drawn below the second line.
  EXPECT_EQ(ink_columns(2 * line, 40).second, -1);
  // Halfway between the two colours, rounded down: 65535 / 2 gives 32767.
  EXPECT_EQ(UTextDrawing::DimTextColor(kBlackColor, kWhiteColor), (RGBColor{32767, 32767, 32767}));
}

// Resource texts are outside input: damaged ones give a well-formed
// resource or none.
TEST(TextResources, DamagedResourceTextsGiveNothingOrSomethingWhole) {
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 rng(48);
  const std::string icon = "coloricon 1\nsize 3 2\ncolour r 65535 0 0\ncolour b 0 0 65535\nrow r.b\nrow bbr\n";
  const std::string cursor = "cursor 1\nshape split-h\nhotspot 8 8\n";
  const std::string pattern = "pattern 1\nbits 1 2 3 4 5 6 7 8\n";
  // Made of characters the formats use, so that many damaged texts stay close to valid and get
  // deep into the readers.
  const char alphabet[] = "rb.0123456789 \n#xsizecolourowhapt-";
  for (int round = 0; round < 300; ++round) {
    auto damage = [&](std::string text) {
      // At most three characters are erased, far fewer than any source text holds, so the size
      // taken as divisor never reaches zero.
      for (int n = 1 + int(rng() % 3); n > 0; --n) {
        std::size_t at = rng() % text.size();
        if (rng() % 2) {
          // Less one, to leave out the string's closing zero.
          text[at] = alphabet[rng() % (sizeof alphabet - 1)];
        } else {
          text.erase(at, 1);
        }
      }
      return text;
    };
    // A new ID each round, since a resource already read may be handed out again.
    const int16_t id = int16_t(2000 + round);
    ResourceStore::SetText(ResKind::kColourIcon, id, damage(icon));
    if (CIconHandle c = GetCIcon(id)) {
      ASSERT_GT(c->width(), 0);
      // One index for each pixel, and below, each index within the colour table, or drawing would
      // read past its end.
      ASSERT_EQ(c->indexes.size(), std::size_t(c->width() * c->height()));
      ASSERT_EQ(c->mask.size(), std::size_t(c->maskRowBytes * c->height()));
      for (int y = 0; y < c->height(); ++y)
        for (int x = 0; x < c->width(); ++x) ASSERT_LT(std::size_t(c->index(x, y)), c->colours.size());
      DisposeCIcon(c);
    }
    ResourceStore::SetText(ResKind::kCursor, id, damage(cursor));
    if (CursHandle c = GetCursor(id)) {
      ASSERT_LE(c->hotSpot.h, 15);
    }
    ResourceStore::SetText(ResKind::kPattern, id, damage(pattern));
    // Either answer will do; the call has only to return.
    GetPattern(id);
  }
}

}  // namespace
}  // namespace zolt
