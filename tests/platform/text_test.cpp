// Text: font numbers, the test font's widths and metrics, drawing at the
// pen in each text mode, and text turned by right angles.
#include <gtest/gtest.h>

#include "platform/pixkit.h"

namespace zolt::test {
namespace {

int16_t test_font() {
  int16_t num = 0;
  GetFNum(kMonoFontName, &num);
  return num;
}

// The box of non-white pixels, or an empty one.
IRect ink_box(const PixMap& pm, uint32_t ground = kWhitePx) {
  IRect b{1 << 20, 1 << 20, -1, -1};
  for (int y = 0; y < pm.height; ++y)
    for (int x = 0; x < pm.width; ++x)
      if (pm.at(x, y) != ground) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b.right < 0 ? IRect{} : b;
}

TEST(Text, FontNumbersAndNames) {
  int16_t mono = test_font();
  EXPECT_NE(mono, 0);
  int16_t again = 0;
  GetFNum("dejavu sans MONO", &again);
  EXPECT_EQ(again, mono);
  std::string name;
  GetFontName(mono, &name);
  EXPECT_EQ(name, kMonoFontName);
  int16_t none = 7;
  GetFNum("No Such Family Anywhere", &none);
  EXPECT_EQ(none, 0);
  GetFontName(systemFont, &name);
  EXPECT_EQ(name, kSystemFontName);
  GetFontName(12345, &name);
  EXPECT_EQ(name, "");
}

TEST(Text, WidthsAndMetricsOfTheTestFont) {
  TextStyle st{test_font(), 12, 0};
  EXPECT_EQ(MeasureText(st, ""), 0);
  int m = MeasureText(st, "M");
  EXPECT_EQ(m, 7);
  // A fixed-pitch font: every character, APL ones included, has one width.
  EXPECT_EQ(MeasureText(st, "MMMMMMMMMM"), 10 * m);
  EXPECT_EQ(MeasureText(st, "il.\u2373\u2374\u233D"), 6 * m);
  FontInfo fi = MeasureFont(st);
  EXPECT_EQ(fi.ascent, 12);
  EXPECT_EQ(fi.descent, 3);
  EXPECT_GE(fi.leading, 0);
  EXPECT_EQ(fi.widMax, 8);
  // Size 0 is the default size; bold is no narrower.
  EXPECT_EQ(MeasureText(TextStyle{test_font(), 0, 0}, "MMMM"), MeasureText(TextStyle{test_font(), kDefaultTextSize, 0}, "MMMM"));
  EXPECT_GE(MeasureText(TextStyle{test_font(), 12, bold}, "MMMM"), 4 * m);
  EXPECT_GT(MeasureText(TextStyle{test_font(), 24, 0}, "M"), m);
}

TEST(Text, DrawingStartsOnTheBaselineAndMovesThePen) {
  Canvas c(120, 30);
  TextFont(test_font());
  TextSize(12);
  FontInfo fi;
  GetFontInfo(&fi);
  MoveTo(5, 20);
  DrawText("HELLO");
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen, MakePoint(5 + TextWidth("HELLO"), 20));
  IRect ink = ink_box(c.pixels());
  // Capitals stand on the baseline and stay within the ascent.
  EXPECT_EQ(ink.bottom, 20);
  EXPECT_GE(ink.top, 20 - fi.ascent);
  EXPECT_GE(ink.left, 5);
  EXPECT_LE(ink.right, 5 + TextWidth("HELLO"));
}

TEST(Text, ModesOfText) {
  const uint32_t yellow = 0xFFFF00;
  // Copy mode fills the cell with the background; or mode leaves it.
  Canvas a(80, 30);
  TextFont(test_font());
  TextSize(12);
  RGBBackColor(ColorOfPixel(yellow));
  TextMode(srcCopy);
  MoveTo(10, 20);
  DrawText("ab");
  FontInfo fi;
  GetFontInfo(&fi);
  int w = TextWidth("ab");
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 80; ++x) {
      bool cell = x >= 10 && x < 10 + w && y >= 20 - fi.ascent && y < 20 + fi.descent;
      if (!cell) {
        ASSERT_EQ(a.at(x, y), kWhitePx) << x << "," << y;
      }
    }
  EXPECT_EQ(a.at(10, 20 - fi.ascent), yellow);
  Canvas b(80, 30);
  TextFont(test_font());
  TextSize(12);
  RGBBackColor(ColorOfPixel(yellow));
  TextMode(srcOr);
  MoveTo(10, 20);
  DrawText("ab");
  for (uint32_t p : b.pixels().pixels) EXPECT_NE(p, yellow);
  // Xor mode twice restores the pixels.
  Canvas x(80, 30);
  PaintRect(MakeRect(0, 0, 40, 30));
  PixMap before = x.pixels();
  TextFont(test_font());
  TextMode(srcXor);
  MoveTo(10, 20);
  DrawText("xor");
  EXPECT_FALSE(SamePixels(before, x.pixels()));
  MoveTo(10, 20);
  DrawText("xor");
  EXPECT_TRUE(SamePixels(before, x.pixels()));
}

TEST(Text, ClipLimitsText) {
  Canvas c(80, 30);
  TextFont(test_font());
  ClipRect(MakeRect(0, 0, 12, 30));
  MoveTo(2, 20);
  DrawText("WWWWWW");
  EXPECT_LE(ink_box(c.pixels()).right, 12);
}

// A text far wider than any surface Cairo makes (32767 pixels a side) is
// drawn where the port shows it, as what shows of it drawn alone: begun in
// the port, as its first characters (those that reach past the port's
// right edge); begun far left of the port, beyond 16-bit places, as the
// characters from the first that shows (in the monospaced font, whose
// every character stands at a multiple of its width). In copy mode its
// cell's background too; the general way alike.
TEST(Text, ATextWiderThanASurfaceDrawsWhereItShows) {
  int16_t sans = 0;
  GetFNum(kSystemFontName, &sans);
  std::string text;
  while (text.size() < 60000) text += "abc defg hij \u2373\u2374 ";
  for (int16_t font : {test_font(), sans}) {
    for (std::size_t length : {std::size_t(8000), text.size()}) {
      for (int16_t mode : {srcOr, srcCopy}) {
        SCOPED_TRACE("font " + std::to_string(font) + ", " + std::to_string(length) + " bytes, mode " +
                     std::to_string(mode));
        const std::string_view whole = std::string_view(text).substr(0, length);
        auto draw = [&](Canvas& c, std::string_view utf8, int32_t h, bool general) {
          SetGWorld(c.world(), nullptr);
          TextFont(font);
          TextSize(12);
          TextMode(mode);
          RGBBackColor(RGBColor{0xFFFF, 0xE000, 0xE000});
          if (general) {
            DrawTextFromGeneral(utf8, h, 20);
          } else {
            DrawTextFrom(utf8, h, 20);
          }
        };
        ASSERT_GT(MeasureText(TextStyle{font, 12, 0}, whole), 32767);
        Canvas wide(300, 30), shown(300, 30), general(300, 30);
        draw(wide, whole, 4, false);
        draw(shown, whole.substr(0, 100), 4, false);
        EXPECT_TRUE(SamePixels(shown.pixels(), wide.pixels()));
        draw(general, whole, 4, true);
        EXPECT_TRUE(SamePixels(shown.pixels(), general.pixels()));
        // The pen's DrawText alike.
        Canvas pen(300, 30);
        SetGWorld(pen.world(), nullptr);
        TextFont(font);
        TextSize(12);
        TextMode(mode);
        RGBBackColor(RGBColor{0xFFFF, 0xE000, 0xE000});
        MoveTo(4, 20);
        DrawText(whole);
        EXPECT_TRUE(SamePixels(shown.pixels(), pen.pixels()));
        if (font != test_font() || length != text.size()) continue;
        // Begun some 8000 characters left of the port.
        const std::size_t skipped = whole.find("abc", 10000);
        const int32_t left = 4 - MeasureText(TextStyle{font, 12, 0}, whole.substr(0, skipped));
        ASSERT_LT(left, -32768);
        Canvas far(300, 30), alone(300, 30), farGeneral(300, 30);
        draw(far, whole, left, false);
        draw(alone, whole.substr(skipped, 100), 4, false);
        if (mode == srcCopy) {
          // The cell of the characters before, left of those that show.
          FontInfo fi;
          GetFontInfo(&fi);
          EraseRect(MakeRect(0, 20 - fi.ascent, 4, 20 + fi.descent));
        }
        EXPECT_TRUE(SamePixels(alone.pixels(), far.pixels()));
        draw(farGeneral, whole, left, true);
        EXPECT_TRUE(SamePixels(alone.pixels(), farGeneral.pixels()));
      }
    }
  }
}

TEST(Text, RightAngleTurnsMoveTheInk) {
  // Upright ink box, then the same text turned about its anchor.
  Canvas up(80, 80);
  TextFont(test_font());
  TextSize(12);
  DrawTextRotated("TEXT", MakePoint(40, 40), 0, 12);
  IRect u = ink_box(up.pixels());
  ASSERT_FALSE(u.empty());
  EXPECT_GE(u.left, 40);
  EXPECT_GE(u.top, 40);
  for (int tenths : {900, 1800, 2700}) {
    Canvas c(80, 80);
    TextFont(test_font());
    TextSize(12);
    DrawTextRotated("TEXT", MakePoint(40, 40), tenths, 12);
    IRect r = ink_box(c.pixels());
    int du = u.right - u.left, dv = u.bottom - u.top;
    switch (tenths) {
      case 900:  // reads upwards, right of the anchor: x from y, y from -x
        EXPECT_NEAR(r.left - 40, u.top - 40, 1);
        EXPECT_NEAR(40 - r.bottom, u.left - 40, 1);
        EXPECT_NEAR(r.bottom - r.top, du, 1);
        break;
      case 1800:  // upside down, above and left of the anchor
        EXPECT_NEAR(40 - r.right, u.left - 40, 1);
        EXPECT_NEAR(40 - r.bottom, u.top - 40, 1);
        EXPECT_NEAR(r.right - r.left, du, 1);
        break;
      case 2700:  // reads downwards, left of the anchor
        EXPECT_NEAR(40 - r.right, u.top - 40, 1);
        EXPECT_NEAR(r.top - 40, u.left - 40, 1);
        EXPECT_NEAR(r.right - r.left, dv, 1);
        break;
    }
  }
}

}  // namespace
}  // namespace zolt::test
