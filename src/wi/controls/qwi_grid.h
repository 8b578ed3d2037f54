// The Grid object (class 36): a table of cells in an MStringGrid with
// heading rows and columns. APL names a data row (column) by a positive
// number and a heading row (column) by a negative one, -1 being the heading
// next to the data; 0 names nothing. The grid-wide properties, the methods
// that insert, delete and locate cells and the events are in qwi_grid.cpp;
// the per-cell properties ("text", "value", "format", colours, alignment,
// flags) and the editing of cells in qwi_grid_cells.cpp.
#pragma once

#include <cstdint>

#include "forms/ansi_string.h"
#include "wi/core/qwi_visbase.h"

namespace zolt {

class MStringGrid;
struct QwiGridCell;

class QwiGrid : public QwiVisctrl {
 public:
  QwiGrid(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  // The control's events.
  void OnColMovedHandler(TObject*, int from, int to);
  void OnRowMovedHandler(TObject*, int from, int to);
  void OnRowResizedHandler(TObject*, int row);
  void OnColResizedHandler(TObject*, int col);
  void OnEditChangedHandler(TObject*, int col, int row, AnsiString text);
  void OnCellSelectHandler(TObject*, int col, int row, bool& allowed);
  void OnGetEditTextHandler(TObject*, int col, int row, AnsiString& text);

  MStringGrid* grid() const;
  // The record of a cell (form-layer row and column), made when it has
  // none; null when the heap is exhausted.
  QwiGridCell* AllocateCellSpec(int row, int col);

  // The APL number of a form-layer row (column): heading rows negative.
  int32_t AplRow(int row) const;
  int32_t AplCol(int col) const;
  // The first data row and column in view ("firstvisible"), in the APL
  // numbering.
  int32_t FirstVisibleRow() const;
  int32_t FirstVisibleCol() const;
  // The form-layer row (column) of an APL number; -1 when it names none.
  int32_t GridRow(int64_t k) const;
  int32_t GridCol(int64_t k) const;
  int32_t DataRows() const;
  int32_t DataCols() const;

  double conversion_error_value = -1.7e308;

 private:
  // Per-cell properties (qwi_grid_cells.cpp): a read with an argument
  // (its answer kept as the pending result) or a write.
  int CellProperty(_QwiProperty number, const uint8_t* value);
  // "text" or "value" of the current cell.
  int CurrentCell(_QwiProperty number, uint8_t* result, int32_t space);

  // Grid-wide properties and methods (qwi_grid.cpp).
  int32_t Style();
  void SetStyle(int32_t style);
  int SetSelection(const uint8_t* value);
  int GetSelection(uint8_t* result, int32_t space);
  int SetCurrentCell(const uint8_t* value, bool first_visible);
  int SetCount(_QwiProperty number, const uint8_t* value);
  int Sizes(bool columns, const uint8_t* value);
  int DeleteLines(bool columns, const uint8_t* value);
  int InsertLines(bool columns, const uint8_t* value);
  int PointToCell(const uint8_t* value);
};

}  // namespace zolt
