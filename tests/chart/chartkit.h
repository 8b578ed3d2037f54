// Helpers of the chart tests: APL value images, charts with series of given
// values drawn on white bitmaps in the test font, and pixel probes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "chart/chart.h"
#include "forms/graphic.h"
#include "platform/image_import.h"
#include "platform/text.h"

namespace zolt::test {

// --- Value images --------------------------------------------------------------

using Image = std::vector<uint8_t>;

// A value image: state word, total size, type, rank, dimensions, data.
inline Image ValueImage(uint8_t type, std::initializer_list<uint32_t> dims, const void* data, std::size_t bytes) {
  const std::size_t head = 12 + 4 * dims.size();
  Image img((head + bytes + 3) / 4 * 4, 0);
  const uint32_t total = uint32_t(img.size());
  std::memcpy(img.data() + 4, &total, 4);
  img[8] = type;
  const uint16_t rank4 = uint16_t(4 * dims.size());
  std::memcpy(img.data() + 10, &rank4, 2);
  std::size_t at = 12;
  for (uint32_t d : dims) {
    std::memcpy(img.data() + at, &d, 4);
    at += 4;
  }
  if (bytes) std::memcpy(img.data() + head, data, bytes);
  return img;
}

inline Image FloatImage(std::initializer_list<uint32_t> dims, const std::vector<double>& v) {
  return ValueImage(9, dims, v.data(), 8 * v.size());
}
inline Image IntImage(std::initializer_list<uint32_t> dims, const std::vector<int32_t>& v) {
  return ValueImage(7, dims, v.data(), 4 * v.size());
}
// Booleans 32 to a word, the first in the top bit.
inline Image BoolImage(std::initializer_list<uint32_t> dims, const std::vector<int>& bits) {
  std::vector<uint32_t> words((bits.size() + 31) / 32, 0);
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i]) words[i / 32] |= 0x80000000u >> (i % 32);
  return ValueImage(5, dims, words.data(), 4 * words.size());
}
inline Image CharImage(const std::string& text) {
  return ValueImage(11, {uint32_t(text.size())}, text.data(), text.size());
}

// --- Charts ---------------------------------------------------------------------

// The pixel value of a colour word 0x00BBGGRR.
inline uint32_t Px(int32_t word) {
  const uint32_t w = uint32_t(word);
  return (w & 0xFF) << 16 | (w & 0xFF00) | (w >> 16 & 0xFF);
}
inline constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

// A chart in the test font with series made from value lists.
class ChartKit {
 public:
  ChartKit() : chart(std::make_unique<MChart>(nullptr)) { chart->Font->Name = AnsiString(kMonoFontName); }

  // A series of y values (and x values when given), added to the chart.
  MChartSeries& Add(const std::vector<double>& ys, const std::vector<double>& xs = {}) {
    auto s = std::make_unique<MChartSeries>();
    s->YValues.assign(ys);
    if (!xs.empty()) s->XValues.assign(xs);
    MChartSeries& ref = *s;
    EXPECT_TRUE(chart->AddSeries(s));
    return ref;
  }

  // A white bitmap of w x h that the chart draws on, as the start of a
  // drawing leaves it (surface, size, plot margins at the outer margins).
  void Prepare(int w, int h) {
    if (!bmp) bmp = std::make_unique<Graphics::TBitmap>(32);
    bmp->SetBoundsRect(MakeRect(0, 0, w, h));
    auto& px = bmp->GetGWorldPtr()->pixmap.pixels;
    std::fill(px.begin(), px.end(), kWhite);
    MChart& c = *chart;
    c.Canvas = bmp->Canvas.get();
    c.DrawWidth = w;
    c.DrawHeight = h;
    c.PlotTop = c.MarginTop;
    c.PlotBottom = c.MarginBottom;
    c.PlotLeft = c.MarginLeft;
    c.PlotRight = c.MarginRight;
  }
  // Draws the chart on a white bitmap of w x h with the chart's margins.
  const PixMap& Draw(int w, int h) {
    Prepare(w, h);
    chart->DrawChart(bmp->Canvas.get(), h, w, chart->MarginTop, chart->MarginBottom, chart->MarginLeft,
                     chart->MarginRight);
    return bmp->GetGWorldPtr()->pixmap;
  }
  // Text measured in the canvas's current font.
  int Width(const char* text) { return bmp->Canvas->TextWidth(text); }
  const PixMap& Pixels() const { return bmp->GetGWorldPtr()->pixmap; }
  uint32_t At(int x, int y) const { return Pixels().at(x, y); }
  TCanvas& Canvas() { return *bmp->Canvas; }

  // Writes the drawing as a PPM file (for looking at it while a test is
  // written).
  void Dump(const std::string& path) const {
    const PixMap& pm = Pixels();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fprintf(f, "P6\n%d %d\n255\n", pm.width, pm.height);
    for (int y = 0; y < pm.height; ++y)
      for (int x = 0; x < pm.width; ++x) {
        const uint32_t p = pm.at(x, y);
        const unsigned char rgb[3] = {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)};
        std::fwrite(rgb, 1, 3, f);
      }
    std::fclose(f);
  }

  std::unique_ptr<MChart> chart;
  std::unique_ptr<Graphics::TBitmap> bmp;
};

// The number of pixels of a colour in the rectangle [x0, x1) x [y0, y1).
inline int CountPx(const PixMap& pm, uint32_t colour, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(pm.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(pm.width, x1); ++x) n += pm.at(x, y) == colour;
  return n;
}

// The box of pixels in [x0, x1) x [y0, y1) that are not white; empty when
// there are none.
struct Box {
  int left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
  bool empty() const { return right <= left; }
};
inline Box InkBox(const PixMap& pm, int x0, int y0, int x1, int y1, uint32_t ground = kWhite) {
  Box b{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
  for (int y = std::max(0, y0); y < std::min(pm.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(pm.width, x1); ++x)
      if (pm.at(x, y) != ground) {
        b.left = std::min(b.left, x);
        b.top = std::min(b.top, y);
        b.right = std::max(b.right, x + 1);
        b.bottom = std::max(b.bottom, y + 1);
      }
  return b.empty() ? Box{} : b;
}

// Whether any pixel of the rectangle differs from white.
inline bool Inked(const PixMap& pm, int x0, int y0, int x1, int y1) {
  for (int y = std::max(0, y0); y < std::min(pm.height, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(pm.width, x1); ++x)
      if (pm.at(x, y) != kWhite) return true;
  return false;
}

// Compares a drawing with the stored picture golden/<name>.png beside the
// tests; with ZOLT_CHART_GOLDEN=write in the environment the picture is
// (re)written from the drawing instead.
::testing::AssertionResult MatchesGolden(const PixMap& pm, const std::string& name);

}  // namespace zolt::test
