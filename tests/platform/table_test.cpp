// Tables: geometry and hit testing, array storage following inserted and
// removed rows and columns, the single and multiple selectors with their
// click, anchor and drag rules, drawing only the cells in view, and the
// hierarchy table's levels, parents, exposure and drop-flag clicks.
#include <gtest/gtest.h>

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
