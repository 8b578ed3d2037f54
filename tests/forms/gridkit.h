// Helpers of the grid tests: a string grid in a shown form with its events
// logged, the port point of a cell, key events, and the grid's pixels.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "forms/formkit.h"
#include "forms/string_grid.h"
#include "platform/keys.h"

namespace zolt::test {

class GridFixture : public FormFixture {
 protected:
  // A string grid at 5, 5 in a new shown form (or at left, top in the
  // form given), every event logged.
  TStringGrid* NewGrid(int width = 300, int height = 150, TForm* in = nullptr, int left = 5, int top = 5) {
    form = in ? in : NewForm();
    auto* g = new TStringGrid(form);
    g->Parent = form;
    g->Left = left;
    g->Top = top;
    g->Width = width;
    g->Height = height;
    g->OnSelectCell = SelectCellEventHandler(this, &GridFixture::SelectCell);
    g->OnSetEditText = SetEditEventHandler(this, &GridFixture::SetEditText);
    g->OnColumnMoved = MovedEventHandler(this, &GridFixture::ColumnMoved);
    g->OnRowMoved = MovedEventHandler(this, &GridFixture::RowMoved);
    g->OnColumnResized = ResizedEventHandler(this, &GridFixture::ColumnResized);
    g->OnRowResized = ResizedEventHandler(this, &GridFixture::RowResized);
    g->OnTopLeftChanged = NotifyEventHandler(this, &GridFixture::TopLeftChanged);
    g->OnClick = NotifyEventHandler(this, &GridFixture::Clicked);
    ShowAndRun(form);
    log.lines.clear();
    return g;
  }
 public:
  // The handlers. OnSelectCell refuses the cell in `veto` (column, row);
  // GetEditText (not set unless a test sets it) answers `editText`.
  void SelectCell(TObject*, int col, int row, bool& can) {
    log.add("select " + std::to_string(col) + "," + std::to_string(row));
    if (col == vetoCol && row == vetoRow) can = false;
  }
  void GetEditText(TObject*, int col, int row, AnsiString& value) {
    log.add("get " + std::to_string(col) + "," + std::to_string(row));
    value = editText;
  }
  void SetEditText(TObject*, int col, int row, AnsiString value) {
    log.add("set " + std::to_string(col) + "," + std::to_string(row) + " " + std::string(value.view()));
  }
  void ColumnMoved(TObject*, int from, int to) {
    log.add("column moved " + std::to_string(from) + "," + std::to_string(to));
  }
  void RowMoved(TObject*, int from, int to) { log.add("row moved " + std::to_string(from) + "," + std::to_string(to)); }
  void ColumnResized(TObject*, int i) { log.add("column resized " + std::to_string(i)); }
  void RowResized(TObject*, int i) { log.add("row resized " + std::to_string(i)); }
  void TopLeftChanged(TObject*) { log.add("top left"); }
  void Clicked(TObject*) { ++clicks; }

 protected:

  // The port point inside a cell (0-based), dx and dy from its top-left
  // corner, where the cell shows: fixed rows and columns at the frame's top
  // and left.
  static Point CellPoint(TDrawGrid* g, int col, int row, int dx = 5, int dy = 5) {
    Rect frame;
    g->CalcLocalFrameRect(frame);
    int32_t l, t, r, b;
    g->GetImageCellBounds(STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1), l, t, r, b);
    Point at;
    g->ImageToLocalPoint(SPoint32{l, t}, at);
    if (row < g->FixedRows) at.v = int16_t(frame.top + t);
    if (col < g->FixedCols) at.h = int16_t(frame.left + l);
    at = MakePoint(at.h + dx, at.v + dy);
    g->LocalToPortPoint(at);
    return at;
  }
  static EventRecord KeyEvent(uint8_t code, uint16_t modifiers = 0) {
    EventRecord e;
    e.what = keyDown;
    e.message = code;
    e.modifiers = modifiers;
    return e;
  }
  // The grid's frame as drawn in its window.
  static PixMap GridPixels(TDrawGrid* g) {
    Rect frame;
    g->CalcPortFrameRect(frame);
    const PixMap& src = g->GetMacPort()->pixmap;
    PixMap out;
    out.resize(RectWidth(frame), RectHeight(frame));
    for (int y = 0; y < out.height; ++y)
      for (int x = 0; x < out.width; ++x) {
        int px = frame.left + x, py = frame.top + y;
        // Beyond the port (a grid larger than its window): a colour no
        // drawing makes, so that a comparison shows it.
        out.row(y)[x] = px >= 0 && py >= 0 && px < src.width && py < src.height ? src.at(px, py) : 0xFEDCBA;
      }
    return out;
  }
  static std::string Sel(const TGridRect& r) {
    return std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Bottom) + "," +
           std::to_string(r.Right);
  }

  TForm* form = nullptr;
  Log log;
  int clicks = 0;
  int vetoCol = -1, vetoRow = -1;
  AnsiString editText;
};

}  // namespace zolt::test
