// TDrawGrid: the form layer's grid, a scrolling table of cells whose first
// rows and columns can be fixed (headings that stay at the top and left
// while the rest scrolls), with a height per row and a width per column,
// options, cell selection with a veto, in-cell editing, and dragging to size
// or move rows and columns. Every cell holds a text and an object pointer.
//
// The table underneath counts rows and columns from 1 ({row, col}); every
// property, event argument and public grid operation counts them from 0,
// column first where both are given. Rows 1 to FixedRows and columns 1 to
// FixedCols are fixed; a cell in either is a fixed cell.
//
// The model, properties and scrolling are in draw_grid.cpp, the drawing in
// draw_grid_draw.cpp, selection, keys and in-cell editing in
// draw_grid_select.cpp, and moving, resizing, adding and removing rows and
// columns in draw_grid_rows.cpp.
#pragma once

#include <cstdint>

#include "forms/ansi_string.h"
#include "forms/edit.h"
#include "forms/property.h"
#include "forms/rect.h"
#include "forms/scroll_bars.h"
#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/table.h"
#include "platform/text.h"

namespace zolt {

class TDrawGrid;

// A block of cells, 0-based, in the order Selection reads and writes it.
struct TGridRect {
  int32_t Left = 0;    // column
  int32_t Top = 0;     // row
  int32_t Bottom = 0;  // row
  int32_t Right = 0;   // column
  friend bool operator==(const TGridRect&, const TGridRect&) = default;
};

// What DrawCellContents is told about a cell: 1 when it is selected.
using TGridDrawState = int;

// Options bits; bits above goAlwaysShowEditor are kept and do nothing.
enum TGridOption : int32_t {
  goFixedVertLine = 0x1,      // a line at the right of fixed cells
  goFixedHorzLine = 0x2,      // a line at the bottom of fixed cells
  goVertLine = 0x4,           // a line at the right of normal cells
  goHorzLine = 0x8,           // a line at the bottom of normal cells
  goRangeSelect = 0x10,       // drag selection, shift extension
  goDrawFocusSelected = 0x20,
  goRowSizing = 0x40,
  goColSizing = 0x80,
  goRowMoving = 0x100,
  goColMoving = 0x200,
  goEditing = 0x400,
  goTabs = 0x800,             // Tab moves the current cell
  goRowSelect = 0x1000,       // whole rows are selected (without goEditing)
  goAlwaysShowEditor = 0x2000,  // with goEditing: clicks and keys start editing
};

// The record each cell keeps in the table: its text (owned by the grid;
// null reads as the empty text and is made when first written) and its
// object (not owned).
struct TDGCellData {
  AnsiString* text = nullptr;
  TObject* object = nullptr;
};

// The grid's selector: fixed cells are never selected, row-select mode
// widens to whole rows, and blocks keep out of the headings. With another
// table it is the plain multiple selector.
class TDGMultiSelector : public LTableMultiSelector {
 public:
  explicit TDGMultiSelector(LTableView* table) : LTableMultiSelector(table) {}
  // Fixed cells are ignored; in row-select mode every normal cell of the
  // row; the cell becomes the anchor.
  void SelectCell(const STableCell& cell) override;
  // Corners in fixed rows (columns) move to the first normal row (column);
  // in row-select mode the block spans every normal column.
  void SelectCellBlock(const STableCell& a, const STableCell& b) override;
  void UnselectAllCells(bool reportChange);
  using LTableMultiSelector::UnselectAllCells;

 private:
  TDrawGrid* grid() const;
};

// The in-cell editor: an edit field inside its grid, under the grid's
// commander, hidden while no cell is edited. Return ends the edit, Escape
// cancels it, Tab and the arrows that leave the text end it and move on.
class TDGEditField : public TEdit {
 public:
  explicit TDGEditField(TDrawGrid* grid);
  bool HandleKeyPress(const EventRecord& e) override;
  TDrawGrid* GetGrid() const { return mGrid; }

 private:
  TDrawGrid* mGrid;
};

class TDrawGrid : public LTableView, public LCommander, public TWinControl, public CScrollBars, public BorderStyleOwner {
 public:
  // 320 by 120, 5 rows and 5 columns (one of each fixed) of 64 by 24
  // pixels, options 0x1F, a border, the monospaced font at 9 points, both
  // scroll bars (hidden while there is nothing to scroll).
  explicit TDrawGrid(TComponent* owner);
  ~TDrawGrid() override;

  // Cells' data.
  // The cell's record; false (and an empty record) when it has none.
  bool GetDGCellData(const STableCell& cell, TDGCellData& data) const;
  // The cell's text (the empty text for a cell without one).
  const AnsiString& GetDGCellText(const STableCell& cell) const;
  // Stores a copy of the text in the cell; false when there is no cell.
  bool SetDGCellText(const STableCell& cell, const AnsiString& text);
  bool SetDGCellObject(const STableCell& cell, TObject* object);
  // Frees the cell's text and clears its pointer; the object stays.
  virtual void FreeDGCellData(const STableCell& cell);

  // Drawing (draw_grid_draw.cpp).
  virtual void DrawCellContents(int col, int row, const TRect& rect, TGridDrawState state);
  virtual void DrawCellBorders(const STableCell& cell, const Rect& rect);
  // The grid area (frame less the shown bars, inside the border) that the
  // revealed rectangle shows; the canvas draws there.
  void GetLocalCanvasRect(Rect& r) override;
  virtual void DrawBackground();
  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  void DrawCell(const STableCell& cell, const Rect& rect) override;
  // The grid's own highlight goes with its drawing: a changed cell is
  // drawn again by the redraw that every selection change asks for.
  void HiliteCell(const STableCell&, bool) override {}
  void HiliteCellActively(const STableCell& cell, bool hilite) override;
  void HiliteCellInactively(const STableCell& cell, bool hilite) override;
  // Back colour Color, fore colour black.
  virtual void ApplyForeAndBackColors();
  void ScrollBits(int32_t dh, int32_t dv) override;

  // Geometry and scrolling (draw_grid.cpp).
  // The frame in image coordinates.
  virtual void CalcFrameRect32(SRect32& rect);
  // The frame less the fixed rows and columns and the shown bars, in image
  // coordinates.
  virtual void CalcViewingImageRect(SRect32& rect);
  // An image rectangle in local coordinates (cut to 16 bits).
  virtual void ImageToLocalRect(const SRect32& image, Rect& local);
  virtual int WidthOfFixedCols();
  virtual int HeightOfFixedRows();
  // Scrolls so that the row (1-based) lies in the viewing area; true when
  // it scrolled.
  virtual bool EnsureRowVisible(int row);
  virtual bool EnsureColumnVisible(int col);
  void ScrollCellIntoFrame(const STableCell& cell) override;
  void ScrollImageBy(int32_t dh, int32_t dv, bool refresh) override;
  bool ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) override;
  // Scrolls by the deltas kept within the image and the frame less the
  // shown bars; false when that leaves nothing to scroll.
  bool ScrollPinned(int32_t dh, int32_t dv, bool refresh);
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void AdjustImageSize(bool refresh) override;
  void FontChanged() override;
  void AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) override;

  // Selection, keys and editing (draw_grid_select.cpp).
  virtual bool CellIsSelectable(const STableCell& cell);
  virtual bool RangeSelectionAllowed();
  void SelectCell(const STableCell& cell) override;
  void SelectAllCells() override;
  void SelectionChanged() override;
  bool GetFirstCellSelected(STableCell& cell) const;
  bool GetLastCellSelected(STableCell& cell) const;
  virtual void KeyboardSelectCell(STableCell cell, bool extend, const EventRecord& e);
  void ClickSelf(const SMouseDownEvent& e) override;
  bool ClickSelect(const STableCell& cell, const SMouseDownEvent& e) override;
  void ClickCell(const STableCell& cell, const SMouseDownEvent& e) override;
  bool HandleKeyPress(const EventRecord& e) override;
  bool WantTabKeyPress(const EventRecord& e) override;
  void SetFocus() override;
  // Reached by Tab: the current cell shows (the first normal cell, as Home
  // selects it, when there is none), and where cells are edited on
  // selection its editor is open, so that what is typed next edits it.
  void EnteredByTab(const EventRecord& e) override;
  virtual void StartTextEdit(STableCell cell, bool force);
  virtual bool EditingCell();
  // Stores a changed text, hides the editor; always true.
  virtual bool EndTextEdit();
  // Hides the editor; the cell keeps its text.
  virtual void CancelTextEdit();
  virtual void HideEditField();
  // The editor's rectangle for a cell in the image; true when it meets the
  // frame.
  virtual bool GetEditCellImageRect(const STableCell& cell, SRect32& rect);
  virtual AnsiString GetEditText(int col, int row);
  virtual void SetEditText(int col, int row, AnsiString text);
  TDGEditField* GetEditor() const { return mEditor; }
  const STableCell& GetEditCell() const { return mEditCell; }

  // Rows and columns (draw_grid_rows.cpp); indexes here are 1-based.
  virtual void ClickInColumnHeadings(const SMouseDownEvent& e);
  virtual void ClickInRowHeadings(const SMouseDownEvent& e);
  // The column (row) whose right (bottom) boundary lies under a local
  // point in the headings, or -1.
  virtual int GetColumnToResizeHitBy(Point local);
  virtual int GetRowToResizeHitBy(Point local);
  virtual void DragToResizeRowOrColumn(bool column, int index, const SMouseDownEvent& e);
  virtual void DragToMoveRowOrColumn(bool column, int index, const SMouseDownEvent& e);
  // Moves one column (row) to come before the one numbered `to` (one past
  // the last: to the end).
  virtual void MoveColumn(int from, int to);
  virtual void MoveRow(int from, int to);
  virtual void ColumnMoved(int from, int to);
  virtual void RowMoved(int from, int to);
  virtual void TopLeftChanged();
  void RemoveRows(uint32_t howMany, TableIndexT fromRow, bool refresh) override;
  void RemoveCols(uint32_t howMany, TableIndexT fromCol, bool refresh) override;

  // The cell under an image point, 0-based; -1 where there is none. The
  // fixed rows and columns are found where they show, at the frame's top
  // and left.
  virtual void MouseToCell(int x, int y, int& col, int& row);

  // Whether a row height or column width can be kept: the table holds them
  // in 16 bits unsigned, and the properties leave a grid unchanged for any
  // other size.
  static constexpr bool IsCellSize(int64_t v) { return v >= 0 && v <= UINT16_MAX; }

  // Properties.
  int GetProperty_BorderStyle() override { return mBorderStyle; }
  int SetProperty_BorderStyle(int style) override;
  virtual int GetProperty_Options() { return mOptions; }
  virtual int SetProperty_Options(int options);
  virtual int GetProperty_DefaultColWidth() { return mDefaultColWidth; }
  virtual int SetProperty_DefaultColWidth(int width);
  virtual int GetProperty_DefaultRowHeight() { return mDefaultRowHeight; }
  virtual int SetProperty_DefaultRowHeight(int height);
  virtual int GetProperty_RowCount();
  virtual int SetProperty_RowCount(int n);
  virtual int GetProperty_ColCount();
  virtual int SetProperty_ColCount(int n);
  virtual int GetProperty_FixedRows() { return mFixedRows; }
  virtual int SetProperty_FixedRows(int n);
  virtual int GetProperty_FixedCols() { return mFixedCols; }
  virtual int SetProperty_FixedCols(int n);
  virtual unsigned long GetProperty_FixedColor() { return mFixedColor; }
  virtual unsigned long SetProperty_FixedColor(unsigned long colour);
  virtual int GetProperty_GridLineWidth() { return mGridLineWidth; }
  virtual int SetProperty_GridLineWidth(int width);
  virtual bool GetProperty_Ctl3D() { return mCtl3D != 0; }
  virtual bool SetProperty_Ctl3D(bool on);
  virtual bool GetProperty_EditorMode();
  virtual bool SetProperty_EditorMode(bool on);
  virtual TGridRect GetProperty_Selection();
  virtual TGridRect SetProperty_Selection(TGridRect rect);
  virtual int GetProperty_Row();
  virtual int SetProperty_Row(int row);
  virtual int GetProperty_Col();
  virtual int SetProperty_Col(int col);
  virtual int GetProperty_TopRow();
  virtual int SetProperty_TopRow(int row);
  virtual int GetProperty_LeftCol();
  virtual int SetProperty_LeftCol(int col);
  virtual int GetProperty_VisibleRowCount();
  virtual int GetProperty_VisibleColCount();
  virtual int GetProperty_GridHeight();
  virtual int GetProperty_GridWidth();
  virtual int GetProperty_RowHeight(int row);
  virtual int SetProperty_RowHeight(int row, int height);
  virtual int GetProperty_ColWidth(int col);
  virtual int SetProperty_ColWidth(int col, int width);

  using PropertyDGOptions = Property<TDrawGrid, int, &TDrawGrid::GetProperty_Options, &TDrawGrid::SetProperty_Options>;
  using PropertyDGDefaultColWidth = Property<TDrawGrid, int, &TDrawGrid::GetProperty_DefaultColWidth,
                                             &TDrawGrid::SetProperty_DefaultColWidth>;
  using PropertyDGDefaultRowHeight = Property<TDrawGrid, int, &TDrawGrid::GetProperty_DefaultRowHeight,
                                              &TDrawGrid::SetProperty_DefaultRowHeight>;
  using PropertyDGRowCount =
      Property<TDrawGrid, int, &TDrawGrid::GetProperty_RowCount, &TDrawGrid::SetProperty_RowCount>;
  using PropertyDGColCount =
      Property<TDrawGrid, int, &TDrawGrid::GetProperty_ColCount, &TDrawGrid::SetProperty_ColCount>;
  using PropertyDGFixedRows =
      Property<TDrawGrid, int, &TDrawGrid::GetProperty_FixedRows, &TDrawGrid::SetProperty_FixedRows>;
  using PropertyDGFixedCols =
      Property<TDrawGrid, int, &TDrawGrid::GetProperty_FixedCols, &TDrawGrid::SetProperty_FixedCols>;
  using PropertyDGFixedColor = Property<TDrawGrid, unsigned long, &TDrawGrid::GetProperty_FixedColor,
                                        &TDrawGrid::SetProperty_FixedColor>;
  using PropertyDGGridLineWidth =
      Property<TDrawGrid, int, &TDrawGrid::GetProperty_GridLineWidth, &TDrawGrid::SetProperty_GridLineWidth>;
  using PropertyDGCtl3D = Property<TDrawGrid, bool, &TDrawGrid::GetProperty_Ctl3D, &TDrawGrid::SetProperty_Ctl3D>;
  using PropertyDGEditorMode =
      Property<TDrawGrid, bool, &TDrawGrid::GetProperty_EditorMode, &TDrawGrid::SetProperty_EditorMode>;
  using PropertyDGSelection =
      Property<TDrawGrid, TGridRect, &TDrawGrid::GetProperty_Selection, &TDrawGrid::SetProperty_Selection>;
  using PropertyDGRow = Property<TDrawGrid, int, &TDrawGrid::GetProperty_Row, &TDrawGrid::SetProperty_Row>;
  using PropertyDGCol = Property<TDrawGrid, int, &TDrawGrid::GetProperty_Col, &TDrawGrid::SetProperty_Col>;
  using PropertyDGTopRow = Property<TDrawGrid, int, &TDrawGrid::GetProperty_TopRow, &TDrawGrid::SetProperty_TopRow>;
  using PropertyDGLeftCol =
      Property<TDrawGrid, int, &TDrawGrid::GetProperty_LeftCol, &TDrawGrid::SetProperty_LeftCol>;
  using PropertyDGVisibleRowCount = Property<TDrawGrid, int, &TDrawGrid::GetProperty_VisibleRowCount>;
  using PropertyDGVisibleColCount = Property<TDrawGrid, int, &TDrawGrid::GetProperty_VisibleColCount>;
  using PropertyDGGridHeight = Property<TDrawGrid, int, &TDrawGrid::GetProperty_GridHeight>;
  using PropertyDGGridWidth = Property<TDrawGrid, int, &TDrawGrid::GetProperty_GridWidth>;
  using PropertyDGRowHeights =
      IndexedProperty<TDrawGrid, int, int, &TDrawGrid::GetProperty_RowHeight, &TDrawGrid::SetProperty_RowHeight>;
  using PropertyDGColWidths =
      IndexedProperty<TDrawGrid, int, int, &TDrawGrid::GetProperty_ColWidth, &TDrawGrid::SetProperty_ColWidth>;

  PropertyDGOptions Options{this};
  PropertyDGDefaultColWidth DefaultColWidth{this};
  PropertyDGDefaultRowHeight DefaultRowHeight{this};
  PropertyDGRowCount RowCount{this};
  PropertyDGColCount ColCount{this};
  PropertyDGFixedRows FixedRows{this};
  PropertyDGFixedCols FixedCols{this};
  PropertyDGFixedColor FixedColor{this};
  PropertyDGGridLineWidth GridLineWidth{this};
  PropertyDGCtl3D Ctl3D{this};
  PropertyDGEditorMode EditorMode{this};
  PropertyDGSelection Selection{this};
  PropertyDGRow Row{this};
  PropertyDGCol Col{this};
  PropertyDGTopRow TopRow{this};
  PropertyDGLeftCol LeftCol{this};
  PropertyDGVisibleRowCount VisibleRowCount{this};
  PropertyDGVisibleColCount VisibleColCount{this};
  PropertyDGGridHeight GridHeight{this};
  PropertyDGGridWidth GridWidth{this};
  PropertyDGRowHeights RowHeights{this};
  PropertyDGColWidths ColWidths{this};
  PropertyBorderStyle BorderStyle{this};

  SelectCellEventHandler OnSelectCell;
  GetEditEventHandler OnGetEditText;
  SetEditEventHandler OnSetEditText;
  MovedEventHandler OnRowMoved;
  MovedEventHandler OnColumnMoved;
  ResizedEventHandler OnRowResized;
  ResizedEventHandler OnColumnResized;
  NotifyEventHandler OnTopLeftChanged;

 protected:
  void EnableSelf() override;
  void DisableSelf() override;
  // The grid area: the local frame less the shown bars, inside the border
  // when inset.
  Rect GridArea(bool inset) const;
  bool FixedRow(TableIndexT row) const { return row >= 1 && row <= TableIndexT(mFixedRows); }
  bool FixedCol(TableIndexT col) const { return col >= 1 && col <= TableIndexT(mFixedCols); }
  bool NormalCell(const STableCell& cell) const {
    return IsValidCell(cell) && !FixedRow(cell.row) && !FixedCol(cell.col);
  }
  bool RowSelectMode() const { return (mOptions & goRowSelect) && !(mOptions & goEditing); }
  TDGMultiSelector* Selector() const { return static_cast<TDGMultiSelector*>(mTableSelector.get()); }
  // Ends a running edit, keeping its text.
  void EndAnyEdit();
  // The editor over the edited cell again, and the keyboard target.
  void ReplaceEditor();
  // Inserts rows (columns) whose cells get empty texts and null objects,
  // sized by the default.
  void AddRows(uint32_t count, TableIndexT afterRow);
  void AddCols(uint32_t count, TableIndexT afterCol);
  // Hiding the highlight of the edited cell while its editor shows.
  void RefreshCellArea(TableIndexT row0, TableIndexT col0, TableIndexT row1, TableIndexT col1);

  int32_t mOptions = 0x1F;
  int32_t mBorderStyle = 1;
  int32_t mDefaultColWidth = 64;
  int32_t mDefaultRowHeight = 24;
  int32_t mFixedRows = 1;
  int32_t mFixedCols = 1;
  int32_t mGridLineWidth = 1;
  int32_t mCtl3D = 1;
  uint32_t mFixedColor = 0xBBBBBB;
  STableCell mEditCell;
  TDGEditField* mEditor = nullptr;
  // While set, SelectCell does not ask OnSelectCell.
  int32_t mSuppressSelectEvent = 0;
  AnsiString mStartEditText;
  // While set, selection changes are not reported (one report follows).
  int32_t mQuietSelection = 0;
  // The font as the cells draw it, made again when the font's record or
  // name no longer match those it was made from.
  struct CellFont {
    bool valid = false;
    ControlFontStyleRec record;
    AnsiString name;
    TextStyle style;
    FontInfo metrics;
    RGBColor colour;
  };
  CellFont mCellFont;

 private:
  friend class TDGMultiSelector;
  void init_draw_grid();
  // Steps of the drawing.
  void draw_normal_cells(const SRect32& box);
  void draw_fixed_bands(const SRect32& box);
  void hilite_cell(const STableCell& cell, bool active);
  const CellFont& cell_font();
  // Unselects every cell but one (and its row in row-select mode).
  void unselect_all_but(const STableCell& keep);
};

using PropertyDGOptions = TDrawGrid::PropertyDGOptions;
using PropertyDGDefaultColWidth = TDrawGrid::PropertyDGDefaultColWidth;
using PropertyDGDefaultRowHeight = TDrawGrid::PropertyDGDefaultRowHeight;
using PropertyDGRowCount = TDrawGrid::PropertyDGRowCount;
using PropertyDGColCount = TDrawGrid::PropertyDGColCount;
using PropertyDGFixedRows = TDrawGrid::PropertyDGFixedRows;
using PropertyDGFixedCols = TDrawGrid::PropertyDGFixedCols;
using PropertyDGFixedColor = TDrawGrid::PropertyDGFixedColor;
using PropertyDGGridLineWidth = TDrawGrid::PropertyDGGridLineWidth;
using PropertyDGCtl3D = TDrawGrid::PropertyDGCtl3D;
using PropertyDGEditorMode = TDrawGrid::PropertyDGEditorMode;
using PropertyDGSelection = TDrawGrid::PropertyDGSelection;
using PropertyDGRow = TDrawGrid::PropertyDGRow;
using PropertyDGCol = TDrawGrid::PropertyDGCol;
using PropertyDGTopRow = TDrawGrid::PropertyDGTopRow;
using PropertyDGLeftCol = TDrawGrid::PropertyDGLeftCol;
using PropertyDGVisibleRowCount = TDrawGrid::PropertyDGVisibleRowCount;
using PropertyDGVisibleColCount = TDrawGrid::PropertyDGVisibleColCount;
using PropertyDGGridHeight = TDrawGrid::PropertyDGGridHeight;
using PropertyDGGridWidth = TDrawGrid::PropertyDGGridWidth;
using PropertyDGRowHeights = TDrawGrid::PropertyDGRowHeights;
using PropertyDGColWidths = TDrawGrid::PropertyDGColWidths;

}  // namespace zolt
