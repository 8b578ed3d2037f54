// The string grid scrolled a page at a time: a grid of 50 columns and 1,000
// or 100,000 rows, every cell holding a text of one length, scrolled down by
// one viewing area and drawn again per iteration (GridScrollPage), beside
// Cairo and Pango drawing the texts of the cells a page shows, at their
// places, in the same font onto an image surface (PangoCells), and the
// platform's DrawText doing the same (PortCells). Compare GridScrollPage
// with PangoCells, and the two row counts of GridScrollPage with each other.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forms/font_style.h"
#include "forms/string_grid.h"
#include "platform/drawing.h"
#include "platform/offscreen_host.h"
#include "platform/quickdraw.h"
#include "platform/window.h"
#include "plain_pango.h"

namespace zolt {
namespace {

constexpr int kCols = 50;
constexpr int kWidth = 800, kHeight = 600;

// Texts of one length whatever the row, so that more rows mean no more ink.
std::string CellText(int col, int row) {
  char text[16];
  std::snprintf(text, sizeof text, "%05d.%02d", row % 100000, col % 100);
  return text;
}

// A window holding the grid, filled before it shows.
struct Scene {
  OffscreenHost host;
  LWindow* window = nullptr;
  TStringGrid* grid = nullptr;
  explicit Scene(int rows) {
    SetCurrentHost(&host);
    grid = new TStringGrid(static_cast<TComponent*>(nullptr));
    grid->ColCount = kCols;
    grid->RowCount = rows;
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < kCols; ++c) grid->Cells[c][r] = AnsiString(CellText(c, r).c_str());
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

// Grids are built once per row count: filling 5,000,000 cells takes a while.
Scene& SceneOf(int rows) {
  static std::map<int, std::unique_ptr<Scene>> scenes;
  auto& s = scenes[rows];
  if (!s) s = std::make_unique<Scene>(rows);
  SetCurrentHost(&s->host);
  return *s;
}

// The cells a page of the grid shows (fixed ones included), each with the
// local place of its text as the grid puts it: 8 pixels in, half the spare
// height down.
struct Cell {
  int x, y;
  std::string text;
};

std::vector<Cell> PageCells(TStringGrid* g) {
  Rect frame;
  g->CalcLocalFrameRect(frame);
  FontInfo fi = FontMetricsOf(g->Font);
  int lineHeight = fi.ascent + fi.descent + fi.leading;
  auto place = [&](int col, int row) {
    int32_t l, t, r, b;
    g->GetImageCellBounds(STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1), l, t, r, b);
    Point at;
    g->ImageToLocalPoint(SPoint32{l, t}, at);
    int x = col < g->FixedCols ? frame.left + l : at.h;
    int y = row < g->FixedRows ? frame.top + t : at.v;
    return std::array<int, 3>{x, y, b - t};
  };
  std::vector<int> cols, rows;
  for (int c = 0; c < g->FixedCols; ++c) cols.push_back(c);
  for (int c = g->LeftCol; c < g->ColCount && place(c, 0)[0] < frame.right; ++c) cols.push_back(c);
  for (int r = 0; r < g->FixedRows; ++r) rows.push_back(r);
  for (int r = g->TopRow; r < g->RowCount && place(0, r)[1] < frame.bottom; ++r) rows.push_back(r);
  std::vector<Cell> cells;
  for (int r : rows)
    for (int c : cols) {
      auto at = place(c, r);
      cells.push_back(Cell{at[0] + 8, at[1] + (at[2] - lineHeight) / 2, CellText(c, r)});
    }
  return cells;
}

void GridScrollPage(benchmark::State& state) {
  Scene& scene = SceneOf(int(state.range(0)));
  TStringGrid* g = scene.grid;
  SRect32 viewing;
  g->CalcViewingImageRect(viewing);
  const int32_t page = viewing.bottom - viewing.top;
  SDimension32 image;
  g->GetImageSize(image);
  // From the middle of the grid, a page at a time.
  g->ScrollImageTo(0, image.height / 2, false);
  scene.window->UpdatePort();
  for (auto _ : state) {
    SPoint32 pos;
    g->GetScrollPosition(pos);
    if (pos.v + 2 * page > image.height) g->ScrollImageTo(0, image.height / 2, false);
    g->ScrollPinnedImageBy(0, page, true);
    scene.window->UpdatePort();
  }
  state.counters["cells"] = double(PageCells(g).size());
}
BENCHMARK(GridScrollPage)->Arg(1000)->Arg(100000)->ArgNames({"rows"})->Unit(benchmark::kMillisecond);

// The page the grid shows from its middle.
std::vector<Cell> MiddlePage(Scene& scene) {
  TStringGrid* g = scene.grid;
  SDimension32 image;
  g->GetImageSize(image);
  g->ScrollImageTo(0, image.height / 2, false);
  scene.window->UpdatePort();
  return PageCells(g);
}

// Cairo and Pango alone: the texts of the cells a page of the grid shows,
// each at its place, one layout reused, in the grid's font.
void PangoCells(benchmark::State& state) {
  Scene& scene = SceneOf(1000);
  std::vector<Cell> cells = MiddlePage(scene);
  TextStyle style = TextStyleOf(scene.grid->Font);
  std::string family;
  GetFontName(style.font, &family);
  PlainPango pango(kWidth, kHeight, family, style.size);
  for (auto _ : state) {
    pango.Clear();
    for (const Cell& cell : cells) pango.Show(cell.text.data(), int(cell.text.size()), cell.x, cell.y);
    cairo_surface_flush(pango.surface);
  }
  state.counters["cells"] = double(cells.size());
}
BENCHMARK(PangoCells)->Unit(benchmark::kMillisecond);

// The platform's text calls alone: the same texts at the same places drawn
// with DrawText on an off-screen world (what the grid adds beyond them is
// its cells' clipping, fills and lines).
void PortCells(benchmark::State& state) {
  Scene& scene = SceneOf(1000);
  std::vector<Cell> cells = MiddlePage(scene);
  TextStyle style = TextStyleOf(scene.grid->Font);
  FontInfo fi = FontMetricsOf(scene.grid->Font);
  GWorldPtr world = nullptr;
  NewGWorld(&world, 32, MakeRect(0, 0, kWidth, kHeight));
  {
    StGWorldSaver saver(world);
    TextFont(style.font);
    TextSize(style.size);
    for (auto _ : state) {
      EraseRect(MakeRect(0, 0, kWidth, kHeight));
      for (const Cell& cell : cells) {
        MoveTo(cell.x, cell.y + fi.ascent);
        DrawText(cell.text);
      }
    }
  }
  state.counters["cells"] = double(cells.size());
  DisposeGWorld(world);
}
BENCHMARK(PortCells)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
