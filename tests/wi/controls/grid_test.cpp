// The Grid object: cell values in every form of argument and data, number
// formats and editing, heading rows and columns, the grid-wide options and
// their bits, the current cell and the selection, inserting and deleting
// rows and columns with their records, pointtocell, the events, and the
// drawing offsets of one- and three-line cells.
#include <cstdio>
#include <map>

#include "forms/edit.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_grid.h"

namespace zolt::test {
namespace {

Image FloatVector(std::initializer_list<double> v) { return float_image(v); }
Image FloatMatrix(uint32_t r, uint32_t c, const std::vector<double>& v) { return float_matrix_image(r, c, v); }
Image CharMatrix(uint32_t r, uint32_t c, const std::string& s) { return text_matrix_image(r, c, typed(s)); }
// A text enclosed: one text for every cell of a block.
Image Enclosed(Image item) { return nested_image({std::move(item)}, {}); }
Image CharScalar(char ch) {
  Image s(16, 0);
  img::wr32(s.data() + 4, 16);
  s[8] = img::kChar;
  s[12] = typed(std::string(1, ch))[0];
  return s;
}

class Grid : public ControlFixture {
 protected:
  QwiWindow* form = nullptr;
  QwiGrid* g = nullptr;
  MStringGrid* control() const { return g->grid(); }

  void make_grid(int rows = 4, int cols = 4) {
    form = open_form("F", 300, 420);
    ASSERT_EQ(make("F.G", "Grid", {text("where"), V({10, 10, 250, 380})}), 0);
    g = dynamic_cast<QwiGrid*>(find("F.G"));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(set(g, "rows", I(rows)), 0);
    ASSERT_EQ(set(g, "cols", I(cols)), 0);
  }
  // A per-cell request with rows, cols and optionally data (nested form).
  static Image cells(Image rows, Image cols) { return List({std::move(rows), std::move(cols)}); }
  static Image cells(Image rows, Image cols, Image data) {
    return List({std::move(rows), std::move(cols), std::move(data)});
  }
  // The items of a per-cell read as "t:text", "i:n" or "f:x", after the
  // result's shape.
  std::vector<std::string> read(const std::string& property, const Image& arg) {
    std::vector<std::string> out;
    sys.pending_result.clear();
    const int rc = set(g, property, arg);
    if (rc) return {"error " + std::to_string(rc)};
    const uint8_t* r = sys.pending_result.data();
    const auto s = shape(r);
    std::string dims;
    for (uint32_t d : s) dims += std::to_string(d) + " ";
    out.push_back(dims);
    for (uint32_t i = 0; i < s[0] * s[1]; ++i) {
      const uint8_t* it = item(r, i);
      char buf[64];
      switch (it[8]) {
        case img::kChar: out.push_back("t:" + chars(it)); break;
        case img::kInt: out.push_back("i:" + std::to_string(ints(it)[0])); break;
        default: {
          double x;
          std::memcpy(&x, it + 12 + img::rd16(it + 10), 8);
          std::snprintf(buf, sizeof buf, "f:%.10g", x);
          out.push_back(buf);
        }
      }
    }
    return out;
  }
  std::string one(const std::string& property, int row, int col) {
    auto r = read(property, cells(I(row), I(col)));
    return r.size() == 2 ? r[1] : r[0];
  }
  const char* cell_text(int row, int col) { return control()->Cells[col][row].operator const AnsiString&().c_str(); }
};

using Strings = std::vector<std::string>;

TEST_F(Grid, ANewGridEditsAndTabsWithoutRangeSelection) {
  make_grid();
  EXPECT_EQ(g->class_number, 36);
  EXPECT_EQ(int(control()->Options), 0x2C8F);
  EXPECT_EQ(get(g, "conversionerrorvalue"), 0);
  EXPECT_EQ(got_floats(), std::vector<double>{-1.7e308});
  EXPECT_EQ(read_int(g, "autoeditstart"), 3);
  EXPECT_EQ(read_int(g, "headrows"), 1);
  EXPECT_EQ(read_int(g, "headcols"), 1);
  // The lists: "protect" works without being listed; three names answer
  // NONCE ERROR on both roads.
  const auto props = list(g, "properties");
  for (const char* p : {"activecell", "colorhead", "firstvisible", "valid", "view"})
    EXPECT_NE(std::find(props.begin(), props.end(), p), props.end()) << p;
  for (const char* p : {"protect", "number", "scrollmode", "selectionmode"}) {
    EXPECT_EQ(std::find(props.begin(), props.end(), p), props.end()) << p;
  }
  for (const char* p : {"number", "scrollmode", "selectionmode"}) {
    EXPECT_EQ(get(g, p), kQwiNonce) << p;
    EXPECT_EQ(set(g, p, I(1)), kQwiNonce) << p;
  }
  const auto methods = list(g, "methods");
  for (const char* m : {"deleterows", "insertrows", "editstart", "deletecols", "insertcols", "pointtocell"})
    EXPECT_NE(std::find(methods.begin(), methods.end(), m), methods.end()) << m;
  EXPECT_EQ(Validity(g).events, (std::set<int32_t>{1, 2, 3, 4, 7, 8, 10, 14, 15, 20, 23, 24, 25, 26, 27, 28, 29, 30,
                                                   31, 32, 33, 34, 35, 36, 40, 45, 46, 47, 48}));
  // The per-cell properties need their cells; read bare they are refused.
  for (const char* p : {"allowselection", "colortext", "colorback", "colsize", "fontstyle", "format", "protect",
                        "rowsize", "textalign", "valid"})
    EXPECT_EQ(get(g, p), kQwiDomain) << p;
}

TEST_F(Grid, CellValuesInEveryFormOfData) {
  make_grid();
  // A floating matrix: four numeric cells, shown by the empty format.
  ASSERT_EQ(set(g, "value", cells(V({1, 2}), V({1, 2}), FloatMatrix(2, 2, {1.5, 2, 3, 4}))), 0);
  EXPECT_EQ(read("value", cells(V({1, 2}), V({1, 2}))), (Strings{"2 2 ", "f:1.5", "f:2", "f:3", "f:4"}));
  EXPECT_EQ(read("text", cells(V({1, 2}), V({1, 2}))), (Strings{"2 2 ", "t:1.5", "t:2", "t:3", "t:4"}));
  EXPECT_EQ(one("valid", 1, 1), "i:1");
  EXPECT_EQ(one("textalign", 1, 1), "i:10");
  // A text vector is one text, however many cells; a text matrix is
  // divided; a text scalar is one character.
  ASSERT_EQ(set(g, "text", cells(I(3), V({1, 2, 3}), text("abc"))), 0);
  EXPECT_EQ(read("text", cells(I(3), V({1, 2, 3}))), (Strings{"1 3 ", "t:abc", "t:abc", "t:abc"}));
  ASSERT_EQ(set(g, "text", cells(I(3), V({1, 2, 3}), CharMatrix(1, 3, "xyz"))), 0);
  EXPECT_EQ(read("text", cells(I(3), V({1, 2, 3}))), (Strings{"1 3 ", "t:x", "t:y", "t:z"}));
  ASSERT_EQ(set(g, "text", cells(I(4), V({1, 2}), CharScalar('q'))), 0);
  EXPECT_EQ(read("text", cells(I(4), V({1, 2}))), (Strings{"1 2 ", "t:q", "t:q"}));
  // Nested data: numbers, texts, one-row text matrices.
  ASSERT_EQ(set(g, "value", cells(V({3, 4}), I(4), List({FloatVector({2.5}), text("no")}))), 0);
  EXPECT_EQ(read("value", cells(V({3, 4}), I(4))), (Strings{"2 1 ", "f:2.5", "t:no"}));
  ASSERT_EQ(set(g, "text", cells(I(4), I(4), List({CharMatrix(1, 2, "ab")}))), 0);
  EXPECT_EQ(one("text", 4, 4), "t:ab");
  // Numbers near a whole number count as that integer.
  ASSERT_EQ(set(g, "colortext", cells(I(1), I(1), List({FloatVector({2.9999999})}))), 0);
  EXPECT_EQ(one("colortext", 1, 1), "i:3");
  ASSERT_EQ(set(g, "colortext", cells(I(1), I(2), FloatVector({-4.0000001}))), 0);
  EXPECT_EQ(one("colortext", 1, 2), "i:-4");
  // The simple form's number as the vector holds it.
  EXPECT_EQ(set(g, "colortext", FloatVector({1, 1, 2.5})), kQwiDomain);
  ASSERT_EQ(set(g, "value", FloatVector({1, 1, 3})), 0);
  EXPECT_EQ(read("value", FloatVector({1, 1})), (Strings{"1 1 ", "f:3"}));
  ASSERT_EQ(set(g, "fontstyle", V({2, 2, 1})), 0);
  EXPECT_EQ(one("fontstyle", 2, 2), "i:1");
  // Text back into a numeric cell makes it a text cell again.
  ASSERT_EQ(set(g, "value", cells(I(1), I(1), text("hello"))), 0);
  EXPECT_EQ(one("valid", 1, 1), "i:1");
  EXPECT_EQ(one("value", 1, 1), "t:hello");
  EXPECT_EQ(one("textalign", 1, 1), "i:9");
}

TEST_F(Grid, BadArgumentsAndDataAnswerTheirErrorsBeforeTouchingCells) {
  make_grid();
  ASSERT_EQ(set(g, "headrows", I(1)), 0);
  struct Case {
    const char* what;
    const char* property;
    Image arg;
    int answer;
  } cases[] = {
      {"row 0", "value", V({0, 1}), 32},
      {"heading row -1", "text", V({-1, 1}), 0},
      {"beyond the headings", "text", V({-2, 1}), 32},
      {"beyond the last row", "text", V({5, 1}), 32},
      {"beyond the last column", "text", cells(I(1), V({1, 5})), 32},
      {"non-integral row", "text", cells(FloatVector({1.5}), I(1)), kQwiDomain},
      {"one item", "text", List({I(1)}), kQwiLength},
      {"four items", "text", V({1, 1, 1, 1}), kQwiLength},
      {"a scalar", "text", I(1), kQwiRank},
      {"a matrix", "text", M(1, 2, {1, 1}), kQwiRank},
      {"a text vector", "text", text("ab"), kQwiDomain},
      {"text rows", "text", cells(text("a"), I(1)), kQwiDomain},
      {"two-row matrix of rows", "text", cells(M(2, 1, {1, 2}), I(1)), kQwiRank},
      {"one-row matrix of rows", "text", cells(M(1, 2, {1, 2}), I(1)), 0},
      {"vector data of the wrong length", "text", cells(I(1), V({1, 2}), List({text("a"), text("b"), text("c")})),
       kQwiLength},
      {"a text vector on two cells", "text", cells(I(1), V({1, 2}), text("abc")), kQwiLength},
      {"vector data over a block", "value", cells(V({1, 2}), V({1, 2}), V({1, 2})), kQwiLength},
      {"matrix data of another shape", "value", cells(V({1, 2}), V({1, 2}), M(2, 1, {1, 2})), kQwiLength},
      {"a number as text", "text", cells(I(1), I(1), I(5)), kQwiDomain},
      {"text as a colour", "colortext", cells(I(1), I(1), text("red")), kQwiDomain},
      {"a fraction as a colour", "colorback", cells(I(1), I(1), FloatVector({2.5})), kQwiDomain},
      {"a number as a format", "format", cells(I(1), I(1), I(2)), kQwiDomain},
      {"valid is not writable", "valid", cells(I(1), I(1), I(1)), kQwiDomain},
      {"a nested item of nested data", "text", cells(I(1), I(1), List({List({text("a"), text("b")})})),
       kQwiRank},
      {"an integer item of two numbers", "value", cells(I(1), I(1), List({V({1, 2})})), kQwiDomain},
      {"a floating item of two numbers", "value", cells(I(1), I(1), List({FloatVector({1.5, 2})})), kQwiLength},
      {"a two-row text item", "text", cells(I(1), I(1), List({CharMatrix(2, 1, "ab")})), kQwiRank},
  };
  for (const Case& c : cases) EXPECT_EQ(set(g, c.property, c.arg), c.answer) << c.what;
  // A bad column after good rows: nothing written.
  ASSERT_EQ(set(g, "text", cells(V({1, 2}), I(1), text("z"))), kQwiLength);
  EXPECT_STREQ(cell_text(1, 1), "");
  // The first bad item stops the write; the cells before it keep theirs.
  EXPECT_EQ(set(g, "text", cells(I(1), V({1, 2}), List({text("a"), I(2)}))), kQwiDomain);
  EXPECT_EQ(one("text", 1, 1), "t:a");
  EXPECT_EQ(one("text", 1, 2), "t:");
}

TEST_F(Grid, FormatsGoThroughFormatFloatAndEditingConvertsTheTypedText) {
  make_grid();
  // A format on a cell that never had a value: numeric, not valid, text kept.
  ASSERT_EQ(set(g, "text", cells(I(1), I(1), text("kept"))), 0);
  ASSERT_EQ(set(g, "format", cells(I(1), I(1), text("0.00"))), 0);
  EXPECT_EQ(one("text", 1, 1), "t:kept");
  EXPECT_EQ(one("valid", 1, 1), "i:0");
  EXPECT_EQ(one("value", 1, 1), "f:-1.7e+308");
  EXPECT_EQ(one("textalign", 1, 1), "i:10");
  ASSERT_EQ(set(g, "conversionerrorvalue", F(-1)), 0);
  EXPECT_EQ(one("value", 1, 1), "f:-1");
  EXPECT_EQ(set(g, "conversionerrorvalue", V({1, 2})), kQwiLength);
  // A value is shown by the format; a new format shows it again.
  ASSERT_EQ(set(g, "value", cells(I(1), I(1), F(1234.5))), 0);
  EXPECT_EQ(one("text", 1, 1), "t:1234.50");
  ASSERT_EQ(set(g, "format", cells(I(1), I(1), text("0,000.0"))), 0);
  EXPECT_EQ(one("text", 1, 1), "t:1,234.5");
  EXPECT_EQ(one("format", 1, 1), "t:0,000.0");
  // A format is never a printf format.
  ASSERT_EQ(set(g, "format", cells(I(1), I(1), text("%s%n%x"))), 0);
  EXPECT_EQ(one("valid", 1, 1), "i:1");
  EXPECT_EQ(one("value", 1, 1), "f:1234.5");

  // Editing: the editor gets the value at full precision.
  ASSERT_EQ(set(g, "value", cells(I(2), I(2), F(1.0 / 3))), 0);
  ASSERT_EQ(set(g, "format", cells(I(2), I(2), text("0.0"))), 0);
  EXPECT_EQ(one("text", 2, 2), "t:0.3");
  ASSERT_EQ(g->AddCallback(23, text("X").data()), 0);
  ASSERT_EQ(set(g, "activecell", V({2, 2})), 0);
  control()->EditorMode = true;
  ASSERT_TRUE(control()->EditorMode);
  EXPECT_EQ(std::string(control()->GetEditor()->GetDescriptor()), "0.333333333333333");
  control()->GetEditor()->SetDescriptor("1e3");
  control()->EndTextEdit();
  EXPECT_EQ(one("value", 2, 2), "f:1000");
  EXPECT_EQ(one("text", 2, 2), "t:1000.0");
  ASSERT_EQ(sys.Count(), 1);
  EXPECT_EQ(sys.Queued(0).event, 23);
  EXPECT_EQ(std::vector<int32_t>(sys.Queued(0).args, sys.Queued(0).args + 4), (std::vector<int32_t>{2, 2, 1, 0}));
  drain();
  // Text that is no number stays as typed; the cell is not valid.
  control()->EditorMode = true;
  control()->GetEditor()->SetDescriptor("abc");
  control()->EndTextEdit();
  EXPECT_EQ(one("text", 2, 2), "t:abc");
  EXPECT_EQ(one("valid", 2, 2), "i:0");
  EXPECT_EQ(one("value", 2, 2), "f:-1");
  ASSERT_EQ(sys.Count(), 1);
  EXPECT_EQ(std::vector<int32_t>(sys.Queued(0).args, sys.Queued(0).args + 4), (std::vector<int32_t>{2, 2, 0, 0}));
  drain();
  // No infinity of either sign, written or reached by overflow, is a value.
  for (const char* typed : {"inf", "-inf", "Infinity", "-INFINITY", "1e400", "-1e400", "-nan"}) {
    ASSERT_EQ(set(g, "value", cells(I(2), I(2), F(5))), 0);
    control()->EditorMode = true;
    control()->GetEditor()->SetDescriptor(typed);
    control()->EndTextEdit();
    EXPECT_EQ(one("valid", 2, 2), "i:0") << typed;
    EXPECT_EQ(one("value", 2, 2), "f:-1") << typed;
    ASSERT_EQ(sys.Count(), 1) << typed;
    EXPECT_EQ(sys.Queued(0).args[2], 0) << typed;
    drain();
  }
  // A text cell takes anything.
  ASSERT_EQ(set(g, "activecell", V({3, 1})), 0);
  ASSERT_EQ(get(g, "editstart"), 0);
  control()->GetEditor()->SetDescriptor("words");
  control()->EndTextEdit();
  EXPECT_EQ(one("text", 3, 1), "t:words");
  ASSERT_EQ(sys.Count(), 1);
  EXPECT_EQ(std::vector<int32_t>(sys.Queued(0).args, sys.Queued(0).args + 4), (std::vector<int32_t>{3, 1, 1, 0}));
  // The current cell read bare.
  ASSERT_EQ(get(g, "text"), 0);
  EXPECT_EQ(got_text(), "words");
}

TEST_F(Grid, ACellThatMayNotBeSelectedIgnoresClicksSilently) {
  make_grid();
  ASSERT_EQ(g->AddCallback(40, text("X").data()), 0);
  ASSERT_EQ(set(g, "allowselection", cells(I(2), I(2), I(0))), 0);
  EXPECT_EQ(one("allowselection", 2, 2), "i:0");
  EXPECT_EQ(one("allowselection", 1, 1), "i:1");
  ASSERT_EQ(set(g, "activecell", V({1, 1})), 0);
  control()->Options = control()->Options & ~0x2000;  // no editor on the click
  Rect frame;
  control()->CalcPortFrameRect(frame);
  auto centre_of = [&](int row, int col) {
    int32_t l, t, r, b;
    control()->GetImageCellBounds(STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1), l, t, r, b);
    return MakePoint(int16_t(frame.left + (l + r) / 2), int16_t(frame.top + (t + b) / 2));
  };
  host.Click(form->form()->GetMacWindow(), centre_of(2, 2));
  Run();
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(read_int(g, "row"), 1);
  host.Click(form->form()->GetMacWindow(), centre_of(3, 2));
  Run();
  ASSERT_EQ(sys.Count(), 1);
  EXPECT_EQ(sys.Queued(0).event, 40);
  EXPECT_EQ(std::vector<int32_t>(sys.Queued(0).args, sys.Queued(0).args + 4), (std::vector<int32_t>{3, 2, 0, 0}));
  EXPECT_EQ(get(g, "activecell"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{3, 2}));
  // Protection is recorded and reported only.
  ASSERT_EQ(set(g, "protect", cells(I(1), I(1), I(0))), 0);
  EXPECT_EQ(one("protect", 1, 1), "i:0");
  EXPECT_EQ(one("protect", 1, 2), "i:1");
}

TEST_F(Grid, HeadingsKeepTheDataCountsAndTakeNegativeNumbers) {
  make_grid(3, 3);
  ASSERT_EQ(set(g, "headrows", I(1)), 0);
  ASSERT_EQ(set(g, "rows", I(10)), 0);
  EXPECT_EQ(int(control()->RowCount), 11);
  ASSERT_EQ(set(g, "headrows", I(2)), 0);
  EXPECT_EQ(read_int(g, "rows"), 10);
  EXPECT_EQ(int(control()->RowCount), 12);
  ASSERT_EQ(set(g, "headcols", I(0)), 0);
  EXPECT_EQ(read_int(g, "cols"), 3);
  EXPECT_EQ(set(g, "rows", I(-1)), kQwiDomain);
  EXPECT_EQ(set(g, "headcols", I(-1)), kQwiDomain);
  // -1 is the heading next to the data, -2 the one above.
  ASSERT_EQ(set(g, "text", cells(V({-2, -1, 1}), I(1), List({text("top"), text("next"), text("data")}))), 0);
  EXPECT_STREQ(cell_text(0, 0), "top");
  EXPECT_STREQ(cell_text(1, 0), "next");
  EXPECT_STREQ(cell_text(2, 0), "data");
  EXPECT_EQ(one("textalign", -1, 1), "i:36");
  EXPECT_EQ(set(g, "text", V({-3, 1})), 32);
  EXPECT_EQ(set(g, "text", V({1, -1})), 32);
}

// Without data rows or columns only headings show, yet the first data row
// and column in view are still the first: 1 1, with or without headings.
TEST_F(Grid, AGridWithoutDataReadsItsFirstVisibleCellAsTheFirst) {
  make_grid(0, 0);
  for (int heads : {0, 1, 2}) {
    ASSERT_EQ(set(g, "headrows", I(heads)), 0);
    ASSERT_EQ(set(g, "headcols", I(heads)), 0);
    EXPECT_EQ(get(g, "firstvisible"), 0);
    EXPECT_EQ(got_ints(), (std::vector<int32_t>{1, 1})) << heads;
    EXPECT_EQ(get(g, "view"), 0);
    const std::vector<int32_t> view = got_ints();
    ASSERT_EQ(view.size(), 4u);
    EXPECT_EQ(view[0], 1);
    EXPECT_EQ(view[1], 1);
  }
  // With data the first row in view reads as before.
  ASSERT_EQ(set(g, "rows", I(3)), 0);
  ASSERT_EQ(set(g, "cols", I(3)), 0);
  EXPECT_EQ(get(g, "firstvisible"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{1, 1}));
}

TEST_F(Grid, OptionsStyleBorderStyleAndAutoEditStartBits) {
  make_grid();
  struct Case {
    int set, reads;
  } edits[] = {{1, 3}, {2, 2}, {0, 0}, {3, 3}};
  for (const Case& c : edits) {
    ASSERT_EQ(set(g, "autoeditstart", I(c.set)), 0);
    EXPECT_EQ(read_int(g, "autoeditstart"), c.reads) << c.set;
  }
  // Horizontal lines between heading cells and between data cells.
  ASSERT_EQ(set(g, "borderstyle", I(5)), 0);
  EXPECT_EQ(int(control()->Options) & 0xF, 0x2 | 0x8);
  EXPECT_FALSE(control()->Ctl3D);
  EXPECT_EQ(read_int(g, "borderstyle"), 5);
  ASSERT_EQ(set(g, "borderstyle", I(31)), 0);
  EXPECT_EQ(read_int(g, "borderstyle"), 31);
  // Style: the option bits, the bars and whether they stay.
  for (int style : {0, 1, 2 | 4, 16, 64, 16 | 64 | 4096, 128 | 256 | 512 | 1024 | 2048, 64 | 4096}) {
    ASSERT_EQ(set(g, "style", I(style)), 0);
    EXPECT_EQ(read_int(g, "style"), style) << style;
  }
  ASSERT_EQ(set(g, "style", I(1)), 0);
  EXPECT_EQ(int(control()->Options) & 0x10, 0x10);
  // Grid lines, border, heading colour.
  ASSERT_EQ(set(g, "gridlines", I(0)), 0);
  EXPECT_EQ(read_int(g, "gridlines"), 0);
  EXPECT_EQ(set(g, "gridlines", I(2)), kQwiDomain);
  ASSERT_EQ(set(g, "border", I(0)), 0);
  EXPECT_EQ(read_int(g, "border"), 0);
  ASSERT_EQ(set(g, "colorhead", V({255, 0, 0})), 0);
  EXPECT_EQ(read_int(g, "colourhead"), 0x0000FF);
  ASSERT_EQ(set(g, "colorhead", I(-2)), 0);
  EXPECT_EQ(read_int(g, "colorhead"), 0xC0C0C0);
  ASSERT_EQ(set(g, "colour", V({0, 0, 255, 0, 255, 0})), 0);
  ASSERT_EQ(set(g, "colorhead", I(-1)), 0);
  EXPECT_EQ(read_int(g, "colorhead"), 0x00FF00);
  EXPECT_EQ(text_colour(g), 0xFF0000u);
}

TEST_F(Grid, CurrentCellSelectionAndScrolling) {
  make_grid(20, 10);
  ASSERT_EQ(set(g, "activecell", V({3, 4})), 0);
  EXPECT_EQ(read_int(g, "row"), 3);
  EXPECT_EQ(read_int(g, "col"), 4);
  ASSERT_EQ(set(g, "row", I(5)), 0);
  ASSERT_EQ(set(g, "col", I(6)), 0);
  EXPECT_EQ(get(g, "activecell"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{5, 6}));
  struct Case {
    const char* property;
    Image value;
    int answer;
  } refused[] = {{"activecell", V({0, 1}), kQwiDomain}, {"activecell", V({21, 1}), kQwiDomain},
                 {"activecell", V({1}), kQwiLength},    {"row", I(21), kQwiDomain},
                 {"col", I(0), kQwiDomain},             {"firstvisible", V({1, 11}), kQwiDomain},
                 {"view", V({1, 2, 3}), kQwiLength},    {"selection", V({2, 2, 3}), kQwiLength},
                 {"selection", V({2, 2, -1, 1}), kQwiDomain}, {"selection", V({0, 1, 1, 1}), kQwiDomain},
                 // The whole block must lie in the data.
                 {"selection", V({19, 1, 3, 1}), kQwiDomain}, {"selection", V({1, 9, 1, 3}), kQwiDomain}};
  for (const Case& c : refused) EXPECT_EQ(set(g, c.property, c.value), c.answer) << c.property;
  ASSERT_EQ(set(g, "selection", V({2, 2, 3, 1})), 0);
  const TGridRect s = control()->Selection;
  EXPECT_EQ(s, (TGridRect{2, 2, 4, 2}));
  EXPECT_EQ(get(g, "selection"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{2, 2, 3, 1}));
  ASSERT_EQ(set(g, "selection", V({18, 9, 3, 2})), 0);
  EXPECT_EQ(get(g, "selection"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{18, 9, 3, 2}));
  // Scrolling, with its event when a callback is set.
  ASSERT_EQ(g->AddCallback(14, text("X").data()), 0);
  g->HookCallback(14);
  ASSERT_EQ(set(g, "firstvisible", V({10, 3})), 0);
  EXPECT_EQ(get(g, "firstvisible"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{10, 3}));
  EXPECT_EQ(get(g, "view"), 0);
  const auto view = got_ints();
  ASSERT_EQ(view.size(), 4u);
  EXPECT_EQ(view[0], 10);
  EXPECT_EQ(view[2], int(control()->VisibleRowCount));
  EXPECT_FALSE(queued().empty());
  EXPECT_EQ(queued()[0].first, 14);
  // The image size in the object's units.
  EXPECT_EQ(get(g, "imagesize"), 0);
  EXPECT_EQ(got_floats(), (std::vector<double>{21 * 24.0, 11 * 64.0}));
}

TEST_F(Grid, ColumnWidthsAndRowHeights) {
  make_grid(3, 3);
  ASSERT_EQ(set(g, "colsize", List({V({1, 2}), I(100)})), 0);
  ASSERT_EQ(set(g, "colsize", V({0, 1, 2, -1})), 0);
  EXPECT_EQ(ints(sys.pending_result.data()), (std::vector<int32_t>{64, 100, 100, 64}));
  ASSERT_EQ(set(g, "rowsize", List({V({0, 3}), V({30, 40})})), 0);
  ASSERT_EQ(set(g, "rowsize", V({1, 3})), 0);
  EXPECT_EQ(ints(sys.pending_result.data()), (std::vector<int32_t>{30, 40}));
  struct Case {
    const char* property;
    Image value;
    int answer;
  } refused[] = {{"colsize", V({4}), 32},
                 {"colsize", M(1, 1, {1}), kQwiRank},
                 {"colsize", text("a"), kQwiDomain},
                 {"colsize", List({V({1, 2}), V({1, 2, 3})}), kQwiLength},
                 {"colsize", List({V({1}), V({1}), V({1})}), kQwiLength},
                 {"rowsize", List({V({-2}), I(5)}), 32}};
  for (const Case& c : refused) EXPECT_EQ(set(g, c.property, c.value), c.answer) << c.property;
}

// The texts of column 1 and whether each row's first cell has a record.
struct Column {
  std::vector<std::string> texts;
  std::vector<int32_t> colours;
};

TEST_F(Grid, DeletingAndInsertingRowsMovesTextsAndRecords) {
  make_grid(5, 2);
  auto column = [&] {
    Column c;
    const int rows = read_int(g, "rows");
    for (int r = 1; r <= rows; ++r) {
      c.texts.push_back(one("text", r, 1).substr(2));
      c.colours.push_back(std::stoi(one("colortext", r, 1).substr(2)));
    }
    return c;
  };
  ASSERT_EQ(set(g, "text", cells(V({1, 2, 3, 4, 5}), I(1), List({text("a"), text("b"), text("c"), text("d"),
                                                                     text("e")}))), 0);
  ASSERT_EQ(set(g, "colortext", cells(V({2, 3, 5}), I(1), V({22, 33, 55}))), 0);
  ASSERT_EQ(set(g, "deleterows", I(2)), 0);
  Column c = column();
  EXPECT_EQ(c.texts, (Strings{"a", "c", "d", "e"}));
  EXPECT_EQ(c.colours, (std::vector<int32_t>{-1, 33, -1, 55}));
  // A row named twice goes once: the count drops by one.
  ASSERT_EQ(set(g, "deleterows", V({1, 1})), 0);
  c = column();
  EXPECT_EQ(c.texts, (Strings{"c", "d", "e"}));
  // Insert before 1 and 3 of three rows: new, 1, 2, new, 3.
  ASSERT_EQ(set(g, "insertrows", V({1, 3})), 0);
  c = column();
  EXPECT_EQ(c.texts, (Strings{"", "c", "d", "", "e"}));
  EXPECT_EQ(c.colours, (std::vector<int32_t>{-1, 33, -1, -1, 55}));
  // One past the end appends; two past is an error; 2.5 counts as 3.
  EXPECT_EQ(set(g, "insertrows", I(7)), 32);
  ASSERT_EQ(set(g, "insertrows", I(6)), 0);
  ASSERT_EQ(set(g, "insertrows", FloatVector({2.5})), 0);
  c = column();
  EXPECT_EQ(c.texts, (Strings{"", "c", "", "d", "", "e", ""}));
  // Errors change nothing.
  for (const Image& bad : {V({1, 0}), V({1, 99}), V({-2})}) EXPECT_EQ(set(g, "deleterows", bad), 32);
  EXPECT_EQ(set(g, "deleterows", text("1")), kQwiDomain);
  EXPECT_EQ(set(g, "deleterows", M(1, 2, {1, 2})), kQwiRank);
  EXPECT_EQ(column().texts, c.texts);
  ASSERT_EQ(set(g, "deleterows", M(2, 1, {1, 3})), 0);
  EXPECT_EQ(column().texts, (Strings{"c", "d", "", "e", ""}));
  // Deleting every data row, and the one-row case of a repeated number.
  ASSERT_EQ(set(g, "deleterows", V({1, 2, 3, 4, 5})), 0);
  EXPECT_EQ(read_int(g, "rows"), 0);
  ASSERT_EQ(set(g, "rows", I(1)), 0);
  ASSERT_EQ(set(g, "deleterows", V({1, 1})), 0);
  EXPECT_EQ(read_int(g, "rows"), 0);
  EXPECT_EQ(int(control()->RowCount), 1);
}

TEST_F(Grid, DeletingAndInsertingColumnsMovesTextsAndRecords) {
  make_grid(2, 4);
  ASSERT_EQ(set(g, "value", cells(I(1), V({1, 2, 3, 4}), V({10, 20, 30, 40}))), 0);
  ASSERT_EQ(set(g, "deletecols", V({1, 3})), 0);
  EXPECT_EQ(read("value", cells(I(1), V({1, 2}))), (Strings{"1 2 ", "f:20", "f:40"}));
  ASSERT_EQ(set(g, "insertcols", V({2, 3})), 0);
  EXPECT_EQ(read("value", cells(I(1), V({1, 2, 3, 4}))), (Strings{"1 4 ", "f:20", "t:", "f:40", "t:"}));
  EXPECT_EQ(one("valid", 1, 2), "i:1");
  EXPECT_EQ(set(g, "deletecols", I(5)), 32);
}

TEST_F(Grid, ShrinkingFreesTheRecordsSoNoneComesBackWhenTheGridGrows) {
  make_grid(4, 4);
  ASSERT_EQ(set(g, "headrows", I(2)), 0);
  ASSERT_EQ(set(g, "headcols", I(2)), 0);
  ASSERT_EQ(set(g, "format", cells(V({-2, -1, 1, 2, 3, 4}), V({-2, -1, 1, 2, 3, 4}), Enclosed(text("0.0")))), 0);
  ASSERT_EQ(set(g, "value", cells(V({3, 4}), V({3, 4}), I(7))), 0);
  struct Step {
    const char* property;
    int value;
  } shrink[] = {{"rows", 2}, {"cols", 2}, {"headrows", 0}, {"headcols", 0}};
  for (const Step& s : shrink) ASSERT_EQ(set(g, s.property, I(s.value)), 0) << s.property;
  ASSERT_EQ(set(g, "rows", I(6)), 0);
  ASSERT_EQ(set(g, "cols", I(6)), 0);
  for (int r = 1; r <= 6; ++r)
    for (int c = 1; c <= 6; ++c) {
      const bool kept = r <= 2 && c <= 2;
      EXPECT_EQ(control()->CellSpec(r - 1, c - 1) != nullptr, kept) << r << " " << c;
    }
  // A grid whose cells have records and formats goes with them (the leak
  // checker of the sanitizer build watches).
  find("F.G")->DeleteYourself();
}

TEST_F(Grid, PointToCellAndTheRowAndColumnEvents) {
  make_grid(5, 5);
  struct Case {
    int y, x;
    std::vector<int32_t> answer;
  } points[] = {{5, 5, {-1, -1}},      {30, 70, {1, 1}},       {30 + 24 * 2, 70 + 64, {3, 2}},
                {245, 70, {0, 1}},     {30, 5, {1, -1}},       {5, 400, {-1, 0}}};
  for (const Case& c : points) {
    ASSERT_EQ(set(g, "pointtocell", V({c.y, c.x})), 0);
    EXPECT_EQ(ints(sys.pending_result.data()), c.answer) << c.y << " " << c.x;
  }
  EXPECT_EQ(set(g, "pointtocell", V({1})), kQwiLength);
  // Moved and resized rows and columns, in APL numbering.
  for (int32_t e : {45, 46, 47, 48}) {
    ASSERT_EQ(g->AddCallback(e, text("X").data()), 0);
    g->HookCallback(e);
  }
  MStringGrid* c = control();
  c->OnRowResized(c, 0);
  c->OnRowResized(c, 3);
  c->OnColumnResized(c, 2);
  c->OnRowMoved(c, 2, 4);
  c->OnColumnMoved(c, 1, 3);
  ASSERT_EQ(sys.Count(), 5);
  std::vector<std::vector<int32_t>> got;
  for (int i = 0; i < 5; ++i) {
    const auto& q = sys.Queued(i);
    got.push_back({q.event, q.args[0], q.args[1]});
  }
  EXPECT_EQ(got, (std::vector<std::vector<int32_t>>{{48, -1, 0}, {48, 3, 0}, {46, 2, 0}, {47, 2, 4}, {45, 1, 3}}));
}

// Where the ink of a cell's text lies: one line by its alignment, three
// lines each aligned by its own width and centred as a block.
TEST_F(Grid, OneAndThreeLineCellsAreDrawnAtTheirOffsets) {
  make_grid(3, 3);
  ASSERT_EQ(set(g, "rowsize", List({V({1, 2}), I(80)})), 0);
  ASSERT_EQ(set(g, "colsize", List({V({1, 2, 3}), I(100)})), 0);
  ASSERT_EQ(set(g, "gridlines", I(0)), 0);
  ASSERT_EQ(set(g, "text", cells(I(1), V({1, 2, 3}), Enclosed(text("ww")))), 0);
  ASSERT_EQ(set(g, "textalign", cells(I(1), V({1, 2, 3}), V({9, 10, 36}))), 0);
  const std::string three = "w\rwwwww\rww";
  ASSERT_EQ(set(g, "text", cells(I(2), I(1), text(three))), 0);
  ASSERT_EQ(set(g, "textalign", cells(I(2), I(1), I(36))), 0);
  Picture p = form_pixels(form);
  Rect frame;
  control()->CalcPortFrameRect(frame);
  auto ink = [&](int row, int col, int t0 = 0, int t1 = 1 << 20) {
    int32_t l, t, r, b;
    control()->GetImageCellBounds(STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1), l, t, r, b);
    std::array<int, 4> box{1 << 20, 1 << 20, -1, -1};
    for (int y = std::max(frame.top + t, frame.top + t0); y < std::min(frame.top + b, frame.top + t1); ++y)
      for (int x = frame.left + l; x < frame.left + r - 1; ++x)
        if ((p.at(y, x) & 0xFFFFFF) != 0xFFFFFF) {
          box = {std::min(box[0], y - frame.top - t), std::min(box[1], x - frame.left - l),
                 std::max(box[2], y - frame.top - t + 1), std::max(box[3], x - frame.left - l + 1)};
        }
    return box;
  };
  const int w2 = control()->Canvas->TextWidth("ww");
  // Left: 2 in; right: 4 short of the right edge; centred.
  auto left = ink(1, 1), right = ink(1, 2), centre = ink(1, 3);
  EXPECT_NEAR(left[1], 2, 1);
  EXPECT_NEAR(right[3], 100 - 4, 2);
  EXPECT_NEAR(centre[1], (100 - w2) / 2, 2);
  EXPECT_NEAR(left[0], right[0], 0);
  EXPECT_GT(centre[0], 80 / 2 - 12);  // centred vertically
  // Three lines: the block centred in 80 pixels, each line centred by its
  // own width, so the middle, longest line starts furthest left.
  const int h = control()->Canvas->TextHeight("w");
  const int top = (80 - 3 * h) / 2;
  auto line = [&](int i) { return ink(2, 1, 24 + 80 + top + i * h, 24 + 80 + top + (i + 1) * h); };
  const int w1 = control()->Canvas->TextWidth("w"), w5 = control()->Canvas->TextWidth("wwwww");
  EXPECT_NEAR(line(0)[1], (100 - w1) / 2, 2);
  EXPECT_NEAR(line(1)[1], (100 - w5) / 2, 2);
  EXPECT_NEAR(line(2)[1], (100 - w2) / 2, 2);
  EXPECT_GE(ink(2, 1)[0], top - 3);
}

TEST_F(Grid, ABackColourShowsUnlessTheCellIsSelectedAndAStyleStaysInItsCell) {
  make_grid(3, 3);
  ASSERT_EQ(set(g, "colorback", cells(I(2), I(2), I(0x0000FF))), 0);
  ASSERT_EQ(set(g, "activecell", V({1, 1})), 0);
  Rect frame;
  control()->CalcPortFrameRect(frame);
  auto pixel_of = [&](int row, int col) {
    int32_t l, t, r, b;
    control()->GetImageCellBounds(STableCell(TableIndexT(row) + 1, TableIndexT(col) + 1), l, t, r, b);
    Picture p = form_pixels(form);
    return p.at(frame.top + t + 5, frame.left + l + 5) & 0xFFFFFF;
  };
  EXPECT_EQ(pixel_of(2, 2), 0x0000FF);
  ASSERT_EQ(set(g, "activecell", V({2, 2})), 0);
  EXPECT_NE(pixel_of(2, 2), 0x0000FF);
  ASSERT_EQ(set(g, "activecell", V({1, 1})), 0);
  EXPECT_EQ(pixel_of(2, 2), 0x0000FF);
  // Bold in one cell: the next cell's same text draws in the grid's style.
  ASSERT_EQ(set(g, "text", cells(I(3), V({1, 2}), Enclosed(text("mmm")))), 0);
  ASSERT_EQ(set(g, "fontstyle", cells(I(3), I(1), I(1))), 0);
  Picture p = form_pixels(form);
  auto dark = [&](int col) {
    int32_t l, t, r, b;
    control()->GetImageCellBounds(STableCell(4, TableIndexT(col) + 1), l, t, r, b);
    int n = 0;
    for (int y = frame.top + t; y < frame.top + b - 1; ++y)
      for (int x = frame.left + l; x < frame.left + r - 1; ++x) n += (p.at(y, x) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  EXPECT_GT(dark(1), dark(2));
  EXPECT_EQ(int(control()->Canvas->Font->Style), 0);
}

}  // namespace
}  // namespace zolt::test
