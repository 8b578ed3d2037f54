// The drawing short cuts against the general ways they stand for, over
// random work: text drawn with a kept layout and scratch surface, span fills
// of solid patterns, level and upright lines as rectangles, the meeting of
// two rectangles, and the drawable region kept between calls.
#include <gtest/gtest.h>

#include <random>

#include "platform/blit.h"
#include "platform/drawing.h"
#include "platform/pixkit.h"
#include "platform/raster.h"
#include "platform/text.h"

namespace zolt::test {
namespace {

int16_t font_named(std::string_view name) {
  int16_t num = 0;
  GetFNum(name, &num);
  return num;
}

RGBColor random_colour(std::mt19937& rng) {
  std::uniform_int_distribution<int> c(0, 0xFFFF);
  return RGBColor{uint16_t(c(rng)), uint16_t(c(rng)), uint16_t(c(rng))};
}

// Some rectangles of random colours, the same on every canvas given the
// same seed.
void scribble(uint32_t seed, int w, int h) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> x(-5, w + 5), y(-5, h + 5);
  for (int i = 0; i < 6; ++i) {
    RGBForeColor(random_colour(rng));
    int l = x(rng), t = y(rng);
    PaintRect(MakeRect(l, t, l + x(rng) / 2, t + y(rng) / 2));
  }
  RGBForeColor(RGBColor{0, 0, 0});
}

std::string random_text(std::mt19937& rng) {
  static const std::vector<std::string> pieces = {
      "a",      "W",    "12.3", " ",      "gjpqy", "\u2373", "\u2374\u233D", "\u00e9", "\xff\xfe",
      "Hello,", "MMMM", "i",    "\t",     "|",     "_",      "\u2395",       "0"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1), count(0, 6);
  std::string s;
  for (std::size_t n = count(rng); n > 0; --n) s += pieces[pick(rng)];
  return s;
}

// One random text call, made with DrawText or with the general way on the
// current port; both see the same port state.
struct TextCall {
  int16_t font, size, face, mode;
  RGBColor fg, bk;
  Point at;
  Rect clip;
  std::string text;
  void draw(bool general) const {
    TextFont(font);
    TextSize(size);
    TextFace(face);
    TextMode(mode);
    RGBForeColor(fg);
    RGBBackColor(bk);
    ClipRect(clip);
    MoveTo(at.h, at.v);
    if (general) {
      DrawTextGeneral(text);
    } else {
      DrawText(text);
    }
  }
};

TextCall random_call(std::mt19937& rng, int w, int h) {
  static const int16_t fonts[] = {font_named(kMonoFontName), font_named(kSystemFontName), systemFont};
  static const int16_t sizes[] = {0, 9, 10, 12, 13, 18, 24};
  static const int16_t faces[] = {normal, bold, italic, underline, bold | italic, condense, extend | underline};
  std::uniform_int_distribution<int> f(0, 2), s(0, 6), fc(0, 6), m(0, 11), x(-30, w + 10), y(-10, h + 20);
  TextCall call;
  call.font = fonts[f(rng)];
  call.size = sizes[s(rng)];
  call.face = faces[fc(rng)];
  call.mode = int16_t(m(rng));
  call.fg = random_colour(rng);
  call.bk = random_colour(rng);
  call.at = MakePoint(x(rng), y(rng));
  int l = x(rng), t = y(rng);
  call.clip = std::uniform_int_distribution<int>(0, 2)(rng) == 0 ? MakeRect(l, t, l + w / 2, t + h / 2)
                                                                   : MakeRect(-100, -100, w + 100, h + 100);
  call.text = random_text(rng);
  return call;
}

// The very first text of the process and texts after turned text are laid
// out as every other: the general way and DrawText agree whatever came
// before, and widths do not change with what was drawn.
TEST(FastWays, TextDrawnAsTheGeneralWayDrawsIt) {
  constexpr int kW = 160, kH = 48;
  std::mt19937 rng(20261213);
  TextStyle probe{font_named(kMonoFontName), 12, 0};
  int32_t width = MeasureText(probe, "Width of this");
  for (int round = 0; round < 300; ++round) {
    TextCall call = random_call(rng, kW, kH);
    uint32_t seed = uint32_t(rng());
    Canvas fast(kW, kH);
    scribble(seed, kW, kH);
    call.draw(false);
    Point fastPen;
    GetPen(&fastPen);
    Canvas general(kW, kH);
    scribble(seed, kW, kH);
    call.draw(true);
    Point generalPen;
    GetPen(&generalPen);
    ASSERT_TRUE(SamePixels(general.pixels(), fast.pixels()))
        << "round " << round << " text '" << call.text << "' font " << call.font << " size " << call.size
        << " face " << call.face << " mode " << call.mode;
    ASSERT_EQ(fastPen, generalPen) << "round " << round;
    // Now and then turned text in between, which turns the layouts' context.
    if (round % 7 == 3) {
      Canvas turned(kW, kH);
      TextFont(call.font);
      DrawTextRotated(call.text.empty() ? "x" : call.text, MakePoint(kW / 2, kH / 2), int32_t(rng() % 3600), 4);
    }
    ASSERT_EQ(MeasureText(probe, "Width of this"), width) << "round " << round;
  }
}

// Turned text drawn twice lands on the same pixels.
TEST(FastWays, TurnedTextRepeats) {
  for (int tenths : {0, 450, 900, 1800, 3150}) {
    Canvas a(80, 80);
    TextFont(font_named(kMonoFontName));
    TextSize(12);
    DrawTextRotated("Turned", MakePoint(40, 40), tenths, 10);
    MoveTo(2, 70);
    DrawText("after");
    Canvas b(80, 80);
    TextFont(font_named(kMonoFontName));
    TextSize(12);
    DrawTextRotated("Turned", MakePoint(40, 40), tenths, 10);
    MoveTo(2, 70);
    DrawTextGeneral("after");
    EXPECT_TRUE(SamePixels(a.pixels(), b.pixels())) << tenths;
  }
}

Pattern random_pattern(std::mt19937& rng) {
  Pattern p;
  std::uniform_int_distribution<int> kind(0, 3);
  for (auto& row : p.pat) {
    switch (kind(rng)) {
      case 0: row = 0; break;
      case 1: row = 0xFF; break;
      default: row = uint8_t(rng()); break;
    }
  }
  return p;
}

Region random_region(std::mt19937& rng, int w, int h) {
  std::uniform_int_distribution<int> x(-8, w + 8), y(-8, h + 8), n(1, 4);
  std::vector<IRect> rects;
  for (int k = n(rng); k > 0; --k) {
    int l = x(rng), t = y(rng);
    rects.push_back(IRect{l, t, l + x(rng) / 2 + 1, t + y(rng) / 2 + 1});
  }
  return Region::FromRects(rects);
}

TEST(FastWays, ShapesPaintedAsPixelByPixel) {
  constexpr int kW = 64, kH = 40;
  std::mt19937 rng(7);
  for (int round = 0; round < 400; ++round) {
    Ink ink;
    ink.kind = std::uniform_int_distribution<int>(0, 5)(rng) == 0 ? Ink::kInvert : Ink::kPattern;
    ink.pat = random_pattern(rng);
    ink.mode = int16_t(std::uniform_int_distribution<int>(8, 15)(rng));
    ink.fg = random_colour(rng);
    ink.bk = random_colour(rng);
    Region shape = random_region(rng, kW, kH);
    Region clip = random_region(rng, kW, kH);
    uint32_t seed = uint32_t(rng());
    Canvas fast(kW, kH);
    scribble(seed, kW, kH);
    SetClip(&clip);
    PaintShape(*CurrentPort(), shape, ink);
    Canvas general(kW, kH);
    scribble(seed, kW, kH);
    SetClip(&clip);
    PaintShapePixelByPixel(*CurrentPort(), shape, ink);
    ASSERT_TRUE(SamePixels(general.pixels(), fast.pixels())) << "round " << round << " mode " << ink.mode;
  }
}

TEST(FastWays, LevelAndUprightLinesAsSweptLines) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> c(-20, 20), pen(0, 4);
  for (int round = 0; round < 500; ++round) {
    int x0 = c(rng), y0 = c(rng), x1 = c(rng), y1 = c(rng), pw = pen(rng), ph = pen(rng);
    if (round % 2) {
      x1 = x0;
    } else {
      y1 = y0;
    }
    EXPECT_EQ(LineRegion(x0, y0, x1, y1, pw, ph), SweptLineRegion(x0, y0, x1, y1, pw, ph))
        << x0 << "," << y0 << " " << x1 << "," << y1 << " pen " << pw << "x" << ph;
  }
}

TEST(FastWays, TwoRectanglesMeetAsTheirPixelsDo) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<int> c(-6, 6);
  for (int round = 0; round < 500; ++round) {
    IRect a{c(rng), c(rng), c(rng), c(rng)}, b{c(rng), c(rng), c(rng), c(rng)};
    Region ra = Region::FromRect(a), rb = Region::FromRect(b);
    Region meet = ra.intersected(rb);
    RegionBuilder want;
    for (int y = -6; y <= 6; ++y)
      for (int x = -6; x <= 6; ++x)
        if (ra.contains(x, y) && rb.contains(x, y)) want.add_span(y, x, x + 1);
    ASSERT_EQ(meet, want.finish()) << "round " << round;
  }
}

// The drawable region kept between calls follows every change of the
// port's clip, visible region and rectangle, and of the port itself.
TEST(FastWays, DrawableRegionFollowsThePort) {
  std::mt19937 rng(17);
  Canvas one(50, 50);
  GrafPort& a = *CurrentPort();
  Canvas two(50, 50);
  GrafPort& b = *CurrentPort();
  for (int round = 0; round < 200; ++round) {
    GrafPort& p = rng() % 2 ? a : b;
    switch (rng() % 3) {
      case 0: p.clipRgn = random_region(rng, 50, 50); break;
      case 1: p.visRgn = random_region(rng, 50, 50); break;
      default: {
        int dx = int(rng() % 9) - 4, dy = int(rng() % 9) - 4;
        p.portRect = MakeRect(dx, dy, dx + 50, dy + 50);
      }
    }
    Region want = p.clipRgn.intersected(p.visRgn).intersected(Region::FromRect(p.portRect));
    ASSERT_EQ(DrawableRegion(p), want) << "round " << round;
  }
}

}  // namespace
}  // namespace zolt::test
