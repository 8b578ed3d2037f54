// Draw and string grids on the off-screen host: a new grid's state, the
// properties and their edge cases, the coordinate model (MouseToCell with
// fixed bands, TopRow, LeftCol, visible counts, making rows visible),
// adding, removing and moving rows and columns (in code and by dragging
// headings) with their events, resizing by dragging a boundary, and the
// string grid's Cells and Objects.
#include <gtest/gtest.h>

#include <string>

#include "forms/gridkit.h"

namespace zolt::test {
namespace {

class Grids : public GridFixture {
 protected:
  // The texts of a row, blank-separated.
  static std::string RowTexts(TStringGrid* g, int row) {
    std::string s;
    for (int c = 0; c < g->ColCount; ++c) s += (c ? " " : "") + std::string(g->GetProperty_Cells(row, c).view());
    return s;
  }
  // Numbers the columns 1 to 5 in the heading row and gives each a width
  // of its own.
  static void NumberColumns(TStringGrid* g) {
    for (int c = 0; c < g->ColCount; ++c) {
      g->Cells[c][0] = AnsiString(std::to_string(c + 1).c_str());
      g->ColWidths[c] = 40 + c;
    }
  }
  static void NumberRows(TStringGrid* g) {
    for (int r = 0; r < g->RowCount; ++r) {
      g->Cells[0][r] = AnsiString(std::to_string(r + 1).c_str());
      g->RowHeights[r] = 20 + r;
    }
  }
  bool Redrawn() { return !form->GetMacWindow()->update_region().empty(); }
};

TEST_F(Grids, ANewGrid) {
  TStringGrid g(static_cast<TComponent*>(nullptr));
  EXPECT_EQ(g.RowCount, 5);
  EXPECT_EQ(g.ColCount, 5);
  EXPECT_EQ(g.FixedRows, 1);
  EXPECT_EQ(g.FixedCols, 1);
  EXPECT_EQ(g.DefaultColWidth, 64);
  EXPECT_EQ(g.DefaultRowHeight, 24);
  EXPECT_EQ(g.GridLineWidth, 1);
  EXPECT_EQ(g.FixedColor, 0xBBBBBBu);
  EXPECT_TRUE(g.Ctl3D);
  EXPECT_EQ(g.BorderStyle, 1);
  EXPECT_EQ(g.Options, 0x1F);
  EXPECT_EQ(static_cast<const AnsiString&>(g.Font->Name).view(), kMonoFontName);
  EXPECT_EQ(g.Font->Size, 9);
  EXPECT_EQ(g.Width, 320);
  EXPECT_EQ(g.Height, 120);
  EXPECT_EQ(g.GridWidth, 320);
  EXPECT_EQ(g.GridHeight, 120);
  EXPECT_FALSE(g.EditorMode);
  EXPECT_EQ(Sel(g.Selection), "-1,-1,-1,-1");
  EXPECT_EQ(g.TopRow, 1);
  EXPECT_EQ(g.LeftCol, 1);
  for (int c = 0; c < 5; ++c)
    for (int r = 0; r < 5; ++r) {
      EXPECT_TRUE(g.Cells[c][r].c_str() && *g.Cells[c][r].c_str() == '\0');
      EXPECT_EQ(static_cast<TObject*>(g.Objects[c][r]), nullptr);
      EXPECT_EQ(g.ColWidths[c], 64);
      EXPECT_EQ(g.RowHeights[r], 24);
    }
  ASSERT_NE(g.GetEditor(), nullptr);
  EXPECT_EQ(g.GetEditor()->GetVisibleState(), triState_Off);
  EXPECT_EQ(g.GetEditor()->WantTabs, 1);
  ASSERT_NE(g.GetVerticalBar(), nullptr);
  ASSERT_NE(g.GetHorizontalBar(), nullptr);
}

TEST_F(Grids, PropertiesAndTheirEdges) {
  TStringGrid* g = NewGrid();
  // Fixed rows: the same value does nothing; 2 scrolls the third row
  // (index 2) to the first place below the headings.
  g->FixedRows = 1;
  EXPECT_EQ(log.joined(), "");
  g->ScrollImageTo(0, 30, true);
  g->FixedRows = 2;
  EXPECT_EQ(g->FixedRows, 2);
  EXPECT_EQ(g->TopRow, 2);
  g->FixedRows = -1;
  EXPECT_EQ(g->FixedRows, 2);
  // The default height goes to every row, also ones set on their own.
  g->RowHeights[3] = 40;
  EXPECT_EQ(g->RowHeights[3], 40);
  g->DefaultRowHeight = 30;
  for (int r = 0; r < 5; ++r) EXPECT_EQ(g->RowHeights[r], 30);
  EXPECT_EQ(g->GridHeight, 150);
  g->DefaultRowHeight = -3;
  EXPECT_EQ(g->DefaultRowHeight, 30);
  // Heights out of range: read 0, written nothing; sizes beyond 16 bits
  // are refused.
  EXPECT_EQ(g->RowHeights[5], 0);
  EXPECT_EQ(g->RowHeights[-1], 0);
  EXPECT_EQ(g->RowHeights[5] = 50, 0);
  EXPECT_EQ(g->RowCount, 5);
  g->RowHeights[1] = 70000;
  EXPECT_EQ(g->RowHeights[1], 30);
  g->ColWidths[1] = 65535;
  EXPECT_EQ(g->ColWidths[1], 65535);
  EXPECT_EQ(g->GridWidth, 4 * 64 + 65535);
  g->DefaultColWidth = 100000;
  EXPECT_EQ(g->DefaultColWidth, 64);
  // Options: a change of 0x20 redraws, one of 0x100 does not; 0x10 turns
  // drag selection on and off; 0x400 sets the key-handling flag.
  Run();
  g->Options = 0x3F;
  EXPECT_TRUE(Redrawn());
  Run();
  g->Options = 0x13F;
  EXPECT_FALSE(Redrawn());
  g->Options = 0x41F;
  EXPECT_EQ(g->WantReturns, 1);
  g->Options = 0x1F;
  EXPECT_EQ(g->WantReturns, 0);
  // Fixed colour, line width and 3-D: redrawn only on a change.
  Run();
  g->FixedColor = 0xBBBBBB;
  g->GridLineWidth = 1;
  g->Ctl3D = true;
  EXPECT_FALSE(Redrawn());
  g->GridLineWidth = -2;
  EXPECT_EQ(g->GridLineWidth, 1);
  g->FixedColor = 0x00FF00;
  EXPECT_TRUE(Redrawn());
}

TEST_F(Grids, TheBorderMovesTheBarsInside) {
  TStringGrid* g = NewGrid();
  g->RowCount = 50;  // the vertical bar shows
  g->ColCount = 20;
  Run();
  auto frames = [&] {
    Rect v, h;
    g->GetVerticalBar()->CalcPortFrameRect(v);
    g->GetHorizontalBar()->CalcPortFrameRect(h);
    return std::vector<int>{v.left, v.top, RectHeight(v), h.left, h.top, RectWidth(h)};
  };
  auto bordered = frames();
  EXPECT_EQ(g->BorderStyle = 5, 1);
  EXPECT_EQ(g->BorderStyle, 1);
  EXPECT_EQ(frames(), bordered);
  g->BorderStyle = 0;
  auto plain = frames();
  EXPECT_EQ(plain[0], bordered[0] + 1);
  EXPECT_EQ(plain[1], bordered[1] - 1);
  EXPECT_EQ(plain[2], bordered[2] + 2);
  EXPECT_EQ(plain[3], bordered[3] - 1);
  EXPECT_EQ(plain[4], bordered[4] + 1);
  EXPECT_EQ(plain[5], bordered[5] + 2);
  g->BorderStyle = 1;
  EXPECT_EQ(frames(), bordered);
}

// MouseToCell takes image coordinates; the fixed rows and columns answer
// where they show, at the frame's top and left, whatever the scroll.
TEST_F(Grids, MouseToCellWithFixedBands) {
  TStringGrid* g = NewGrid();
  g->RowCount = 40;
  g->ColCount = 20;
  g->FixedRows = 2;
  g->RowHeights[0] = 24;
  g->RowHeights[1] = 30;
  struct Case {
    int scrollH, scrollV, x, y, col, row;
  };
  const Case cases[] = {
      {0, 0, 5, 10, 0, 0},         // the corner
      {0, 0, 100, 40, 1, 1},       // the second heading row
      {0, 0, 100, 60, 1, 2},       // the first normal row
      {0, 200, 100, 10, 1, 0},     // scrolled: still the first heading row
      {0, 200, 100, 40, 1, 1},     //   and the second
      {0, 200, 100, 200 + 60, 1, 10},
      {300, 200, 10, 200 + 60, 0, 10},   // the fixed column at the frame's left
      {300, 200, 300 + 70, 200 + 10, 5, 0},
      {0, 0, 20 * 64 + 5, 5, -1, 0},    // beyond the last column
      {0, 0, 5, 24 + 30 + 38 * 24 + 1, 0, -1},  // below the last row
      {0, 0, -5, -5, -1, -1},
  };
  for (const Case& c : cases) {
    g->ScrollImageTo(c.scrollH, c.scrollV, false);
    int col = 9, row = 9;
    g->MouseToCell(c.x, c.y, col, row);
    EXPECT_EQ(col, c.col) << c.x << "," << c.y << " scrolled " << c.scrollH << "," << c.scrollV;
    EXPECT_EQ(row, c.row) << c.x << "," << c.y << " scrolled " << c.scrollH << "," << c.scrollV;
  }
}

TEST_F(Grids, TopRowLeftColAndWhatShows) {
  TStringGrid* g = NewGrid(300, 150);
  g->RowCount = 100;
  g->ColCount = 30;
  Run();
  // 300 by 150 less the bars (15) and the fixed row and column: 221 by 111
  // pixels, four whole rows of 24 and three whole columns of 64.
  EXPECT_EQ(g->VisibleRowCount, 4);
  EXPECT_EQ(g->VisibleColCount, 3);
  g->TopRow = 10;
  EXPECT_EQ(g->TopRow, 10);
  EXPECT_EQ(log.joined(), "top left");
  g->LeftCol = 7;
  EXPECT_EQ(g->LeftCol, 7);
  SPoint32 pos;
  g->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 9 * 24);
  EXPECT_EQ(pos.h, 6 * 64);
  // Out of range: ignored.
  log.lines.clear();
  g->TopRow = 100;
  g->TopRow = -1;
  EXPECT_EQ(g->TopRow, 10);
  EXPECT_EQ(log.joined(), "");
  // A row below the viewing area comes up to its bottom; one above to its
  // top; one in view needs nothing.
  EXPECT_TRUE(g->EnsureRowVisible(30));
  g->GetScrollPosition(pos);
  EXPECT_EQ(pos.v + 24 + 111, 30 * 24);
  EXPECT_FALSE(g->EnsureRowVisible(29));
  EXPECT_TRUE(g->EnsureRowVisible(5));
  EXPECT_EQ(g->TopRow, 4);
  EXPECT_FALSE(g->EnsureRowVisible(1));  // a fixed row
  EXPECT_FALSE(g->EnsureRowVisible(101));
  // A row taller than the viewing area shows its top.
  g->RowHeights[50] = 400;
  EXPECT_TRUE(g->EnsureRowVisible(51));
  EXPECT_EQ(g->TopRow, 50);
  // Scrolled past the last row, TopRow is the last row.
  g->ScrollImageTo(0, 100000, true);
  EXPECT_EQ(g->TopRow, 99);
}

TEST_F(Grids, RowCountTwoThenSeven) {
  TStringGrid* g = NewGrid();
  for (int r = 0; r < 5; ++r) g->Cells[1][r] = AnsiString(("r" + std::to_string(r)).c_str());
  static TObject objects[5];
  g->Objects[2][4] = &objects[4];
  g->ScrollImageTo(0, 40, true);
  g->RowCount = 2;
  EXPECT_EQ(g->RowCount, 2);
  EXPECT_EQ(g->TopRow, 1);  // back to the first normal row
  EXPECT_EQ(std::string(g->Cells[1][1].c_str()), "r1");
  g->RowCount = 7;
  EXPECT_EQ(g->RowCount, 7);
  for (int r = 2; r < 7; ++r) {
    EXPECT_EQ(g->RowHeights[r], 24);
    EXPECT_TRUE(g->Cells[1][r].c_str() && *g->Cells[1][r].c_str() == '\0') << r;
    EXPECT_EQ(static_cast<TObject*>(g->Objects[2][r]), nullptr);
  }
  g->DefaultRowHeight = 18;
  g->RowCount = 8;
  EXPECT_EQ(g->RowHeights[7], 18);
  g->RowCount = -1;
  EXPECT_EQ(g->RowCount, 8);
  // Columns the same way.
  g->ColCount = 2;
  EXPECT_EQ(g->ColCount, 2);
  EXPECT_EQ(std::string(g->Cells[1][0].c_str()), "r0");
  g->ColCount = 4;
  EXPECT_EQ(g->ColWidths[3], 64);
  // A count whose cells would not all have an index is refused.
  g->RowCount = 1 << 30;
  EXPECT_EQ(g->RowCount, 8);
}

TEST_F(Grids, RemovingRowsIsCutAtTheEnd) {
  TStringGrid* g = NewGrid();
  for (int r = 0; r < 5; ++r) g->Cells[0][r] = AnsiString(std::to_string(r).c_str());
  g->RemoveRows(10, 4, true);
  EXPECT_EQ(g->RowCount, 3);
  g->RemoveRows(1, 9, true);
  EXPECT_EQ(g->RowCount, 3);
  g->RemoveRows(1, 0, true);  // row 0 counts as the first
  EXPECT_EQ(g->RowCount, 2);
  EXPECT_EQ(std::string(g->Cells[0][0].c_str()), "1");
  g->RemoveCols(2, 5, true);
  EXPECT_EQ(g->ColCount, 4);
}

TEST_F(Grids, MovingColumnsAndRowsInCode) {
  TStringGrid* g = NewGrid();
  NumberColumns(g);
  static TObject marker;
  g->Objects[1][3] = &marker;
  // Column 2 before the one that was 5: 1 3 4 2 5, and the event (1, 3).
  g->MoveColumn(2, 5);
  EXPECT_EQ(RowTexts(g, 0), "1 3 4 2 5");
  EXPECT_EQ(log.joined(), "column moved 1,3");
  EXPECT_EQ(static_cast<TObject*>(g->Objects[3][3]), &marker);
  EXPECT_EQ(g->ColWidths[3], 41);
  // Column 4 before column 2: 1 2 3 4 5 again, the event (3, 1).
  log.lines.clear();
  g->MoveColumn(4, 2);
  EXPECT_EQ(RowTexts(g, 0), "1 2 3 4 5");
  EXPECT_EQ(log.joined(), "column moved 3,1");
  // Nothing for a fixed or missing column, or a place among the fixed ones.
  log.lines.clear();
  g->MoveColumn(1, 4);
  g->MoveColumn(7, 2);
  g->MoveColumn(3, 1);
  g->MoveColumn(3, 7);
  g->MoveColumn(3, 3);
  EXPECT_EQ(RowTexts(g, 0), "1 2 3 4 5");
  EXPECT_EQ(log.joined(), "");
  // To the end.
  g->MoveColumn(2, 6);
  EXPECT_EQ(RowTexts(g, 0), "1 3 4 5 2");
  // Rows.
  NumberRows(g);
  log.lines.clear();
  g->MoveRow(2, 5);
  std::string order;
  for (int r = 0; r < 5; ++r) order += std::string(g->Cells[0][r].c_str()) + " ";
  EXPECT_EQ(order, "1 3 4 2 5 ");
  EXPECT_EQ(g->RowHeights[3], 21);
  EXPECT_EQ(log.joined(), "row moved 1,3");
}

TEST_F(Grids, AMovedColumnTakesItsSelectionOnlyInRowModeOrWithoutRanges) {
  TStringGrid* g = NewGrid();
  NumberColumns(g);
  g->Selection = TGridRect{1, 2, 2, 1};  // column index 1, row 2
  g->MoveColumn(2, 5);
  EXPECT_EQ(Sel(g->Selection), "-1,-1,-1,-1");
  g->Options = 0x0F;  // range selection off
  g->Selection = TGridRect{1, 2, 2, 1};
  g->MoveColumn(2, 5);
  EXPECT_EQ(Sel(g->Selection), "3,2,2,3");
  // A moved row arrives unselected.
  g->Selection = TGridRect{1, 2, 2, 1};
  g->MoveRow(3, 5);
  EXPECT_EQ(Sel(g->Selection), "-1,-1,-1,-1");
}

TEST_F(Grids, DraggingHeadingsMovesColumnsAndRows) {
  TStringGrid* g = NewGrid();
  NumberColumns(g);
  g->Options = 0x1F | goColMoving | goRowMoving;
  // Column 2 onto column 4: 1 3 4 2 5, and the event (1, 3).
  HostWindow* w = form->GetMacWindow();
  host.MouseDown(w, CellPoint(g, 1, 0));
  host.MouseMoved(w, CellPoint(g, 1, 0, 15, 5));
  host.MouseMoved(w, CellPoint(g, 3, 0, 10, 5));
  host.MouseUp(w, CellPoint(g, 3, 0, 10, 5));
  Run();
  EXPECT_EQ(RowTexts(g, 0), "1 3 4 2 5");
  EXPECT_EQ(log.joined(), "column moved 1,3");
  // Column 4 onto column 2: 1 4 3 ..., the event (3, 1).
  log.lines.clear();
  host.MouseDown(w, CellPoint(g, 3, 0));
  host.MouseMoved(w, CellPoint(g, 3, 0, 15, 5));
  host.MouseMoved(w, CellPoint(g, 1, 0, 10, 5));
  host.MouseUp(w, CellPoint(g, 1, 0, 10, 5));
  Run();
  EXPECT_EQ(RowTexts(g, 0), "1 2 3 4 5");
  EXPECT_EQ(log.joined(), "column moved 3,1");
  // A click without moving does nothing; nor does a heading's drag ending
  // over itself.
  log.lines.clear();
  host.Click(w, CellPoint(g, 2, 0));
  Run();
  host.MouseDown(w, CellPoint(g, 2, 0));
  host.MouseMoved(w, CellPoint(g, 2, 0, 20, 5));
  host.MouseUp(w, CellPoint(g, 2, 0, 20, 5));
  Run();
  EXPECT_EQ(RowTexts(g, 0), "1 2 3 4 5");
  EXPECT_EQ(log.joined(), "");
  EXPECT_EQ(Sel(g->Selection), "-1,-1,-1,-1");  // a heading never selects
  // A row heading dragged down two rows.
  NumberRows(g);
  host.MouseDown(w, CellPoint(g, 0, 1));
  host.MouseMoved(w, CellPoint(g, 0, 1, 5, 15));
  host.MouseMoved(w, CellPoint(g, 0, 3, 5, 10));
  host.MouseUp(w, CellPoint(g, 0, 3, 5, 10));
  Run();
  EXPECT_EQ(log.joined(), "row moved 1,3");
}

TEST_F(Grids, DraggingABoundaryResizes) {
  TStringGrid* g = NewGrid();
  g->Options = 0x1F | goColSizing | goRowSizing;
  HostWindow* w = form->GetMacWindow();
  // Within a pixel of the boundary between columns 2 and 3 (indexes 1 and
  // 2): column index 1 grows by 20.
  Point edge = CellPoint(g, 2, 0, 0, 5);
  Point local = edge;
  g->PortToLocalPoint(local);
  for (int d : {-1, 0, 1}) EXPECT_EQ(g->GetColumnToResizeHitBy(MakePoint(local.h + d, local.v)), 2) << d;
  EXPECT_EQ(g->GetColumnToResizeHitBy(MakePoint(local.h + 3, local.v)), -1);
  host.MouseDown(w, MakePoint(edge.h + 1, edge.v));
  host.MouseMoved(w, MakePoint(edge.h + 21, edge.v));
  host.MouseUp(w, MakePoint(edge.h + 21, edge.v + 30));
  Run();
  EXPECT_EQ(g->ColWidths[1], 84);
  EXPECT_EQ(log.joined(), "column resized 1");
  // The fixed column's right edge resizes the fixed column; released
  // without moving, the event comes all the same.
  log.lines.clear();
  Point fixedEdge = CellPoint(g, 0, 0, 63, 5);
  host.Click(w, fixedEdge);
  Run();
  EXPECT_EQ(g->ColWidths[0], 64);
  EXPECT_EQ(log.joined(), "column resized 0");
  // Never narrower than 5.
  log.lines.clear();
  host.MouseDown(w, fixedEdge);
  host.MouseMoved(w, MakePoint(fixedEdge.h - 200, fixedEdge.v));
  host.MouseUp(w, MakePoint(fixedEdge.h - 200, fixedEdge.v));
  Run();
  EXPECT_EQ(g->ColWidths[0], 5);
  // A row boundary in the row headings (the fixed column is 5 wide now).
  Point rowEdge = CellPoint(g, 0, 2, 2, 23);
  host.MouseDown(w, rowEdge);
  host.MouseMoved(w, MakePoint(rowEdge.h, rowEdge.v + 6));
  host.MouseUp(w, MakePoint(rowEdge.h, rowEdge.v + 6));
  Run();
  EXPECT_EQ(g->RowHeights[2], 30);
  EXPECT_EQ(log.joined(), "column resized 0 row resized 2");
  // Without the option nothing is hit.
  g->Options = 0x1F;
  EXPECT_EQ(g->GetColumnToResizeHitBy(local), -1);
}

TEST_F(Grids, StringGridCellsAndObjects) {
  TStringGrid* g = NewGrid();
  g->Cells[1][2] = AnsiString("x");
  EXPECT_EQ(std::string(g->GetProperty_Cells(2, 1).c_str()), "x");
  EXPECT_EQ(std::string(g->Cells[1][2].c_str()), "x");
  EXPECT_TRUE(g->GetProperty_Cells(1, 2).IsEmpty());
  // A cell that does not exist reads empty and takes nothing.
  EXPECT_TRUE(static_cast<const AnsiString&>(g->Cells[9][9]).IsEmpty());
  g->Cells[9][9] = AnsiString("y");
  g->Cells[-1][0] = AnsiString("y");
  EXPECT_TRUE(static_cast<const AnsiString&>(g->Cells[9][9]).IsEmpty());
  EXPECT_EQ(log.joined(), "");
  // Objects are kept, never owned: removing the row leaves the object.
  auto* object = new TObject;
  g->Objects[2][3] = object;
  EXPECT_EQ(static_cast<TObject*>(g->Objects[2][3]), object);
  EXPECT_EQ(static_cast<TObject*>(g->Objects[9][3]), nullptr);
  g->RowCount = 3;
  delete object;  // still alive: the grid did not free it
  g->RowCount = 4;
  EXPECT_EQ(static_cast<TObject*>(g->Objects[2][3]), nullptr);
  EXPECT_TRUE(static_cast<const AnsiString&>(g->Cells[2][3]).IsEmpty());
  // Subscripts of two uses do not share indexes.
  PropertySGCellRows column1 = g->Cells[1];
  PropertySGCellRows column2 = g->Cells[2];
  column2[1] = AnsiString("b");
  column1[1] = AnsiString("a");
  EXPECT_EQ(std::string(g->Cells[1][1].c_str()), "a");
  EXPECT_EQ(std::string(g->Cells[2][1].c_str()), "b");
}

}  // namespace
}  // namespace zolt::test
