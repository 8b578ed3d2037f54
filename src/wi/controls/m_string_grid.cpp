// MStringGrid: the cell records in the grid's object slots, their release
// and movement, and the drawing of a cell's text by its record.
#include "wi/controls/m_string_grid.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "forms/brush.h"
#include "forms/canvas.h"
#include "forms/font.h"

namespace zolt {

namespace {

// Each cell's record hangs as a raw pointer in the object slot of the base grid's cell data, and
// the methods here make, free, move and draw by it. Rows and columns come in from 0; table_cell
// turns them into the table's own cells, and a lookup that fails ends in null or in nothing done.
// DrawCellContents reads the record through CellSpec and CellAlignment, and changes the shared
// canvas's font and brush only for the time of one cell.
constexpr char kCR = 13;

// The table counts from 1, so row 0, column 2 becomes cell (1, 3). A negative number gives a
// default STableCell.
STableCell table_cell(int row, int col) {
  if (row < 0 || col < 0) return STableCell();
  return STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1);
}

// Offsets of a text of width w (height h) in a cell of the rectangle's
// width (height) by the alignment's horizontal (vertical) part.
int horizontal_offset(int32_t align, int cell_width, int w) {
  // Only the exact values 2 and 4 match; a mix such as 6 goes to the left. In a cell 100 wide, a
  // text 30 wide starts at 66 (right), 35 (centre) or 2 (left). A text wider than the cell can
  // give a negative offset.
  switch (align & 7) {
    case kGridRight: return cell_width - w - 4;
    case kGridCentre: return (cell_width - w) / 2;
    default: return 2;
  }
}

int vertical_offset(int32_t align, int cell_height, int h) {
  // The heading alignment 36 AND 56 is 32, the middle. In a cell 24 high, a text 12 high starts at
  // 8 (bottom), 6 (middle) or 2 (top).
  switch (align & 56) {
    case kGridBottom: return cell_height - h - 4;
    case kGridMiddle: return (cell_height - h) / 2;
    default: return 2;
  }
}

}  // namespace

MStringGrid::~MStringGrid() {
  // The records go here because the base destructor runs later, so the slots can still be read.
  const int rows = RowCount, cols = ColCount;
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) FreeCellSpec(r, c);
}

bool MStringGrid::cell_data(int row, int col, TDGCellData& data) const {
  return GetDGCellData(table_cell(row, col), data);
}

QwiGridCell* MStringGrid::CellSpec(int row, int col) const {
  TDGCellData d;
  if (!cell_data(row, col, d)) return nullptr;
  // The cast is unchecked: nothing but a QwiGridCell may be put in an object slot of this grid.
  return static_cast<QwiGridCell*>(d.object);
}

QwiGridCell* MStringGrid::AllocateCellSpec(int row, int col) {
  TDGCellData d;
  if (!cell_data(row, col, d)) return nullptr;
  if (d.object) return static_cast<QwiGridCell*>(d.object);
  // Null also comes back when memory runs out, so callers must test the result even for a cell
  // that exists.
  auto* spec = new (std::nothrow) QwiGridCell;
  if (spec) SetDGCellObject(table_cell(row, col), spec);
  return spec;
}

void MStringGrid::FreeCellSpec(int row, int col) {
  TDGCellData d;
  if (!cell_data(row, col, d) || !d.object) return;
  delete static_cast<QwiGridCell*>(d.object);
  // The slot is cleared so that no later CellSpec or second free meets the deleted record.
  SetDGCellObject(table_cell(row, col), nullptr);
}

void MStringGrid::FreeRowsFrom(int from) {
  // The loop ends at the current RowCount, so rows about to be dropped must be freed before the
  // count is lowered.
  const int rows = RowCount, cols = ColCount;
  for (int r = std::max(from, 0); r < rows; ++r)
    for (int c = 0; c < cols; ++c) FreeCellSpec(r, c);
}

void MStringGrid::FreeColsFrom(int from) {
  const int rows = RowCount, cols = ColCount;
  for (int r = 0; r < rows; ++r)
    for (int c = std::max(from, 0); c < cols; ++c) FreeCellSpec(r, c);
}

void MStringGrid::MoveCell(int from_row, int from_col, int to_row, int to_col) {
  const STableCell from = table_cell(from_row, from_col), to = table_cell(to_row, to_col);
  TDGCellData source, target;
  // All checks come before the deletes: a cell moved onto itself would otherwise lose its text and
  // record.
  if (!GetDGCellData(from, source) || !GetDGCellData(to, target) || from == to) return;
  delete static_cast<QwiGridCell*>(target.object);
  delete target.text;
  // The whole cell data is copied, pointers included, so the target takes over the source's text
  // and record. Blanking the source afterwards keeps the two cells from owning the same objects.
  SetCellData(to, &source, sizeof source);
  const TDGCellData empty;
  SetCellData(from, &empty, sizeof empty);
}

void MStringGrid::SetCellText(int row, int col, const AnsiString& text) {
  const STableCell cell = table_cell(row, col);
  if (!SetDGCellText(cell, text)) return;
  if (EditingCell() && cell == mEditCell) mEditor->SetDescriptor(text.view());
}

void MStringGrid::ClearCell(int row, int col) {
  FreeCellSpec(row, col);
  const STableCell cell = table_cell(row, col);
  FreeDGCellData(cell);
}

int32_t MStringGrid::DefaultAlignment(int row, int col, const QwiGridCell* spec) const {
  // Headings are tested before the kind, so a numeric cell in a fixed row is still centred.
  if (row < mFixedRows || col < mFixedCols) return kGridHeadingAlign;
  return spec && spec->kind == 1 ? kGridNumberAlign : kGridTextAlign;
}

int32_t MStringGrid::CellAlignment(int row, int col) const {
  const QwiGridCell* spec = CellSpec(row, col);
  // A record with alignment 0 still counts through its kind: a numeric cell then gets 10, a text
  // cell 9.
  return spec && spec->alignment != 0 ? spec->alignment : DefaultAlignment(row, col, spec);
}

// The rectangle comes relative to the grid's frame; the canvas counts from
// its own rectangle (inside the border), so the drawing is moved by the
// difference.
void MStringGrid::DrawCellContents(int col, int row, const TRect& cell_rect, TGridDrawState state) {
  const QwiGridCell* spec = CellSpec(row, col);
  const int32_t align = CellAlignment(row, col);
  TCanvas* canvas = Canvas;
  TFont* font = canvas->Font;
  Rect frame, area;
  CalcLocalFrameRect(frame);
  area = frame;
  GetLocalCanvasRect(area);
  const int dx = frame.left - area.left, dy = frame.top - area.top;
  const TRect rect{cell_rect.top + dy, cell_rect.left + dx, cell_rect.bottom + dy, cell_rect.right + dx};
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;

  uint32_t saved_colour = 0;
  int saved_style = 0;
  // These flags are taken once and decide both the change and the restoring at the end, so the two
  // match.
  const bool colour = spec && spec->text_colour != -1, style = spec && spec->font_style != -1;
  if (colour) {
    saved_colour = font->Color;
    font->Color = uint32_t(spec->text_colour);
  }
  if (style) {
    saved_style = font->Style;
    // Only the low four style bits are replaced: a saved 17 with font_style 2 gives 18.
    font->Style = (saved_style & ~15) | (spec->font_style & 15);
  }
  // With the lowest bit of state set, the record's background is left out and what the grid
  // painted stays.
  if (!(state & 1) && spec && spec->back_colour != -1) {
    const uint32_t brush = canvas->Brush->Color;
    canvas->Brush->Color = uint32_t(spec->back_colour);
    canvas->FillRect(rect);
    canvas->Brush->Color = brush;
  }
  const AnsiString& text = Cells[col][row];
  const int saved_brush = canvas->Brush->Style;
  canvas->Brush->Style = bsClear;
  const std::string_view all = text.view();
  if (all.find(kCR) == std::string_view::npos) {
    if (!all.empty()) {
      const TSize size = canvas->TextExtent(text);
      canvas->TextRect(rect, rect.left + horizontal_offset(align, width, size.width),
                       rect.top + vertical_offset(align, height, size.height), text);
    }
  } else {
    std::vector<AnsiString> lines;
    // Splits at each carriage return; one at the end of the text adds an empty last line.
    for (size_t start = 0;;) {
      const size_t end = all.find(kCR, start);
      lines.emplace_back(all.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
      if (end == std::string_view::npos) break;
      start = end + 1;
    }
    int y = 2;
    if ((align & 56) == kGridMiddle || (align & 56) == kGridBottom) {
      int total = 0;
      for (const AnsiString& line : lines) total += canvas->TextExtent(line).height;
      y = (align & 56) == kGridMiddle ? (height - total) / 2 : height - total - 4;
    }
    for (const AnsiString& line : lines) {
      const TSize size = canvas->TextExtent(line);
      canvas->TextRect(rect, rect.left + horizontal_offset(align, width, size.width), rect.top + y, line);
      y += size.height;
    }
  }
  canvas->Brush->Style = saved_brush;
  if (colour) font->Color = saved_colour;
  if (style) font->Style = saved_style;
}

}  // namespace zolt
