// TStringGrid: a draw grid whose cells are read and written as texts and
// object pointers, subscripted by column and then row: Cells[col][row] and
// Objects[col][row], both 0-based. The texts are the draw grid's own (it
// draws and edits them); the objects are kept, never owned or freed.
//
// Each subscript makes a small proxy of its own that holds the grid and the
// indexes given so far, so that two subscripted uses never share state.
#pragma once

#include "forms/draw_grid.h"

namespace zolt {

class TStringGrid;

// One cell of Cells: reads as the cell's text (the empty text for a cell
// that does not exist); assigning sets it.
class PropertySGCell {
 public:
  PropertySGCell(TStringGrid* grid, int col, int row) : mGrid(grid), mCol(col), mRow(row) {}
  operator const AnsiString&() const;
  const AnsiString& operator=(const AnsiString& text) const;
  const char* c_str() const { return static_cast<const AnsiString&>(*this).c_str(); }

 private:
  TStringGrid* mGrid;
  int mCol, mRow;
};

class PropertySGCellRows {
 public:
  PropertySGCellRows(TStringGrid* grid, int col) : mGrid(grid), mCol(col) {}
  PropertySGCell operator[](int row) const { return PropertySGCell(mGrid, mCol, row); }

 private:
  TStringGrid* mGrid;
  int mCol;
};

class PropertySGCells {
 public:
  explicit PropertySGCells(TStringGrid* grid) : mGrid(grid) {}
  PropertySGCells(const PropertySGCells&) = delete;
  PropertySGCellRows operator[](int col) const { return PropertySGCellRows(mGrid, col); }

 private:
  TStringGrid* mGrid;
};

// One cell of Objects: reads as its object (null for a cell that does not
// exist); assigning stores the pointer without redrawing.
class PropertySGObject {
 public:
  PropertySGObject(TStringGrid* grid, int col, int row) : mGrid(grid), mCol(col), mRow(row) {}
  operator TObject*() const;
  TObject* operator=(TObject* object) const;

 private:
  TStringGrid* mGrid;
  int mCol, mRow;
};

class PropertySGObjectRows {
 public:
  PropertySGObjectRows(TStringGrid* grid, int col) : mGrid(grid), mCol(col) {}
  PropertySGObject operator[](int row) const { return PropertySGObject(mGrid, mCol, row); }

 private:
  TStringGrid* mGrid;
  int mCol;
};

class PropertySGObjects {
 public:
  explicit PropertySGObjects(TStringGrid* grid) : mGrid(grid) {}
  PropertySGObjects(const PropertySGObjects&) = delete;
  PropertySGObjectRows operator[](int col) const { return PropertySGObjectRows(mGrid, col); }

 private:
  TStringGrid* mGrid;
};

class TStringGrid : public TDrawGrid {
 public:
  explicit TStringGrid(TComponent* owner) : TDrawGrid(owner) {}
  ~TStringGrid() override = default;

  // Row first. The cell's text, or the grid's empty text.
  const AnsiString& GetProperty_Cells(int row, int col);
  // Sets an existing cell's text and redraws it; the open editor over that
  // cell shows the text too (ending the edit then stores it). Answers the
  // text.
  const AnsiString& SetProperty_Cells(int row, int col, const AnsiString& text);
  TObject* GetProperty_Objects(int row, int col);
  TObject* SetProperty_Objects(int row, int col, TObject* object);

  PropertySGCells Cells{this};
  PropertySGObjects Objects{this};

 private:
  AnsiString mEmpty;
};

}  // namespace zolt
