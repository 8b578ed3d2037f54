// MStringGrid: the Grid object's control, a string grid whose cells may
// carry a cell record (QwiGridCell) in their object slot. A record makes a
// cell numeric (a value shown through its number format) or gives it its
// own colours, font style, alignment and selection and protection flags.
// The grid owns the records: it frees them when it goes, and its own row
// and column operations free or move them with their cells. It draws each
// cell's text by the record's attributes, line by line.
#pragma once

#include <cstdint>
#include <string>

#include "forms/string_grid.h"

namespace zolt {

// The record of one cell.
struct QwiGridCell final : TObject {
  int32_t kind = 0;         // 0 text cell, 1 numeric cell
  int32_t alignment = 0;    // 0: the default alignment, else QwiGridAlign bits
  std::string format;       // the number format in the font code; empty: none
  int32_t text_colour = -1;  // 0x00BBGGRR; -1 the grid font's colour
  int32_t back_colour = -1;  // -1 the grid's own painting
  int32_t font_style = -1;   // -1 the grid font's style, else bits 1, 2, 4, 8
  double value = 0.0;
  int32_t valid = 0;         // the value holds a number set or typed
  int32_t not_selectable = 0;
  int32_t unprotected = 0;
};

// Alignment bits: the horizontal part is the value AND 7, the vertical part
// the value AND 56; anything else places the text at the left (top).
enum QwiGridAlign : int32_t {
  kGridLeft = 1,
  kGridRight = 2,
  kGridCentre = 4,
  kGridTop = 8,
  kGridBottom = 16,
  kGridMiddle = 32,
  kGridHeadingAlign = kGridCentre | kGridMiddle,  // 36
  kGridNumberAlign = kGridRight | kGridTop,       // 10
  kGridTextAlign = kGridLeft | kGridTop,          // 9
};

class MStringGrid : public TStringGrid {
 public:
  explicit MStringGrid(TComponent* owner) : TStringGrid(owner) {}
  ~MStringGrid() override;

  void DrawCellContents(int col, int row, const TRect& rect, TGridDrawState state) override;

  // Cells by form-layer row and column (from 0, headings included).
  // The cell's record; null when it has none or there is no such cell.
  QwiGridCell* CellSpec(int row, int col) const;
  // The cell's record, made (with the values of a new record) when it has
  // none; null when there is no such cell.
  QwiGridCell* AllocateCellSpec(int row, int col);
  // Frees the cell's record and clears its slot.
  void FreeCellSpec(int row, int col);
  // Frees the records of the rows (columns) from `from` to the last.
  void FreeRowsFrom(int from);
  void FreeColsFrom(int from);
  // The text and record of one cell moved onto another, whose own record
  // and text go; the source is left with neither.
  void MoveCell(int from_row, int from_col, int to_row, int to_col);
  // Stores a cell's text without drawing it (a request that writes many
  // cells redraws the grid once); an open editor over the cell shows it.
  void SetCellText(int row, int col, const AnsiString& text);
  // The cell left with an empty text and no record.
  void ClearCell(int row, int col);
  // The alignment a cell is drawn with when its record gives none.
  int32_t DefaultAlignment(int row, int col, const QwiGridCell* spec) const;
  // The alignment a cell is drawn with.
  int32_t CellAlignment(int row, int col) const;

 private:
  bool cell_data(int row, int col, TDGCellData& data) const;
};

}  // namespace zolt
