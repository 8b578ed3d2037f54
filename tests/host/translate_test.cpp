// Character translation: the three table pairs against the internal code's
// Unicode table, the terminal and printer translations, overstrikes, ⎕TR.
#include "host/translate.h"

#include <gtest/gtest.h>

#include "interp/sysfn/unicode_table.h"

namespace zolt {
namespace {

struct Pair {
  const char* name;
  const std::array<uint8_t, 256>& to_font;
  const std::array<uint8_t, 256>& to_internal;
};
const Pair kPairs[] = {
    {"mac", mac_internal_to_font, mac_font_to_internal},
    {"win", win_internal_to_font, win_font_to_internal},
    {"aix", aix_internal_to_font, aix_font_to_internal},
};

// The codes that share their character with a lower code, or have none.
bool shares(int c) { return _unicode_table[c] == 0 ? c != 0 : convert_from_unicode(_unicode_table[c]) != c; }

TEST(Translate, EveryCodeRoundTripsUnlessItSharesItsCharacter) {
  for (const Pair& p : kPairs) {
    int back = 0;
    for (int c = 0; c < 256; c++) {
      const uint8_t f = p.to_font[c];
      const uint8_t r = p.to_internal[f];
      if (r == c) back++;
      EXPECT_EQ(r == c, !shares(c)) << p.name << " " << c;
      // The font code shows the character of the internal code.
      if (_unicode_table[c] != 0) {
        EXPECT_EQ(convert_to_unicode(r), convert_to_unicode(uint8_t(c))) << p.name << c;
      }
    }
    EXPECT_EQ(back, 241) << p.name;
    // Every font code comes in as the internal code of its character.
    for (int f = 0; f < 256; f++) {
      const uint8_t c = p.to_internal[f];
      if (c != 81) {
        EXPECT_EQ(p.to_font[c], f) << p.name << " font " << f;
      }
    }
  }
}

TEST(Translate, BlankDigitsLettersAndAscii) {
  for (const Pair& p : kPairs) {
    EXPECT_EQ(p.to_font[32], 32);
    EXPECT_EQ(p.to_internal[32], 32);
    for (int d = 48; d <= 57; d++) {
      EXPECT_EQ(p.to_font[d], d);
      EXPECT_EQ(p.to_internal[d], d);
    }
    for (int i = 0; i < 26; i++) {
      EXPECT_EQ(p.to_font[97 + i], 65 + i) << p.name;
      EXPECT_EQ(p.to_internal[65 + i], 97 + i) << p.name;
      EXPECT_EQ(p.to_font[225 + i], 97 + i) << p.name;  // small letters
    }
    // The lower half is ASCII in every layout.
    for (int f = 32; f < 127; f++) EXPECT_EQ(convert_to_unicode(p.to_internal[f]), uint32_t(f)) << p.name;
  }
  // The layouts differ in their upper half.
  int differ = 0;
  for (int c = 0; c < 256; c++) differ += mac_internal_to_font[c] != win_internal_to_font[c];
  EXPECT_GT(differ, 100);
  // Accented letters where each layout's code page has them: é, €, ÿ.
  EXPECT_EQ(mac_internal_to_font[convert_from_unicode(0xE9)], 0x8E);
  EXPECT_EQ(win_internal_to_font[convert_from_unicode(0xE9)], 0xE9);
  EXPECT_EQ(aix_internal_to_font[convert_from_unicode(0xE9)], 0xE9);
  EXPECT_EQ(mac_internal_to_font[convert_from_unicode(0x20AC)], 0xDB);
  EXPECT_EQ(win_internal_to_font[convert_from_unicode(0x20AC)], 0x80);
  EXPECT_EQ(win_internal_to_font[convert_from_unicode(0xFF)], 0xFF);
}

TEST(Translate, CharsetChoosesThePair) {
  struct Case {
    const char* charset;
    bool ok;
    const uint8_t* to_font;
  } cases[] = {
      {"Windows", true, win_internal_to_font.data()}, {"w", true, win_internal_to_font.data()},
      {"linux", true, aix_internal_to_font.data()},   {"AIX", true, aix_internal_to_font.data()},
      {"mac", true, mac_internal_to_font.data()},     {"", true, mac_internal_to_font.data()},
      {"xyz", false, mac_internal_to_font.data()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_charset(c.charset), c.ok) << c.charset;
    EXPECT_EQ(internal_to_font, c.to_font) << c.charset;
  }
  EXPECT_EQ(fontout(97), 65);
  EXPECT_EQ(fontin(65), 97);
  EXPECT_EQ(font_to_unicode(fontout(76)), 0x2395u);  // ⎕
}

TEST(Translate, TerminalAndPrinter) {
  EXPECT_EQ(ttrin('A'), 97);
  EXPECT_EQ(ttrin('a'), 225);
  EXPECT_EQ(ttrin(200), 81);
  EXPECT_EQ(ttrout(97), 'A');
  EXPECT_EQ(ttrout(225), 'a');
  EXPECT_EQ(ttrout(76), '?');  // ⎕ has no ASCII form
  EXPECT_EQ(ttrout(13), 13);
  for (int c = 0; c < 128; c++)
    if (ttrout(uint8_t(c)) != '?') {
      EXPECT_EQ(ttrin(ttrout(uint8_t(c))), c) << c;
    }
  EXPECT_EQ(ptrout(225), ptrout(97));  // modulo 128
  struct Case {
    uint8_t in, ptrin, ptout;
  } cases[] = {{125, 127, 125}, {127, 127, 125}, {72, 123, 123}, {123, 72, 72}, {65, 65, 65}};
  for (const Case& c : cases) {
    EXPECT_EQ(ptrin(c.in), c.ptrin) << int(c.in);
    EXPECT_EQ(sup_trin(c.in), c.ptrin);
    EXPECT_EQ(sup_ptout(c.in), c.ptout) << int(c.in);
    EXPECT_EQ(sup_trout(c.in), c.in);
  }
}

TEST(Translate, Overstrikes) {
  const uint8_t quad = 76, up = 89, qup = 7, circle = 79, stile = 77, rotate = 18;
  EXPECT_EQ(ovstin(quad, up), qup);
  EXPECT_EQ(ovstin(up, quad), qup);  // either order
  EXPECT_EQ(ovstin(circle, stile), rotate);
  EXPECT_EQ(ovstin(32, up), up);
  EXPECT_EQ(ovstin(up, 32), up);
  EXPECT_EQ(ovstin(up, up), up);
  EXPECT_EQ(sup_ovsti(stile, circle), rotate);
  EXPECT_EQ(ovstin(97, 98), 0);  // A B: no row
  // Every row combines to its composite, unless an earlier row takes the pair.
  for (int i = 0; i < kOverstrikeRows; i++) {
    const Overstrike& o = overstrikes[i];
    EXPECT_NE(ovstin(o.first, o.second), 0) << i;
    EXPECT_NE(o.first, o.second);
  }
  // The splitting rows give their two characters back, and those combine.
  for (int i = 0; i < kOverstrikeSplitRows; i++) {
    uint8_t a = 0, b = 0;
    ovstot(overstrikes[i].composite, a, b);
    EXPECT_EQ(ovstin(a, b), overstrikes[i].composite) << i;
  }
  uint8_t a = 0, b = 0;
  ovstot(qup, a, b);
  EXPECT_EQ(a, quad);
  EXPECT_EQ(b, up);
  // ø is made only by a combining-only row: it does not split.
  const uint8_t oslash = convert_from_unicode(0xF8);
  EXPECT_EQ(ovstin(convert_from_unicode('o'), 47), oslash);
  ovstot(oslash, a, b);
  EXPECT_EQ(a, oslash);
  EXPECT_EQ(b, 0);
  ovstot(97, a, b);
  EXPECT_EQ(a, 97);
  EXPECT_EQ(b, 0);
}

TEST(Translate, QuadTr) {
  uint8_t text[] = {65, 66, 48};
  uint8_t out[3] = {9, 9, 9};
  EXPECT_EQ(quadtr(text, out, 3, 1), 0);
  EXPECT_EQ(out[0], 97);
  EXPECT_EQ(out[2], 48);
  EXPECT_EQ(quadtr(out, out, 3, -1), 0);  // in place
  EXPECT_EQ(out[0], 65);
  for (int dir : {0, 2, -2}) {
    uint8_t o[1] = {9};
    EXPECT_EQ(quadtr(text, o, 1, dir), 12);
    EXPECT_EQ(o[0], 9);
  }
  EXPECT_EQ(quadtr(text, out, 0, 1), 0);
  EXPECT_EQ(quadtr(text, out, -1, 1), 0);
}

}  // namespace
}  // namespace zolt
