// The Grid object's per-cell properties and the editing of cells: a
// request names rows and columns (a simple vector row, col [, value] or a
// nested rows, cols [, data]); the data is taken apart into one value per
// cell; a read answers a nested matrix of the cells' values as the pending
// result. Typing into a numeric cell converts the text to its value.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "forms/format_float.h"
#include "forms/international.h"
#include "host/arg_helpers.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_grid.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_value_view.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_values.h"

namespace zolt {

namespace {

// The longest text a cell and a format keep (in characters).
constexpr size_t kCellTextMax = 2046, kFormatMax = 2047;

enum class Kind { kInteger = 7, kFloat = 9, kText = 11 };

// One cell's value taken from the data.
struct CellDatum {
  Kind kind = Kind::kInteger;
  double value = 0;
  int32_t integer = 0;
  const uint8_t* text = nullptr;  // internal code, `length` bytes
  size_t length = 0;
};

// A number as a cell takes it: within 0.000001 of a whole number that
// fits 32 bits it is that integer, otherwise it stays a floating number.
CellDatum normalised(double x) {
  CellDatum d;
  d.kind = Kind::kFloat;
  d.value = x;
  const double whole = std::trunc(x), f = x - whole;
  double n = whole;
  if (f > 0.999999) {
    n = whole + 1;
  } else if (f < -0.999999) {
    n = whole - 1;
  } else if (std::fabs(f) > 0.000001) {
    return d;
  }
  if (!(std::fabs(n) < 2147483648.0)) return d;
  d.kind = Kind::kInteger;
  d.integer = int32_t(n);
  d.value = n;
  return d;
}

CellDatum text_datum(const uint8_t* text, size_t length) {
  CellDatum d;
  d.kind = Kind::kText;
  d.text = text;
  d.length = length;
  return d;
}

// An item of nested data: one number, a text vector, a text scalar or a
// one-row text matrix.
int item_datum(const uint8_t* item, CellDatum& d) {
  if (!item) return kQwiDomain;
  const ValueView v(item);
  if (v.chars()) {
    if (v.rank() > 2 || (v.rank() == 2 && v.dim(0) != 1)) return kQwiRank;
    d = text_datum(v.data(), v.rank() == 2 ? v.dim(1) : size_t(v.count()));
    return kQwiOk;
  }
  if (!v.numeric() || v.rank() > 2) return kQwiRank;
  if (v.count() != 1) return v.type() == img::kFloat ? kQwiLength : kQwiDomain;
  double x = 0;
  v.number(0, x);
  d = normalised(x);
  return kQwiOk;
}

// The form-layer rows (columns) an item of row (column) numbers names.
int read_lines(const QwiGrid& grid, const uint8_t* item, bool columns, std::vector<int32_t>& out) {
  if (!item) return kQwiDomain;
  const ValueView v(item);
  if (!v.numeric()) return kQwiDomain;
  if (v.rank() > 2 || (v.rank() == 2 && v.dim(0) != 1)) return kQwiRank;
  out.resize(size_t(v.count()));
  for (uint64_t i = 0; i < v.count(); ++i) {
    double k = 0;
    v.number(i, k);
    int32_t whole;
    if (!near_integer(k, whole)) return kQwiDomain;
    out[size_t(i)] = columns ? grid.GridCol(whole) : grid.GridRow(whole);
  }
  for (int32_t at : out)
    if (at < 0) return kQwiIndex;
  return kQwiOk;
}

// A per-cell request's argument taken apart.
class CellArguments {
 public:
  explicit CellArguments(const uint8_t* value) : arg_(value) {}

  // Checks the rows, the columns and, for a write, the shape of the data;
  // 0 or the error.
  int GetRowColCounts(const QwiGrid& grid) {
    if (arg_.rank() != 1) return kQwiRank;
    if (arg_.chars()) return kQwiDomain;
    const uint64_t n = arg_.count();
    if (n != 2 && n != 3) return kQwiLength;
    write_ = n == 3;
    if (arg_.numeric()) {
      simple_ = true;
      int32_t k[2];
      for (int i = 0; i < 2; ++i)
        if (!arg_.integer(uint64_t(i), k[i])) return kQwiDomain;
      rows_ = {grid.GridRow(k[0])};
      cols_ = {grid.GridCol(k[1])};
      return rows_[0] < 0 || cols_[0] < 0 ? kQwiIndex : kQwiOk;
    }
    if (!arg_.nested()) return kQwiDomain;
    if (int rc = read_lines(grid, arg_.item(0), false, rows_)) return rc;
    if (int rc = read_lines(grid, arg_.item(1), true, cols_)) return rc;
    if (!write_) return kQwiOk;
    data_ = arg_.item(2);
    if (!data_) return kQwiDomain;
    const ValueView d(data_);
    const uint64_t rows = rows_.size(), cols = cols_.size();
    switch (d.rank()) {
      case 0: return kQwiOk;
      case 1: {
        const uint64_t len = d.dim(0);
        return (rows == 1 && cols == len) || (rows == len && cols == 1) || rows * cols == 1 ? kQwiOk : kQwiLength;
      }
      case 2: return d.dim(0) == rows && d.dim(1) == cols ? kQwiOk : kQwiLength;
      default: return kQwiRank;
    }
  }

  bool write() const { return write_; }
  uint32_t rows() const { return uint32_t(rows_.size()); }
  uint32_t cols() const { return uint32_t(cols_.size()); }

  // The form-layer row and column of cell (i, j).
  void IndexCell(uint32_t i, uint32_t j, int& row, int& col) const {
    row = rows_[i];
    col = cols_[j];
  }

  // The value for cell (i, j).
  int IndexData(uint32_t i, uint32_t j, CellDatum& d) const {
    if (simple_) {
      // The number of row, col, value as the vector holds it.
      double x = 0;
      arg_.number(2, x);
      d = CellDatum{};
      if (arg_.type() == img::kFloat) {
        d.kind = Kind::kFloat;
        d.value = x;
      } else {
        d.integer = int32_t(x);
        d.value = x;
      }
      return kQwiOk;
    }
    const ValueView v(data_);
    uint64_t at = 0;
    if (v.rank() == 1) {
      if (i != 0 && j != 0) return kQwiIndex;
      at = uint64_t(i) + j;
    } else if (v.rank() == 2) {
      if (i >= v.dim(0) || j >= v.dim(1)) return kQwiIndex;
      at = uint64_t(i) * v.dim(1) + j;
    }
    if (v.nested()) return item_datum(v.item(at), d);
    if (v.chars()) {
      // A text vector goes whole to every cell; a scalar or a matrix gives
      // one character.
      d = v.rank() == 1 ? text_datum(v.data(), size_t(v.count())) : text_datum(v.data() + at, 1);
      return kQwiOk;
    }
    double x = 0;
    if (!v.number(at, x)) return kQwiIndex;
    if (v.type() == img::kFloat) {
      d = normalised(x);
    } else {
      d = CellDatum{};
      d.integer = int32_t(x);
      d.value = x;
    }
    return kQwiOk;
  }

 private:
  ValueView arg_;
  bool simple_ = false, write_ = false;
  std::vector<int32_t> rows_, cols_;
  const uint8_t* data_ = nullptr;
};

// A text in the internal code as the grid keeps it: UTF-8, at most `max`
// characters.
std::string cell_text(const CellDatum& d, size_t max) {
  return utf8_of_internal(std::basic_string_view<uint8_t>(d.text, d.length), max);
}

AnsiString formatted(const QwiGridCell& spec, double value) {
  static const AnsiString none;
  return FormatFloat(spec.format.empty() ? none : AnsiString(std::string_view(spec.format)), value);
}

}  // namespace

// --- Reading and writing cells -------------------------------------------------------

namespace {

// The value a read answers for one cell.
Image read_cell(const QwiGrid& grid, _QwiProperty number, int row, int col) {
  MStringGrid* g = grid.grid();
  const QwiGridCell* spec = g->CellSpec(row, col);
  auto text = [&] {
    const AnsiString& cell = g->Cells[col][row];
    return utf8_text_image(cell.view());
  };
  switch (number) {
    case 0: return text();
    case 2:
      if (spec && spec->kind == 1) return float_scalar_image(spec->valid ? spec->value : grid.conversion_error_value);
      return text();
    case 139: return integer_image({spec ? 1 - spec->not_selectable : 1}, true);
    case 144: return integer_image({spec ? spec->text_colour : -1}, true);
    case 145: return integer_image({spec ? spec->back_colour : -1}, true);
    case 149: return integer_image({spec ? spec->font_style : -1}, true);
    case 150: return utf8_text_image(spec ? std::string_view(spec->format) : std::string_view());
    case 155: return integer_image({spec ? 1 - spec->unprotected : 1}, true);
    case 161: return integer_image({g->CellAlignment(row, col)}, true);
    default: return integer_image({spec && spec->kind == 1 ? spec->valid : 1}, true);  // 162 "valid"
  }
}

}  // namespace

int QwiGrid::CellProperty(_QwiProperty number, const uint8_t* value) {
  CellArguments args(value);
  if (int rc = args.GetRowColCounts(*this)) return rc;
  MStringGrid* g = grid();
  if (!args.write()) {
    std::vector<Image> items;
    items.reserve(size_t(args.rows()) * args.cols());
    for (uint32_t i = 0; i < args.rows(); ++i)
      for (uint32_t j = 0; j < args.cols(); ++j) {
        int row, col;
        args.IndexCell(i, j, row, col);
        items.push_back(read_cell(*this, number, row, col));
      }
    QwiSystem* s = System();
    if (!s) return kQwiNoMemory;
    s->SetQwiResult(nested_image(items, {args.rows(), args.cols()}));
    return kQwiOk;
  }
  if (number == 162) return kQwiDomain;
  int rc = kQwiOk;
  bool redraw = false;
  for (uint32_t i = 0; i < args.rows() && rc == kQwiOk; ++i)
    for (uint32_t j = 0; j < args.cols() && rc == kQwiOk; ++j) {
      int row, col;
      args.IndexCell(i, j, row, col);
      CellDatum d;
      if ((rc = args.IndexData(i, j, d))) break;
      const bool text = d.kind == Kind::kText, integer = d.kind == Kind::kInteger;
      switch (number) {
        case 0:
          if (!text) {
            rc = kQwiDomain;
            break;
          }
          g->SetCellText(row, col, AnsiString(std::string_view(cell_text(d, kCellTextMax))));
          redraw = true;
          break;
        case 2: {
          redraw = true;
          if (text) {
            if (QwiGridCell* spec = g->CellSpec(row, col)) spec->kind = 0;
            g->SetCellText(row, col, AnsiString(std::string_view(cell_text(d, kCellTextMax))));
            break;
          }
          QwiGridCell* spec = AllocateCellSpec(row, col);
          if (!spec) {
            rc = kQwiNoMemory;
            break;
          }
          spec->kind = 1;
          spec->valid = 1;
          spec->value = d.value;
          g->SetCellText(row, col, formatted(*spec, d.value));
          break;
        }
        case 150: {
          if (!text) {
            rc = kQwiDomain;
            break;
          }
          QwiGridCell* spec = AllocateCellSpec(row, col);
          if (!spec) {
            rc = kQwiNoMemory;
            break;
          }
          spec->kind = 1;
          spec->format = cell_text(d, kFormatMax);
          if (spec->valid) g->SetCellText(row, col, formatted(*spec, spec->value));
          redraw = true;
          break;
        }
        default: {  // the integer-valued properties
          if (!integer) {
            rc = kQwiDomain;
            break;
          }
          QwiGridCell* spec = AllocateCellSpec(row, col);
          if (!spec) {
            rc = kQwiNoMemory;
            break;
          }
          const int32_t n = d.integer;
          switch (number) {
            case 139: spec->not_selectable = n == 0; break;
            case 144: spec->text_colour = n; break;
            case 145: spec->back_colour = n; break;
            case 149: spec->font_style = n; break;
            case 155: spec->unprotected = n == 0; break;
            default: spec->alignment = n == -1 ? 0 : n; break;  // 161 "textalign"
          }
          redraw |= number != 139 && number != 155;
        }
      }
    }
  if (redraw) g->Refresh();
  return rc;
}

int QwiGrid::CurrentCell(_QwiProperty number, uint8_t* result, int32_t space) {
  const int row = grid()->Row, col = grid()->Col;
  if (row < 0 || col < 0) return put_image(empty_text_image(), result, space);
  return put_image(read_cell(*this, number, row, col), result, space);
}

// --- Editing ---------------------------------------------------------------------------

void QwiGrid::OnCellSelectHandler(TObject*, int col, int row, bool& allowed) {
  if (const QwiGridCell* spec = grid()->CellSpec(row, col); spec && spec->not_selectable) {
    allowed = false;
    return;
  }
  CheckUserEvent(40, AplRow(row), AplCol(col), 0, 0);
}

// A valid number is edited in full precision whatever its display format.
void QwiGrid::OnGetEditTextHandler(TObject*, int col, int row, AnsiString& text) {
  const QwiGridCell* spec = grid()->CellSpec(row, col);
  if (!spec || spec->kind != 1 || !spec->valid) {
    text = grid()->Cells[col][row];
    return;
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.15g", spec->value);
  std::string printed(buffer);
  if (DecimalSeparator != '.')
    if (size_t dot = printed.find('.'); dot != std::string::npos) printed[dot] = DecimalSeparator;
  text = AnsiString(std::string_view(printed));
}

void QwiGrid::OnEditChangedHandler(TObject*, int col, int row, AnsiString text) {
  int32_t ok = 1;
  if (QwiGridCell* spec = grid()->CellSpec(row, col); spec && spec->kind == 1) {
    try {
      const double v = text.ToDouble();
      spec->valid = 1;
      spec->value = v;
      grid()->Cells[col][row] = formatted(*spec, v);
    } catch (int) {
      spec->valid = 0;
      ok = 0;
    }
  }
  CheckUserEvent(23, AplRow(row), AplCol(col), ok, 0);
}

}  // namespace zolt
