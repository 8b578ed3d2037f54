// The mouse wheel over the form layer's scrolling controls: a list box, a
// tree view and a grid scroll by the desktop's step under the mouse, their
// bars following, and Shift scrolls a wide grid sideways.
#include <gtest/gtest.h>

#include <string>

#include "forms/gridkit.h"
#include "forms/list_box.h"
#include "forms/tree_view.h"
#include "platform/window.h"

namespace zolt::test {
namespace {

class Wheel : public GridFixture {
 protected:
  // The wheel over the centre of `pane`; the view's scroll position after.
  SPoint32 WheelOver(LView* view, int h, int v, uint16_t modifiers = 0) {
    EventRecord e;
    e.what = mouseWheelEvt;
    e.window = view->GetWindow()->GetMacWindow();
    e.where = CentreOf(view);
    view->PortToGlobalPoint(e.where);
    e.wheelH = h;
    e.wheelV = v;
    e.modifiers = modifiers;
    host.PostEvent(e);
    Run();
    SPoint32 pos;
    view->GetScrollPosition(pos);
    return pos;
  }
  // The bar's value in the view's scroll units.
  static int32_t BarValue(LScrollBar* bar) { return bar ? bar->GetValue() : -1; }
};

TEST_F(Wheel, ListsTreesAndGridsScrollUnderTheMouseAndTheirBarsFollow) {
  form = NewForm();
  auto* list = new TListBox(form);
  list->Parent = form;
  list->Left = 10;
  list->Top = 10;
  list->Width = 120;
  list->Height = 100;
  for (int i = 0; i < 40; ++i) list->Items->Add(AnsiString(("item " + std::to_string(i)).c_str()));
  auto* tree = new TTreeView(form);
  tree->Parent = form;
  tree->Left = 140;
  tree->Top = 10;
  tree->Width = 120;
  tree->Height = 100;
  for (int i = 0; i < 40; ++i) tree->Items->AddChild(nullptr, AnsiString(("node " + std::to_string(i)).c_str()));
  ShowAndRun(form);
  TStringGrid* grid = NewGrid(200, 150);
  grid->RowCount = 60;
  grid->ColCount = 20;
  Run();

  // Each scrolls by the step for its height, the bar with it.
  for (auto [view, bars] : {std::pair<LView*, CScrollBars*>{list, list}, {tree, tree}, {grid, grid}}) {
    SDimension16 frame;
    view->GetFrameSize(frame);
    const SPoint32 at = WheelOver(view, 0, 100);
    EXPECT_GT(at.v, 0) << "did not scroll";
    EXPECT_LE(at.v, WheelStepPixels(frame.height)) << "scrolled more than a step";
    SPoint32 unit;
    view->GetScrollUnit(unit);
    EXPECT_EQ(BarValue(bars->GetVerticalBar()), at.v / std::max(1, unit.v)) << "the bar did not follow";
    // Back up, and no further than the top.
    EXPECT_EQ(WheelOver(view, 0, -300).v, 0);
  }
  // Shift with the wheel: the wide grid sideways.
  const SPoint32 across = WheelOver(grid, 0, 100, shiftKey);
  EXPECT_GT(across.h, 0);
  EXPECT_EQ(across.v, 0);
}

}  // namespace
}  // namespace zolt::test
