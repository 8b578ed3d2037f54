// Colour icons from frames of a bitmap: the frame of a strip, the record's
// layout and length, the transparent colour and the palette's limit, the icon
// read back from the record and drawn through its mask, and damaged records.
#include <gtest/gtest.h>

#include <random>

#include "forms/canvaskit.h"
#include "platform/color_icon.h"
#include "support/fuzz_seeds.h"

namespace zolt {
namespace {

using namespace test;

uint16_t U16(const std::vector<uint8_t>& r, std::size_t at) { return uint16_t(r[at] << 8 | r[at + 1]); }
uint32_t U32(const std::vector<uint8_t>& r, std::size_t at) { return uint32_t(U16(r, at)) << 16 | U16(r, at + 2); }

struct IconDeleter {
  void operator()(CIconHandle i) const { DisposeCIcon(i); }
};
using Icon = std::unique_ptr<CIcon, IconDeleter>;

constexpr uint32_t kGreyPx = 0x808080, kGreenPx = 0x00FF00;

// A 40 x 20 strip of two frames on grey: a red square in the first, a blue
// cross and one green pixel in the second.
struct IconTest : ::testing::Test {
  Graphics::TBitmap strip{16};
  IconTest() {
    Blank(strip, 40, 20);
    PixMap& p = strip.GetGWorldPtr()->pixmap;
    std::fill(p.pixels.begin(), p.pixels.end(), kGreyPx);
    for (int y = 5; y < 10; ++y)
      for (int x = 5; x < 10; ++x) p.row(y)[x] = kRedPx;
    for (int k = 0; k < 20; ++k) {
      p.row(10)[20 + k] = kBluePx;
      p.row(k)[30] = kBluePx;
    }
    p.row(0)[39] = kGreenPx;
  }
};

TEST_F(IconTest, TheSecondFrameOfAStrip) {
  const std::vector<uint8_t> rec = strip.MakeColourIconRecord(1, 2);
  const int h = 20, rb = 24, entries = 3;  // grey, blue, green
  ASSERT_EQ(rec.size(), std::size_t(82 + 2 * (h * rb / 8) + 8 + 8 * entries + h * rb));
  // The pixel map.
  EXPECT_EQ(U32(rec, 0), 0u);
  EXPECT_EQ(U16(rec, 4), 0x8000 | rb);
  EXPECT_EQ(U16(rec, 6), 0);
  EXPECT_EQ(U16(rec, 8), 0);
  EXPECT_EQ(U16(rec, 10), 20);  // bottom
  EXPECT_EQ(U16(rec, 12), 20);  // right: the frame's width
  EXPECT_EQ(U32(rec, 18), 0u);  // packed size
  EXPECT_EQ(U32(rec, 22), 72u << 16);
  EXPECT_EQ(U32(rec, 26), 72u << 16);
  EXPECT_EQ(U16(rec, 30), 0);   // indexed
  EXPECT_EQ(U16(rec, 32), 8);   // pixel size
  EXPECT_EQ(U16(rec, 34), 1);   // components
  EXPECT_EQ(U16(rec, 36), 8);   // component size
  EXPECT_EQ(U32(rec, 38), 8u);  // pixel format
  // Mask and icon bitmap headers, the data handle.
  EXPECT_EQ(U16(rec, 54), rb / 8);
  EXPECT_EQ(U16(rec, 60), 20);
  EXPECT_EQ(U16(rec, 68), rb / 8);
  EXPECT_EQ(U32(rec, 78), 0u);
  // Mask and icon bitmap data are the same silhouette: row 0 has the blue
  // column 10 and the green pixel 19 of the frame.
  const std::size_t mask = 82, bitmap = 82 + 60, table = 82 + 120;
  EXPECT_EQ(rec[mask + 0], 0x00);
  EXPECT_EQ(rec[mask + 1], 0x20);
  EXPECT_EQ(rec[mask + 2], 0x10);
  EXPECT_TRUE(std::equal(rec.begin() + mask, rec.begin() + bitmap, rec.begin() + bitmap));
  // The colour table: grey (the bottom-left pixel) first, then in the order
  // met: blue at (10, 0) before green at (19, 0).
  EXPECT_EQ(U32(rec, table), 0u);
  EXPECT_EQ(U16(rec, table + 4), 0);
  EXPECT_EQ(U16(rec, table + 6), entries - 1);
  const uint16_t want[3][4] = {{0, 0x8080, 0x8080, 0x8080}, {1, 0, 0, 0xFFFF}, {2, 0, 0xFFFF, 0}};
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(U16(rec, table + 8 + 8 * i + 2 * k), want[i][k]) << i << " " << k;
  // The pixel data: indexes, rows of 24 bytes, zero past the frame.
  const std::size_t data = table + 8 + 8 * entries;
  EXPECT_EQ(rec[data + 10], 1);
  EXPECT_EQ(rec[data + 19], 2);
  EXPECT_EQ(rec[data + 20], 0);
  EXPECT_EQ(rec[data + 10 * rb + 3], 1);

  // Read back: the frame's colours, transparent where grey.
  Icon icon(strip.CreateColourIcon(1, 2));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->width(), 20);
  EXPECT_EQ(icon->height(), 20);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      const uint32_t px = Pixels(strip).at(20 + x, y);
      EXPECT_EQ(icon->masked(x, y), px != kGreyPx) << x << "," << y;
      if (px != kGreyPx) {
        EXPECT_EQ(PixelOf(icon->colour(x, y)), px) << x << "," << y;
      }
    }
}

TEST_F(IconTest, WholeBitmapsAndEmptyFrames) {
  // count 0 or 1: the whole bitmap; the first frame's red is in it.
  for (int count : {0, 1}) {
    Icon icon(strip.CreateColourIcon(0, count));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->width(), 40);
    EXPECT_EQ(PixelOf(icon->colour(6, 6)), kRedPx);
    EXPECT_EQ(icon->rowBytes, 40);
  }
  // A frame all of one colour: an empty mask and a one-entry table.
  const std::vector<uint8_t> rec = strip.MakeColourIconRecord(1, 4);
  ASSERT_FALSE(rec.empty());
  EXPECT_EQ(U16(rec, 12), 10);
  const std::size_t table = 82 + 2 * 20 * 2;
  EXPECT_EQ(U16(rec, table + 6), 0);
  EXPECT_EQ(rec.size(), table + 8 + 8 + 20 * 16);
  Icon icon(NewCIconFromRecord(rec));
  ASSERT_NE(icon, nullptr);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_FALSE(icon->masked(x, y));
  // Frames outside the strip, and frames narrower than a pixel.
  EXPECT_EQ(strip.CreateColourIcon(2, 2), nullptr);
  EXPECT_EQ(strip.CreateColourIcon(-1, 2), nullptr);
  EXPECT_EQ(strip.CreateColourIcon(0, 41), nullptr);
}

TEST_F(IconTest, ColoursBeyondAFullPaletteAreTransparent) {
  Graphics::TBitmap many(32);
  Blank(many, 300, 1);
  PixMap& p = many.GetGWorldPtr()->pixmap;
  for (int x = 0; x < 300; ++x) p.row(0)[x] = uint32_t(x + 1);
  Icon icon(many.CreateColourIcon(0, 1));
  ASSERT_NE(icon, nullptr);
  // Entry 0 is the bottom-left colour, so 255 more fit: x = 1 .. 255.
  EXPECT_FALSE(icon->masked(0, 0));
  EXPECT_TRUE(icon->masked(1, 0));
  EXPECT_EQ(icon->index(255, 0), 255);
  EXPECT_TRUE(icon->masked(255, 0));
  EXPECT_FALSE(icon->masked(256, 0));
  EXPECT_FALSE(icon->masked(299, 0));
  EXPECT_EQ(PixelOf(icon->colour(100, 0)), 101u);
}

TEST_F(IconTest, PlottedThroughTheMask) {
  Icon icon(strip.CreateColourIcon(1, 2));
  ASSERT_NE(icon, nullptr);
  Graphics::TBitmap target(32);
  Blank(target, 50, 50);
  PixMap& t = target.GetGWorldPtr()->pixmap;
  std::fill(t.pixels.begin(), t.pixels.end(), kRedPx);
  {
    StGWorldSaver current(target.GetGWorldPtr());
    PlotCIcon(MakeRect(5, 5, 45, 45), icon.get());  // twice the size
  }
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) {
      uint32_t want = kRedPx;
      if (x >= 5 && x < 45 && y >= 5 && y < 45) {
        const uint32_t src = Pixels(strip).at(20 + (x - 5) / 2, (y - 5) / 2);
        if (src != kGreyPx) want = src;
      }
      ASSERT_EQ(t.at(x, y), want) << x << "," << y;
    }
}

TEST_F(IconTest, DamagedRecordsAreRefused) {
  const std::vector<uint8_t> good = strip.MakeColourIconRecord(1, 2);
  ASSERT_NE(Icon(NewCIconFromRecord(good)), nullptr);
  // The picture target's seed of a colour icon record (its first byte 2).
  test::write_fuzz_seed("fuzz_picture", "colour-icon", good, 2);
  for (std::size_t n : {std::size_t(0), std::size_t(81), std::size_t(82), std::size_t(200), good.size() - 1})
    EXPECT_EQ(NewCIconFromRecord(std::span(good.data(), n)), nullptr) << n;
  auto with = [&](std::size_t at, uint16_t v) {
    std::vector<uint8_t> r = good;
    r[at] = uint8_t(v >> 8);
    r[at + 1] = uint8_t(v);
    return r;
  };
  EXPECT_EQ(NewCIconFromRecord(with(32, 3)), nullptr);       // pixel size
  EXPECT_EQ(NewCIconFromRecord(with(4, 0x8002)), nullptr);   // rows too short
  EXPECT_EQ(NewCIconFromRecord(with(54, 0x3FFF)), nullptr);  // mask past the end
  EXPECT_EQ(NewCIconFromRecord(with(10, 0x7FFF)), nullptr);  // too tall
  std::mt19937 rng(9125);
  Graphics::TBitmap target(32);
  Blank(target, 30, 30);
  int accepted = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> v = good;
    std::uniform_int_distribution<std::size_t> at(0, v.size() - 1);
    for (int k = std::uniform_int_distribution<int>(1, 4)(rng); k > 0; --k)
      v[at(rng)] = uint8_t(std::uniform_int_distribution<int>(0, 255)(rng));
    if (i % 5 == 0) v.resize(at(rng));
    Icon icon(NewCIconFromRecord(v));
    if (!icon) continue;
    ++accepted;
    StGWorldSaver current(target.GetGWorldPtr());
    PlotCIcon(MakeRect(0, 0, 30, 30), icon.get());
  }
  EXPECT_GT(accepted, 0);
}

}  // namespace
}  // namespace zolt
