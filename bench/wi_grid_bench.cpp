// The ⎕WI Grid beside the form layer's string grid: a grid of 100,000 rows
// and 10 columns filled from one APL value, a numeric matrix through
// "value" (WiGridFillValues) and a nested matrix of texts through "text"
// (WiGridFillTexts), beside the string grid's Cells set directly with the
// texts those show (StringGridFill); and both grids scrolled a page at a
// time and drawn again (WiGridScrollPage, StringGridScrollPage), the ⎕WI
// grid's cells numeric, so drawn right-aligned through their records.
// Compare each WiGridFill with StringGridFill, and WiGridScrollPage with
// StringGridScrollPage.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "forms/format_float.h"
#include "forms/string_grid.h"
#include "platform/offscreen_host.h"
#include "platform/window.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_grid.h"
#include "wi/core/qwi_values.h"

namespace zolt {
namespace {

constexpr int kRows = 100000, kCols = 10;
constexpr int kWidth = 800, kHeight = 600;

OffscreenHost& Host() {
  static OffscreenHost host;
  SetCurrentHost(&host);
  return host;
}

// The text each cell shows: its number by the empty format.
std::vector<AnsiString> CellTexts() {
  std::vector<AnsiString> texts;
  texts.reserve(size_t(kRows) * kCols);
  for (int i = 0; i < kRows * kCols; ++i) texts.push_back(FormatFloat(AnsiString(), double(i + 1)));
  return texts;
}

// The APL argument rows, cols, data of every data cell.
Image CellArgument(bool texts) {
  std::vector<int32_t> rows(kRows), cols(kCols);
  for (int i = 0; i < kRows; ++i) rows[size_t(i)] = i + 1;
  for (int j = 0; j < kCols; ++j) cols[size_t(j)] = j + 1;
  Image data;
  if (texts) {
    std::vector<Image> items;
    items.reserve(size_t(kRows) * kCols);
    for (int i = 0; i < kRows * kCols; ++i) items.push_back(raw_text_image(std::to_string(i + 1)));
    data = nested_image(items, {uint32_t(kRows), uint32_t(kCols)});
  } else {
    std::vector<int32_t> values(size_t(kRows) * kCols);
    for (size_t i = 0; i < values.size(); ++i) values[i] = int32_t(i + 1);
    data = integer_matrix_image(kRows, kCols, values);
  }
  return nested_image({integer_matrix_image(1, kRows, rows), integer_matrix_image(1, kCols, cols), data}, {3});
}

// A grid in a shown window of kWidth by kHeight pixels.
struct Scene {
  LWindow* window = nullptr;
  std::unique_ptr<QwiGrid> object;  // the ⎕WI grid, or
  TStringGrid* grid = nullptr;      // the plain string grid
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  ~Scene() {
    if (!object) delete grid;
    object.reset();
    delete window;
  }
  explicit Scene(bool wi) {
    Host();
    if (wi) {
      object = std::make_unique<QwiGrid>(nullptr, Text(), nullptr);
      grid = object->grid();
      const Image rows = integer_image({kRows}, true), cols = integer_image({kCols}, true);
      object->SetProperty(158, rows.data());
      object->SetProperty(147, cols.data());
    } else {
      grid = new TStringGrid(static_cast<TComponent*>(nullptr));
      grid->RowCount = kRows + 1;
      grid->ColCount = kCols + 1;
    }
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, kWidth, kHeight);
    window = new LWindow(info, nullptr);
    window->Show();
    grid->PutInside(window, false);
    grid->PlaceInSuperImageAt(0, 0, false);
    grid->ResizeFrameTo(kWidth, kHeight, false);
    grid->Show();
    window->UpdatePort();
  }
};

// Each fill goes into a fresh grid of the size, made and dropped outside
// the timing.
void StringGridFill(benchmark::State& state) {
  const std::vector<AnsiString> texts = CellTexts();
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<Scene>(false);
    state.ResumeTiming();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) scene->grid->Cells[c + 1][r + 1] = texts[size_t(r) * kCols + size_t(c)];
    scene->window->UpdatePort();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(StringGridFill)->Unit(benchmark::kMillisecond)->Iterations(5);

void WiGridFill(benchmark::State& state, bool texts) {
  const Image argument = CellArgument(texts);
  for (auto _ : state) {
    state.PauseTiming();
    auto scene = std::make_unique<Scene>(true);
    state.ResumeTiming();
    if (scene->object->SetProperty(texts ? 0 : 2, argument.data()) != 0) state.SkipWithError("refused");
    scene->window->UpdatePort();
    state.PauseTiming();
    scene.reset();
    state.ResumeTiming();
  }
}
void WiGridFillValues(benchmark::State& state) { WiGridFill(state, false); }
void WiGridFillTexts(benchmark::State& state) { WiGridFill(state, true); }
BENCHMARK(WiGridFillValues)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(WiGridFillTexts)->Unit(benchmark::kMillisecond)->Iterations(5);

// From the middle of the grid, a page at a time, drawn each time.
void ScrollPage(benchmark::State& state, bool wi) {
  Scene scene(wi);
  if (wi) {
    const Image argument = CellArgument(false);
    scene.object->SetProperty(2, argument.data());
  } else {
    const std::vector<AnsiString> texts = CellTexts();
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kCols; ++c) scene.grid->Cells[c + 1][r + 1] = texts[size_t(r) * kCols + size_t(c)];
  }
  TStringGrid* g = scene.grid;
  SRect32 viewing;
  g->CalcViewingImageRect(viewing);
  const int32_t page = viewing.bottom - viewing.top;
  SDimension32 image;
  g->GetImageSize(image);
  g->ScrollImageTo(0, image.height / 2, false);
  scene.window->UpdatePort();
  for (auto _ : state) {
    SPoint32 pos;
    g->GetScrollPosition(pos);
    if (pos.v + 2 * page > image.height) g->ScrollImageTo(0, image.height / 2, false);
    g->ScrollPinnedImageBy(0, page, true);
    scene.window->UpdatePort();
  }
}
void StringGridScrollPage(benchmark::State& state) { ScrollPage(state, false); }
void WiGridScrollPage(benchmark::State& state) { ScrollPage(state, true); }
BENCHMARK(StringGridScrollPage)->Unit(benchmark::kMillisecond);
BENCHMARK(WiGridScrollPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
