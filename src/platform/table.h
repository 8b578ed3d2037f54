// Tables: a view of cells in rows and columns, counted from 1, with three
// helpers it owns: the geometry (row heights and column widths, cell bounds
// in the image, hit testing), the selector (which cells are selected, and
// how clicks and drags change that) and the storage (a fixed-size record of
// data per cell, kept in an array). List boxes, tree views and grids stand
// on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/array.h"
#include "platform/exception.h"
#include "platform/pane.h"

namespace zolt {

using TableIndexT = uint32_t;

struct STableCell {
  TableIndexT row = 0;
  TableIndexT col = 0;
  STableCell() = default;
  STableCell(TableIndexT r, TableIndexT c) : row(r), col(c) {}
  void SetCell(TableIndexT r, TableIndexT c) {
    row = r;
    col = c;
  }
  bool IsNullCell() const { return row == 0 && col == 0; }
  friend bool operator==(const STableCell&, const STableCell&) = default;
};

class LTableView;

// Row heights and column widths, and from them the cells' bounds in the
// image and the cell under a point.
class LTableGeometry {
 public:
  explicit LTableGeometry(LTableView* table) : mTableView(table) {}
  LTableGeometry(const LTableGeometry&) = delete;
  LTableGeometry& operator=(const LTableGeometry&) = delete;
  virtual ~LTableGeometry() = default;

  // The cell's bounds in image coordinates (right and bottom exclusive).
  virtual void GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                                  int32_t& bottom) const;
  // The cell under an image point; false outside the table's cells.
  virtual bool GetCellHitBy(const SPoint32& imagePt, STableCell& cell) const;
  // The width and height of all the cells together.
  virtual void GetTableDimensions(uint32_t& width, uint32_t& height) const;
  virtual uint16_t GetRowHeight(TableIndexT row) const = 0;
  virtual void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) = 0;
  virtual uint16_t GetColWidth(TableIndexT col) const = 0;
  virtual void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) = 0;
  // The table gained or lost rows or columns (after it counted them).
  virtual void InsertRows(uint32_t, TableIndexT) {}
  virtual void InsertCols(uint32_t, TableIndexT) {}
  virtual void RemoveRows(uint32_t, TableIndexT) {}
  virtual void RemoveCols(uint32_t, TableIndexT) {}
  // The row (column) holding an image offset; 0 outside the rows (columns).
  virtual TableIndexT RowAt(int32_t v) const;
  virtual TableIndexT ColAt(int32_t h) const;

 protected:
  // Where a row or column starts, by adding up sizes (subclasses with
  // uniform sizes do better).
  virtual int32_t RowTop(TableIndexT row) const;
  virtual int32_t ColLeft(TableIndexT col) const;
  LTableView* mTableView;
};

// One width for every column, one height for every row.
class LTableMonoGeometry : public LTableGeometry {
 public:
  LTableMonoGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight);
  uint16_t GetRowHeight(TableIndexT) const override { return mRowHeight; }
  // Any range sets the one height.
  void SetRowHeight(uint16_t height, TableIndexT, TableIndexT) override;
  uint16_t GetColWidth(TableIndexT) const override { return mColWidth; }
  void SetColWidth(uint16_t width, TableIndexT, TableIndexT) override;
  TableIndexT RowAt(int32_t v) const override;
  TableIndexT ColAt(int32_t h) const override;

 protected:
  int32_t RowTop(TableIndexT row) const override;
  int32_t ColLeft(TableIndexT col) const override;

 private:
  uint16_t mColWidth;
  uint16_t mRowHeight;
};

// One height for every row; each column a width of its own.
class LTableSingleRowGeometry : public LTableGeometry {
 public:
  LTableSingleRowGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight);
  uint16_t GetRowHeight(TableIndexT) const override { return mRowHeight; }
  void SetRowHeight(uint16_t height, TableIndexT, TableIndexT) override;
  uint16_t GetColWidth(TableIndexT col) const override;
  void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) override;
  void InsertCols(uint32_t count, TableIndexT afterCol) override;
  void RemoveCols(uint32_t count, TableIndexT fromCol) override;
  TableIndexT RowAt(int32_t v) const override;

 protected:
  int32_t RowTop(TableIndexT row) const override;

 private:
  uint16_t mDefaultColWidth;
  uint16_t mRowHeight;
  std::vector<uint16_t> mColWidths;
};

// A height for each row and a width for each column (new ones take the
// defaults). Where each row and column starts is kept as running sums,
// brought up to date after a change, so that finding the row under a point
// takes a binary search, however many rows there are.
class LTableMultiGeometry : public LTableGeometry {
 public:
  LTableMultiGeometry(LTableView* table, uint16_t colWidth, uint16_t rowHeight);
  // 0 outside the rows (columns).
  uint16_t GetRowHeight(TableIndexT row) const override;
  void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow) override;
  uint16_t GetColWidth(TableIndexT col) const override;
  void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol) override;
  void GetTableDimensions(uint32_t& width, uint32_t& height) const override;
  void InsertRows(uint32_t count, TableIndexT afterRow) override;
  void InsertCols(uint32_t count, TableIndexT afterCol) override;
  void RemoveRows(uint32_t count, TableIndexT fromRow) override;
  void RemoveCols(uint32_t count, TableIndexT fromCol) override;
  TableIndexT RowAt(int32_t v) const override;
  TableIndexT ColAt(int32_t h) const override;

 protected:
  int32_t RowTop(TableIndexT row) const override;
  int32_t ColLeft(TableIndexT col) const override;

 private:
  // The sizes along one axis and their running sums: starts[i] is where
  // item i + 1 (counted from 1) starts; the first `valid` sums are right.
  struct Axis {
    uint16_t defaultSize;
    std::vector<uint16_t> sizes;
    mutable std::vector<int64_t> starts{0};
    mutable std::size_t valid = 1;
    uint16_t size(TableIndexT i) const { return i >= 1 && i <= sizes.size() ? sizes[i - 1] : 0; }
    void set(uint16_t value, TableIndexT from, TableIndexT to);
    void insert(uint32_t count, TableIndexT after);
    void remove(uint32_t count, TableIndexT from);
    // Where item i starts (i may be one past the last: the total).
    int64_t start(TableIndexT i) const;
    // The item holding an offset, 0 outside.
    TableIndexT at(int64_t offset) const;
    void changed(std::size_t from) { valid = std::min(valid, from + 1); }
  };
  Axis mRows, mCols;
};

// Which cells are selected. Changes tell the table (SelectionChanged) and
// have the cells redrawn.
class LTableSelector {
 public:
  explicit LTableSelector(LTableView* table) : mTableView(table) {}
  LTableSelector(const LTableSelector&) = delete;
  LTableSelector& operator=(const LTableSelector&) = delete;
  virtual ~LTableSelector() = default;

  virtual bool CellIsSelected(const STableCell& cell) const = 0;
  // The first selected cell scanning the rows from the first, each row from
  // its first column; the null cell when none is selected.
  virtual STableCell GetFirstSelectedCell() const = 0;
  virtual uint32_t CountSelectedCells() const = 0;
  virtual void SelectCell(const STableCell& cell) = 0;
  virtual void SelectAllCells() = 0;
  virtual void UnselectCell(const STableCell& cell) = 0;
  virtual void UnselectAllCells() = 0;
  // A click on a cell, with the event's modifiers.
  virtual void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) = 0;
  // The last selected cell scanning the rows from the last, each row from
  // its last column; the null cell when none is selected.
  virtual STableCell GetLastSelectedCell() const;
  // A click, then the mouse followed over the cells while the button is
  // down.
  virtual void DragSelect(const STableCell& cell, const SMouseDownEvent& mouseDown);
  // Rows or columns came or went: selected cells below or right of them
  // move with them; removed selected cells are no longer selected.
  virtual void InsertRows(uint32_t count, TableIndexT afterRow) = 0;
  virtual void InsertCols(uint32_t count, TableIndexT afterCol) = 0;
  virtual void RemoveRows(uint32_t count, TableIndexT fromRow) = 0;
  virtual void RemoveCols(uint32_t count, TableIndexT fromCol) = 0;

 protected:
  // Called while dragging with each new cell under the mouse.
  virtual void DragTo(const STableCell& cell) = 0;
  void Changed();
  void Redraw(const STableCell& cell);
  LTableView* mTableView;
};

// At most one selected cell. Every unselect-all tells the table, whether or
// not a cell was selected.
class LTableSingleSelector : public LTableSelector {
 public:
  using LTableSelector::LTableSelector;
  bool CellIsSelected(const STableCell& cell) const override;
  STableCell GetFirstSelectedCell() const override { return mSelectedCell; }
  uint32_t CountSelectedCells() const override { return mSelectedCell.IsNullCell() ? 0 : 1; }
  void SelectCell(const STableCell& cell) override;
  void SelectAllCells() override {}
  void UnselectCell(const STableCell& cell) override;
  void UnselectAllCells() override;
  // Another cell: selected alone. The selected cell with shift or command:
  // unselected; plain: nothing changes.
  void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  void InsertRows(uint32_t count, TableIndexT afterRow) override;
  void InsertCols(uint32_t count, TableIndexT afterCol) override;
  void RemoveRows(uint32_t count, TableIndexT fromRow) override;
  void RemoveCols(uint32_t count, TableIndexT fromCol) override;

 protected:
  void DragTo(const STableCell& cell) override { SelectCell(cell); }

 private:
  STableCell mSelectedCell;
};

// Any set of cells, with an anchor for shift-clicks and drags.
class LTableMultiSelector : public LTableSelector {
 public:
  explicit LTableMultiSelector(LTableView* table);
  bool CellIsSelected(const STableCell& cell) const override;
  STableCell GetFirstSelectedCell() const override;
  uint32_t CountSelectedCells() const override { return mCount; }
  void SelectCell(const STableCell& cell) override;
  void SelectAllCells() override;
  void UnselectCell(const STableCell& cell) override;
  // Tells the table only when something was selected.
  void UnselectAllCells() override;
  // Plain: an unselected cell is selected alone, a selected one stays as it
  // is; the cell becomes the anchor. Shift with an anchor: the block from
  // the anchor to the cell alone. Command: a selected cell is unselected
  // and the anchor cleared; an unselected one is added (and anchors).
  void ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown) override;
  // The block between two cells becomes the selection (cells outside it
  // are unselected); shift-clicks and drags go through it.
  virtual void SelectCellBlock(const STableCell& a, const STableCell& b);
  STableCell GetLastSelectedCell() const override;
  void InsertRows(uint32_t count, TableIndexT afterRow) override;
  void InsertCols(uint32_t count, TableIndexT afterCol) override;
  void RemoveRows(uint32_t count, TableIndexT fromRow) override;
  void RemoveCols(uint32_t count, TableIndexT fromCol) override;
  const STableCell& GetAnchorCell() const { return mAnchorCell; }
  void SetAnchorCell(const STableCell& cell) { mAnchorCell = cell; }

 protected:
  void DragTo(const STableCell& cell) override;
  // Selects the block between two cells alone; true when anything changed.
  bool select_block(const STableCell& a, const STableCell& b);
  // One cell on or off, its redraw asked for; true when it changed. The
  // caller reports the change.
  bool set(const STableCell& cell, bool on);

 private:
  std::size_t offset(const STableCell& cell) const;
  // One byte per cell, row by row, sized to the table.
  std::vector<uint8_t> mSelected;
  TableIndexT mRows = 0, mCols = 0;
  uint32_t mCount = 0;
  STableCell mAnchorCell;
};

// A record of data per cell.
class LTableStorage {
 public:
  explicit LTableStorage(LTableView* table) : mTableView(table) {}
  LTableStorage(const LTableStorage&) = delete;
  LTableStorage& operator=(const LTableStorage&) = delete;
  virtual ~LTableStorage() = default;
  virtual void SetCellData(const STableCell& cell, const void* data, uint32_t size) = 0;
  // Copies at most size bytes (the record's size when data is null) and
  // gives the record's size.
  virtual void GetCellData(const STableCell& cell, void* data, uint32_t& size) const = 0;
  // The first cell (row by row) whose record starts with those bytes.
  virtual bool FindCellData(STableCell& cell, const void* data, uint32_t size) const = 0;
  virtual void InsertRows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t size) = 0;
  virtual void InsertCols(uint32_t count, TableIndexT afterCol, const void* data, uint32_t size) = 0;
  virtual void RemoveRows(uint32_t count, TableIndexT fromRow) = 0;
  virtual void RemoveCols(uint32_t count, TableIndexT fromCol) = 0;

 protected:
  LTableView* mTableView;
};

// The records in one array of fixed-size items, row by row.
class LTableArrayStorage : public LTableStorage {
 public:
  LTableArrayStorage(LTableView* table, uint32_t dataSize);
  void SetCellData(const STableCell& cell, const void* data, uint32_t size) override;
  void GetCellData(const STableCell& cell, void* data, uint32_t& size) const override;
  bool FindCellData(STableCell& cell, const void* data, uint32_t size) const override;
  void InsertRows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t size) override;
  void InsertCols(uint32_t count, TableIndexT afterCol, const void* data, uint32_t size) override;
  void RemoveRows(uint32_t count, TableIndexT fromRow) override;
  void RemoveCols(uint32_t count, TableIndexT fromCol) override;
  uint32_t GetDataSize() const { return mDataSize; }

 private:
  ArrayIndexT index_of(const STableCell& cell) const;
  uint32_t mDataSize;
  std::unique_ptr<LArray> mDataArray;
};

class LTableView : public LView {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("tabv");
  LTableView(const SPaneInfo& pane, const SViewInfo& view);
  explicit LTableView(LStream* stream);
  ~LTableView() override;

  // The helpers, owned from now on (the old one is deleted).
  void SetTableGeometry(LTableGeometry* geometry);
  void SetTableSelector(LTableSelector* selector);
  void SetTableStorage(LTableStorage* storage);
  LTableGeometry* GetTableGeometry() const { return mTableGeometry.get(); }
  LTableSelector* GetTableSelector() const { return mTableSelector.get(); }
  LTableStorage* GetTableStorage() const { return mTableStorage.get(); }

  void GetTableSize(TableIndexT& rows, TableIndexT& cols) const {
    rows = mRows;
    cols = mCols;
  }
  // Rows after afterRow (0: at the top; beyond the last: at the end), each
  // with a copy of the data (zero bytes when null).
  virtual void InsertRows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t dataSize, bool refresh);
  virtual void InsertCols(uint32_t count, TableIndexT afterCol, const void* data, uint32_t dataSize, bool refresh);
  // From a row on (cut at the last row; nothing for a row out of range).
  virtual void RemoveRows(uint32_t count, TableIndexT fromRow, bool refresh);
  virtual void RemoveCols(uint32_t count, TableIndexT fromCol, bool refresh);
  virtual void RemoveAllRows(bool refresh);

  bool IsValidRow(TableIndexT row) const { return row >= 1 && row <= mRows; }
  bool IsValidCol(TableIndexT col) const { return col >= 1 && col <= mCols; }
  bool IsValidCell(const STableCell& cell) const { return IsValidRow(cell.row) && IsValidCol(cell.col); }
  // The cell after (row by row); from the null cell the first. False after
  // the last.
  bool GetNextCell(STableCell& cell) const;
  bool GetPreviousCell(STableCell& cell) const;
  // The next selected cell at or after the given one, row by row.
  bool GetNextSelectedCell(STableCell& cell) const;

  // Selection, through the selector.
  virtual bool CellIsSelected(const STableCell& cell) const;
  virtual STableCell GetFirstSelectedCell() const;
  uint32_t CountSelectedCells() const;
  virtual void SelectCell(const STableCell& cell);
  virtual void SelectAllCells();
  virtual void UnselectCell(const STableCell& cell);
  virtual void UnselectAllCells();
  // The selector's report that the selection changed.
  virtual void SelectionChanged() {}
  // The report as the selector gives it: SelectionChanged, or, while the
  // selection is changed in steps (StSelectionChange), held for one report
  // at the end.
  void ReportSelectionChanged();
  void SetUseDragSelect(bool on) { mUseDragSelect = on; }

  // Geometry.
  virtual void GetImageCellBounds(const STableCell& cell, int32_t& left, int32_t& top, int32_t& right,
                                  int32_t& bottom) const;
  virtual bool GetCellHitBy(const SPoint32& imagePt, STableCell& cell) const;
  // The cell's rectangle in local coordinates; true when it meets the
  // frame (false, and an empty rectangle, for a cell that is not there).
  virtual bool GetLocalCellRect(const STableCell& cell, Rect& out) const;
  virtual void ScrollCellIntoFrame(const STableCell& cell);
  uint16_t GetRowHeight(TableIndexT row) const;
  virtual void SetRowHeight(uint16_t height, TableIndexT fromRow, TableIndexT toRow);
  uint16_t GetColWidth(TableIndexT col) const;
  virtual void SetColWidth(uint16_t width, TableIndexT fromCol, TableIndexT toCol);
  // The image becomes the size of all the cells.
  virtual void AdjustImageSize(bool refresh);

  // Data.
  virtual void SetCellData(const STableCell& cell, const void* data, uint32_t size);
  virtual void GetCellData(const STableCell& cell, void* data, uint32_t& size) const;
  virtual bool FindCellData(STableCell& cell, const void* data, uint32_t size) const;

  // Drawing: the cells that meet the frame, then the selection.
  void DrawSelf() override;
  virtual void DrawCell(const STableCell&, const Rect&) {}
  virtual void HiliteSelection(bool active, bool hilite);
  // A cell whose selection changed is drawn again.
  virtual void HiliteCell(const STableCell& cell, bool hilite);
  // The selected look: the cell inverted in the highlight mode; inactive, a
  // frame around it.
  virtual void HiliteCellActively(const STableCell& cell, bool hilite);
  virtual void HiliteCellInactively(const STableCell& cell, bool hilite);
  void RefreshCell(const STableCell& cell);

  // Clicks: on a cell, the selector selects (ClickSelect) and then the cell
  // has the click (ClickCell); outside the cells, everything is unselected.
  void ClickSelf(const SMouseDownEvent& mouseDown) override;
  virtual bool ClickSelect(const STableCell& cell, const SMouseDownEvent& mouseDown);
  virtual void ClickCell(const STableCell&, const SMouseDownEvent&) {}

 protected:
  void ActivateSelf() override;
  void DeactivateSelf() override;
  // The table's own part of inserting and removing rows: the helpers
  // follow, the image is resized.
  void insert_rows(uint32_t count, TableIndexT afterRow, const void* data, uint32_t dataSize, bool refresh);
  void remove_rows(uint32_t count, TableIndexT fromRow, bool refresh);

  TableIndexT mRows = 0;
  TableIndexT mCols = 0;
  std::unique_ptr<LTableGeometry> mTableGeometry;
  std::unique_ptr<LTableSelector> mTableSelector;
  std::unique_ptr<LTableStorage> mTableStorage;
  bool mUseDragSelect = false;

 private:
  friend class StSelectionChange;
  int mSelectionHeld = 0;
  bool mSelectionReportHeld = false;
};

// One change of a table's selection made in steps (a key that unselects one
// row and selects the next): the steps' reports are held, and the table has
// one report at the end when any step changed the selection.
class StSelectionChange {
 public:
  explicit StSelectionChange(LTableView& table);
  StSelectionChange(const StSelectionChange&) = delete;
  StSelectionChange& operator=(const StSelectionChange&) = delete;
  // The report's handler may throw; left by an exception, nothing is
  // reported.
  ~StSelectionChange() noexcept(false);

 private:
  LTableView& mTable;
  int mExceptions;
};

}  // namespace zolt
