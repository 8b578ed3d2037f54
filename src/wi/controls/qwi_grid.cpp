// The Grid object: its control, the numbering of rows and columns, the
// grid-wide properties (size, headings, options, current cell, selection,
// scrolling, sizes), the methods that insert, delete and locate rows and
// columns, and the control's events.
#include "wi/controls/qwi_grid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "forms/font.h"
#include "host/arg_helpers.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_validity.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// Options of the grid control the object reads or writes.
enum : int32_t {
  // Masks over the control's Options word, one bit each. The code below changes Options by reading
  // it, altering the bits it names and writing it back, so that bits with no name here, such as
  // 0x0020, survive.
  kFixedVert = 0x0001,
  kFixedHorz = 0x0002,
  kVert = 0x0004,
  kHorz = 0x0008,
  kRangeSelect = 0x0010,
  kRowSizing = 0x0040,
  kColSizing = 0x0080,
  kRowMoving = 0x0100,
  kColMoving = 0x0200,
  kEditing = 0x0400,
  kTabs = 0x0800,
  kRowSelect = 0x1000,
  kAlwaysShowEditor = 0x2000,
  kSpare = 0x4000,
};

// "style" bits and the options they stand for.
struct StyleBit {
  // The first number is the bit seen in the property, the second the mask in the control's
  // Options; the two numberings are unrelated.
  int32_t bit, option;
};
// Style 6 is 2 + 4, so it stands for kRowSelect and kTabs, 0x1800 in Options. Bits 8 and 32 have
// no entry here or below: they are ignored when written and read as 0.
constexpr StyleBit kStyleOptions[] = {{1, kRangeSelect}, {2, kRowSelect},  {4, kTabs},      {128, kRowSizing},
                                      {256, kColSizing}, {512, kRowMoving}, {1024, kColMoving}, {2048, kSpare}};
// These three do not live in Options: they come from the control's ScrollBars setting and its hide
// flags, so Style and SetStyle treat them apart from the table.
constexpr int32_t kStyleVertical = 16, kStyleHorizontal = 64, kStyleKeepBars = 4096;

// "borderstyle" bits and the options they stand for (16 is Ctl3D).
constexpr StyleBit kBorderOptions[] = {{1, kFixedHorz}, {2, kFixedVert}, {4, kHorz}, {8, kVert}};
constexpr int32_t kBorder3D = 16;

constexpr uint32_t kHeadingGrey = 0xC0C0C0;

// The most cells a grid may have (each costs the table a record): a larger
// size is refused as no memory rather than attempted.
constexpr int64_t kMaxGridCells = int64_t(1) << 24;

// The numbers of a row or column method's argument: a number, a vector or
// a matrix of one column; text and nested values 12, other shapes 16.
int read_numbers(const uint8_t* value, std::vector<double>& out) {
  const ValueView v(value);
  if (!v.numeric()) return kQwiDomain;
  // A matrix passes with exactly one column, so that its count is its number of rows; a 3 by 1
  // matrix gives three numbers.
  if (v.rank() > 2 || (v.rank() == 2 && v.dim(1) != 1)) return kQwiRank;
  const uint64_t n = v.count();
  // An empty argument gives an empty list and no error; the callers then delete or insert nothing.
  out.resize(size_t(n));
  for (uint64_t i = 0; i < n; ++i) v.number(i, out[size_t(i)]);
  return kQwiOk;
}

}  // namespace

QwiGrid::QwiGrid(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 36;
  MStringGrid* g = MakeQwiControl<MStringGrid>(this, p, true);
  // Editing and the always-shown editor are both switched on, so property 140 of a new grid reads
  // 3. Range selection is switched off, so style bit 1 starts at 0.
  g->Options = (g->Options | kColSizing | kEditing | kTabs | kAlwaysShowEditor) & ~kRangeSelect;
  // The cell handlers are bound at once rather than on request in HookCallback.
  g->OnSelectCell = SelectCellEventHandler(this, &QwiGrid::OnCellSelectHandler);
  g->OnGetEditText = GetEditEventHandler(this, &QwiGrid::OnGetEditTextHandler);
  g->OnSetEditText = SetEditEventHandler(this, &QwiGrid::OnEditChangedHandler);
  g->Refresh();
}

void QwiGrid::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::Grid, props, events); }

MStringGrid* QwiGrid::grid() const { return static_cast<MStringGrid*>(control); }

QwiGridCell* QwiGrid::AllocateCellSpec(int row, int col) { return grid()->AllocateCellSpec(row, col); }

// --- Numbering -------------------------------------------------------------------------

int32_t QwiGrid::DataRows() const { return grid()->RowCount - grid()->FixedRows; }
// The control's counts include the headings, so 5 columns of which 1 is fixed leave 4 data
// columns.
int32_t QwiGrid::DataCols() const { return grid()->ColCount - grid()->FixedCols; }

// Turns a position in the control, counted from 0 with headings first, into the user's number.
// Data rows count up from 1 and headings count down from -1 next to the data. With 2 fixed rows,
// positions 0, 1, 2, 3 become -2, -1, 1, 2. No row is ever numbered 0, which leaves 0 free to mean
// none.
int32_t QwiGrid::AplRow(int row) const {
  const int fixed = grid()->FixedRows;
  return row < fixed ? row - fixed : row - fixed + 1;
}

// The same rule for columns; GridCol is its inverse.
int32_t QwiGrid::AplCol(int col) const {
  const int fixed = grid()->FixedCols;
  return col < fixed ? col - fixed : col - fixed + 1;
}

// Without a data row (or column) at the top (left) of the view, as in a grid
// of no data rows, the first visible one is still the first: 1.
int32_t QwiGrid::FirstVisibleRow() const { return AplRow(std::max(int(grid()->TopRow), int(grid()->FixedRows))); }
int32_t QwiGrid::FirstVisibleCol() const { return AplCol(std::max(int(grid()->LeftCol), int(grid()->FixedCols))); }

namespace {
// The inverse of AplRow and AplCol, with -1 for a number that names no line. With 2 fixed lines of
// 5, -2 gives 0, -1 gives 1, 1 gives 2 and 3 gives 4, while 0, 4 and -3 give -1. The sum is made
// in 64 bits so that a k at the end of the 32-bit range cannot wrap.
int32_t grid_index(int64_t k, int fixed, int count) {
  if (k == 0) return -1;
  const int64_t at = k < 0 ? fixed + k : fixed + k - 1;
  return at >= 0 && at < count ? int32_t(at) : -1;
}
}  // namespace

// The caller must either check the range of k beforehand or test the result for -1 before using it
// as an index.
int32_t QwiGrid::GridRow(int64_t k) const { return grid_index(k, grid()->FixedRows, grid()->RowCount); }
int32_t QwiGrid::GridCol(int64_t k) const { return grid_index(k, grid()->FixedCols, grid()->ColCount); }

// --- Requests --------------------------------------------------------------------------

int QwiGrid::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  MStringGrid* g = grid();
  switch (number) {
    case 0:
    case 2: return CurrentCell(number, result, space);
    case 7: return GetSelection(result, space);
    case 12: return put_boolean(result, space, g->BorderStyle != 0);
    case 13: return put_integer(result, space, Style());
    case 104: {
      double xs, ys;
      GetObjectScale(&xs, &ys, false);
      // Pixels are divided by the object's scale, height first. With a vertical scale of 16, a
      // height of 80 pixels reads 5.
      return put_floats(result, space, {double(g->GridHeight) / ys, double(g->GridWidth) / xs});
    }
    case 138: {
      const int row = g->Row, col = g->Col;
      // The control's negative position for no current cell is caught before AplRow and AplCol,
      // which would make a heading number of it.
      return put_integers(result, space, {row < 0 ? 0 : AplRow(row), col < 0 ? 0 : AplCol(col)});
    }
    case 140: {
      const int32_t options = g->Options;
      // Editing counts 2 and the always-shown editor 1. A write of 1 switches both on and
      // therefore reads back as 3, while 2 reads back as 2.
      return put_integer(result, space, (options & kEditing ? 2 : 0) + (options & kAlwaysShowEditor ? 1 : 0));
    }
    case 141: {
      const int32_t options = g->Options;
      int32_t bits = g->Ctl3D ? kBorder3D : 0;
      for (const StyleBit& b : kBorderOptions)
        if (options & b.option) bits |= b.bit;
      return put_integer(result, space, bits);
    }
    case 142: return put_integer(result, space, g->Col < 0 ? 0 : AplCol(g->Col));
    case 143: return put_integer(result, space, int32_t(g->FixedColor));
    case 147: return put_integer(result, space, DataCols());
    // This number is kept on the object alone; neither reading nor writing it touches the control.
    case 148: return put_float(result, space, conversion_error_value);
    case 151: return put_boolean(result, space, g->GridLineWidth != 0);
    case 152: return put_integer(result, space, g->FixedCols);
    case 153: return put_integer(result, space, g->FixedRows);
    case 156: return put_integer(result, space, g->Row < 0 ? 0 : AplRow(g->Row));
    case 158: return put_integer(result, space, DataRows());
    case 163:
      return put_integers(result, space, {FirstVisibleRow(), FirstVisibleCol(), g->VisibleRowCount, g->VisibleColCount});
    case 165: return put_integers(result, space, {FirstVisibleRow(), FirstVisibleCol()});
    case 329:
      // An action served as a read: it opens the cell editor and answers with an empty matrix.
      g->EditorMode = true;
      return put_empty_matrix(result, space);
    // Per-cell properties need their cells.
    case 139:
    case 144:
    case 145:
    case 146:
    case 149:
    case 150:
    case 155:
    case 157:
    case 161:
    case 162: return kQwiDomain;
    case 154:
    case 159:
    case 160: return kQwiNonce;
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiGrid::SetProperty(_QwiProperty number, const uint8_t* value) {
  MStringGrid* g = grid();
  switch (number) {
    case 0:
    case 2:
    case 139:
    case 144:
    case 145:
    case 149:
    case 150:
    case 155:
    case 161:
    // Apart from 0 and 2, GetProperty refuses these numbers with kQwiDomain, since a plain read
    // carries no cells. Here the value is handed on whole.
    case 162: return CellProperty(number, value);
    case 7: return SetSelection(value);
    case 12: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      g->BorderStyle = b;
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      SetStyle(style);
      return kQwiOk;
    }
    case 14: {
      if (int rc = set_decoded_colours(this, g, value)) return rc;
      // Reached just when the colours were accepted, so a bad value causes no redraw.
      g->Refresh();
      return kQwiOk;
    }
    case 138: return SetCurrentCell(value, false);
    case 140: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      // Both bits are cleared and then built up again in a local copy, so the control gets one
      // finished value. Any nonzero number allows editing; an odd one also keeps the editor shown.
      int32_t options = g->Options & ~(kEditing | kAlwaysShowEditor);
      if (n != 0) options |= kEditing;
      if (n & 1) options |= kAlwaysShowEditor;
      g->Options = options;
      return kQwiOk;
    }
    case 141: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      int32_t options = g->Options;
      // Bits missing from n are switched off, not left alone, so the write replaces the whole
      // setting. The 3D bit follows separately, as it is a property of the control and not an
      // option.
      for (const StyleBit& b : kBorderOptions) options = n & b.bit ? options | b.option : options & ~b.option;
      g->Options = options;
      g->Ctl3D = (n & kBorder3D) != 0;
      g->Refresh();
      return kQwiOk;
    }
    case 142:
    case 156: {
      int32_t n;
      if (int rc = get_one_integer(value, n)) return rc;
      const bool col = number == 142;
      // Headings cannot be made current, and a grid without data refuses every number. The check
      // also guarantees that GridCol and GridRow do not return -1 below.
      if (n < 1 || n > (col ? DataCols() : DataRows())) return kQwiDomain;
      if (col) {
        g->Col = GridCol(n);
      } else {
        g->Row = GridRow(n);
      }
      return kQwiOk;
    }
    case 143: {
      int32_t fore, back;
      if (int rc = get_colour_values(value, &fore, &back)) return rc;
      if (fore == -3) return kQwiOk;
      // The code -2 gives the heading grey and -1 the grid's present colour. The result is stored
      // as a plain colour, so -2 reads back as 12632256, not -2. A back colour is decoded but has
      // no effect here.
      g->FixedColor = fore == -2 ? kHeadingGrey : fore == -1 ? uint32_t(g->Color) : uint32_t(fore);
      return kQwiOk;
    }
    case 146:
    // These come through SetProperty even to be read, because the value must name the lines; Sizes
    // tells a read from a write by the value's shape.
    case 157: return Sizes(number == 146, value);
    case 147:
    case 152:
    case 153:
    case 158: return SetCount(number, value);
    case 148: {
      double d;
      if (int rc = get_exact_floats(value, &d, 1)) return rc;
      conversion_error_value = d;
      return kQwiOk;
    }
    case 151: {
      int32_t b;
      if (int rc = get_one_boolean(value, b)) return rc;
      // The boolean itself becomes the line width, so lines switched on are one pixel wide; the
      // read accepts any width other than 0 as on.
      g->GridLineWidth = b;
      g->Refresh();
      return kQwiOk;
    }
    case 163:
    // The flag makes the cell the first one in view instead of the current one.
    case 165: return SetCurrentCell(value, true);
    case 154:
    case 159:
    case 160: return kQwiNonce;
    // For the four insert and delete methods the first argument chooses the direction: true for
    // columns, false for rows.
    case 305: return DeleteLines(false, value);
    case 330: return DeleteLines(true, value);
    case 308: return InsertLines(false, value);
    case 331: return InsertLines(true, value);
    case 332: return PointToCell(value);
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

// --- Grid-wide properties ------------------------------------------------------------

int32_t QwiGrid::Style() {
  MStringGrid* g = grid();
  const int32_t options = g->Options;
  int32_t style = 0;
  for (const StyleBit& b : kStyleOptions)
    if (options & b.option) style |= b.bit;
  const int bars = g->ScrollBars;
  if (bars == ssVertical || bars == ssBoth) style |= kStyleVertical;
  if (bars == ssHorizontal || bars == ssBoth) style |= kStyleHorizontal;
  bool hide_h = false, hide_v = false;
  g->GetHideScrollBars(hide_h, hide_v);
  // The keep bit is read only for a bar that exists and is not hidden. Style 4112, which is 4096 +
  // 16, gives a vertical bar that stays, and reads back with both bits; 4096 alone gives no bar
  // and reads 0 for that bit.
  if (((style & kStyleVertical) && !hide_v) || ((style & kStyleHorizontal) && !hide_h)) style |= kStyleKeepBars;
  return style;
}

void QwiGrid::SetStyle(int32_t style) {
  MStringGrid* g = grid();
  int32_t options = g->Options;
  // The style replaces the earlier one, since options whose bit is missing are cleared. The
  // editing options are not in the table, so property 140 is unaffected.
  for (const StyleBit& b : kStyleOptions) options = style & b.bit ? options | b.option : options & ~b.option;
  g->Options = options;
  const bool v = style & kStyleVertical, h = style & kStyleHorizontal;
  // Both bits, 16 + 64 = 80, give ssBoth.
  g->ScrollBars = v && h ? ssBoth : v ? ssVertical : h ? ssHorizontal : ssNone;
  // One style bit governs both bars, and in the opposite sense: with the bit set, nothing is
  // hidden.
  const bool hide = !(style & kStyleKeepBars);
  g->SetHideScrollBars(hide, hide);
}

int QwiGrid::GetSelection(uint8_t* result, int32_t space) {
  const TGridRect s = grid()->Selection;
  // A negative corner means no selection, answered as four zeros. Otherwise the answer is first
  // row, first column, number of rows, number of columns; the ends are inclusive, so rows 1 to 3
  // make a count of 3 - 1 + 1 = 3.
  if (s.Top < 0 || s.Left < 0) return put_integers(result, space, {0, 0, 0, 0});
  return put_integers(result, space, {AplRow(s.Top), AplCol(s.Left), s.Bottom - s.Top + 1, s.Right - s.Left + 1});
}

// The whole block must lie in the data: a block that runs past the last row
// or column is refused rather than handed to the control.
int QwiGrid::SetSelection(const uint8_t* value) {
  int32_t n[4];
  int32_t count = 0;
  if (int rc = get_n_integers(value, n, 4, count)) return rc;
  if (count != 4) return kQwiLength;
  const int32_t row = n[0], col = n[1], rows = n[2], cols = n[3];
  // The start must be a data cell even for an empty block. Counts of 0 are allowed and mean that
  // nothing is to be selected.
  if (row < 1 || row > DataRows() || col < 1 || col > DataCols() || rows < 0 || cols < 0) return kQwiDomain;
  // The last line is start plus count less 1, worked out in 64 bits so that huge counts cannot
  // overflow. With 5 data rows, 2 rows from row 4 end at 5 and pass; 3 rows end at 6 and are
  // refused.
  if (int64_t(row) + rows - 1 > DataRows() || int64_t(col) + cols - 1 > DataCols()) return kQwiDomain;
  if (rows == 0 || cols == 0) {
    // The corners of -1 are what GetSelection reads as no selection.
    grid()->Selection = TGridRect{-1, -1, -1, -1};
    return kQwiOk;
  }
  const int32_t top = GridRow(row), left = GridCol(col);
  grid()->Selection = TGridRect{left, top, top + rows - 1, left + cols - 1};
  return kQwiOk;
}

int QwiGrid::SetCurrentCell(const uint8_t* value, bool first_visible) {
  int32_t n[2];
  int32_t count = 0;
  if (int rc = get_n_integers(value, n, 2, count)) return rc;
  if (count != 2) return kQwiLength;
  // Both numbers are checked before either is used, so an error moves nothing, and the conversions
  // below cannot give -1.
  if (n[0] < 1 || n[0] > DataRows() || n[1] < 1 || n[1] > DataCols()) return kQwiDomain;
  MStringGrid* g = grid();
  // Scrolling the view leaves the current cell where it is.
  if (first_visible) {
    g->TopRow = GridRow(n[0]);
    g->LeftCol = GridCol(n[1]);
  } else {
    g->Row = GridRow(n[0]);
    g->Col = GridCol(n[1]);
  }
  return kQwiOk;
}

// "cols", "headcols", "headrows", "rows". The records of the rows or
// columns a smaller count takes away are freed first.
int QwiGrid::SetCount(_QwiProperty number, const uint8_t* value) {
  int32_t n;
  if (int rc = get_one_integer(value, n)) return rc;
  if (n < 0) return kQwiDomain;
  MStringGrid* g = grid();
  // Two flags sort the four numbers: which direction, and whether the headings or the data are
  // being counted.
  const bool columns = number == 147 || number == 152;
  const bool heading = number == 152 || number == 153;
  const int32_t fixed = columns ? g->FixedCols : g->FixedRows;
  const int32_t data = columns ? DataCols() : DataRows();
  // The count not named stays as it is. With 1 heading row and 4 data rows, headrows 3 gives a
  // total of 7, while rows 2 gives 1 + 2 = 3.
  const int64_t total = heading ? int64_t(data) + n : int64_t(fixed) + n;
  // The other direction counts as at least 1; otherwise a grid with no columns would make the
  // product 0 and let any number of rows pass. The limit also keeps the total within an int for
  // the casts below.
  if (total * std::max(columns ? g->RowCount : g->ColCount, 1) > kMaxGridCells) return kQwiNoMemory;
  const int32_t now = columns ? g->ColCount : g->RowCount;
  if (total < now) {
    if (columns) {
      g->FreeColsFrom(int(total));
    } else {
      g->FreeRowsFrom(int(total));
    }
  }
  if (columns) {
    // The total is set before the headings so that they have room: going from 1 to 6 heading
    // columns in a grid of 5 first widens it to 10.
    g->ColCount = int(total);
    if (heading) g->FixedCols = n;
  } else {
    g->RowCount = int(total);
    if (heading) g->FixedRows = n;
  }
  return kQwiOk;
}

// "colsize" and "rowsize": a simple vector of numbers reads the widths
// (heights), a pair of numbers and sizes writes them; number 0 is the
// default size.
int QwiGrid::Sizes(bool columns, const uint8_t* value) {
  MStringGrid* g = grid();
  const ValueView v(value);
  // Turns a user's number into a position, with -1 standing for the default size asked for by 0. A
  // number that names no line is an error here, so after success a negative position can mean
  // nothing but the default.
  auto index_of = [&](double k, int32_t& at) -> QwiError {
    int32_t whole;
    if (!near_integer(k, whole)) return kQwiDomain;
    if (whole == 0) {
      at = -1;
      return kQwiOk;
    }
    at = columns ? GridCol(whole) : GridRow(whole);
    return at < 0 ? kQwiIndex : kQwiOk;
  };
  // A simple numeric value is the read form; the nested pair further down is the write form.
  if (v.numeric()) {
    if (v.rank() > 1) return kQwiRank;
    std::vector<int32_t> sizes;
    for (uint64_t i = 0; i < v.count(); ++i) {
      double k = 0;
      v.number(i, k);
      int32_t at;
      if (int rc = index_of(k, at)) return rc;
      if (at < 0) {
        sizes.push_back(columns ? g->DefaultColWidth : g->DefaultRowHeight);
      } else {
        sizes.push_back(columns ? g->ColWidths[at] : g->RowHeights[at]);
      }
    }
    QwiSystem* s = System();
    if (!s) return kQwiNoMemory;
    // SetProperty has no result buffer, so the sizes are handed to the system object as the
    // result.
    s->SetQwiResult(integer_vector_image(sizes));
    return kQwiOk;
  }
  if (!v.nested() || v.rank() != 1) return kQwiDomain;
  if (v.count() != 2) return kQwiLength;
  const uint8_t* numbers = v.item(0);
  const uint8_t* widths = v.item(1);
  if (!numbers || !widths) return kQwiDomain;
  const ValueView nv(numbers), wv(widths);
  if (!nv.numeric() || !wv.numeric() || nv.rank() > 1 || wv.rank() > 1) return kQwiDomain;
  // One size may serve for all the numbers: 1 2 3 with the single size 60 sets three lines to 60.
  // Otherwise the counts must match.
  if (wv.count() != nv.count() && wv.count() != 1) return kQwiLength;
  std::vector<int32_t> at(size_t(nv.count())), size(size_t(nv.count()));
  // This pass just resolves and checks, and the next one writes, so a bad number or size anywhere
  // in the lists leaves every size unchanged.
  for (uint64_t i = 0; i < nv.count(); ++i) {
    double k = 0;
    nv.number(i, k);
    if (int rc = index_of(k, at[size_t(i)])) return rc;
    if (!wv.integer(wv.count() == 1 ? 0 : i, size[size_t(i)])) return kQwiDomain;
    if (!TDrawGrid::IsCellSize(size[size_t(i)])) return kQwiDomain;
  }
  // Written in the order given, so a line named twice keeps the later size.
  for (size_t i = 0; i < at.size(); ++i) {
    if (at[i] < 0) {
      if (columns) {
        g->DefaultColWidth = size[i];
      } else {
        g->DefaultRowHeight = size[i];
      }
    } else if (columns) {
      g->ColWidths[at[i]] = size[i];
    } else {
      g->RowHeights[at[i]] = size[i];
    }
  }
  return kQwiOk;
}

// --- Methods ---------------------------------------------------------------------------

// The rows (columns) named go; those below move up with their texts and
// records, and the count drops by the number of different rows named.
int QwiGrid::DeleteLines(bool columns, const uint8_t* value) {
  std::vector<double> numbers;
  if (int rc = read_numbers(value, numbers)) return rc;
  MStringGrid* g = grid();
  // The editor is closed before any cell moves, so that it is not left open on a cell whose
  // content changes under it.
  g->EditorMode = false;
  const int32_t lines = columns ? g->ColCount : g->RowCount;
  const int32_t across = columns ? g->RowCount : g->ColCount;
  std::vector<bool> gone(size_t(lines), false);
  for (double d : numbers) {
    // Written as a negated comparison so that NaN, which fails every comparison, is refused too.
    // It also keeps the cast to an integer within range.
    if (!(std::fabs(d) < 2147483648.0)) return kQwiIndex;
    // The cast drops the fraction: 2.7 names row 2, and 0.5 becomes 0, which names no row.
    const int32_t at = columns ? GridCol(int64_t(d)) : GridRow(int64_t(d));
    if (at < 0) return kQwiIndex;
    // Marking rather than deleting here keeps the remaining numbers tied to the original lines and
    // makes repeats harmless: 2 2 deletes one line.
    gone[size_t(at)] = true;
  }
  const int32_t n = int32_t(std::count(gone.begin(), gone.end(), true));
  // Moves one cell of a line; k runs across the line, so its place in the call depends on the
  // direction.
  auto move = [&](int32_t from, int32_t to, int32_t k) {
    if (columns) {
      g->MoveCell(k, from, k, to);
    } else {
      g->MoveCell(from, k, to, k);
    }
  };
  int32_t s = 0;
  // The kept lines close up in rising order: d is the place to fill, s the next kept line. With 5
  // lines and positions 1 and 3 gone, 2 moves to 1 and 4 to 2. Since s is never below d, no line
  // is overwritten before it has moved. There are lines - n kept ones, so the search for the next
  // always ends in range.
  for (int32_t d = 0; d < lines - n; ++d, ++s) {
    while (gone[size_t(s)]) ++s;
    if (s != d)
      for (int32_t k = 0; k < across; ++k) move(s, d, k);
  }
  // The last n lines are left over after the closing up, and are cleared while the count still
  // includes them.
  for (int32_t r = lines - n; r < lines; ++r)
    for (int32_t k = 0; k < across; ++k) {
      if (columns) {
        g->ClearCell(k, r);
      } else {
        g->ClearCell(r, k);
      }
    }
  if (columns) {
    g->ColCount = lines - n;
  } else {
    g->RowCount = lines - n;
  }
  g->Refresh();
  return kQwiOk;
}

// An empty row (column) goes before each one named; the count of rows plus
// one appends at the end.
int QwiGrid::InsertLines(bool columns, const uint8_t* value) {
  std::vector<double> numbers;
  if (int rc = read_numbers(value, numbers)) return rc;
  MStringGrid* g = grid();
  g->EditorMode = false;
  const int32_t lines = columns ? g->ColCount : g->RowCount;
  const int32_t fixed = columns ? g->FixedCols : g->FixedRows;
  const int32_t across = columns ? g->RowCount : g->ColCount;
  // Each number adds a line, repeats included, unlike in DeleteLines.
  const int64_t total = int64_t(lines) + int64_t(numbers.size());
  if (total * std::max(across, 1) > kMaxGridCells) return kQwiNoMemory;
  // Plans the new order before the grid is touched: map[p] is the old line that will stand at p,
  // or kNew for an empty one. With 4 lines, no headings and the numbers 1 and 3, the plan ends as
  // new, 0, 1, new, 2, 3.
  std::vector<int32_t> map(static_cast<size_t>(total));
  for (size_t p = 0; p < map.size(); ++p) map[p] = int32_t(p);
  constexpr int32_t kNew = -1;
  for (double d : numbers) {
    const double up = std::ceil(d);
    if (!(std::fabs(up) < 2147483648.0) || up == 0) return kQwiIndex;
    const int64_t k = int64_t(up);
    // The arithmetic of grid_index, written out because a position equal to the count is valid
    // here: it appends.
    const int64_t at = k < 0 ? fixed + k : fixed + k - 1;
    if (at < 0 || at > lines) return kQwiIndex;
    // Looking up the old line, not the position, keeps the numbers tied to the grid as it was
    // before the call. A line named twice finds the same entry again and gets two empty lines
    // before it.
    auto it = std::find(map.begin(), map.end(), int32_t(at));
    if (it == map.end()) return kQwiIndex;
    // Shifts the tail one place right, working from the end because the ranges overlap. The entry
    // that drops off is one of the spare places past the old end.
    std::move_backward(it, map.end() - 1, map.end());
    *it = kNew;
  }
  // Validated in full above, so nothing has changed on an error.
  if (columns) {
    // Grown first, so that the places the lines move to exist.
    g->ColCount = int(total);
  } else {
    g->RowCount = int(total);
  }
  // Works from the end down: a line moves only to a higher place, so its old place is not
  // overwritten before it is read. The first p whose entry is p itself has no new line before it,
  // so everything from there down already stands right and the loop can stop. With no numbers it
  // stops at once.
  for (int64_t p = total - 1; p >= 0 && map[size_t(p)] != p; --p) {
    const int32_t q = map[size_t(p)];
    for (int32_t k = 0; k < across; ++k) {
      const int32_t row = columns ? k : int32_t(p), col = columns ? int32_t(p) : k;
      // The place may still hold the cells of an old line, so it is cleared to make the new one
      // empty.
      if (q == kNew) {
        g->ClearCell(row, col);
      } else {
        g->MoveCell(columns ? k : q, columns ? q : k, row, col);
      }
    }
  }
  g->Refresh();
  return kQwiOk;
}

int QwiGrid::PointToCell(const uint8_t* value) {
  double yx[2];
  if (int rc = get_exact_floats(value, yx, 2)) return rc;
  double xs, ys;
  GetObjectScale(&xs, &ys, false);
  int32_t x, y;
  // The point comes as vertical then horizontal, so yx[1] goes with the horizontal scale. A
  // nonzero return from either conversion refuses the value.
  if (scale_to_pixels(yx[1], xs, x) || scale_to_pixels(yx[0], ys, y)) return kQwiDomain;
  MStringGrid* g = grid();
  int col = -1, row = -1;
  g->MouseToCell(x, y, col, row);
  // A point outside the cells gives 0, and one on a heading gives a negative number. Row and
  // column are judged apart, so one may be 0 while the other is not.
  const int32_t r = row < 0 || row >= g->RowCount ? 0 : AplRow(row);
  const int32_t c = col < 0 || col >= g->ColCount ? 0 : AplCol(col);
  QwiSystem* s = System();
  if (!s) return kQwiNoMemory;
  s->SetQwiResult(integer_image({r, c}));
  return kQwiOk;
}

// --- Events ----------------------------------------------------------------------------

void QwiGrid::HookCallback(int32_t event) {
  MStringGrid* g = grid();
  switch (event) {
    case 14: g->OnTopLeftChanged = NotifyEventHandler(static_cast<QwiObj*>(this), &QwiObj::OnScrollHandler); break;
    case 45: g->OnColumnMoved = MovedEventHandler(this, &QwiGrid::OnColMovedHandler); break;
    case 46: g->OnColumnResized = ResizedEventHandler(this, &QwiGrid::OnColResizedHandler); break;
    case 47: g->OnRowMoved = MovedEventHandler(this, &QwiGrid::OnRowMovedHandler); break;
    case 48: g->OnRowResized = ResizedEventHandler(this, &QwiGrid::OnRowResizedHandler); break;
    // These two bind nothing here and are kept from the base class.
    case 23:
    case 40: break;
    default: QwiVisctrl::HookCallback(event);
  }
}

void QwiGrid::OnColMovedHandler(TObject*, int from, int to) {
  const int fixed = grid()->FixedCols;
  // Positions become data numbers as in AplCol: with 1 heading column, a move from position 1 to 3
  // is reported as 1 to 3, and with 2 headings a move from 2 to 4 is too.
  CheckUserEvent(45, from - fixed + 1, to - fixed + 1, 0, 0);
}

void QwiGrid::OnRowMovedHandler(TObject*, int from, int to) {
  const int fixed = grid()->FixedRows;
  CheckUserEvent(47, from - fixed + 1, to - fixed + 1, 0, 0);
}

// AplRow is used so that a resized heading is reported by its negative number; the column handler
// does likewise.
void QwiGrid::OnRowResizedHandler(TObject*, int row) { CheckUserEvent(48, AplRow(row), 0, 0, 0); }
void QwiGrid::OnColResizedHandler(TObject*, int col) { CheckUserEvent(46, AplCol(col), 0, 0, 0); }

}  // namespace zolt
