// Tables: geometry, selectors, array storage and the table view itself.
#include "platform/table.h"

#include <algorithm>
#include <cstring>
#include <exception>

#include "platform/drawing.h"
#include "platform/events.h"
#include "platform/exception.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

namespace {

// Narrows a coordinate to 16 bits by pinning it at the ends of the range. A plain cast would wrap,
// turning 40000 into -25536, and DrawSelf would then test the frame against a clip on the wrong
// side.
int16_t clamp16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

// Geometry.

int32_t LTableGeometry::RowTop(TableIndexT row) const {
  // Adds up the heights of the rows above this one, so the cost grows with the row number. The sum
  // is kept in 64 bits and pinned to INT32_MAX at the end. With heights 10, 20 and 30, row 3
  // starts at 30.
  int64_t top = 0;
  for (TableIndexT r = 1; r < row; ++r) top += GetRowHeight(r);
  return int32_t(std::min<int64_t>(top, INT32_MAX));
}

int32_t LTableGeometry::ColLeft(TableIndexT col) const {
  int64_t left = 0;
  for (TableIndexT c = 1; c < col; ++c) left += GetColWidth(c);
  return int32_t(std::min<int64_t>(left, INT32_MAX));
}

// Walks down the rows until the running bottom edge passes v. A bottom edge belongs to the next
// row: with heights 10 and 20, v = 9 gives row 1 and v = 10 gives row 2. The result 0 means below
// the last row. A negative v would match the first row that has a height, so callers rule it out
// first.
TableIndexT LTableGeometry::RowAt(int32_t v) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  int64_t top = 0;
  for (TableIndexT r = 1; r <= rows; ++r) {
    top += GetRowHeight(r);
    if (v < top) return r;
  }
  return 0;
}

TableIndexT LTableGeometry::ColAt(int32_t h) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  int64_t left = 0;
  for (TableIndexT c = 1; c <= cols; ++c) {
    left += GetColWidth(c);
    if (h < left) return c;
  }
  return 0;
}

// Gives the cell's edges in image coordinates, with right and bottom lying one past the cell. An
// invalid cell yields four zeros, which a caller cannot tell from an empty cell at the origin, so
// validity has to be tested separately.
void LTableGeometry::GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                                        int32_t& bottom) const {
  if (!mTableView->IsValidCell(cell)) {
    left = top = right = bottom = 0;
    return;
  }
  left = ColLeft(cell.col);
  top = RowTop(cell.row);
  right = left + GetColWidth(cell.col);
  bottom = top + GetRowHeight(cell.row);
}

// The cell is reset to null before the tests, so a miss leaves no stale value behind. Negative
// points are refused here because the general RowAt and ColAt would take them for the first row or
// column.
bool LTableGeometry::GetCellHitBy(const SPoint32& imagePt, STableCell& cell) const {
  cell = STableCell();
  if (imagePt.h < 0 || imagePt.v < 0) return false;
  TableIndexT row = RowAt(imagePt.v), col = ColAt(imagePt.h);
  if (row == 0 || col == 0) return false;
  cell.SetCell(row, col);
  return true;
}

// The size is the start of the last row or column plus its own extent. The test for zero is needed
// because there is no last row to ask about in an empty table.
void LTableGeometry::GetTableDimensions(uint32_t& width, uint32_t& height) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  width = cols ? uint32_t(ColLeft(cols)) + GetColWidth(cols) : 0;
  height = rows ? uint32_t(RowTop(rows)) + GetRowHeight(rows) : 0;
}

LTableMonoGeometry::LTableMonoGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight)
    : LTableGeometry(table), mColWidth(colWidth), mRowHeight(rowHeight) {}

// There is one height for the whole table, so the row range is ignored and setting one row changes
// them all. The column width works the same way.
void LTableMonoGeometry::SetRowHeight(uint16_t height, TableIndexT, TableIndexT) { mRowHeight = height; }
void LTableMonoGeometry::SetColWidth(uint16_t width, TableIndexT, TableIndexT) { mColWidth = width; }

int32_t LTableMonoGeometry::RowTop(TableIndexT row) const {
  // The product is formed in 64 bits because a large row number times the height can exceed 32
  // bits before it is pinned.
  return int32_t(std::min<int64_t>(int64_t(row - 1) * mRowHeight, INT32_MAX));
}
int32_t LTableMonoGeometry::ColLeft(TableIndexT col) const {
  return int32_t(std::min<int64_t>(int64_t(col - 1) * mColWidth, INT32_MAX));
}

// Finds the row by division instead of walking: with a height of 20, v = 45 gives 45 / 20 + 1 =
// row 3. A zero height would divide by zero, so it counts as a miss, as does a point below the
// last row.
TableIndexT LTableMonoGeometry::RowAt(int32_t v) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (mRowHeight == 0 || v < 0) return 0;
  int64_t r = int64_t(v) / mRowHeight + 1;
  return r <= rows ? TableIndexT(r) : 0;
}

TableIndexT LTableMonoGeometry::ColAt(int32_t h) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (mColWidth == 0 || h < 0) return 0;
  int64_t c = int64_t(h) / mColWidth + 1;
  return c <= cols ? TableIndexT(c) : 0;
}

// Takes one width per column the table has at this moment. Later columns arrive through
// InsertCols, which uses the default width, so the list stays in step with the table only if both
// calls reach it.
LTableSingleRowGeometry::LTableSingleRowGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight)
    : LTableGeometry(table), mDefaultColWidth(colWidth), mRowHeight(rowHeight) {
  TableIndexT rows = 0, cols = 0;
  table->GetTableSize(rows, cols);
  mColWidths.assign(cols, colWidth);
}

void LTableSingleRowGeometry::SetRowHeight(uint16_t height, TableIndexT, TableIndexT) { mRowHeight = height; }

// Column numbers start at 1 and the vector at 0. A column out of range has width 0 instead of
// reading beyond the vector.
uint16_t LTableSingleRowGeometry::GetColWidth(TableIndexT col) const {
  return col >= 1 && col <= mColWidths.size() ? mColWidths[col - 1] : 0;
}

// The range is inclusive and is cut to the columns that exist, so a toCol far past the end simply
// means through the last column.
void LTableSingleRowGeometry::SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) {
  for (TableIndexT c = std::max<TableIndexT>(fromCol, 1); c <= toCol && c <= mColWidths.size(); ++c)
    mColWidths[c - 1] = width;
}

// An afterCol of 0 puts the new columns in front, and one past the end appends them. Widths
// already set keep their values and move with their columns.
void LTableSingleRowGeometry::InsertCols(uint32_t count, TableIndexT afterCol) {
  std::size_t at = std::min<std::size_t>(afterCol, mColWidths.size());
  mColWidths.insert(mColWidths.begin() + long(at), count, mDefaultColWidth);
}

void LTableSingleRowGeometry::RemoveCols(uint32_t count, TableIndexT fromCol) {
  if (fromCol < 1 || fromCol > mColWidths.size()) return;
  // The count is cut to what remains from fromCol on. With 5 columns, removing 10 from column 4
  // erases 2; without the cut the erase would run past the end of the vector.
  std::size_t n = std::min<std::size_t>(count, mColWidths.size() - (fromCol - 1));
  mColWidths.erase(mColWidths.begin() + long(fromCol - 1), mColWidths.begin() + long(fromCol - 1 + n));
}

int32_t LTableSingleRowGeometry::RowTop(TableIndexT row) const {
  return int32_t(std::min<int64_t>(int64_t(row - 1) * mRowHeight, INT32_MAX));
}

TableIndexT LTableSingleRowGeometry::RowAt(int32_t v) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (mRowHeight == 0 || v < 0) return 0;
  int64_t r = int64_t(v) / mRowHeight + 1;
  return r <= rows ? TableIndexT(r) : 0;
}

// Both axes start empty and are then filled through insert, so the initial rows and columns get
// the default size by the same path as those added later.
LTableMultiGeometry::LTableMultiGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight)
    : LTableGeometry(table), mRows{rowHeight, {}}, mCols{colWidth, {}} {
  TableIndexT rows = 0, cols = 0;
  table->GetTableSize(rows, cols);
  mRows.insert(rows, 0);
  mCols.insert(cols, 0);
}

// Sets items from through to, inclusive, after cutting the range to existing items. The range can
// turn out empty, in which case the cached starts are left as they are. Otherwise the starts of
// the items after from are out of date, and changed is told where the edit began.
void LTableMultiGeometry::Axis::set(uint16_t value, TableIndexT from, TableIndexT to) {
  from = std::max<TableIndexT>(from, 1);
  to = std::min<TableIndexT>(to, TableIndexT(sizes.size()));
  if (from > to) return;
  std::fill(sizes.begin() + long(from - 1), sizes.begin() + long(to), value);
  changed(from - 1);
}

void LTableMultiGeometry::Axis::insert(uint32_t count, TableIndexT after) {
  std::size_t at = std::min<std::size_t>(after, sizes.size());
  sizes.insert(sizes.begin() + long(at), count, defaultSize);
  changed(at);
}

void LTableMultiGeometry::Axis::remove(uint32_t count, TableIndexT from) {
  if (from < 1 || from > sizes.size()) return;
  std::size_t n = std::min<std::size_t>(count, sizes.size() - (from - 1));
  sizes.erase(sizes.begin() + long(from - 1), sizes.begin() + long(from - 1 + n));
  changed(from - 1);
}

// Returns where item i begins, extending a cache of running sums only as far as needed. The first
// valid entries of starts are good, and each further one is built from its predecessor. With sizes
// 10, 20, 30 and valid at 1, start(3) fills in 10 and 30 and returns 30. An i one past the last
// item gives the total length, which at and GetTableDimensions rely on.
int64_t LTableMultiGeometry::Axis::start(TableIndexT i) const {
  std::size_t want = std::min<std::size_t>(std::max<TableIndexT>(i, 1), sizes.size() + 1);
  if (valid < want) {
    // One more entry than there are items, so that the end of the last item has a place too.
    // Resizing keeps the leading entries that are still valid.
    starts.resize(sizes.size() + 1);
    for (std::size_t k = valid; k < want; ++k) starts[k] = starts[k - 1] + sizes[k - 1];
    valid = want;
  }
  return starts[want - 1];
}

// Asking for the start past the last item does two jobs: it gives the limit for the offset, and it
// brings the whole cache up to date, without which the binary search would run over stale entries.
TableIndexT LTableMultiGeometry::Axis::at(int64_t offset) const {
  if (offset < 0 || offset >= start(TableIndexT(sizes.size() + 1))) return 0;
  // Item k spans starts[k - 1] to starts[k]: the first start beyond the
  // offset ends the item holding it (empty items hold nothing).
  auto end = starts.begin() + long(sizes.size() + 1);
  // With sizes 10, 0 and 20 the starts are 0, 10, 10 and 30. Offset 10 finds 30 at index 3, so the
  // answer is item 3 and the empty item 2 is skipped. The index needs no adjustment, since items
  // are numbered from 1.
  auto it = std::upper_bound(starts.begin(), end, offset);
  return TableIndexT(it - starts.begin());
}

uint16_t LTableMultiGeometry::GetRowHeight(TableIndexT row) const { return mRows.size(row); }
uint16_t LTableMultiGeometry::GetColWidth(TableIndexT col) const { return mCols.size(col); }

void LTableMultiGeometry::SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) {
  mRows.set(height, fromRow, toRow);
}

void LTableMultiGeometry::SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) {
  mCols.set(width, fromCol, toCol);
}

// Reads the totals from the cached starts, so repeated calls without a change cost nothing more.
// The limit here is UINT32_MAX; LTableView::AdjustImageSize narrows it further to the signed
// range.
void LTableMultiGeometry::GetTableDimensions(uint32_t& width, uint32_t& height) const {
  auto total = [](const Axis& a) {
    return uint32_t(std::min<int64_t>(a.start(TableIndexT(a.sizes.size() + 1)), UINT32_MAX));
  };
  width = total(mCols);
  height = total(mRows);
}

void LTableMultiGeometry::InsertRows(uint32_t count, TableIndexT afterRow) { mRows.insert(count, afterRow); }
void LTableMultiGeometry::InsertCols(uint32_t count, TableIndexT afterCol) { mCols.insert(count, afterCol); }
void LTableMultiGeometry::RemoveRows(uint32_t count, TableIndexT fromRow) { mRows.remove(count, fromRow); }
void LTableMultiGeometry::RemoveCols(uint32_t count, TableIndexT fromCol) { mCols.remove(count, fromCol); }
TableIndexT LTableMultiGeometry::RowAt(int32_t v) const { return mRows.at(v); }
TableIndexT LTableMultiGeometry::ColAt(int32_t h) const { return mCols.at(h); }

int32_t LTableMultiGeometry::RowTop(TableIndexT row) const {
  return int32_t(std::min<int64_t>(mRows.start(row), INT32_MAX));
}

int32_t LTableMultiGeometry::ColLeft(TableIndexT col) const {
  return int32_t(std::min<int64_t>(mCols.start(col), INT32_MAX));
}

// Selectors.

void LTableSelector::Changed() { mTableView->ReportSelectionChanged(); }

// Searches backwards from the end of the table: GetPreviousCell turns the null cell into the last
// cell. This works for a selector that offers only CellIsSelected, at the cost of visiting cells
// one by one.
STableCell LTableSelector::GetLastSelectedCell() const {
  STableCell cell;
  while (mTableView->GetPreviousCell(cell))
    if (CellIsSelected(cell)) return cell;
  return STableCell();
}

// Asks CellIsSelected for the state to show, so selectors must store the new state before calling
// this.
void LTableSelector::Redraw(const STableCell& cell) { mTableView->HiliteCell(cell, CellIsSelected(cell)); }

// The press itself is handled as a click, which settles the starting selection, and the loop then
// follows the mouse until the button is released. Without a host there is no tracking and the call
// amounts to ClickSelect.
void LTableSelector::DragSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  ClickSelect(cell, mouseDown);
  Host* host = CurrentHost();
  STableCell last = cell;
  while (host && host->StillDown()) {
    // The mouse is read in global coordinates and has to pass through port and local to image
    // coordinates, in that order. It is converted afresh on each pass because scrolling changes
    // how local points map to the image.
    Point m = host->GetMouse();
    mTableView->GlobalToPortPoint(m);
    mTableView->PortToLocalPoint(m);
    SPoint32 image;
    mTableView->LocalToImagePoint(m, image);
    STableCell now;
    // Acts only when the mouse enters a different cell, so holding still within one neither
    // scrolls nor reselects. Points outside the cells leave the last selection standing.
    if (mTableView->GetCellHitBy(image, now) && !(now == last)) {
      mTableView->ScrollCellIntoFrame(now);
      DragTo(now);
      last = now;
    }
    host->TrackingPause();
  }
}

bool LTableSingleSelector::CellIsSelected(const STableCell& cell) const {
  return !mSelectedCell.IsNullCell() && cell == mSelectedCell;
}

// An invalid cell or the one already selected is ignored, so no change is reported for it. The new
// cell is stored before either redraw, because Redraw looks up the current state: the old cell
// must already read as unselected.
void LTableSingleSelector::SelectCell(const STableCell& cell) {
  if (!mTableView->IsValidCell(cell) || cell == mSelectedCell) return;
  STableCell old = mSelectedCell;
  mSelectedCell = cell;
  if (!old.IsNullCell()) Redraw(old);
  Redraw(cell);
  Changed();
}

void LTableSingleSelector::UnselectCell(const STableCell& cell) {
  if (mSelectedCell.IsNullCell() || !(cell == mSelectedCell)) return;
  mSelectedCell = STableCell();
  Redraw(cell);
  Changed();
}

void LTableSingleSelector::UnselectAllCells() {
  STableCell old = mSelectedCell;
  mSelectedCell = STableCell();
  if (!old.IsNullCell()) Redraw(old);
  Changed();
}

// A plain click on the selected cell leaves it alone, while shift or command turns it off. A click
// on another cell moves the selection whatever the modifiers, since only one cell can be selected.
void LTableSingleSelector::ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (cell == mSelectedCell) {
    if (mouseDown.macEvent.modifiers & (shiftKey | cmdKey)) UnselectCell(cell);
    return;
  }
  SelectCell(cell);
}

// The selection follows its cell: inserting 2 rows after row 3 moves a selection in row 4 to row
// 6, and one in row 3 stays. The same cell remains selected, so no change is reported.
void LTableSingleSelector::InsertRows(uint32_t count, TableIndexT afterRow) {
  if (!mSelectedCell.IsNullCell() && mSelectedCell.row > afterRow) mSelectedCell.row += count;
}

void LTableSingleSelector::InsertCols(uint32_t count, TableIndexT afterCol) {
  if (!mSelectedCell.IsNullCell() && mSelectedCell.col > afterCol) mSelectedCell.col += count;
}

void LTableSingleSelector::RemoveRows(uint32_t count, TableIndexT fromRow) {
  if (mSelectedCell.IsNullCell() || mSelectedCell.row < fromRow) return;
  // The end of the removed range is computed in 64 bits because count arrives uncut and the sum
  // could wrap. Removing 2 rows from row 3 covers rows 3 and 4: a selection in row 4 is dropped
  // and reported, while one in row 5 moves quietly to row 3.
  if (uint64_t(mSelectedCell.row) < uint64_t(fromRow) + count) {
    mSelectedCell = STableCell();
    Changed();
  } else {
    mSelectedCell.row -= count;
  }
}

void LTableSingleSelector::RemoveCols(uint32_t count, TableIndexT fromCol) {
  if (mSelectedCell.IsNullCell() || mSelectedCell.col < fromCol) return;
  if (uint64_t(mSelectedCell.col) < uint64_t(fromCol) + count) {
    mSelectedCell = STableCell();
    Changed();
  } else {
    mSelectedCell.col -= count;
  }
}

// Keeps one byte per cell, row after row, along with its own copy of the table's size. The table
// tells its helpers about insertions and removals at different points in its own update, and the
// private counts keep offset correct throughout.
LTableMultiSelector::LTableMultiSelector(LTableView* table) : LTableSelector(table) {
  table->GetTableSize(mRows, mCols);
  mSelected.assign(std::size_t(mRows) * mCols, 0);
}

// The cell must already be known to lie inside the table. With 5 columns, row 2 column 3 is at (2
// - 1) * 5 + 2 = 7; the searches below undo this with 7 / 5 + 1 and 7 % 5 + 1.
std::size_t LTableMultiSelector::offset(const STableCell& cell) const {
  return std::size_t(cell.row - 1) * mCols + (cell.col - 1);
}

bool LTableMultiSelector::CellIsSelected(const STableCell& cell) const {
  if (cell.row < 1 || cell.row > mRows || cell.col < 1 || cell.col > mCols) return false;
  return mSelected[offset(cell)] != 0;
}

STableCell LTableMultiSelector::GetFirstSelectedCell() const {
  if (mCount == 0) return STableCell();
  auto it = std::find(mSelected.begin(), mSelected.end(), uint8_t(1));
  if (it == mSelected.end()) return STableCell();
  std::size_t k = std::size_t(it - mSelected.begin());
  return STableCell(TableIndexT(k / mCols + 1), TableIndexT(k % mCols + 1));
}

STableCell LTableMultiSelector::GetLastSelectedCell() const {
  if (mCount == 0) return STableCell();
  auto it = std::find(mSelected.rbegin(), mSelected.rend(), uint8_t(1));
  if (it == mSelected.rend()) return STableCell();
  // The reverse iterator counts from the back, so its distance is taken from the last index to
  // recover the forward position.
  std::size_t k = mSelected.size() - 1 - std::size_t(it - mSelected.rbegin());
  return STableCell(TableIndexT(k / mCols + 1), TableIndexT(k % mCols + 1));
}

// The single place where one cell's mark is switched, which keeps mCount equal to the number of
// marked bytes. It returns true only for a real change. It redraws but does not report, so that
// callers working on many cells can report once at the end.
bool LTableMultiSelector::set(const STableCell& cell, bool on) {
  if (cell.row < 1 || cell.row > mRows || cell.col < 1 || cell.col > mCols) return false;
  uint8_t& b = mSelected[offset(cell)];
  if ((b != 0) == on) return false;
  b = on;
  // Adding uint32_t(-1) wraps around and so subtracts 1. The count cannot fall below zero, because
  // a cell is switched off only if it was on.
  mCount += on ? 1 : uint32_t(-1);
  Redraw(cell);
  return true;
}

void LTableMultiSelector::SelectCell(const STableCell& cell) {
  if (set(cell, true)) Changed();
}

void LTableMultiSelector::SelectAllCells() {
  bool changed = false;
  for (TableIndexT r = 1; r <= mRows; ++r)
    for (TableIndexT c = 1; c <= mCols; ++c) changed |= set(STableCell(r, c), true);
  if (changed) Changed();
}

void LTableMultiSelector::UnselectCell(const STableCell& cell) {
  if (set(cell, false)) Changed();
}

// Stops as soon as the count reaches zero instead of scanning the rest of the table. One report
// covers the whole operation, and nothing is reported if nothing was selected.
void LTableMultiSelector::UnselectAllCells() {
  if (mCount == 0) return;
  for (std::size_t k = 0; k < mSelected.size() && mCount > 0; ++k)
    if (mSelected[k]) set(STableCell(TableIndexT(k / mCols + 1), TableIndexT(k % mCols + 1)), false);
  Changed();
}

// Makes the selection exactly the rectangle spanned by the two cells, whichever corners they are:
// cells inside are switched on and the others off. Since set skips cells already in the right
// state, only the difference is redrawn as a drag grows or shrinks the block.
bool LTableMultiSelector::select_block(const STableCell& a, const STableCell& b) {
  TableIndexT r0 = std::min(a.row, b.row), r1 = std::max(a.row, b.row);
  TableIndexT c0 = std::min(a.col, b.col), c1 = std::max(a.col, b.col);
  bool changed = false;
  for (TableIndexT r = 1; r <= mRows; ++r)
    for (TableIndexT c = 1; c <= mCols; ++c)
      changed |= set(STableCell(r, c), r >= r0 && r <= r1 && c >= c0 && c <= c1);
  return changed;
}

// Shift selects the block from the anchor to the cell and leaves the anchor, so a further
// shift-click spans from the same place. Command toggles one cell and keeps the others. Shift
// without a usable anchor falls through to the cases below it.
void LTableMultiSelector::ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (!mTableView->IsValidCell(cell)) return;
  uint16_t mods = mouseDown.macEvent.modifiers;
  if ((mods & shiftKey) && !mAnchorCell.IsNullCell() && mTableView->IsValidCell(mAnchorCell)) {
    SelectCellBlock(mAnchorCell, cell);
    return;
  }
  if (mods & cmdKey) {
    if (CellIsSelected(cell)) {
      UnselectCell(cell);
      // The cell just switched off can no longer serve as the corner of a block. A drag that
      // follows will take the first cell it enters as the anchor.
      mAnchorCell = STableCell();
    } else {
      SelectCell(cell);
      mAnchorCell = cell;
    }
    return;
  }
  // A plain click on a cell that is already selected keeps the whole selection and only moves the
  // anchor. On an unselected cell, the one-cell block clears everything else.
  if (!CellIsSelected(cell)) SelectCellBlock(cell, cell);
  mAnchorCell = cell;
}

void LTableMultiSelector::SelectCellBlock(const STableCell& a, const STableCell& b) {
  if (select_block(a, b)) Changed();
}

void LTableMultiSelector::DragTo(const STableCell& cell) {
  if (mAnchorCell.IsNullCell()) mAnchorCell = cell;
  SelectCellBlock(mAnchorCell, cell);
}

// The marks lie row after row, so new rows are one run of zeros inserted at a row boundary. New
// rows start unselected and mCount holds, which is why no change is reported; only the anchor may
// need to move down.
void LTableMultiSelector::InsertRows(uint32_t count, TableIndexT afterRow) {
  afterRow = std::min(afterRow, mRows);
  mSelected.insert(mSelected.begin() + long(std::size_t(afterRow) * mCols), std::size_t(count) * mCols, 0);
  mRows += count;
  if (!mAnchorCell.IsNullCell() && mAnchorCell.row > afterRow) mAnchorCell.row += count;
}

void LTableMultiSelector::InsertCols(uint32_t count, TableIndexT afterCol) {
  afterCol = std::min(afterCol, mCols);
  std::vector<uint8_t> n(std::size_t(mRows) * (mCols + count), 0);
  // A new width moves nearly every mark, so they are copied into a fresh array. With 3 columns and
  // 2 inserted after column 1, index 0 stays and indexes 1 and 2 go to 3 and 4; the gap keeps its
  // zeros. mCols must still be the old count while this runs.
  for (TableIndexT r = 0; r < mRows; ++r)
    for (TableIndexT c = 0; c < mCols; ++c)
      n[std::size_t(r) * (mCols + count) + (c < afterCol ? c : c + count)] = mSelected[std::size_t(r) * mCols + c];
  mSelected = std::move(n);
  mCols += count;
  if (!mAnchorCell.IsNullCell() && mAnchorCell.col > afterCol) mAnchorCell.col += count;
}

void LTableMultiSelector::RemoveRows(uint32_t count, TableIndexT fromRow) {
  if (fromRow < 1 || fromRow > mRows || count == 0) return;
  count = std::min<uint32_t>(count, mRows - fromRow + 1);
  auto first = mSelected.begin() + long(std::size_t(fromRow - 1) * mCols);
  auto last = first + long(std::size_t(count) * mCols);
  // The marks have to be counted before they are erased, or mCount would go on including cells
  // that no longer exist.
  uint32_t gone = uint32_t(std::count(first, last, uint8_t(1)));
  mSelected.erase(first, last);
  mRows -= count;
  mCount -= gone;
  if (!mAnchorCell.IsNullCell() && mAnchorCell.row >= fromRow) {
    if (mAnchorCell.row < fromRow + count) {
      mAnchorCell = STableCell();
    } else {
      mAnchorCell.row -= count;
    }
  }
  // Reported last, when marks, counts and anchor agree again, since the listener may query the
  // selection at once. Losing only unselected rows is not a change of selection.
  if (gone) Changed();
}

void LTableMultiSelector::RemoveCols(uint32_t count, TableIndexT fromCol) {
  if (fromCol < 1 || fromCol > mCols || count == 0) return;
  count = std::min<uint32_t>(count, mCols - fromCol + 1);
  std::vector<uint8_t> n;
  uint32_t gone = 0;
  for (TableIndexT r = 0; r < mRows; ++r)
    for (TableIndexT c = 1; c <= mCols; ++c) {
      uint8_t b = mSelected[std::size_t(r) * mCols + (c - 1)];
      if (c >= fromCol && c < fromCol + count) {
        // Marks are 0 or 1, so adding the byte counts the selected cells that disappear with the
        // column.
        gone += b;
      } else {
        n.push_back(b);
      }
    }
  mSelected = std::move(n);
  mCols -= count;
  mCount -= gone;
  if (!mAnchorCell.IsNullCell() && mAnchorCell.col >= fromCol) {
    if (mAnchorCell.col < fromCol + count) {
      mAnchorCell = STableCell();
    } else {
      mAnchorCell.col -= count;
    }
  }
  if (gone) Changed();
}

// Storage.

LTableArrayStorage::LTableArrayStorage(LTableView* table, uint32_t dataSize)
    : LTableStorage(table), mDataSize(dataSize), mDataArray(std::make_unique<LArray>(std::max<uint32_t>(dataSize, 1))) {
  TableIndexT rows = 0, cols = 0;
  table->GetTableSize(rows, cols);
  if (rows && cols) mDataArray->InsertItemsAt(rows * cols, index_First, nullptr);
}

// Numbers the records row by row from 1: with 4 columns, row 2 column 3 is record 7. The column
// count comes from the table, so the result is right only while the table's size agrees with the
// array.
ArrayIndexT LTableArrayStorage::index_of(const STableCell& cell) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (!mTableView->IsValidCell(cell)) return index_Bad;
  return ArrayIndexT((cell.row - 1) * cols + cell.col);
}

void LTableArrayStorage::SetCellData(const STableCell& cell, const void* data, uint32_t size) {
  ArrayIndexT i = index_of(cell);
  void* item = mDataArray->GetItemPtr(i);
  if (!item || mDataSize == 0) return;
  // The record is cleared first so that data shorter than a record leaves zeros behind it and not
  // the tail of the old value. Null data therefore clears the cell, and data that is too long is
  // cut to the record size.
  std::memset(item, 0, mDataSize);
  if (data) std::memcpy(item, data, std::min(size, mDataSize));
}

// On entry size is the room at data; on return it is the full record size, even if fewer bytes
// were copied. Passing null data thus asks for the size alone. A size of 0 on return means there
// is no record.
void LTableArrayStorage::GetCellData(const STableCell& cell, void* data, uint32_t& size) const {
  const void* item = mDataArray->GetItemPtr(index_of(cell));
  if (!item || mDataSize == 0) {
    size = 0;
    return;
  }
  if (data) std::memcpy(data, item, std::min(size, mDataSize));
  size = mDataSize;
}

// Compares records in row order and returns the first match. Only the first n bytes count, so data
// shorter than a record matches on its beginning. The record number is turned back into a cell:
// with 4 columns, record 7 is row 2 column 3.
bool LTableArrayStorage::FindCellData(STableCell& cell, const void* data, uint32_t size) const {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  uint32_t n = std::min(size, mDataSize);
  for (ArrayIndexT i = 1; i <= mDataArray->GetCount(); ++i) {
    if (std::memcmp(mDataArray->GetItemPtr(i), data, n) == 0 && cols > 0) {
      cell.SetCell(TableIndexT((i - 1) / cols + 1), TableIndexT((i - 1) % cols + 1));
      return true;
    }
  }
  return false;
}

namespace {

// An item of the array's size holding the data given (zero-filled).
std::vector<std::byte> record_of(const void* data, uint32_t size, uint32_t itemSize) {
  std::vector<std::byte> item(std::max<uint32_t>(itemSize, 1));
  if (data) std::memcpy(item.data(), data, std::min(size, itemSize));
  return item;
}

}  // namespace

// The table counts the new rows only after its helpers have them: here the
// table's count is the old one.
void LTableArrayStorage::InsertRows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t size) {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (cols == 0 || count == 0) return;
  auto item = record_of(data, size, mDataSize);
  // The first new record comes right after the last one of afterRow: with 3 columns and afterRow 2
  // that is record 7. Without columns there are no records to add, and InsertCols creates them
  // later for the rows that exist by then.
  mDataArray->InsertItemsAt(count * cols, ArrayIndexT(std::min(afterRow, rows) * cols + 1), item.data());
}

// Columns change every row: the records are copied once into a new array.
void LTableArrayStorage::InsertCols(uint32_t count, TableIndexT afterCol, const void* data, uint32_t size) {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (count == 0) return;
  auto item = record_of(data, size, mDataSize);
  afterCol = std::min(afterCol, cols);
  auto fresh = std::make_unique<LArray>(mDataArray->GetItemSize());
  for (TableIndexT r = 1; r <= rows; ++r) {
    // One less than the number of the row's first record, so adding a column number from 1 up
    // gives the record itself.
    ArrayIndexT first = ArrayIndexT((r - 1) * cols);
    for (TableIndexT c = 1; c <= afterCol; ++c) fresh->AddItem(mDataArray->GetItemPtr(first + ArrayIndexT(c)));
    fresh->InsertItemsAt(count, index_Last, item.data());
    for (TableIndexT c = afterCol + 1; c <= cols; ++c) fresh->AddItem(mDataArray->GetItemPtr(first + ArrayIndexT(c)));
  }
  mDataArray = std::move(fresh);
}

// The table still counts the doomed rows when this is called, and both the range check and the cut
// of count depend on that. Rows are contiguous, so a single removal is enough.
void LTableArrayStorage::RemoveRows(uint32_t count, TableIndexT fromRow) {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (fromRow < 1 || fromRow > rows || cols == 0) return;
  count = std::min<uint32_t>(count, rows - fromRow + 1);
  mDataArray->RemoveItemsAt(count * cols, ArrayIndexT((fromRow - 1) * cols + 1));
}

void LTableArrayStorage::RemoveCols(uint32_t count, TableIndexT fromCol) {
  TableIndexT rows = 0, cols = 0;
  mTableView->GetTableSize(rows, cols);
  if (fromCol < 1 || fromCol > cols) return;
  count = std::min<uint32_t>(count, cols - fromCol + 1);
  auto fresh = std::make_unique<LArray>(mDataArray->GetItemSize());
  for (TableIndexT r = 1; r <= rows; ++r) {
    ArrayIndexT first = ArrayIndexT((r - 1) * cols);
    // Keeps the records outside the removed columns in their order, so the new array is numbered
    // by the smaller column count. The table must lower its own count before cells are looked up
    // again.
    for (TableIndexT c = 1; c <= cols; ++c)
      if (c < fromCol || c >= fromCol + count) fresh->AddItem(mDataArray->GetItemPtr(first + ArrayIndexT(c)));
  }
  mDataArray = std::move(fresh);
}

// The table view.

LTableView::LTableView(const SPaneInfo& pane, const SViewInfo& view) : LView(pane, view) {}

LTableView::LTableView(LStream* stream) : LView(stream) {}

LTableView::~LTableView() = default;

// The table takes ownership and deletes the helper it had. The helpers shown here read the table's
// size when constructed, so one has to be set before rows or columns change again, or it misses
// the change. The image size is not recalculated here.
void LTableView::SetTableGeometry(LTableGeometry* geometry) { mTableGeometry.reset(geometry); }
void LTableView::SetTableSelector(LTableSelector* selector) { mTableSelector.reset(selector); }
void LTableView::SetTableStorage(LTableStorage* storage) { mTableStorage.reset(storage); }

// Storage, geometry and selector are told while mRows still has the old value, which storage needs
// to find its place in the array. The image size follows once the count is raised, because the
// geometry may ask for it. The size check comes before anything is touched, so a refusal leaves
// the table unchanged.
void LTableView::insert_rows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t dataSize,
                             bool refresh) {
  if (count == 0) return;
  // Every cell must have an index in the storage's array.
  if ((uint64_t(mRows) + count) * std::max<TableIndexT>(mCols, 1) > uint64_t(INT32_MAX))
    throw LException(err_NilPointer);
  afterRow = std::min(afterRow, mRows);
  if (mTableStorage) mTableStorage->InsertRows(count, afterRow, data, dataSize);
  if (mTableGeometry) mTableGeometry->InsertRows(count, afterRow);
  if (mTableSelector) mTableSelector->InsertRows(count, afterRow);
  mRows += count;
  AdjustImageSize(false);
  if (refresh) Refresh();
}

// Storage must run before the count drops, as it checks the range against the old number of rows.
// The selector runs after, since it may call SelectionChanged, whose code should see the table at
// its new size. The count is cut first so that the subtraction cannot wrap.
void LTableView::remove_rows(uint32_t count, TableIndexT fromRow, bool refresh) {
  if (count == 0 || !IsValidRow(fromRow)) return;
  count = std::min<uint32_t>(count, mRows - fromRow + 1);
  if (mTableStorage) mTableStorage->RemoveRows(count, fromRow);
  if (mTableGeometry) mTableGeometry->RemoveRows(count, fromRow);
  // The rows are gone before the selector reports a change.
  mRows -= count;
  if (mTableSelector) mTableSelector->RemoveRows(count, fromRow);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

void LTableView::InsertRows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t dataSize, bool refresh) {
  insert_rows(count, afterRow, data, dataSize, refresh);
}

void LTableView::RemoveRows(uint32_t count, TableIndexT fromRow, bool refresh) { remove_rows(count, fromRow, refresh); }

void LTableView::RemoveAllRows(bool refresh) { remove_rows(mRows, 1, refresh); }

void LTableView::InsertCols(uint32_t count, TableIndexT afterCol, const void* data, uint32_t dataSize, bool refresh) {
  if (count == 0) return;
  // The sum is made in 64 bits so that it cannot wrap before the comparison. Taking at least one
  // row bounds the column count even while the table has no rows.
  if ((uint64_t(mCols) + count) * std::max<TableIndexT>(mRows, 1) > uint64_t(INT32_MAX))
    throw LException(err_NilPointer);
  afterCol = std::min(afterCol, mCols);
  if (mTableStorage) mTableStorage->InsertCols(count, afterCol, data, dataSize);
  if (mTableGeometry) mTableGeometry->InsertCols(count, afterCol);
  if (mTableSelector) mTableSelector->InsertCols(count, afterCol);
  mCols += count;
  AdjustImageSize(false);
  if (refresh) Refresh();
}

void LTableView::RemoveCols(uint32_t count, TableIndexT fromCol, bool refresh) {
  if (count == 0 || !IsValidCol(fromCol)) return;
  count = std::min<uint32_t>(count, mCols - fromCol + 1);
  if (mTableStorage) mTableStorage->RemoveCols(count, fromCol);
  if (mTableGeometry) mTableGeometry->RemoveCols(count, fromCol);
  // The count drops between storage and selector for the same reason as in remove_rows: the one
  // needs the old size, the other may report to code that reads the new one.
  mCols -= count;
  if (mTableSelector) mTableSelector->RemoveCols(count, fromCol);
  AdjustImageSize(false);
  if (refresh) Refresh();
}

// Steps in reading order, left to right and then down. A null cell leads to row 1 column 1, so a
// loop can start from a default STableCell. After the last cell it returns false and leaves the
// cell one row below the table.
bool LTableView::GetNextCell(STableCell& cell) const {
  if (mRows == 0 || mCols == 0) return false;
  if (cell.row == 0 || cell.col == 0) {
    cell.SetCell(std::max<TableIndexT>(cell.row, 1), 1);
    return IsValidCell(cell);
  }
  if (cell.col < mCols) {
    ++cell.col;
  } else {
    ++cell.row;
    cell.col = 1;
  }
  return IsValidCell(cell);
}

// The reverse of GetNextCell: a null cell, or one below the table, leads to the last cell.
// Stepping back from row 1 column 1 gives row 0, which is invalid and ends the loop. Going on with
// that cell would start again from the end.
bool LTableView::GetPreviousCell(STableCell& cell) const {
  if (mRows == 0 || mCols == 0) return false;
  if (cell.row == 0 || cell.row > mRows) {
    cell.SetCell(mRows, mCols);
    return true;
  }
  if (cell.col > 1) {
    --cell.col;
  } else {
    --cell.row;
    cell.col = mCols;
  }
  return IsValidCell(cell);
}

// The search includes the cell passed in, so a caller must step on with GetNextCell between calls
// or it will get the same cell again, as HiliteSelection shows.
bool LTableView::GetNextSelectedCell(STableCell& cell) const {
  if (!IsValidCell(cell) && !GetNextCell(cell)) return false;
  do {
    if (CellIsSelected(cell)) return true;
  } while (GetNextCell(cell));
  return false;
}

bool LTableView::CellIsSelected(const STableCell& cell) const {
  return mTableSelector && mTableSelector->CellIsSelected(cell);
}

STableCell LTableView::GetFirstSelectedCell() const {
  return mTableSelector ? mTableSelector->GetFirstSelectedCell() : STableCell();
}

uint32_t LTableView::CountSelectedCells() const { return mTableSelector ? mTableSelector->CountSelectedCells() : 0; }

void LTableView::SelectCell(const STableCell& cell) {
  if (mTableSelector) mTableSelector->SelectCell(cell);
}
void LTableView::SelectAllCells() {
  if (mTableSelector) mTableSelector->SelectAllCells();
}
void LTableView::UnselectCell(const STableCell& cell) {
  if (mTableSelector) mTableSelector->UnselectCell(cell);
}
void LTableView::UnselectAllCells() {
  if (mTableSelector) mTableSelector->UnselectAllCells();
}

void LTableView::GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                                    int32_t& bottom) const {
  if (!mTableGeometry) {
    left = top = right = bottom = 0;
    return;
  }
  mTableGeometry->GetImageCellBounds(cell, left, top, right, bottom);
}

bool LTableView::GetCellHitBy(const SPoint32& imagePt, STableCell& cell) const {
  if (!mTableGeometry) {
    cell = STableCell();
    return false;
  }
  return mTableGeometry->GetCellHitBy(imagePt, cell);
}

// The rectangle returned is the whole cell, not cut to the frame; the result tells whether any
// part of it shows in the frame. So false can come with a filled rectangle for a cell that is
// scrolled out of view.
bool LTableView::GetLocalCellRect(const STableCell& cell, Rect& out) const {
  out = Rect{};
  if (!IsValidCell(cell)) return false;
  int32_t l, t, r, b;
  GetImageCellBounds(cell, l, t, r, b);
  Point tl, br;
  ImageToLocalPoint(SPoint32{l, t}, tl);
  ImageToLocalPoint(SPoint32{r, b}, br);
  out = MakeRect(tl.h, tl.v, br.h, br.v);
  Rect frame, meet;
  CalcLocalFrameRect(frame);
  return SectRect(out, frame, &meet);
}

// Scrolls by the least amount that shows the cell, and not at all if it is already in view. The
// two directions are worked out separately and applied in one scroll.
void LTableView::ScrollCellIntoFrame(const STableCell& cell) {
  if (!IsValidCell(cell)) return;
  int32_t l, t, r, b;
  GetImageCellBounds(cell, l, t, r, b);
  SPoint32 pos;
  GetScrollPosition(pos);
  int32_t fw = mFrameSize.width, fh = mFrameSize.height;
  int32_t dh = 0, dv = 0;
  if (t < pos.v) {
    dv = t - pos.v;
  } else if (b > pos.v + fh) {
    // The smaller distance wins, so a cell taller than the frame shows its top. With a frame of
    // 100 at position 0 and a cell from 150 to 400, bringing in the bottom would take 300, but 150
    // already puts the top at the frame's edge.
    dv = std::min(b - (pos.v + fh), t - pos.v);
  }
  if (l < pos.h) {
    dh = l - pos.h;
  } else if (r > pos.h + fw) {
    dh = std::min(r - (pos.h + fw), l - pos.h);
  }
  if (dh || dv) ScrollPinnedImageBy(dh, dv, true);
}

uint16_t LTableView::GetRowHeight(TableIndexT row) const {
  return mTableGeometry ? mTableGeometry->GetRowHeight(row) : 0;
}

// A new height moves the rows below it and can change the total, so the image is resized without a
// refresh of its own and the whole view is then redrawn once.
void LTableView::SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) {
  if (!mTableGeometry) return;
  mTableGeometry->SetRowHeight(height, fromRow, toRow);
  AdjustImageSize(false);
  Refresh();
}

uint16_t LTableView::GetColWidth(TableIndexT col) const {
  return mTableGeometry ? mTableGeometry->GetColWidth(col) : 0;
}

void LTableView::SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) {
  if (!mTableGeometry) return;
  mTableGeometry->SetColWidth(width, fromCol, toCol);
  AdjustImageSize(false);
  Refresh();
}

// Makes the scrollable image as large as the geometry says the table is, which must follow each
// change of size or count. Without a geometry the image is 0 by 0. The sizes are pinned because
// ResizeImageTo is given signed values.
void LTableView::AdjustImageSize(bool refresh) {
  uint32_t w = 0, h = 0;
  if (mTableGeometry) mTableGeometry->GetTableDimensions(w, h);
  ResizeImageTo(int32_t(std::min<uint32_t>(w, INT32_MAX)), int32_t(std::min<uint32_t>(h, INT32_MAX)), refresh);
}

void LTableView::SetCellData(const STableCell& cell, const void* data, uint32_t size) {
  if (mTableStorage) mTableStorage->SetCellData(cell, data, size);
}

void LTableView::GetCellData(const STableCell& cell, void* data, uint32_t& size) const {
  if (mTableStorage) {
    mTableStorage->GetCellData(cell, data, size);
  } else {
    size = 0;
  }
}

bool LTableView::FindCellData(STableCell& cell, const void* data, uint32_t size) const {
  return mTableStorage && mTableStorage->FindCellData(cell, data, size);
}

// Draws the cells that meet the clip and then lays the selection over them. The rows and columns
// are found from the two corners of the clip, so the cells far outside it are not visited.
void LTableView::DrawSelf() {
  if (mRows == 0 || mCols == 0 || !mTableGeometry) return;
  Rect frame;
  CalcLocalFrameRect(frame);
  // Only the cells inside the clip need drawing.
  Rect clip = frame;
  if (GrafPtr port = CurrentPort()) {
    IRect b = port->clipRgn.intersected(port->visRgn).bounds();
    Rect cb = MakeRect(clamp16(b.left), clamp16(b.top), clamp16(b.right), clamp16(b.bottom));
    if (!SectRect(frame, cb, &clip)) return;
  }
  SPoint32 tl, br;
  LocalToImagePoint(MakePoint(clip.left, clip.top), tl);
  // The right and bottom of a rectangle lie one past its last pixel, so 1 is taken off. Otherwise
  // a clip ending exactly on a cell border would bring in the next row or column.
  LocalToImagePoint(MakePoint(clip.right - 1, clip.bottom - 1), br);
  // The first and last row and column meeting the clip.
  auto span = [](int32_t from, int32_t to, TableIndexT count, auto at) -> std::pair<TableIndexT, TableIndexT> {
    if (to < 0) return {1, 0};
    // A start before the image means the first row. A start past the last row gives 0 and hence
    // the range 1 to 0, which the loops below skip. An end past the last row also gives 0, but
    // there it means through the last one.
    TableIndexT a = from < 0 ? 1 : at(from);
    if (a == 0) return {1, 0};
    TableIndexT b = at(to);
    return {a, b == 0 ? count : b};
  };
  auto [r0, r1] = span(tl.v, br.v, mRows, [this](int32_t v) { return mTableGeometry->RowAt(v); });
  auto [c0, c1] = span(tl.h, br.h, mCols, [this](int32_t h) { return mTableGeometry->ColAt(h); });
  for (TableIndexT r = r0; r <= r1; ++r)
    for (TableIndexT c = c0; c <= c1; ++c) {
      STableCell cell(r, c);
      Rect rect;
      if (GetLocalCellRect(cell, rect)) DrawCell(cell, rect);
    }
  HiliteSelection(IsActive(), true);
}

// Visits the selected cells in reading order and highlights those that show in the frame, in the
// active or inactive style. The early return spares a search of the whole table when nothing is
// selected.
void LTableView::HiliteSelection(bool active, bool hilite) {
  if (!mTableSelector || mTableSelector->CountSelectedCells() == 0) return;
  STableCell cell;
  while (GetNextSelectedCell(cell)) {
    Rect r;
    if (GetLocalCellRect(cell, r)) {
      if (active) {
        HiliteCellActively(cell, hilite);
      } else {
        HiliteCellInactively(cell, hilite);
      }
    }
    if (!GetNextCell(cell)) break;
  }
}

// Does not draw but marks the cell for redrawing; DrawSelf then paints the content and
// HiliteSelection adds the highlight if the cell is selected. The flag is not needed, as the
// selector is asked again at that time.
void LTableView::HiliteCell(const STableCell& cell, bool) { RefreshCell(cell); }

// Inverts the cell, so a second call over the same pixels takes the highlight off again. It
// therefore belongs on freshly drawn content, as in DrawSelf. Highlight mode is set right before
// InvertRect, the call it is meant for.
void LTableView::HiliteCellActively(const STableCell& cell, bool) {
  Rect r;
  if (!GetLocalCellRect(cell, r) || !FocusDraw()) return;
  SetHiliteModeOn();
  InvertRect(r);
}

void LTableView::HiliteCellInactively(const STableCell& cell, bool) {
  Rect r;
  if (!GetLocalCellRect(cell, r) || !FocusDraw()) return;
  PenNormal();
  RGBColor saved;
  // The pen colour is put back afterwards because it belongs to the port, and later drawing would
  // otherwise come out in the highlight colour.
  GetForeColor(&saved);
  RGBColor hilite;
  LMGetHiliteRGB(&hilite);
  RGBForeColor(hilite);
  FrameRect(r);
  RGBForeColor(saved);
}

// The refresh is asked for in port coordinates and cut to the part of the view that is revealed,
// so a cell hidden by scrolling or by an enclosing view causes no redraw.
void LTableView::RefreshCell(const STableCell& cell) {
  Rect r;
  if (!IsVisible() || !GetLocalCellRect(cell, r)) return;
  Point tl = MakePoint(r.left, r.top), br = MakePoint(r.right, r.bottom);
  LocalToPortPoint(tl);
  LocalToPortPoint(br);
  Rect port = MakeRect(tl.h, tl.v, br.h, br.v), revealed;
  if (CalcRevealedRect(revealed) && SectRect(port, revealed, &port)) RefreshRect(port);
}

// While a StSelectionChange is alive, the report is only noted, and however many arrive they
// become one call when the last holder ends.
void LTableView::ReportSelectionChanged() {
  if (mSelectionHeld > 0) {
    mSelectionReportHeld = true;
    return;
  }
  SelectionChanged();
}

// Remembers how many exceptions are in flight at the start. The destructor compares counts, not
// just whether one exists, so the object also works inside cleanup code that runs during another
// exception.
StSelectionChange::StSelectionChange(LTableView& table)
    : mTable(table), mExceptions(std::uncaught_exceptions()) {
  ++mTable.mSelectionHeld;
}

// Holders may be nested, and only the outermost reports. The note is cleared before
// SelectionChanged is called, so that code can start a new hold of its own. If the scope is left
// by an exception the report is dropped, since a second exception thrown during unwinding would
// end the program; otherwise one from SelectionChanged may pass, hence noexcept(false).
StSelectionChange::~StSelectionChange() noexcept(false) {
  if (--mTable.mSelectionHeld > 0 || !mTable.mSelectionReportHeld) return;
  mTable.mSelectionReportHeld = false;
  if (std::uncaught_exceptions() == mExceptions) mTable.SelectionChanged();
}

// The selection is settled before ClickCell is called, so that code sees the new state. A click in
// the view but outside the cells clears the selection.
void LTableView::ClickSelf(const SMouseDownEvent& mouseDown) {
  SPoint32 image;
  LocalToImagePoint(mouseDown.whereLocal, image);
  STableCell cell;
  if (GetCellHitBy(image, cell)) {
    if (ClickSelect(cell, mouseDown)) ClickCell(cell, mouseDown);
  } else {
    UnselectAllCells();
  }
}

// With drag selection on, this returns only after the button is released, because DragSelect
// tracks the mouse itself. The result true lets ClickSelf go on to ClickCell, also when there is
// no selector.
bool LTableView::ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) {
  if (mTableSelector) {
    if (mUseDragSelect) {
      mTableSelector->DragSelect(cell, mouseDown);
    } else {
      mTableSelector->ClickSelect(cell, mouseDown);
    }
  }
  return true;
}

// The highlight is filled in an active view and only outlined in an inactive one, so selected
// cells need redrawing when the state changes. With nothing selected the view looks the same and
// is left alone.
void LTableView::ActivateSelf() {
  LView::ActivateSelf();
  if (CountSelectedCells()) Refresh();
}

void LTableView::DeactivateSelf() {
  LView::DeactivateSelf();
  if (CountSelectedCells()) Refresh();
}

}  // namespace zolt
