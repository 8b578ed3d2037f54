// TDrawGrid selection, keyboard and in-cell editing: which cells can be
// selected (never a fixed one; OnSelectCell may veto), clicks and drags, the
// Selection, Row and Col properties, the navigation keys with shift
// extension and Tab wrapping, and the editor shown over the edited cell.
//
// The grid's current cell is its selector's anchor. While the grid selects
// on its own behalf (keys, properties, select all) OnSelectCell is asked at
// most once, for the target cell.
#include <algorithm>

#include "forms/draw_grid.h"
#include "forms/tab_group.h"
#include "platform/keys.h"

namespace zolt {

namespace {

// Keeps a counter raised while it lives.
class StRaise {
 public:
  // A counter rather than a flag lets holders nest: unselect_all_but raises mQuietSelection again
  // inside KeyboardSelectCell, and its end must not lift the outer hold.
  explicit StRaise(int32_t& counter) : counter_(counter) { ++counter_; }
  StRaise(const StRaise&) = delete;
  StRaise& operator=(const StRaise&) = delete;
  ~StRaise() { --counter_; }

 private:
  int32_t& counter_;
};

// Turns row-select mode off while it lives.
class StNoRowSelect {
 public:
  // The destructor writes back the whole saved word, so an option changed while this lives is
  // lost. Nested holders work because each restores what it found.
  explicit StNoRowSelect(int32_t& options) : options_(options), saved_(options) { options_ &= ~goRowSelect; }
  StNoRowSelect(const StNoRowSelect&) = delete;
  StNoRowSelect& operator=(const StNoRowSelect&) = delete;
  ~StNoRowSelect() { options_ = saved_; }

 private:
  int32_t& options_;
  int32_t saved_;
};

constexpr uint16_t kShiftKeys = shiftKey | rightShiftKey;

// The rows (columns) from a to b, kept within 1 and the count.
struct Span {
  TableIndexT first, last;
};
// Takes the ends in either order. When nothing is left it gives 1 to 0, which a loop skips: with a
// count of 5, 7 to 9 becomes empty and 0 to 2 becomes 1 to 2. The 64-bit arguments let callers
// pass values below 1 or past the index range.
Span span_of(int64_t a, int64_t b, TableIndexT count) {
  int64_t lo = std::max<int64_t>(std::min(a, b), 1), hi = std::min<int64_t>(std::max(a, b), count);
  if (lo > hi) return Span{1, 0};
  return Span{TableIndexT(lo), TableIndexT(hi)};
}

}  // namespace

// Which cells.

bool TDrawGrid::CellIsSelectable(const STableCell& cell) {
  // Asks OnSelectCell even while mSuppressSelectEvent is raised. KeyboardSelectCell asks once
  // through here, then suppresses the event while it selects the cells.
  if (!NormalCell(cell)) return false;
  bool can = true;
  if (OnSelectCell) OnSelectCell(static_cast<TComponent*>(this), int(cell.col) - 1, int(cell.row) - 1, can);
  return can;
}

bool TDrawGrid::RangeSelectionAllowed() { return (mOptions & goRangeSelect) && !(mOptions & goEditing); }

void TDrawGrid::SelectCell(const STableCell& cell) {
  // A refused cell leaves the selection as it is, so callers such as SetProperty_Row can pass a
  // fixed row without testing for it.
  if (!IsValidCell(cell) || FixedRow(cell.row) || FixedCol(cell.col)) return;
  if (!mSuppressSelectEvent && OnSelectCell) {
    bool can = true;
    OnSelectCell(static_cast<TComponent*>(this), int(cell.col) - 1, int(cell.row) - 1, can);
    if (!can) return;
  }
  LTableView::SelectCell(cell);
}

void TDrawGrid::SelectAllCells() {
  {
    // With row select on, selecting a cell selects its row too, which would repeat the row for
    // each of its cells. The block ends before SelectionChanged, so the quiet hold is gone and the
    // grid is refreshed once.
    StNoRowSelect rows(mOptions);
    StRaise suppress(mSuppressSelectEvent);
    StRaise quiet(mQuietSelection);
    for (TableIndexT r = TableIndexT(mFixedRows) + 1; r <= mRows; ++r)
      for (TableIndexT c = TableIndexT(mFixedCols) + 1; c <= mCols; ++c) SelectCell(STableCell(r, c));
  }
  SelectionChanged();
}

void TDrawGrid::SelectionChanged() {
  if (!mQuietSelection) Refresh();
}

bool TDrawGrid::GetFirstCellSelected(STableCell& cell) const {
  cell = GetFirstSelectedCell();
  return !cell.IsNullCell();
}

bool TDrawGrid::GetLastCellSelected(STableCell& cell) const {
  cell = mTableSelector ? mTableSelector->GetLastSelectedCell() : STableCell();
  return !cell.IsNullCell();
}

void TDrawGrid::unselect_all_but(const STableCell& keep) {
  // Unselecting everything and selecting the kept cell again (and its row
  // in row-select mode, which SelectCell does) leaves the same cells
  // selected.
  StRaise quiet(mQuietSelection);
  bool kept = CellIsSelected(keep);
  UnselectAllCells();
  if (kept) {
    StRaise suppress(mSuppressSelectEvent);
    SelectCell(keep);
  }
}

// Properties.

TGridRect TDrawGrid::GetProperty_Selection() {
  STableCell first, last;
  if (!GetFirstCellSelected(first) || !GetLastCellSelected(last)) return TGridRect{-1, -1, -1, -1};
  return TGridRect{int(first.col) - 1, int(first.row) - 1, int(last.row) - 1, int(last.col) - 1};
}

TGridRect TDrawGrid::SetProperty_Selection(TGridRect rect) {
  if (rect == GetProperty_Selection()) return rect;
  EndAnyEdit();
  {
    StRaise suppress(mSuppressSelectEvent);
    StNoRowSelect rows(mOptions);
    StRaise quiet(mQuietSelection);
    UnselectAllCells();
    // Indexes become 1-based in 64 bits, so INT_MAX + 1 does not overflow. A Top and Bottom of -1
    // become 0 and 0, an empty span, and the selection is just cleared.
    Span rs = span_of(int64_t(rect.Top) + 1, int64_t(rect.Bottom) + 1, mRows);
    Span cs = span_of(int64_t(rect.Left) + 1, int64_t(rect.Right) + 1, mCols);
    for (TableIndexT r = std::max(rs.first, TableIndexT(mFixedRows) + 1); r <= rs.last; ++r)
      for (TableIndexT c = std::max(cs.first, TableIndexT(mFixedCols) + 1); c <= cs.last; ++c)
        SelectCell(STableCell(r, c));
  }
  SelectionChanged();
  return rect;
}

int TDrawGrid::GetProperty_Row() {
  STableCell cell;
  return GetFirstCellSelected(cell) ? int(cell.row) - 1 : -1;
}

int TDrawGrid::SetProperty_Row(int row) {
  EndAnyEdit();
  {
    StRaise suppress(mSuppressSelectEvent);
    StRaise quiet(mQuietSelection);
    STableCell first;
    // The column is read before the selection is cleared. A row out of range, such as -1, or a
    // fixed one leaves nothing selected.
    TableIndexT col = GetFirstCellSelected(first) ? first.col : TableIndexT(mFixedCols) + 1;
    UnselectAllCells();
    if (row >= 0 && int64_t(row) < int64_t(mRows)) SelectCell(STableCell(TableIndexT(row) + 1, col));
  }
  SelectionChanged();
  return row;
}

int TDrawGrid::GetProperty_Col() {
  STableCell cell;
  return GetFirstCellSelected(cell) ? int(cell.col) - 1 : -1;
}

int TDrawGrid::SetProperty_Col(int col) {
  EndAnyEdit();
  {
    StRaise suppress(mSuppressSelectEvent);
    StRaise quiet(mQuietSelection);
    STableCell first;
    TableIndexT row = GetFirstCellSelected(first) ? first.row : TableIndexT(mFixedRows) + 1;
    UnselectAllCells();
    if (col >= 0 && int64_t(col) < int64_t(mCols)) SelectCell(STableCell(row, TableIndexT(col) + 1));
  }
  SelectionChanged();
  return col;
}

bool TDrawGrid::GetProperty_EditorMode() { return EditingCell(); }

bool TDrawGrid::SetProperty_EditorMode(bool on) {
  if (on == EditingCell()) return on;
  // The second argument forces the editor open even without goEditing. Turning the mode off goes
  // through CancelTextEdit, which does not store the typed text.
  if (on) {
    STableCell cell;
    if (GetFirstCellSelected(cell)) StartTextEdit(cell, true);
  } else {
    CancelTextEdit();
  }
  return on;
}

// Mouse.

void TDrawGrid::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled()) return;
  // Must be read before SwitchTarget takes the keyboard from the editor. A press in the headings
  // gives it back below, because resizing or moving does not end an edit.
  bool editorWasTarget = EditingCell() && mEditor->IsTarget();
  SwitchTarget(this);
  if (e.macEvent.modifiers & (cmdKey | optionKey | controlKey)) return;
  Rect frame;
  CalcLocalFrameRect(frame);
  Point p = e.whereLocal;
  bool columnHeadings = p.v >= frame.top && int64_t(p.v) < int64_t(frame.top) + HeightOfFixedRows();
  bool rowHeadings = p.h >= frame.left && int64_t(p.h) < int64_t(frame.left) + WidthOfFixedCols();
  if (columnHeadings || rowHeadings) {
    if (columnHeadings) {
      ClickInColumnHeadings(e);
    } else {
      ClickInRowHeadings(e);
    }
    if (editorWasTarget && EditingCell()) {
      SwitchTarget(mEditor);
      TComponent::SetActiveControl(mEditor);
    }
    return;
  }
  SMouseDownEvent click = e;
  if (!RangeSelectionAllowed()) click.macEvent.modifiers &= uint16_t(~kShiftKeys);
  LTableView::ClickSelf(click);
}

bool TDrawGrid::ClickSelect(const STableCell& cell, const SMouseDownEvent& e) {
  EndAnyEdit();
  // A cell already selected is not asked about again. A veto returns before the old selection is
  // cleared, though a running edit has been ended by then.
  if (!CellIsSelected(cell) && !CellIsSelectable(cell)) return false;
  if (!(e.macEvent.modifiers & kShiftKeys)) Selector()->UnselectAllCells(false);
  return LTableView::ClickSelect(cell, e);
}

void TDrawGrid::ClickCell(const STableCell& cell, const SMouseDownEvent&) {
  if ((mOptions & goEditing) && (mOptions & goAlwaysShowEditor)) StartTextEdit(cell, false);
}

// Keyboard.

bool TDrawGrid::WantTabKeyPress(const EventRecord&) { return (mOptions & goTabs) != 0; }

void TDrawGrid::SetFocus() {
  LCommander* super = GetSuperCommander();
  if (!super) return;
  // While its super commander is off duty the grid must not take the keyboard; it is left as the
  // latent sub and gets its turn when the super goes on duty.
  if (super->IsOnDuty()) {
    TComponent::SetActiveControl(this);
    SwitchTarget(this);
  } else {
    super->SetLatentSub(this);
  }
}

void TDrawGrid::EnteredByTab(const EventRecord& e) {
  if (mRows == 0 || mCols == 0 || EditingCell()) return;
  const STableCell current = Selector()->GetAnchorCell();
  // The anchor can be null or left over from a selection since cleared, so it is reused only when
  // it is normal and still selected.
  if (!NormalCell(current) || !CellIsSelected(current)) {
    KeyboardSelectCell(STableCell(TableIndexT(mFixedRows) + 1, TableIndexT(mFixedCols) + 1), false, e);
    return;
  }
  // The current cell kept from before: shown again, not selected anew.
  ScrollCellIntoFrame(current);
  if ((mOptions & goEditing) && (mOptions & goAlwaysShowEditor)) StartTextEdit(current, false);
}

bool TDrawGrid::HandleKeyPress(const EventRecord& e) {
  uint8_t code = uint8_t(e.message & charCodeMask);
  // Printable characters and command combinations go up the command chain; the keys handled below
  // all have codes under 32.
  if (mRows == 0 || mCols == 0 || (e.modifiers & (cmdKey | optionKey | controlKey)) || code >= 32)
    return LCommander::HandleKeyPress(e);
  STableCell cell = Selector()->GetAnchorCell();
  bool extend = (e.modifiers & kShiftKeys) != 0;
  TableIndexT firstRow = TableIndexT(mFixedRows) + 1, firstCol = TableIndexT(mFixedCols) + 1;
  switch (code) {
    case kHomeCharCode: KeyboardSelectCell(STableCell(firstRow, firstCol), extend, e); return true;
    case kEndCharCode: KeyboardSelectCell(STableCell(mRows, mCols), extend, e); return true;
    case kEnterCharCode:
    case kReturnCharCode: {
      STableCell first;
      if (GetFirstCellSelected(first)) StartTextEdit(first, false);
      return true;
    }
    case kTabCharCode:
      // Without Tab moving between cells (an editor ending its edit passes
      // it here), the keyboard goes on to the form's next control.
      if (!(mOptions & goTabs)) return CTabGroup::HandleTab(e) || LCommander::HandleKeyPress(e);
      // Tab runs through the normal cells row by row. With one fixed row, one fixed column and 5
      // columns, row 3, column 5 leads to row 4, column 2, and the last cell leads to row 2,
      // column 2. Shift walks the same path backwards, so it does not extend the selection here.
      if (!extend) {
        if (cell.col < mCols) {
          ++cell.col;
        } else {
          cell.col = firstCol;
          cell.row = cell.row < mRows ? cell.row + 1 : firstRow;
        }
      } else if (cell.col > firstCol) {
        --cell.col;
      } else {
        cell.col = mCols;
        cell.row = cell.row > firstRow ? cell.row - 1 : mRows;
      }
      KeyboardSelectCell(cell, false, e);
      return true;
    case kPageUpCharCode: {
      // Signed 64-bit arithmetic is needed because indexes are unsigned: row 3 less a page of 10
      // gives -7 and is raised to the first normal row instead of wrapping.
      int64_t r = int64_t(cell.row) - GetProperty_VisibleRowCount();
      cell.row = TableIndexT(std::max<int64_t>(r, firstRow));
      break;
    }
    case kPageDownCharCode: {
      int64_t r = int64_t(cell.row) + GetProperty_VisibleRowCount();
      cell.row = TableIndexT(std::min<int64_t>(r, mRows));
      break;
    }
    case kLeftArrowCharCode:
      if (cell.col > firstCol) --cell.col;
      break;
    case kRightArrowCharCode:
      if (cell.col < mCols) ++cell.col;
      break;
    case kUpArrowCharCode:
      if (cell.row > firstRow) --cell.row;
      break;
    case kDownArrowCharCode:
      if (cell.row < mRows) ++cell.row;
      break;
    default: return LCommander::HandleKeyPress(e);
  }
  KeyboardSelectCell(cell, extend, e);
  return true;
}

void TDrawGrid::KeyboardSelectCell(STableCell cell, bool extend, const EventRecord& e) {
  EndAnyEdit();
  // A cell before the first normal row (column) moves to it.
  if (cell.row <= TableIndexT(mFixedRows)) cell.row = TableIndexT(mFixedRows) + 1;
  if (cell.col <= TableIndexT(mFixedCols)) cell.col = TableIndexT(mFixedCols) + 1;
  // Validity is tested after the two adjustments, since a grid whose rows are all fixed has no
  // normal row to move to. A veto leaves the selection and the anchor alone.
  if (!IsValidCell(cell) || !CellIsSelectable(cell)) return;
  STableCell anchor = Selector()->GetAnchorCell();
  {
    StRaise suppress(mSuppressSelectEvent);
    StRaise quiet(mQuietSelection);
    STableCell first, last;
    if (extend && RangeSelectionAllowed() && GetFirstCellSelected(first) && GetLastCellSelected(last)) {
      if (!IsValidCell(anchor)) anchor = cell;
      auto unselect_rows = [this](TableIndexT from, TableIndexT to) {
        for (TableIndexT r = from; r <= to && r <= mRows; ++r)
          for (TableIndexT c = 1; c <= mCols; ++c) UnselectCell(STableCell(r, c));
      };
      auto unselect_cols = [this](TableIndexT from, TableIndexT to) {
        for (TableIndexT r = 1; r <= mRows; ++r)
          for (TableIndexT c = from; c <= to && c <= mCols; ++c) UnselectCell(STableCell(r, c));
      };
      // The anchor marks the end of the range that moves. With rows 3 to 5 selected and the anchor
      // at 5, row 6 extends the range to 3 to 6, while row 4 unselects row 5 and leaves 3 to 4.
      // With the anchor at 3, row 4 unselects row 3 and leaves 4 to 5. A single row is both ends,
      // so it grows either way.
      if (cell.row < anchor.row) {
        if (anchor.row == first.row) {
          first.row = cell.row;
        } else if (anchor.row == last.row) {
          unselect_rows(cell.row + 1, last.row);
          last.row = cell.row;
        }
      } else if (cell.row > anchor.row) {
        if (anchor.row == last.row) {
          last.row = cell.row;
        } else if (anchor.row == first.row) {
          unselect_rows(anchor.row, cell.row - 1);
          first.row = cell.row;
        }
      }
      if (mOptions & goRowSelect) {
        first.col = TableIndexT(mFixedCols) + 1;
        last.col = mCols;
      } else if (cell.col < anchor.col) {
        if (anchor.col == first.col) {
          first.col = cell.col;
        } else if (anchor.col == last.col) {
          unselect_cols(cell.col + 1, last.col);
          last.col = cell.col;
        }
      } else if (cell.col > anchor.col) {
        if (anchor.col == last.col) {
          last.col = cell.col;
        } else if (anchor.col == first.col) {
          unselect_cols(anchor.col, cell.col - 1);
          first.col = cell.col;
        }
      }
      StNoRowSelect rows(mOptions);
      // A jump can pass the range's other end and leave first after last. With rows 3 to 5, the
      // anchor at 5 and a jump to row 1, rows 2 to 5 are unselected and last becomes 1; span_of
      // orders 3 and 1 into 1 to 3.
      Span rs = span_of(first.row, last.row, mRows), cs = span_of(first.col, last.col, mCols);
      for (TableIndexT r = rs.first; r <= rs.last; ++r)
        for (TableIndexT c = cs.first; c <= cs.last; ++c) SelectCell(STableCell(r, c));
    } else {
      unselect_all_but(cell);
      SelectCell(cell);
    }
    // The target becomes the anchor, from which the next key starts.
    Selector()->SetAnchorCell(cell);
  }
  SelectionChanged();
  ScrollCellIntoFrame(cell);
  // A move by keyboard is also passed on as a click, placed at the cell's top left corner in port
  // coordinates. This follows the scrolling, so the point is where the cell is now shown.
  if (IsEnabled()) {
    EventRecord copy = e;
    int32_t l, t, r, b;
    GetImageCellBounds(cell, l, t, r, b);
    Point at;
    ImageToLocalPoint(SPoint32{l, t}, at);
    LocalToPortPoint(at);
    copy.where = at;
    EvtClick(copy);
  }
  if ((mOptions & goEditing) && (mOptions & goAlwaysShowEditor)) StartTextEdit(cell, false);
}

// Editing.

bool TDrawGrid::EditingCell() { return mEditor && mEditor->GetVisibleState() != triState_Off; }

void TDrawGrid::EndAnyEdit() {
  if (EditingCell()) EndTextEdit();
}

bool TDrawGrid::GetEditCellImageRect(const STableCell& cell, SRect32& rect) {
  int32_t l, t, r, b;
  GetImageCellBounds(cell, l, t, r, b);
  // The editor reaches 3 pixels past the cell's left and top and 4 past its right and bottom: 50
  // to 100 becomes 47 to 104. The result is false when none of it lies within the frame.
  rect = SRect32{l - 3, t - 3, r + 4, b + 4};
  SRect32 frame;
  CalcFrameRect32(frame);
  return rect.left < frame.right && rect.right > frame.left && rect.top < frame.bottom && rect.bottom > frame.top;
}

void TDrawGrid::StartTextEdit(STableCell cell, bool force) {
  if (!mEditor || (!force && !(mOptions & goEditing)) || !NormalCell(cell)) return;
  // Scrolling comes first, or a cell out of view would fail the frame test below and not be
  // edited.
  ScrollCellIntoFrame(cell);
  SRect32 r;
  if (!GetEditCellImageRect(cell, r)) return;
  mEditCell = cell;
  RefreshCell(cell);
  mEditor->PlaceInSuperImageAt(r.left, r.top, false);
  // Frame sizes are 16-bit here, so a larger cell is cut to 32767 instead of wrapping to a
  // negative number.
  auto size16 = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, 0, INT16_MAX)); };
  mEditor->ResizeFrameTo(size16(int64_t(r.right) - r.left), size16(int64_t(r.bottom) - r.top), false);
  // Kept for EndTextEdit, which stores the text and so raises OnSetEditText only if it differs
  // from this.
  mStartEditText = GetEditText(int(cell.col) - 1, int(cell.row) - 1);
  // The whole text (a Caption would keep only 255 characters of it).
  mEditor->SetDescriptor(mStartEditText.view());
  mEditor->Show();
  SwitchTarget(mEditor);
  TComponent::SetActiveControl(mEditor);
}

bool TDrawGrid::EndTextEdit() {
  if (!EditingCell()) return true;
  AnsiString text(std::string_view(mEditor->GetDescriptor()));
  if (text != mStartEditText) SetEditText(int(mEditCell.col) - 1, int(mEditCell.row) - 1, text);
  HideEditField();
  RefreshCell(mEditCell);
  return true;
}

void TDrawGrid::CancelTextEdit() {
  if (!EditingCell()) return;
  HideEditField();
  RefreshCell(mEditCell);
}

void TDrawGrid::HideEditField() {
  if (!mEditor) return;
  // The keyboard and the active control pass to the grid before the editor hides, but only if the
  // editor had them.
  if (mEditor->IsTarget()) SwitchTarget(this);
  if (TComponent::GetActiveControl() == mEditor) TComponent::SetActiveControl(this);
  mEditor->Hide();
  if (IsValidCell(mEditCell)) {
    // The editor overlaps its neighbours by 3 or 4 pixels, so the cells around it need redrawing
    // too.
    Span rs = span_of(int64_t(mEditCell.row) - 1, int64_t(mEditCell.row) + 1, mRows);
    Span cs = span_of(int64_t(mEditCell.col) - 1, int64_t(mEditCell.col) + 1, mCols);
    for (TableIndexT r = rs.first; r <= rs.last; ++r)
      for (TableIndexT c = cs.first; c <= cs.last; ++c) RefreshCell(STableCell(r, c));
  }
}

void TDrawGrid::ReplaceEditor() {
  if (!EditingCell()) return;
  ScrollCellIntoFrame(mEditCell);
  SRect32 r;
  GetEditCellImageRect(mEditCell, r);
  mEditor->PlaceInSuperImageAt(r.left, r.top, true);
  auto size16 = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, 0, INT16_MAX)); };
  mEditor->ResizeFrameTo(size16(int64_t(r.right) - r.left), size16(int64_t(r.bottom) - r.top), true);
  SwitchTarget(mEditor);
  TComponent::SetActiveControl(mEditor);
}

AnsiString TDrawGrid::GetEditText(int col, int row) {
  STableCell cell(TableIndexT(row) + 1, TableIndexT(col) + 1);
  if (row < 0 || col < 0 || !IsValidCell(cell)) return AnsiString();
  if (OnGetEditText) {
    AnsiString value;
    OnGetEditText(static_cast<TComponent*>(this), col, row, value);
    return value;
  }
  return GetDGCellText(cell);
}

void TDrawGrid::SetEditText(int col, int row, AnsiString text) {
  STableCell cell(TableIndexT(row) + 1, TableIndexT(col) + 1);
  // The text is stored before the event, and the event is not raised if storing fails.
  if (row < 0 || col < 0 || !SetDGCellText(cell, text)) return;
  if (OnSetEditText) OnSetEditText(static_cast<TComponent*>(this), col, row, text);
}

// The in-cell editor.

TDGEditField::TDGEditField(TDrawGrid* grid)
    : TEdit(static_cast<LCommander*>(grid), static_cast<TComponent*>(grid)), mGrid(grid) {
  PutInside(grid, false);
  // These let Tab, Return and Escape reach HandleKeyPress, which ends or cancels the edit on them.
  WantTabs = 1;
  WantReturns = 1;
  WantEscape = 1;
}

bool TDGEditField::HandleKeyPress(const EventRecord& e) {
  if (!mGrid) return false;
  mGrid->ScrollCellIntoFrame(mGrid->GetEditCell());
  uint8_t code = uint8_t(e.message & charCodeMask);
  // Ending the edit first stores the text in the old cell. The grid then handles the same key and
  // moves on, reopening the editor on the new cell when goEditing and goAlwaysShowEditor are set.
  auto leave = [this, &e] {
    mGrid->EndTextEdit();
    return mGrid->HandleKeyPress(e);
  };
  int32_t start = 0, end = 0;
  GetSelection(start, end);
  switch (code) {
    case kEnterCharCode:
    case kReturnCharCode: mGrid->EndTextEdit(); return true;
    case kEscapeCharCode: mGrid->CancelTextEdit(); return true;
    case '.':
      if (e.modifiers & cmdKey) {
        mGrid->CancelTextEdit();
        return true;
      }
      break;
    case kTabCharCode:
    case kUpArrowCharCode:
    case kDownArrowCharCode: return leave();
    case kLeftArrowCharCode:
      // The arrows leave at the ends of the text. In a text of 5 characters, Right leaves with the
      // selection's end at 5 and Left with its start at 0, so with everything selected both leave.
      if (start == 0) return leave();
      break;
    case kRightArrowCharCode:
      if (end >= GetTextLength()) return leave();
      break;
    default: break;
  }
  return TEdit::HandleKeyPress(e);
}

}  // namespace zolt
