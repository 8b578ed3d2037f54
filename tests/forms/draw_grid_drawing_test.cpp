// Grid drawing on the off-screen host: the lines of fixed and normal cells
// with and without the 3-D edge, no lines at width 0, the highlight active
// and inactive, the border, a cell's text placed and cut against a picture
// drawn from the rules with the same font; moving pixels when scrolling
// compared, over random scrolls, with drawing the grid afresh; and a grid a
// million pixels down compared with one showing the same cells at its top.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "forms/font_style.h"
#include "forms/gridkit.h"
#include "platform/appearance.h"
#include "platform/pixkit.h"

namespace zolt::test {
namespace {

constexpr uint32_t kGreyPx = 0x808080;
constexpr uint32_t kFixedPx = 0xBBBBBB;

class GridDrawing : public GridFixture {
 protected:
  // The grid redrawn from scratch.
  PixMap Fresh(TDrawGrid* g) {
    g->Refresh();
    Run();
    return GridPixels(g);
  }
};

TEST_F(GridDrawing, LinesOfFixedAndNormalCells) {
  TStringGrid* g = NewGrid();
  g->BorderStyle = 0;
  PixMap px = Fresh(g);
  // The heading of column 1: x 64 to 127, y 0 to 23.
  EXPECT_EQ(px.at(90, 10), kFixedPx);
  EXPECT_EQ(px.at(90, 23), kBlackPx);   // bottom
  EXPECT_EQ(px.at(127, 10), kBlackPx);  // right
  EXPECT_EQ(px.at(90, 0), kWhitePx);    // top, 3-D
  EXPECT_EQ(px.at(64, 10), kWhitePx);   // left, 3-D
  EXPECT_EQ(px.at(90, 22), kGreyPx);    // inside the bottom
  EXPECT_EQ(px.at(126, 10), kGreyPx);   // inside the right
  // The row heading of row 1 (x 0 to 63, y 24 to 47) likewise.
  EXPECT_EQ(px.at(30, 47), kBlackPx);
  EXPECT_EQ(px.at(63, 30), kBlackPx);
  EXPECT_EQ(px.at(0, 30), kWhitePx);
  EXPECT_EQ(px.at(30, 46), kGreyPx);
  // The corner is framed as a fixed cell.
  EXPECT_EQ(px.at(30, 10), kFixedPx);
  EXPECT_EQ(px.at(63, 10), kBlackPx);
  EXPECT_EQ(px.at(30, 0), kWhitePx);
  // A normal cell: grey at right and bottom, white inside.
  EXPECT_EQ(px.at(90, 35), kWhitePx);
  EXPECT_EQ(px.at(90, 47), kGreyPx);
  EXPECT_EQ(px.at(127, 35), kGreyPx);
  EXPECT_EQ(px.at(64, 35), kWhitePx);
  // Without the 3-D edge, no white or inner grey lines.
  g->Ctl3D = false;
  px = Fresh(g);
  EXPECT_EQ(px.at(90, 0), kFixedPx);
  EXPECT_EQ(px.at(90, 22), kFixedPx);
  EXPECT_EQ(px.at(90, 23), kBlackPx);
  // Width 0: no lines at all, and the 3-D edge shows nothing.
  g->Ctl3D = true;
  g->GridLineWidth = 0;
  px = Fresh(g);
  for (Point p : {MakePoint(90, 23), MakePoint(127, 10), MakePoint(90, 0), MakePoint(90, 22), MakePoint(63, 10)})
    EXPECT_EQ(px.at(p.h, p.v), kFixedPx) << p.h << "," << p.v;
  EXPECT_EQ(px.at(90, 47), kWhitePx);
  EXPECT_EQ(px.at(127, 35), kWhitePx);
  // Options choose the lines: only horizontal ones.
  g->GridLineWidth = 1;
  g->Options = goFixedHorzLine | goHorzLine;
  px = Fresh(g);
  EXPECT_EQ(px.at(90, 47), kGreyPx);
  EXPECT_EQ(px.at(127, 35), kWhitePx);
  EXPECT_EQ(px.at(90, 23), kBlackPx);
  EXPECT_EQ(px.at(127, 10), kFixedPx);
}

TEST_F(GridDrawing, TheHighlightAndTheBorder) {
  TStringGrid* g = NewGrid();
  g->Selection = TGridRect{2, 2, 2, 2};  // x 128 to 191, y 48 to 71
  PixMap px = Fresh(g);
  uint32_t hilite = PixelOf(kDefaultHiliteColor);
  EXPECT_EQ(px.at(150, 60), hilite);
  EXPECT_EQ(px.at(128, 48), hilite);
  EXPECT_EQ(px.at(150, 71), kGreyPx);  // the line stays
  EXPECT_EQ(px.at(150, 75), kWhitePx);
  // Inactive: an outline inside the cell, less its last column and row.
  form->Deactivate();
  Run();
  px = GridPixels(g);
  EXPECT_EQ(px.at(150, 60), kWhitePx);
  EXPECT_EQ(px.at(128, 60), hilite);
  EXPECT_EQ(px.at(150, 48), hilite);
  EXPECT_EQ(px.at(190, 60), hilite);
  EXPECT_EQ(px.at(150, 70), hilite);
  EXPECT_EQ(px.at(191, 60), kGreyPx);
  form->Activate();
  Run();
  // The border: grey all round, never drawn over.
  px = GridPixels(g);
  for (int x = 0; x < px.width; x += 7) {
    EXPECT_EQ(px.at(x, 0), kGreyPx) << x;
    EXPECT_EQ(px.at(x, px.height - 1), kGreyPx) << x;
  }
  for (int y = 0; y < px.height; y += 7) {
    EXPECT_EQ(px.at(0, y), kGreyPx) << y;
    EXPECT_EQ(px.at(px.width - 1, y), kGreyPx) << y;
  }
  // The control's colour behind the cells; the fixed colour.
  g->Color = 0x00FFFF;
  g->FixedColor = 0xFF0000;  // blue
  px = Fresh(g);
  EXPECT_EQ(px.at(90, 35), 0xFFFF00u);
  EXPECT_EQ(px.at(90, 10), 0x0000FFu);
  EXPECT_EQ(px.at(150, 60), hilite);
}

TEST_F(GridDrawing, ACellsTextIsCentredAndCut) {
  TStringGrid* g = NewGrid();
  g->Font->Size = 12;
  const char* text = "Wide text that will not fit";
  g->Cells[1][1] = AnsiString(text);
  PixMap px = Fresh(g);
  // The expected cell: white, the text from 8 pixels in, half the spare
  // height down, cut 3 pixels before the right edge.
  FontInfo fi = FontMetricsOf(g->Font);
  int lh = fi.ascent + fi.descent + fi.leading;
  Canvas want(63, 23);
  TextStyle style = TextStyleOf(g->Font);
  TextFont(style.font);
  TextSize(style.size);
  ClipRect(MakeRect(8, (24 - lh) / 2, 64 - 3, 23));
  MoveTo(8, (24 - lh) / 2 + fi.ascent);
  DrawText(text);
  PixMap got;
  got.resize(63, 23);
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 63; ++x) got.row(y)[x] = px.at(64 + x, 24 + y);
  EXPECT_TRUE(SamePixels(want.pixels(), got));
  // Disabled, the text is dimmed: no pixel darker than half way.
  g->Enabled = false;
  px = Fresh(g);
  uint32_t darkest = 0xFF;
  for (int y = 24; y < 47; ++y)
    for (int x = 64; x < 127; ++x) darkest = std::min(darkest, px.at(x, y) & 0xFF);
  EXPECT_GT(darkest, 0x70u);
}

// The cells' text follows every change of the grid's font: each step is
// compared with the text drawn with the font put into the port afresh.
TEST_F(GridDrawing, CellsFollowTheFont) {
  TStringGrid* g = NewGrid();
  const char* text = "Fg12";
  g->Cells[1][1] = AnsiString(text);
  struct Step {
    const char* what;
    std::function<void(TFont*)> change;
  };
  const Step steps[] = {
      {"size 12", [](TFont* f) { f->Size = 12; }},
      {"size 17", [](TFont* f) { f->Size = 17; }},
      {"bold", [](TFont* f) { f->Style = bold; }},
      {"colour", [](TFont* f) { f->Color = 0x0000FF; }},
      {"name", [](TFont* f) { f->Name = AnsiString(kSystemFontName); }},
      {"size 9", [](TFont* f) { f->Size = 9; }},
  };
  for (const Step& step : steps) {
    step.change(g->Font);
    PixMap px = Fresh(g);
    FontInfo fi = FontMetricsOf(g->Font);
    int lh = fi.ascent + fi.descent + fi.leading;
    Canvas want(63, 23);
    UseFontInPort(*g->Font);
    ClipRect(MakeRect(8, (24 - lh) / 2, 64 - 3, 23));
    MoveTo(8, (24 - lh) / 2 + fi.ascent);
    DrawTextGeneral(text);
    PixMap got;
    got.resize(63, 23);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 63; ++x) got.row(y)[x] = px.at(64 + x, 24 + y);
    EXPECT_TRUE(SamePixels(want.pixels(), got)) << step.what;
  }
}

// Scrolling moves pixels and draws only what they uncover; the result is
// the grid drawn afresh, for scrolls along either axis and both, with fixed
// bands, a selection and texts.
TEST_F(GridDrawing, ScrolledPixelsAreTheGridDrawnAfresh) {
  TStringGrid* g = NewGrid(280, 170);
  g->RowCount = 60;
  g->ColCount = 14;
  g->FixedRows = 2;
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 14; ++c) g->Cells[c][r] = AnsiString((std::to_string(c) + ":" + std::to_string(r)).c_str());
  g->ColWidths[3] = 90;
  g->RowHeights[7] = 37;
  g->Selection = TGridRect{2, 3, 6, 4};
  Run();
  std::mt19937 rng(20261213);
  std::uniform_int_distribution<int> step(-70, 70), axis(0, 2);
  for (int i = 0; i < 40; ++i) {
    int a = axis(rng);
    int dh = a == 1 ? 0 : step(rng), dv = a == 0 ? 0 : step(rng);
    g->ScrollPinnedImageBy(dh, dv, true);
    Run();
    PixMap scrolled = GridPixels(g);
    SPoint32 pos;
    g->GetScrollPosition(pos);
    ASSERT_TRUE(SamePixels(Fresh(g), scrolled)) << "step " << i << " by " << dh << "," << dv << " to " << pos.h << ","
                                                << pos.v;
  }
}

// A grid of 50,000 rows scrolled a million pixels down shows its cells as
// a short grid showing the same texts from its top.
TEST_F(GridDrawing, AMillionPixelsDownAsAtTheTop) {
  constexpr int kFirst = 41668;  // its top at 1,000,032
  TStringGrid* near = NewGrid(150, 150);
  form->Width = 320;
  form->Height = 200;
  TStringGrid* far = NewGrid(150, 150, form, 160, 5);
  far->RowCount = 50000;
  near->RowCount = 12;
  for (int r = 0; r < 11; ++r)
    for (int c = 0; c < 5; ++c) {
      AnsiString text((std::to_string(c) + "/" + std::to_string(kFirst + r)).c_str());
      near->Cells[c][r + 1] = text;
      far->Cells[c][kFirst + r] = text;
    }
  for (int c = 0; c < 5; ++c) near->Cells[c][0] = far->Cells[c][0] = AnsiString(std::to_string(c).c_str());
  far->TopRow = kFirst;
  far->Selection = TGridRect{2, kFirst + 1, kFirst + 1, 3};
  near->Selection = TGridRect{2, 2, 2, 3};
  Run();
  ASSERT_EQ(far->TopRow, kFirst);
  SPoint32 pos;
  far->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, (kFirst - 1) * 24);
  // The bars differ (their ranges do): compare the grid area inside them.
  auto area = [](TDrawGrid* g) {
    PixMap all = GridPixels(g);
    PixMap out;
    out.resize(all.width - 16, all.height - 16);
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) out.row(y)[x] = all.at(x, y);
    return out;
  };
  EXPECT_TRUE(SamePixels(area(near), area(far)));
  far->ScrollPinnedImageBy(0, 13, true);
  near->ScrollPinnedImageBy(0, 13, true);
  Run();
  EXPECT_TRUE(SamePixels(area(near), area(far)));
  // Clicks find the cells there.
  host.Click(form->GetMacWindow(), CellPoint(far, 1, kFirst + 4));
  Run();
  EXPECT_EQ(Sel(far->Selection), "1," + std::to_string(kFirst + 4) + "," + std::to_string(kFirst + 4) + ",1");
}

}  // namespace
}  // namespace zolt::test
