// Tables: geometry and hit testing, array storage following inserted and
// removed rows and columns, the single and multiple selectors with their
// click, anchor and drag rules, drawing only the cells in view, and the
// hierarchy table's levels, parents, exposure and drop-flag clicks; rows a
// million pixels down a tall image; the per-row geometry and the storage's
// column passes against the general ways, over random changes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/hierarchy_table.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/window.h"

namespace zolt::test {
namespace {

// A table that counts its selection changes and the cells it draws.
class Table : public LTableView {
 public:
  Table(LView* super, int w, int h) : LTableView(PaneAt(1, 0, 0, w, h, super), SViewInfo{}) {}
  void SelectionChanged() override { ++changes; }
  void DrawCell(const STableCell& cell, const Rect&) override { drawn.push_back(cell); }
  int changes = 0;
  std::vector<STableCell> drawn;
};

struct Tables : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* w = nullptr;
  Tables() {
    SetCurrentHost(&host);
    LCommander::ForceTargetSwitch(&app);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, 200, 150);
    w = new LWindow(info, &app);
    w->Select();
    settle();
  }
  ~Tables() override {
    delete w;
    SetCurrentHost(nullptr);
  }
  void settle() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
  void click(Point at, uint16_t modifiers = 0) {
    host.Click(w->GetMacWindow(), at, modifiers);
    settle();
  }
};

int32_t data_of(const LTableView& t, TableIndexT row, TableIndexT col = 1) {
  int32_t v = -1;
  uint32_t size = sizeof v;
  t.GetCellData(STableCell(row, col), &v, size);
  return v;
}

TEST_F(Tables, GeometryStorageAndRowsFromOne) {
  Table t(w, 100, 50);
  t.SetTableGeometry(new LTableMonoGeometry(&t, 40, 10));
  t.SetTableStorage(new LTableArrayStorage(&t, sizeof(int32_t)));
  t.InsertCols(2, 0, nullptr, 0, false);
  for (int32_t k = 3; k >= 1; --k) t.InsertRows(1, 0, &k, sizeof k, false);  // each at the top
  TableIndexT rows = 0, cols = 0;
  t.GetTableSize(rows, cols);
  EXPECT_EQ(rows, 3u);
  EXPECT_EQ(cols, 2u);
  EXPECT_EQ(data_of(t, 1), 1);
  EXPECT_EQ(data_of(t, 3, 2), 3);
  SDimension32 image;
  t.GetImageSize(image);
  EXPECT_EQ(image.width, 80);
  EXPECT_EQ(image.height, 30);
  int32_t l, top, r, b;
  t.GetImageCellBounds(STableCell(2, 2), l, top, r, b);
  EXPECT_EQ(l, 40);
  EXPECT_EQ(top, 10);
  EXPECT_EQ(r, 80);
  EXPECT_EQ(b, 20);
  STableCell hit;
  EXPECT_TRUE(t.GetCellHitBy(SPoint32{45, 29}, hit));
  EXPECT_EQ(hit, STableCell(3, 2));
  EXPECT_FALSE(t.GetCellHitBy(SPoint32{45, 30}, hit));  // below the last row
  EXPECT_FALSE(t.GetCellHitBy(SPoint32{80, 5}, hit));
  // After a row beyond the end: at the end; removing runs past the end cut.
  int32_t nine = 9;
  t.InsertRows(1, 77, &nine, sizeof nine, false);
  EXPECT_EQ(data_of(t, 4), 9);
  t.RemoveRows(5, 3, false);
  t.GetTableSize(rows, cols);
  EXPECT_EQ(rows, 2u);
  t.RemoveRows(1, 7, false);  // out of range: nothing
  t.GetTableSize(rows, cols);
  EXPECT_EQ(rows, 2u);
  STableCell found;
  int32_t two = 2;
  EXPECT_TRUE(t.FindCellData(found, &two, sizeof two));
  EXPECT_EQ(found, STableCell(2, 1));
  // Columns inserted keep each row's records.
  int32_t seven = 7;
  t.InsertCols(1, 1, &seven, sizeof seven, false);
  EXPECT_EQ(data_of(t, 2, 1), 2);
  EXPECT_EQ(data_of(t, 2, 2), 7);
  EXPECT_EQ(data_of(t, 2, 3), 2);
  // Walking cells row by row.
  STableCell c;
  ASSERT_TRUE(t.GetNextCell(c));
  EXPECT_EQ(c, STableCell(1, 1));
  c.SetCell(1, 3);
  ASSERT_TRUE(t.GetNextCell(c));
  EXPECT_EQ(c, STableCell(2, 1));
  c.SetCell(2, 3);
  EXPECT_FALSE(t.GetNextCell(c));
}

TEST_F(Tables, TheSingleSelector) {
  auto* t = new Table(w, 100, 100);
  t->Show();
  t->SetTableGeometry(new LTableMonoGeometry(t, 100, 10));
  t->SetTableSelector(new LTableSingleSelector(t));
  t->InsertCols(1, 0, nullptr, 0, false);
  t->InsertRows(5, 0, nullptr, 0, false);
  settle();
  click(MakePoint(10, 25));
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(3, 1));
  EXPECT_EQ(t->changes, 1);
  click(MakePoint(10, 25));  // a plain click on the selected cell: nothing
  EXPECT_EQ(t->changes, 1);
  click(MakePoint(10, 45));  // another: selected alone
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(5, 1));
  EXPECT_EQ(t->CountSelectedCells(), 1u);
  EXPECT_EQ(t->changes, 2);
  click(MakePoint(10, 45), shiftKey);  // shift on the selected cell unselects
  EXPECT_TRUE(t->GetFirstSelectedCell().IsNullCell());
  EXPECT_EQ(t->changes, 3);
  t->UnselectAllCells();  // reported although nothing was selected
  EXPECT_EQ(t->changes, 4);
  // Rows inserted above move the selection down; removing it clears it.
  t->SelectCell(STableCell(2, 1));
  t->InsertRows(1, 0, nullptr, 0, false);
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(3, 1));
  t->RemoveRows(1, 1, false);
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(2, 1));
  int before = t->changes;
  t->RemoveRows(1, 2, false);
  EXPECT_TRUE(t->GetFirstSelectedCell().IsNullCell());
  EXPECT_EQ(t->changes, before + 1);
  // A click below the last row unselects all.
  t->SelectCell(STableCell(1, 1));
  click(MakePoint(10, 90));
  EXPECT_TRUE(t->GetFirstSelectedCell().IsNullCell());
}

TEST_F(Tables, TheMultipleSelector) {
  auto* t = new Table(w, 100, 100);
  t->Show();
  t->SetTableGeometry(new LTableMonoGeometry(t, 100, 10));
  t->InsertCols(1, 0, nullptr, 0, false);
  t->InsertRows(8, 0, nullptr, 0, false);
  auto* sel = new LTableMultiSelector(t);
  t->SetTableSelector(sel);
  settle();
  auto row = [](int r) { return MakePoint(10, r * 10 - 5); };
  click(row(2));
  EXPECT_EQ(sel->GetAnchorCell(), STableCell(2, 1));
  click(row(5), shiftKey);  // the block from the anchor
  EXPECT_EQ(t->CountSelectedCells(), 4u);
  EXPECT_EQ(sel->GetAnchorCell(), STableCell(2, 1));
  click(row(3));  // plain on a selected cell: no change, anchors
  EXPECT_EQ(t->CountSelectedCells(), 4u);
  EXPECT_EQ(sel->GetAnchorCell(), STableCell(3, 1));
  click(row(4), cmdKey);  // command on a selected cell: off, no anchor
  EXPECT_FALSE(t->CellIsSelected(STableCell(4, 1)));
  EXPECT_TRUE(sel->GetAnchorCell().IsNullCell());
  click(row(8), cmdKey);  // command on an unselected one: added
  EXPECT_EQ(t->CountSelectedCells(), 4u);
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(2, 1));
  click(row(7));  // plain on an unselected one: alone
  EXPECT_EQ(t->CountSelectedCells(), 1u);
  // Shift without an anchor is a plain click.
  click(row(7), cmdKey);
  EXPECT_EQ(t->CountSelectedCells(), 0u);
  click(row(1), shiftKey);
  EXPECT_EQ(t->CountSelectedCells(), 1u);
  // Unselect-all reports only when something was selected.
  int before = t->changes;
  t->UnselectAllCells();
  t->UnselectAllCells();
  EXPECT_EQ(t->changes, before + 1);
  // Dragging extends from the anchor to the cell under the mouse.
  t->SetUseDragSelect(true);
  host.MouseDown(w->GetMacWindow(), row(2));
  host.MouseMoved(w->GetMacWindow(), row(3));
  host.MouseMoved(w->GetMacWindow(), row(6));
  host.MouseUp(w->GetMacWindow(), row(6));
  settle();
  EXPECT_EQ(t->CountSelectedCells(), 5u);
  EXPECT_TRUE(t->CellIsSelected(STableCell(6, 1)));
  EXPECT_FALSE(t->CellIsSelected(STableCell(7, 1)));
  // Selected rows follow insertions and removals.
  t->InsertRows(2, 0, nullptr, 0, false);
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(4, 1));
  t->RemoveRows(3, 3, false);
  EXPECT_EQ(t->CountSelectedCells(), 3u);
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(3, 1));
}

TEST_F(Tables, OnlyTheCellsInViewAreDrawnAndTheSelectionIsHighlighted) {
  auto* t = new Table(w, 100, 35);
  t->Show();
  t->SetTableGeometry(new LTableMonoGeometry(t, 100, 10));
  t->SetTableSelector(new LTableSingleSelector(t));
  t->InsertCols(1, 0, nullptr, 0, false);
  t->InsertRows(50, 0, nullptr, 0, false);
  t->ScrollImageTo(0, 100, false);
  t->SelectCell(STableCell(12, 1));
  t->drawn.clear();
  w->Refresh();
  settle();
  ASSERT_EQ(t->drawn.size(), 4u);  // rows 11 to 14, the last in part
  EXPECT_EQ(t->drawn.front(), STableCell(11, 1));
  EXPECT_EQ(t->drawn.back(), STableCell(14, 1));
  EXPECT_EQ(w->GetMacPort()->pixmap.at(50, 15), PixelOf(kDefaultHiliteColor));
  EXPECT_EQ(w->GetMacPort()->pixmap.at(50, 5), kWhitePx);
  // Inactive, the selected cell is framed.
  w->Deactivate();
  settle();
  EXPECT_EQ(w->GetMacPort()->pixmap.at(50, 15), kWhitePx);
  EXPECT_EQ(w->GetMacPort()->pixmap.at(50, 10), PixelOf(kDefaultHiliteColor));
  // Scrolling a cell into the frame: from above and from below.
  t->ScrollCellIntoFrame(STableCell(2, 1));
  SPoint32 pos;
  t->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 10);
  t->ScrollCellIntoFrame(STableCell(20, 1));
  t->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 165);
}

// The per-row geometry answers from running sums; the table's general
// geometry adds the sizes up every time. Random insertions, removals and
// sizes (empty rows among them) keep both answering alike.
class SummingGeometry : public LTableMultiGeometry {
 public:
  using LTableMultiGeometry::LTableMultiGeometry;
  void GetTableDimensions(uint32_t& width, uint32_t& height) const override {
    LTableGeometry::GetTableDimensions(width, height);
  }
  TableIndexT RowAt(int32_t v) const override { return LTableGeometry::RowAt(v); }
  TableIndexT ColAt(int32_t h) const override { return LTableGeometry::ColAt(h); }

 protected:
  int32_t RowTop(TableIndexT row) const override { return LTableGeometry::RowTop(row); }
  int32_t ColLeft(TableIndexT col) const override { return LTableGeometry::ColLeft(col); }
};

TEST_F(Tables, PerRowGeometryAnswersAsAddingUp) {
  Table fast(w, 100, 50), plain(w, 100, 50);
  fast.SetTableGeometry(new LTableMultiGeometry(&fast, 30, 12));
  plain.SetTableGeometry(new SummingGeometry(&plain, 30, 12));
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 300; ++round) {
    TableIndexT rows = 0, cols = 0;
    fast.GetTableSize(rows, cols);
    int what = pick(0, 5);
    auto n = uint32_t(pick(1, 4));
    auto at = TableIndexT(pick(0, int(rows) + 1)), atc = TableIndexT(pick(0, int(cols) + 1));
    auto size = uint16_t(pick(0, 3) == 0 ? 0 : pick(1, 40));
    for (Table* t : {&fast, &plain}) {
      switch (what) {
        case 0: t->InsertRows(n, at, nullptr, 0, false); break;
        case 1: t->InsertCols(n, atc, nullptr, 0, false); break;
        case 2: t->RemoveRows(n, at, false); break;
        case 3: t->RemoveCols(n, atc, false); break;
        case 4: t->SetRowHeight(size, at, at + n); break;
        default: t->SetColWidth(size, atc, atc + n); break;
      }
    }
    SDimension32 a, b;
    fast.GetImageSize(a);
    plain.GetImageSize(b);
    ASSERT_EQ(a.width, b.width) << round;
    ASSERT_EQ(a.height, b.height) << round;
    fast.GetTableSize(rows, cols);
    for (int k = 0; k < 20; ++k) {
      SPoint32 p{pick(-2, a.width + 2), pick(-2, a.height + 2)};
      STableCell c1, c2;
      ASSERT_EQ(fast.GetCellHitBy(p, c1), plain.GetCellHitBy(p, c2)) << round;
      ASSERT_EQ(c1, c2) << round << " at " << p.h << "," << p.v;
      STableCell cell(TableIndexT(pick(0, int(rows) + 1)), TableIndexT(pick(0, int(cols) + 1)));
      int32_t l1, t1, r1, b1, l2, t2, r2, b2;
      fast.GetImageCellBounds(cell, l1, t1, r1, b1);
      plain.GetImageCellBounds(cell, l2, t2, r2, b2);
      ASSERT_EQ(std::vector<int32_t>({l1, t1, r1, b1}), std::vector<int32_t>({l2, t2, r2, b2})) << round;
    }
  }
}

// Columns are inserted and removed by copying the records once; the
// records stay where a cell-by-cell model puts them.
TEST_F(Tables, StorageFollowsRowsAndColumnsAsAModel) {
  Table t(w, 100, 50);
  t.SetTableGeometry(new LTableMonoGeometry(&t, 10, 10));
  t.SetTableStorage(new LTableArrayStorage(&t, sizeof(int32_t)));
  std::vector<std::vector<int32_t>> model;  // rows of columns
  std::size_t columns = 0;
  std::mt19937 rng(11);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int32_t next = 1;
  for (int round = 0; round < 400; ++round) {
    auto rows = int(model.size()), cols = int(columns);
    auto n = uint32_t(pick(1, 3));
    int32_t value = next++;
    switch (pick(0, 4)) {
      case 0: {
        int after = pick(0, rows + 2);
        t.InsertRows(n, TableIndexT(after), &value, sizeof value, false);
        model.insert(model.begin() + std::min(after, rows), n, std::vector<int32_t>(columns, value));
        break;
      }
      case 1: {
        int after = pick(0, cols + 2);
        t.InsertCols(n, TableIndexT(after), &value, sizeof value, false);
        for (auto& row : model) row.insert(row.begin() + std::min(after, cols), n, value);
        columns += n;
        break;
      }
      case 2: {
        int from = pick(0, rows + 1);
        t.RemoveRows(n, TableIndexT(from), false);
        if (from >= 1 && from <= rows)
          model.erase(model.begin() + (from - 1), model.begin() + std::min<int>(from - 1 + int(n), rows));
        break;
      }
      case 3: {
        int from = pick(0, cols + 1);
        t.RemoveCols(n, TableIndexT(from), false);
        if (from >= 1 && from <= cols) {
          int last = std::min<int>(from - 1 + int(n), cols);
          for (auto& row : model) row.erase(row.begin() + (from - 1), row.begin() + last);
          columns -= std::size_t(last - (from - 1));
        }
        break;
      }
      default:
        if (rows && cols) {
          int r = pick(1, rows), c = pick(1, cols);
          t.SetCellData(STableCell(TableIndexT(r), TableIndexT(c)), &value, sizeof value);
          model[std::size_t(r - 1)][std::size_t(c - 1)] = value;
        }
    }
    TableIndexT tr = 0, tc = 0;
    t.GetTableSize(tr, tc);
    ASSERT_EQ(tr, model.size());
    ASSERT_EQ(tc, columns);
    for (std::size_t r = 0; r < model.size(); ++r)
      for (std::size_t c = 0; c < columns; ++c)
        ASSERT_EQ(data_of(t, TableIndexT(r + 1), TableIndexT(c + 1)), model[r][c]) << round;
  }
  // More cells than the storage can index are refused before anything
  // changes.
  TableIndexT tr = 0, tc = 0;
  t.GetTableSize(tr, tc);
  if (tc == 0) t.InsertCols(1, 0, nullptr, 0, false);
  t.GetTableSize(tr, tc);
  EXPECT_THROW(t.InsertRows(uint32_t(INT32_MAX / tc) + 1, 0, nullptr, 0, false), LException);
  TableIndexT after = 0;
  t.GetTableSize(after, tc);
  EXPECT_EQ(after, tr);
}

TEST_F(Tables, TheLastSelectedCell) {
  Table t(w, 100, 50);
  t.SetTableGeometry(new LTableMonoGeometry(&t, 10, 10));
  t.InsertCols(4, 0, nullptr, 0, false);
  t.InsertRows(5, 0, nullptr, 0, false);
  auto* multi = new LTableMultiSelector(&t);
  t.SetTableSelector(multi);
  EXPECT_TRUE(multi->GetLastSelectedCell().IsNullCell());
  t.SelectCell(STableCell(2, 4));
  t.SelectCell(STableCell(4, 1));
  t.SelectCell(STableCell(3, 3));
  EXPECT_EQ(multi->GetLastSelectedCell(), STableCell(4, 1));
  EXPECT_EQ(t.GetFirstSelectedCell(), STableCell(2, 4));
  t.SetTableSelector(new LTableSingleSelector(&t));
  t.SelectCell(STableCell(3, 2));
  EXPECT_EQ(t.GetTableSelector()->GetLastSelectedCell(), STableCell(3, 2));
}

// A table whose cells are white with a two-pixel band along their top in a
// colour made from the row number.
class BandedTable : public Table {
 public:
  using Table::Table;
  static uint32_t BandOf(TableIndexT row) { return 0x010000u + (row & 0xFFFFu); }
  void DrawCell(const STableCell& cell, const Rect& r) override {
    Table::DrawCell(cell, r);
    RGBForeColor(kWhiteColor);
    PaintRect(r);
    RGBForeColor(ColorOfPixel(BandOf(cell.row)));
    PaintRect(MakeRect(r.left, r.top, r.right, r.top + 2));
    RGBForeColor(kBlackColor);
  }
};

// The image is 2,000,000 pixels tall: rows far beyond 16-bit coordinates
// draw in their place, highlight, take clicks and scroll.
TEST_F(Tables, RowsAMillionPixelsDownDrawAndTakeClicks) {
  auto* t = new BandedTable(w, 100, 60);
  t->PlaceInSuperImageAt(20, 30, false);
  t->Show();
  t->SetTableGeometry(new LTableMonoGeometry(t, 100, 20));
  t->SetTableSelector(new LTableSingleSelector(t));
  t->InsertCols(1, 0, nullptr, 0, false);
  t->InsertRows(100000, 0, nullptr, 0, false);
  SDimension32 image;
  t->GetImageSize(image);
  ASSERT_EQ(image.height, 2000000);
  // Row 50,001 starts at pixel 1,000,000: scrolled to 999,995 the frame
  // shows 5 pixels of row 50,000, then rows 50,001 and 50,002, then 15
  // pixels of row 50,003.
  t->ScrollImageTo(0, 999995, false);
  t->SelectCell(STableCell(50002, 1));
  w->Refresh();
  settle();
  const PixMap& px = w->GetMacPort()->pixmap;
  auto expected = [&](int y, TableIndexT selected) -> uint32_t {
    if (y < 0 || y >= 60) return kWhitePx;
    int64_t imageY = 999995 + y;
    auto row = TableIndexT(imageY / 20 + 1);
    if (imageY % 20 < 2) return BandedTable::BandOf(row);
    return row == selected ? PixelOf(kDefaultHiliteColor) : kWhitePx;
  };
  for (int y = -3; y < 63; ++y) EXPECT_EQ(px.at(70, 30 + y), expected(y, 50002)) << "frame row " << y;
  ASSERT_EQ(t->drawn.size(), 4u);
  EXPECT_EQ(t->drawn.front(), STableCell(50000, 1));
  EXPECT_EQ(t->drawn.back(), STableCell(50003, 1));
  // The local coordinates of what shows stay small, and convert back.
  Point local;
  t->ImageToLocalPoint(SPoint32{5, 1000000}, local);
  SPoint32 back;
  t->LocalToImagePoint(local, back);
  EXPECT_EQ(back.h, 5);
  EXPECT_EQ(back.v, 1000000);
  Rect cell;
  ASSERT_TRUE(t->GetLocalCellRect(STableCell(50001, 1), cell));
  Rect frame;
  t->CalcLocalFrameRect(frame);
  EXPECT_EQ(cell.top - frame.top, 5);
  EXPECT_EQ(cell.bottom - frame.top, 25);
  // A click 50 pixels down the frame is on row 50,003.
  click(MakePoint(70, 30 + 50));
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(50003, 1));
  for (int y = 0; y < 60; ++y) EXPECT_EQ(px.at(70, 30 + y), expected(y, 50003)) << "frame row " << y;
  // Scrolling a cell into the frame from there, and the last rows.
  t->ScrollCellIntoFrame(STableCell(50010, 1));
  SPoint32 pos;
  t->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 50010 * 20 - 60);
  t->ScrollImageTo(0, 2000000 - 60, false);
  w->Refresh();
  settle();
  EXPECT_EQ(px.at(70, 30), BandedTable::BandOf(99998));
  EXPECT_EQ(px.at(70, 30 + 59), kWhitePx);
  EXPECT_EQ(px.at(70, 30 + 60), kWhitePx);
}

// A hierarchy table holding a character per row.
class Tree : public LHierarchyTable {
 public:
  explicit Tree(LView* super) : LHierarchyTable(PaneAt(1, 0, 0, 150, 120, super), SViewInfo{}, 1) {
    SetTableGeometry(new LTableSingleRowGeometry(this, 150, 10));
    SetTableSelector(new LTableSingleSelector(this));
    InsertCols(1, 0, nullptr, 0, false);
  }
  char at(TableIndexT wide) const {
    char c = 0;
    uint32_t size = 1;
    GetRowData(wide, &c, size);
    return c;
  }
  // Rows as "name:level:parent" wide open, and the exposed names.
  std::string rows() const {
    std::string s;
    for (TableIndexT w = 1; w <= GetWideOpenTableSize(); ++w)
      s += std::string(1, at(w)) + ":" + std::to_string(GetNestingLevel(w)) + ":" + std::to_string(GetParentIndex(w)) +
           " ";
    return s;
  }
  std::string exposed() const {
    std::string s;
    for (TableIndexT e = 1; e <= mRows; ++e) s += at(GetWideOpenIndex(e));
    return s;
  }
};

TEST_F(Tables, HierarchyRowsLevelsParentsAndExposure) {
  auto* t = new Tree(w);
  t->Show();
  char a = 'A', b = 'B', c = 'C', d = 'D', e = 'E';
  t->AddLastChildRow(0, &a, 1, false, false);  // A
  t->AddLastChildRow(0, &b, 1, false, false);  // B
  t->AddLastChildRow(1, &c, 1, false, false);  // A's child C
  t->InsertChildRows(1, 1, &d, 1, false, false);  // A's first child D
  t->InsertSiblingRows(1, 1, &e, 1, false, false);  // after A's subtree
  EXPECT_EQ(t->rows(), "A:0:0 D:1:1 C:1:1 E:0:0 B:0:0 ");
  EXPECT_TRUE(t->IsCollapsable(1));
  EXPECT_TRUE(t->IsExpanded(1));
  EXPECT_FALSE(t->IsCollapsable(2));
  EXPECT_EQ(t->CountAllDescendents(1), 2u);
  EXPECT_EQ(t->exposed(), "ADCEB");
  t->SelectCell(STableCell(4, 1));  // E
  t->CollapseRow(1);
  EXPECT_EQ(t->exposed(), "AEB");
  EXPECT_EQ(t->GetExposedIndex(2), 0u);
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(2, 1));  // E moved up with its row
  // A child under a collapsed row stays hidden; revealing expands.
  char f = 'F';
  t->AddLastChildRow(3, &f, 1, false, false);  // C's child F
  EXPECT_EQ(t->exposed(), "AEB");
  EXPECT_TRUE(t->IsCollapsable(3));
  t->RevealRow(4);
  EXPECT_EQ(t->exposed(), "ADCFEB");
  t->CollapseRow(3);
  t->CollapseRow(1);
  t->DeepExpandRow(1);
  EXPECT_EQ(t->exposed(), "ADCFEB");
  t->DeepCollapseRow(1);
  EXPECT_EQ(t->exposed(), "AEB");
  EXPECT_FALSE(t->IsExpanded(3));
  // Removing a row takes its subtree; collapsable stays set.
  t->ExpandRow(1);
  t->RemoveWideOpenRows(1, 3, false);  // C and F
  EXPECT_EQ(t->rows(), "A:0:0 D:1:1 E:0:0 B:0:0 ");
  EXPECT_EQ(t->exposed(), "ADEB");
  t->RemoveWideOpenRows(1, 2, false);
  EXPECT_TRUE(t->IsCollapsable(1));
  EXPECT_EQ(t->FindRowData(&b, 1), 3u);
  STableCell cell;
  EXPECT_TRUE(t->FindCellData(cell, &b, 1));
  EXPECT_EQ(cell, STableCell(3, 1));
  t->RemoveAllRows(false);
  EXPECT_EQ(t->GetWideOpenTableSize(), 0u);
}

TEST_F(Tables, AClickInTheDropFlagTogglesTheRow) {
  auto* t = new Tree(w);
  t->Show();
  char a = 'A', b = 'B', c = 'C';
  t->AddLastChildRow(0, &a, 1, false, false);
  t->AddLastChildRow(1, &b, 1, false, false);
  t->AddLastChildRow(2, &c, 1, false, false);
  settle();
  click(MakePoint(3, 5));  // A's flag
  EXPECT_EQ(t->exposed(), "A");
  EXPECT_EQ(t->CountSelectedCells(), 0u);
  click(MakePoint(3, 5), optionKey);  // with option: the whole subtree
  EXPECT_EQ(t->exposed(), "ABC");
  click(MakePoint(60, 15));  // elsewhere in a row: selects it
  EXPECT_EQ(t->GetFirstSelectedCell(), STableCell(2, 1));
}

}  // namespace
}  // namespace zolt::test
