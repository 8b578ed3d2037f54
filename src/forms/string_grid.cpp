// TStringGrid: its cells' texts and objects by column and row.
#include "forms/string_grid.h"

namespace zolt {

namespace {

// Turns 0-based indexes into the table's 1-based cell: row 0, column 2 is cell (1, 3). Negative
// indexes are caught first, since -1 would otherwise turn into 0.
STableCell cell_at(int row, int col) {
  if (row < 0 || col < 0) return STableCell();
  return STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1);
}

}  // namespace

// The result refers to the stored string or to mEmpty, not to a copy, so copy it before changing
// the grid.
const AnsiString& TStringGrid::GetProperty_Cells(int row, int col) {
  STableCell cell = cell_at(row, col);
  TDGCellData d;
  if (!GetDGCellData(cell, d) || !d.text) return mEmpty;
  return *d.text;
}

const AnsiString& TStringGrid::SetProperty_Cells(int row, int col, const AnsiString& text) {
  STableCell cell = cell_at(row, col);
  // A cell that takes no text causes no redraw. The result is the caller's own string, not the
  // stored one.
  if (!SetDGCellText(cell, text)) return text;
  RefreshCell(cell);
  // Without this, ending the edit would store the editor's old text over the new one.
  if (EditingCell() && cell == mEditCell) mEditor->SetDescriptor(text.view());
  return text;
}

TObject* TStringGrid::GetProperty_Objects(int row, int col) {
  TDGCellData d;
  return GetDGCellData(cell_at(row, col), d) ? d.object : nullptr;
}

TObject* TStringGrid::SetProperty_Objects(int row, int col, TObject* object) {
  SetDGCellObject(cell_at(row, col), object);
  return object;
}

// The proxies are subscripted column first but the grid's methods take the row first; the swap
// happens here and in the three operators below.
PropertySGCell::operator const AnsiString&() const { return mGrid->GetProperty_Cells(mRow, mCol); }

const AnsiString& PropertySGCell::operator=(const AnsiString& text) const {
  return mGrid->SetProperty_Cells(mRow, mCol, text);
}

PropertySGObject::operator TObject*() const { return mGrid->GetProperty_Objects(mRow, mCol); }

TObject* PropertySGObject::operator=(TObject* object) const {
  return mGrid->SetProperty_Objects(mRow, mCol, object);
}

}  // namespace zolt
