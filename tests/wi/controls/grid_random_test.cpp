// The Grid object in a bounded random loop: per-cell reads and writes in
// every argument form (rows and columns in and beyond the grid, headings,
// data of every shape and kind), the grid-wide properties, inserting and
// deleting rows and columns, the editor and clicks. No crash and no leak
// (the sanitizer build checks); after each run every cell reads back in the
// grid's shape and the records agree with the "valid" and "value" reads.
// Sizes stay small, so the loop's memory is bounded; the seeds are fixed.
#include <random>

#include "forms/edit.h"
#include "host/translate.h"
#include "host/value_view.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_grid.h"

namespace zolt::test {
namespace {

class GridRandom : public ControlFixture {
 protected:
  std::mt19937 rng;
  QwiWindow* form = nullptr;
  QwiGrid* g = nullptr;
  int below(int n) { return int(rng() % uint32_t(n)); }

  // A row or column number near the grid's range: headings, 0, beyond.
  int32_t line(bool columns) {
    const int data = columns ? g->DataCols() : g->DataRows();
    const int heads = columns ? g->grid()->FixedCols : g->grid()->FixedRows;
    return below(data + heads + 3) - heads - 1;
  }
  Image lines(bool columns) {
    switch (below(4)) {
      case 0: return I(line(columns));
      case 1: return M(1, 2, {line(columns), line(columns)});
      case 2: return text("x");
      default: {
        std::vector<int32_t> v(size_t(below(5)));
        for (int32_t& k : v) k = line(columns);
        // A column of numbers at times: refused as a matrix of many rows.
        return below(8) == 0 ? integer_matrix_image(uint32_t(v.size()), 1, v)
                             : integer_matrix_image(1, uint32_t(v.size()), v);
      }
    }
  }
  Image scalar() {
    switch (below(6)) {
      case 0: return I(below(40) - 5);
      case 1: return F(below(2000) / 7.0 - 100);
      case 2: return F(below(100) + 0.9999999);
      case 3: return text(std::string(size_t(below(6)), "ab1.e-\r"[below(7)]));
      case 4: return float_image({});
      default: return text("0.00");
    }
  }
  Image data(int rows, int cols) {
    switch (below(6)) {
      case 0: return scalar();
      case 1: {
        std::vector<Image> items;
        for (int i = 0; i < rows * cols && i < 40; ++i) items.push_back(scalar());
        return nested_image(items, {uint32_t(rows), uint32_t(items.size() / std::max(rows, 1))});
      }
      case 2: {
        std::vector<double> v(size_t(std::min(rows * cols, 40)));
        for (double& x : v) x = below(1000) / 8.0;
        return float_matrix_image(uint32_t(rows), uint32_t(v.size() / std::max(rows, 1)), v);
      }
      case 3: return nested_image({scalar()}, {});
      case 4: return List({scalar(), scalar()});
      default: return text_matrix_image(1, 3, typed("xyz"));
    }
  }
  Image cell_argument(bool write) {
    if (below(5) == 0) return write ? V({line(false), line(true), below(50)}) : V({line(false), line(true)});
    Image rows = lines(false), cols = lines(true);
    const ValueView r(rows.data()), c(cols.data());
    std::vector<Image> items{rows, cols};
    if (write) items.push_back(data(int(r.count()), int(c.count())));
    if (below(20) == 0) items.push_back(I(1));
    return List(items);
  }

  void step() {
    constexpr int32_t kCellProperties[] = {0, 2, 139, 144, 145, 149, 150, 155, 161, 162};
    constexpr int32_t kGridProperties[] = {7,   12,  13,  14,  104, 138, 140, 141, 142, 143, 146, 147, 148,
                                           151, 152, 153, 154, 156, 157, 158, 159, 160, 163, 165};
    switch (below(12)) {
      case 0:
      case 1:
      case 2: {
        const int32_t n = kCellProperties[below(std::size(kCellProperties))];
        const Image v = cell_argument(below(2));
        g->SetProperty(n, v.data());
        break;
      }
      case 3: {
        const int32_t n = kGridProperties[below(std::size(kGridProperties))];
        Image v;
        switch (n) {
          case 147:
          case 158: v = I(below(14) - 1); break;
          case 152:
          case 153: v = I(below(4) - 1); break;
          case 146:
          case 157: v = below(2) ? V({line(n == 146), 0}) : List({V({line(n == 146)}), I(below(90))}); break;
          default: v = below(2) ? V({line(false), line(true), below(4), below(4)}) : I(below(5000) - 10);
        }
        g->SetProperty(n, v.data());
        break;
      }
      case 4: g->GetProperty(kGridProperties[below(std::size(kGridProperties))], buffer.data(),
                             below(6) ? int32_t(buffer.size()) : 12 + below(40));
        break;
      case 5: {
        const int32_t methods[] = {305, 308, 330, 331};
        const int32_t m = methods[below(4)];
        const bool columns = m == 330 || m == 331;
        const bool grows = m == 308 || m == 331;
        if (grows && (columns ? g->DataCols() > 16 : g->DataRows() > 40)) break;
        const Image v = below(3) ? V({line(columns), line(columns)}) : I(line(columns));
        g->SetProperty(m, v.data());
        break;
      }
      case 6: {
        const Image v = V({below(300), below(420)});
        g->SetProperty(332, v.data());
        break;
      }
      case 7: {  // the editor, typed into and ended or cancelled
        g->GetProperty(329, buffer.data(), int32_t(buffer.size()));
        MStringGrid* c = g->grid();
        if (c->EditorMode) {
          c->GetEditor()->SetDescriptor(below(2) ? "12.5" : "x1");
          if (below(3)) {
            c->EndTextEdit();
          } else {
            c->EditorMode = false;
          }
        }
        break;
      }
      case 8:
        host.Click(form->form()->GetMacWindow(), MakePoint(int16_t(below(400)), int16_t(below(280))));
        Run();
        break;
      case 9:
        if (below(4) == 0) form_pixels(form);
        break;
      case 10: {
        const int32_t event = std::array{14, 23, 40, 45, 46, 47, 48}[size_t(below(7))];
        if (g->AddCallback(event, text("X").data()) == 0) g->HookCallback(event);
        break;
      }
      default: drain();
    }
  }
};

TEST_F(GridRandom, PropertiesAndMethodsAtRandom) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    rng.seed(seed);
    form = open_form("F", 300, 420);
    ASSERT_EQ(make("F.G", "Grid", {text("where"), V({10, 10, 250, 380})}), 0);
    g = dynamic_cast<QwiGrid*>(find("F.G"));
    ASSERT_NE(g, nullptr);
    for (int i = 0; i < 3000; ++i) step();
    // Every cell reads back; a numeric record reads its value or the
    // conversion error value by its valid flag.
    MStringGrid* c = g->grid();
    const int rows = c->RowCount, cols = c->ColCount;
    for (int r = 0; r < rows; ++r)
      for (int k = 0; k < cols; ++k) {
        const Image arg = V({g->AplRow(r), g->AplCol(k)});
        ASSERT_EQ(g->SetProperty(2, arg.data()), 0) << seed;
        const uint8_t* item0 = item(sys.pending_result.data(), 0);
        if (const QwiGridCell* spec = c->CellSpec(r, k); spec && spec->kind == 1) {
          ASSERT_EQ(item0[8], img::kFloat);
          double x;
          std::memcpy(&x, item0 + 12, 8);
          EXPECT_EQ(x, spec->valid ? spec->value : g->conversion_error_value);
        } else {
          EXPECT_EQ(item0[8], img::kChar);
        }
      }
    drain();
    form->DeleteYourself();
  }
}

}  // namespace
}  // namespace zolt::test

namespace zolt::test {
namespace {

// A request that writes many cells stores their texts and redraws the grid
// once; the same writes made one cell per request (each redrawing) must
// leave the same pixels in their windows, over random blocks, properties
// and data.
class GridBatch : public ControlFixture {
 protected:
  // The characters of a text value (internal code).
  static Text typed_text_of(const Image& v) {
    const ValueView t(v.data());
    return Text(t.data(), t.data() + t.count());
  }
  std::mt19937 rng{7};
  int below(int n) { return int(rng() % uint32_t(n)); }
  Image item(int32_t property) {
    switch (property) {
      case 0: return text(std::string(size_t(1 + below(4)), "ab1x"[below(4)]));
      case 150: return text(below(2) ? "0.00" : "#,##0");
      case 2: return below(3) ? F(below(100000) / 16.0) : text("t" + std::to_string(below(9)));
      case 161: return I(std::array{9, 10, 12, 17, 34, 36, -1}[size_t(below(7))]);
      case 149: return I(below(16));
      default: return I(int32_t(rng() & 0xFFFFFF));  // colours
    }
  }
};

TEST_F(GridBatch, ManyCellsInOneRequestDrawAsOneCellPerRequest) {
  // Grids that need no scroll bars, which an inactive form draws otherwise.
  QwiWindow* forms[2] = {open_form("A", 220, 360), open_form("B", 220, 360)};
  QwiGrid* grids[2];
  for (int k = 0; k < 2; ++k) {
    const std::string name = std::string(1, "AB"[k]) + ".G";
    ASSERT_EQ(make(name, "Grid", {text("where"), V({5, 5, 200, 340}), text("rows"), I(6), text("cols"), I(4)}), 0);
    grids[k] = dynamic_cast<QwiGrid*>(find(name));
  }
  constexpr int32_t kProperties[] = {0, 2, 144, 145, 149, 150, 161};
  for (int step = 0; step < 60; ++step) {
    const int32_t property = kProperties[below(std::size(kProperties))];
    const int r0 = 1 + below(6), c0 = 1 + below(4);
    const int rows = 1 + below(7 - r0), cols = 1 + below(5 - c0);
    std::vector<int32_t> rn, cn;
    for (int i = 0; i < rows; ++i) rn.push_back(r0 + i);
    for (int j = 0; j < cols; ++j) cn.push_back(c0 + j);
    std::vector<Image> items;
    for (int i = 0; i < rows * cols; ++i) items.push_back(item(property));
    const Image block = List({integer_matrix_image(1, uint32_t(rows), rn), integer_matrix_image(1, uint32_t(cols), cn),
                              nested_image(items, {uint32_t(rows), uint32_t(cols)})});
    ASSERT_EQ(grids[0]->SetProperty(property, block.data()), 0) << step;
    // Texts through the string grid's Cells, which draw each cell; the
    // rest one cell per request.
    for (int i = 0; i < rows; ++i)
      for (int j = 0; j < cols; ++j) {
        const Image& v = items[size_t(i * cols + j)];
        if (property == 0) {
          std::string font;
          for (uint8_t c : typed_text_of(v)) font.push_back(char(fontout(c)));
          grids[1]->grid()->Cells[c0 + j][r0 + i] = AnsiString(std::string_view(font));
          continue;
        }
        const Image one = List({I(rn[size_t(i)]), I(cn[size_t(j)]), List({v})});
        ASSERT_EQ(grids[1]->SetProperty(property, one.data()), 0) << step;
      }
    // What the windows show after their updates (not a fresh drawing).
    if (step % 6 == 5) {
      Run();
      ASSERT_EQ(forms[0]->form()->GetMacWindow()->port().pixmap.pixels,
                forms[1]->form()->GetMacWindow()->port().pixmap.pixels)
          << "step " << step;
    }
  }
}

}  // namespace
}  // namespace zolt::test
