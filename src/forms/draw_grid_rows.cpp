// TDrawGrid rows and columns: resizing by dragging a boundary in the
// headings, moving by dragging a heading, moving in code, adding through
// RowCount and ColCount, and removing. Cell texts and objects, sizes, the
// selection and a running edit follow a moved row or column; the events
// report 0-based indexes.
#include <algorithm>

#include "forms/draw_grid.h"
#include "platform/drag.h"
#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

namespace {

// The most cells a grid holds: every cell has an index in its table.
constexpr int64_t kMaxCells = INT32_MAX;

// The mouse in the grid's local coordinates.
Point local_mouse(const TDrawGrid& grid, Host& host) {
  // GetMouse answers in global coordinates, so the point passes through the port's coordinates
  // before the grid's own.
  Point m = host.GetMouse();
  grid.GlobalToPortPoint(m);
  grid.PortToLocalPoint(m);
  return m;
}

// Keeps the port's clip while it lives.
class StClip {
 public:
  // The clip returns on whatever exit the block takes. Copying is deleted because a second holder
  // would restore the same region again.
  StClip() { GetClip(&saved_); }
  StClip(const StClip&) = delete;
  StClip& operator=(const StClip&) = delete;
  ~StClip() { SetClip(&saved_); }

 private:
  Region saved_;
};

// Exclusive-or drawing undoes itself: a second call with the same rectangle under the same clip
// restores the pixels. Callers therefore pair their calls.
void xor_frame(const Rect& r) {
  PenNormal();
  PenMode(patXor);
  FrameRect(r);
  PenNormal();
}

}  // namespace

// Clicks in the headings.

void TDrawGrid::ClickInColumnHeadings(const SMouseDownEvent& e) {
  // Resizing is tried before moving, so a press on a boundary does not start a move while
  // goColSizing is set.
  if (mOptions & goColSizing) {
    int col = GetColumnToResizeHitBy(e.whereLocal);
    if (col != -1) return DragToResizeRowOrColumn(true, col, e);
  }
  if (!(mOptions & goColMoving)) return;
  Rect frame;
  CalcLocalFrameRect(frame);
  // The corner heads no column that can move.
  if (int64_t(e.whereLocal.h) < int64_t(frame.left) + WidthOfFixedCols()) return;
  SPoint32 image;
  LocalToImagePoint(e.whereLocal, image);
  // Fixed columns and a hit on no column (index 0) both fail the first test below, and
  // WaitMouseMoved keeps a plain click from starting a drag.
  TableIndexT col = mTableGeometry->ColAt(image.h);
  if (col > TableIndexT(mFixedCols) && col <= mCols && WaitMouseMoved(e.macEvent.where))
    DragToMoveRowOrColumn(true, int(col), e);
}

void TDrawGrid::ClickInRowHeadings(const SMouseDownEvent& e) {
  if (mOptions & goRowSizing) {
    int row = GetRowToResizeHitBy(e.whereLocal);
    if (row != -1) return DragToResizeRowOrColumn(false, row, e);
  }
  if (!(mOptions & goRowMoving)) return;
  SPoint32 image;
  LocalToImagePoint(e.whereLocal, image);
  TableIndexT row = mTableGeometry->RowAt(image.v);
  if (row > TableIndexT(mFixedRows) && row <= mRows && WaitMouseMoved(e.macEvent.where))
    DragToMoveRowOrColumn(false, int(row), e);
}

// Returns the 1-based column whose right boundary lies under p, or -1. A point at a cell's left
// edge belongs to the column before it. With column 2 spanning 50 to 100 in the image, x = 51
// gives column 1, x = 99 gives column 2 and x = 75 gives -1.
int TDrawGrid::GetColumnToResizeHitBy(Point p) {
  if (!(mOptions & goColSizing)) return -1;
  Rect frame;
  CalcLocalFrameRect(frame);
  if (p.v < frame.top || int64_t(p.v) >= int64_t(frame.top) + HeightOfFixedRows() || p.h < frame.left ||
      p.h >= frame.right)
    return -1;
  // Right of the fixed columns the headings scroll; over them they do not.
  int64_t x = int64_t(p.h) - frame.left;
  // The comparison is strict: with fixed columns 40 wide, a point exactly 40 from the frame's left
  // keeps x = 40, so the last fixed column's boundary can still be grabbed when the grid is
  // scrolled.
  if (int64_t(p.h) > int64_t(frame.left) + WidthOfFixedCols()) {
    SPoint32 image;
    LocalToImagePoint(p, image);
    x = image.h;
  }
  TableIndexT col = x >= 0 && x <= INT32_MAX ? mTableGeometry->ColAt(int32_t(x)) : 0;
  if (col == 0) return -1;
  int32_t l, t, r, b;
  GetImageCellBounds(STableCell(1, col), l, t, r, b);
  if (x - l <= 1) return col > 1 ? int(col) - 1 : -1;
  if (r - x <= 1) return int(col);
  return -1;
}

// Works as GetColumnToResizeHitBy does, with a row's bottom boundary standing for the row.
int TDrawGrid::GetRowToResizeHitBy(Point p) {
  if (!(mOptions & goRowSizing)) return -1;
  Rect frame;
  CalcLocalFrameRect(frame);
  if (p.h < frame.left || int64_t(p.h) >= int64_t(frame.left) + WidthOfFixedCols() || p.v < frame.top ||
      p.v >= frame.bottom)
    return -1;
  int64_t y = int64_t(p.v) - frame.top;
  if (int64_t(p.v) > int64_t(frame.top) + HeightOfFixedRows()) {
    SPoint32 image;
    LocalToImagePoint(p, image);
    y = image.v;
  }
  TableIndexT row = y >= 0 && y <= INT32_MAX ? mTableGeometry->RowAt(int32_t(y)) : 0;
  if (row == 0) return -1;
  int32_t l, t, r, b;
  GetImageCellBounds(STableCell(row, 1), l, t, r, b);
  if (y - t <= 1) return row > 1 ? int(row) - 1 : -1;
  if (b - y <= 1) return int(row);
  return -1;
}

// Dragging a boundary: a thin exclusive-or frame follows the mouse along
// one axis, never closer than 5 pixels to the row's top (column's left);
// the size is set at the release.
void TDrawGrid::DragToResizeRowOrColumn(bool column, int index, const SMouseDownEvent& e) {
  Host* host = CurrentHost();
  if (!host || !FocusDraw() || index < 1) return;
  Rect frame;
  CalcLocalFrameRect(frame);
  int32_t l, t, r, b;
  GetImageCellBounds(column ? STableCell(1, TableIndexT(index)) : STableCell(TableIndexT(index), 1), l, t, r, b);
  Rect cell;
  ImageToLocalRect(SRect32{l, t, r, b}, cell);
  // Fixed cells do not scroll, yet ImageToLocalRect applies the scroll to them, so the rectangle
  // is shifted back. With frame.left 10, l 20 and a converted left of -30, the offset is 60 and
  // the cell starts at 30.
  if (column && FixedCol(TableIndexT(index))) OffsetRect(&cell, frame.left + l - cell.left, 0);
  if (!column && FixedRow(TableIndexT(index))) OffsetRect(&cell, 0, frame.top + t - cell.top);
  int start = column ? RectWidth(cell) : RectHeight(cell);
  int origin = column ? cell.left : cell.top;
  int edge = column ? cell.right : cell.bottom;
  auto feedback = [&](int at) {
    return column ? MakeRect(at - 2, frame.top, at + 2, frame.bottom) : MakeRect(frame.left, at - 2, frame.right, at + 2);
  };
  int down = column ? e.whereLocal.h : e.whereLocal.v;
  int at = down;
  {
    StClip clip;
    ClipRect(GridArea(false));
    Rect shown = feedback(edge);
    xor_frame(shown);
    while (host->StillDown()) {
      Point m = local_mouse(*this, *host);
      int now = column ? m.h : m.v;
      // Below 5 pixels the position is replaced by the one that gives a size of exactly 5. With
      // origin 100, start 60, edge 160 and the press at 159, a mouse at 90 would give -9; now
      // becomes 104, and 60 + 104 - 159 is 5.
      if (start + (now - down) < 5) now = origin + 5 + (down - edge);
      if (now != at) {
        FocusDraw();
        ClipRect(GridArea(false));
        xor_frame(shown);
        OffsetRect(&shown, column ? now - at : 0, column ? 0 : now - at);
        xor_frame(shown);
        at = now;
      }
      host->TrackingPause();
    }
    FocusDraw();
    ClipRect(GridArea(false));
    xor_frame(shown);
  }
  int size = std::max(start + (at - down), 0);
  if (column) {
    SetProperty_ColWidth(index - 1, size);
  } else {
    SetProperty_RowHeight(index - 1, size);
  }
  // An open editor must follow its cell's new bounds; without an edit this call does nothing.
  ReplaceEditor();
  if (column && OnColumnResized) OnColumnResized(static_cast<TComponent*>(this), index - 1);
  if (!column && OnRowResized) OnRowResized(static_cast<TComponent*>(this), index - 1);
}

// Dragging a heading: a bar 5 pixels thick marks where the row (column)
// will go, at the top (left) of the one under the mouse, or at its bottom
// (right) edge when that one lies after the dragged one.
void TDrawGrid::DragToMoveRowOrColumn(bool column, int index, const SMouseDownEvent&) {
  Host* host = CurrentHost();
  if (!host || !FocusDraw() || index < 1) return;
  auto place = [&](TableIndexT i, bool after) {
    int32_t l, t, r, b;
    GetImageCellBounds(column ? STableCell(1, i) : STableCell(i, 1), l, t, r, b);
    Rect cell;
    ImageToLocalRect(SRect32{l, t, r, b}, cell);
    if (column) return after ? cell.right - 5 : int(cell.left);
    return after ? cell.bottom - 5 : int(cell.top);
  };
  auto marker = [&](int at) {
    FocusDraw();
    ClipRect(GridArea(false));
    Rect frame;
    CalcLocalFrameRect(frame);
    PenNormal();
    PenMode(patXor);
    for (int k = 0; k < 5; ++k) {
      if (column) {
        MoveTo(at + k, frame.top);
        LineTo(at + k, frame.bottom - 1);
      } else {
        MoveTo(frame.left, at + k);
        LineTo(frame.right - 1, at + k);
      }
    }
    PenNormal();
  };
  int target = index;
  int at = place(TableIndexT(index), false);
  {
    StClip clip;
    bool drawn = false;
    while (host->StillDown()) {
      if (!drawn) {
        marker(at);
        drawn = true;
      }
      Point m = local_mouse(*this, *host);
      SPoint32 image;
      LocalToImagePoint(m, image);
      STableCell under;
      if (GetCellHitBy(image, under)) {
        TableIndexT i = column ? under.col : under.row;
        bool normal = column ? !FixedCol(i) && i <= mCols : !FixedRow(i) && i <= mRows;
        if (int(i) != target && normal) {
          // The old bar must go before scrolling moves the pixels under it, and place must run
          // after the scroll, because a cell's local position changes with it.
          marker(at);
          if (column) {
            EnsureColumnVisible(int(i));
          } else {
            EnsureRowVisible(int(i));
          }
          at = place(i, int(i) > index);
          target = int(i);
          marker(at);
        }
      }
      host->TrackingPause();
    }
    if (drawn) marker(at);
  }
  // The move methods take the position to insert before, counted with the dragged one still in
  // place. Dragging column 2 onto column 4 passes 5, and it ends as column 4. A release on the
  // starting column passes two equal numbers, which they ignore.
  if (target > index) ++target;
  if (column) {
    MoveColumn(index, target);
  } else {
    MoveRow(index, target);
  }
}

// Moving in code.

void TDrawGrid::MoveColumn(int from, int to) {
  // Both arguments are 1-based. The destination runs from the first normal column up to mCols + 1,
  // which means after the last; a call out of range is ignored.
  if (from == to || from <= mFixedCols || int64_t(from) > int64_t(mCols) || to <= mFixedCols ||
      int64_t(to) > int64_t(mCols) + 1)
    return;
  auto dest = TableIndexT(to);
  // The move is an insert, a copy and a removal, made with the base class's methods: this class's
  // RemoveCols would free cell data and renumber a running edit itself.
  LTableView::InsertCols(1, dest - 1, nullptr, 0, false);
  // The new empty column pushes a later source to the right. Moving 5 to 2 reads from 6, while
  // moving 2 to 5 still reads from 2.
  auto source = TableIndexT(from > to ? from + 1 : from);
  bool carrySelection = (mOptions & goRowSelect) || !(mOptions & goRangeSelect);
  for (TableIndexT r = 1; r <= mRows; ++r) {
    TDGCellData d;
    GetDGCellData(STableCell(r, source), d);
    SetCellData(STableCell(r, dest), &d, sizeof d);
    // The text pointer passes to the new cell; clearing it in the old one keeps the two from
    // holding the same text when the source goes.
    d.text = nullptr;
    SetCellData(STableCell(r, source), &d, sizeof d);
    if (carrySelection && CellIsSelected(STableCell(r, source))) SelectCell(STableCell(r, dest));
  }
  SetColWidth(GetColWidth(source), dest, dest);
  LTableView::RemoveCols(1, source, true);
  int final = from < to ? to - 1 : to;
  EnsureColumnVisible(final);
  if (LWindow* w = GetWindow()) w->UpdatePort();
  ColumnMoved(from - 1, final - 1);
  // The edit cell is renumbered by hand. When 2 moves to 5, an edit in column 4 goes to 3 and one
  // in column 2 goes to 4; when 5 moves to 2, one in column 3 goes to 4.
  if (EditingCell()) {
    int c = int(mEditCell.col);
    if (c == from) {
      c = final;
    } else if (c > from && c < to) {
      --c;
    } else if (c < from && c >= to) {
      ++c;
    }
    mEditCell.col = TableIndexT(c);
    ReplaceEditor();
  }
}

// Inserts, copies and removes as MoveColumn does, taking the heading cells in the fixed columns
// along.
void TDrawGrid::MoveRow(int from, int to) {
  if (from == to || from <= mFixedRows || int64_t(from) > int64_t(mRows) || to <= mFixedRows ||
      int64_t(to) > int64_t(mRows) + 1)
    return;
  auto dest = TableIndexT(to);
  LTableView::InsertRows(1, dest - 1, nullptr, 0, false);
  auto source = TableIndexT(from > to ? from + 1 : from);
  for (TableIndexT c = 1; c <= mCols; ++c) {
    TDGCellData d;
    GetDGCellData(STableCell(source, c), d);
    SetCellData(STableCell(dest, c), &d, sizeof d);
    d.text = nullptr;
    SetCellData(STableCell(source, c), &d, sizeof d);
  }
  SetRowHeight(GetRowHeight(source), dest, dest);
  LTableView::RemoveRows(1, source, true);
  int final = from < to ? to - 1 : to;
  EnsureRowVisible(final);
  if (LWindow* w = GetWindow()) w->UpdatePort();
  RowMoved(from - 1, final - 1);
  if (EditingCell()) {
    int r = int(mEditCell.row);
    if (r == from) {
      r = final;
    } else if (r > from && r < to) {
      --r;
    } else if (r < from && r >= to) {
      ++r;
    }
    mEditCell.row = TableIndexT(r);
    ReplaceEditor();
  }
}

void TDrawGrid::ColumnMoved(int from, int to) {
  if (OnColumnMoved) OnColumnMoved(static_cast<TComponent*>(this), from, to);
}

void TDrawGrid::RowMoved(int from, int to) {
  if (OnRowMoved) OnRowMoved(static_cast<TComponent*>(this), from, to);
}

// Adding and removing.

void TDrawGrid::AddRows(uint32_t count, TableIndexT afterRow) {
  // A count of 0 would make the range below run backwards. Otherwise the new rows get the default
  // height: 3 rows after row 4 are rows 5 to 7.
  if (count == 0) return;
  TDGCellData empty;
  LTableView::InsertRows(count, afterRow, &empty, sizeof empty, true);
  SetRowHeight(uint16_t(mDefaultRowHeight), afterRow + 1, afterRow + count);
}

void TDrawGrid::AddCols(uint32_t count, TableIndexT afterCol) {
  if (count == 0) return;
  TDGCellData empty;
  LTableView::InsertCols(count, afterCol, &empty, sizeof empty, true);
  SetColWidth(uint16_t(mDefaultColWidth), afterCol + 1, afterCol + count);
}

// A running edit in rows that go is cancelled (its cell is gone); one below
// them moves up with its cell.
void TDrawGrid::RemoveRows(uint32_t howMany, TableIndexT fromRow, bool refresh) {
  if (fromRow == 0) fromRow = 1;
  if (fromRow > mRows || howMany == 0) return;
  howMany = std::min<uint32_t>(howMany, mRows - fromRow + 1);
  bool editing = EditingCell();
  // This comes first, while the edit cell still exists, since CancelTextEdit refreshes it.
  // Clearing editing keeps the last step from renumbering it.
  if (editing && mEditCell.row >= fromRow && mEditCell.row < fromRow + howMany) {
    CancelTextEdit();
    editing = false;
  }
  for (TableIndexT r = fromRow; r < fromRow + howMany; ++r)
    for (TableIndexT c = 1; c <= mCols; ++c) FreeDGCellData(STableCell(r, c));
  LTableView::RemoveRows(howMany, fromRow, refresh);
  // mEditCell still has its old number here: an edit in row 9 moves to row 6 when 3 rows go from
  // row 5 on.
  if (editing && mEditCell.row >= fromRow + howMany) {
    mEditCell.row -= howMany;
    ReplaceEditor();
  }
}

void TDrawGrid::RemoveCols(uint32_t howMany, TableIndexT fromCol, bool refresh) {
  if (fromCol == 0) fromCol = 1;
  if (fromCol > mCols || howMany == 0) return;
  howMany = std::min<uint32_t>(howMany, mCols - fromCol + 1);
  bool editing = EditingCell();
  if (editing && mEditCell.col >= fromCol && mEditCell.col < fromCol + howMany) {
    CancelTextEdit();
    editing = false;
  }
  // The cells' data has to be freed while their indexes still lead to them; row 1 onwards takes in
  // the headings.
  for (TableIndexT r = 1; r <= mRows; ++r)
    for (TableIndexT c = fromCol; c < fromCol + howMany; ++c) FreeDGCellData(STableCell(r, c));
  LTableView::RemoveCols(howMany, fromCol, refresh);
  if (editing && mEditCell.col >= fromCol + howMany) {
    mEditCell.col -= howMany;
    ReplaceEditor();
  }
}

int TDrawGrid::SetProperty_RowCount(int n) {
  // The product is taken in 64 bits, and a grid without columns counts as having one, so n stays
  // bounded even then. A rejected n changes nothing.
  if (n < 0 || int64_t(n) * std::max<TableIndexT>(mCols, 1) > kMaxCells) return n;
  if (TableIndexT(n) < mRows) {
    RemoveRows(mRows - TableIndexT(n), TableIndexT(n) + 1, true);
    // After a shrink the view goes back to the first normal row, whose index counted from 0 is
    // mFixedRows.
    SetProperty_TopRow(mFixedRows);
  } else if (TableIndexT(n) > mRows) {
    AddRows(TableIndexT(n) - mRows, mRows);
  }
  AdjustScrollBars();
  return n;
}

int TDrawGrid::SetProperty_ColCount(int n) {
  if (n < 0 || int64_t(n) * std::max<TableIndexT>(mRows, 1) > kMaxCells) return n;
  if (TableIndexT(n) < mCols) {
    RemoveCols(mCols - TableIndexT(n), TableIndexT(n) + 1, true);
    SetProperty_LeftCol(mFixedCols);
  } else if (TableIndexT(n) > mCols) {
    AddCols(TableIndexT(n) - mCols, mCols);
  }
  AdjustScrollBars();
  return n;
}

}  // namespace zolt
