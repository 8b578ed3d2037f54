// The chart engine drawing a whole chart on an 800 x 600 bitmap, beside plain
// Cairo drawing the same polylines and rectangles (at the pixel positions
// the engine's transforms give) onto an image surface without
// anti-aliasing: a line chart of 10 series of 10^5 points each
// (ChartLines / CairoLines) and a chart of 1,000 bars (ChartBars /
// CairoBars). Compare Chart* with Cairo* of the same work.
#include <benchmark/benchmark.h>

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "chart/chart.h"
#include "forms/graphic.h"

namespace zolt {
namespace {

// Times the chart engine and bare Cairo on equal data. Each benchmark builds a Scene whose series
// come from Walk with fixed seeds, so a Chart case and its Cairo partner plot the same values. The
// Chart cases run the whole DrawChart in every iteration. The Cairo cases draw the scene once,
// turn values into pixel positions ahead of the loop, and time only the path building, painting
// and flush.
constexpr int kWidth = 800, kHeight = 600;
constexpr int kSeries = 10, kPoints = 100'000, kBars = 1000;

// A random walk per series, the same every run.
std::vector<double> Walk(int seed, int n) {
  std::vector<double> v(static_cast<std::size_t>(n));
  uint32_t s = uint32_t(seed) * 2654435761u + 1;
  double y = 0;
  for (auto& e : v) {
    s = s * 1103515245u + 12345u;
    // Takes bits 16 to 23 as 0 to 255, giving a step from -8 to 7.9375. Seed 0 starts with s at 1,
    // which becomes 1103527590; its bits give 198, so the first value is 70 / 16 = 4.375.
    y += double(int(s >> 16 & 0xFF) - 128) / 16;
    e = y;
  }
  return v;
}

struct Scene {
  Graphics::TBitmap bmp{32};
  std::unique_ptr<MChart> chart = std::make_unique<MChart>(nullptr);
  Scene(int type, int series, int points) {
    bmp.SetBoundsRect(MakeRect(0, 0, kWidth, kHeight));
    chart->ChartType = type;
    for (int k = 0; k < series; ++k) {
      auto s = std::make_unique<MChartSeries>();
      std::vector<double> v = Walk(k, points);
      // Bars get absolute values, which puts them all on the same side of zero.
      if (type == kBarChart)
        for (auto& e : v) e = e < 0 ? -e : e;
      s->YValues.assign(std::move(v));
      chart->AddSeries(s);
    }
  }
  void Draw() {
    // Height goes before width in this call; both are int, so a swap would still compile.
    chart->DrawChart(bmp.Canvas.get(), kHeight, kWidth, chart->MarginTop, chart->MarginBottom, chart->MarginLeft,
                     chart->MarginRight);
  }
};

struct CairoSurface {
  // cr is initialised from surface, so surface must stay declared first.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  CairoSurface() {
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
  }
  ~CairoSurface() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void ChartLines(benchmark::State& state) {
  Scene scene(kLineChart, kSeries, kPoints);
  for (auto _ : state) scene.Draw();
}
BENCHMARK(ChartLines)->Unit(benchmark::kMillisecond);

void CairoLines(benchmark::State& state) {
  Scene scene(kLineChart, kSeries, kPoints);
  scene.Draw();
  MChart& c = *scene.chart;
  std::vector<std::vector<double>> xs, ys;
  for (const auto& s : c.SeriesList) {
    xs.emplace_back();
    ys.emplace_back();
    for (int i = 0; i < s->YCount(); ++i) {
      // Cairo's whole coordinates lie on pixel edges, so the half moves a point to its pixel's
      // centre: pixel 10 becomes 10.5, and a line of width 1 covers 10 to 11.
      xs.back().push_back(c.UserXtoPixels(i) + 0.5);
      ys.back().push_back(c.UserYtoPixels(s->YValues[i]) + 0.5);
    }
  }
  CairoSurface cs;
  for (auto _ : state) {
    for (std::size_t k = 0; k < xs.size(); ++k) {
      cairo_set_source_rgb(cs.cr, 0, 0, k % 2);
      cairo_move_to(cs.cr, xs[k][0], ys[k][0]);
      for (std::size_t i = 1; i < xs[k].size(); ++i) cairo_line_to(cs.cr, xs[k][i], ys[k][i]);
      cairo_stroke(cs.cr);
    }
    cairo_surface_flush(cs.surface);
  }
}
BENCHMARK(CairoLines)->Unit(benchmark::kMillisecond);

void ChartBars(benchmark::State& state) {
  Scene scene(kBarChart, 1, kBars);
  for (auto _ : state) scene.Draw();
}
BENCHMARK(ChartBars)->Unit(benchmark::kMillisecond);

void CairoBars(benchmark::State& state) {
  Scene scene(kBarChart, 1, kBars);
  scene.Draw();
  MChart& c = *scene.chart;
  const MChartSeries& s = *c.SeriesList.front();
  struct Box {
    double x, y, w, h;
  };
  std::vector<Box> boxes;
  for (int i = 0; i < s.YCount(); ++i) {
    // Bar i is 0.8 wide around i + 1: bar 0 runs from 0.6 to 1.4.
    const int l = c.UserXtoPixels(i + 0.6), r = c.UserXtoPixels(i + 1.4);
    const int t = c.UserYtoPixels(s.YValues[i]), b = c.UserYtoPixels(0);
    boxes.push_back(Box{double(l), double(t), double(r - l), double(b - t)});
  }
  CairoSurface cs;
  for (auto _ : state) {
    cairo_set_source_rgb(cs.cr, 0, 0, 1);
    for (const Box& b : boxes) {
      cairo_rectangle(cs.cr, b.x, b.y, b.w, b.h);
      cairo_fill(cs.cr);
    }
    cairo_surface_flush(cs.surface);
  }
}
BENCHMARK(CairoBars)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
