// The scroll-bar mixin: the bars it makes, the arithmetic that keeps them in
// step with the view, line, page and thumb scrolling driven by clicks on the
// bars, the ScrollBars style, hiding, and fitting the bars to a window's
// grow box (also from the aligner); the scroller pane of layouts.
#include <gtest/gtest.h>

#include "forms/formkit.h"
#include "forms/scroll_bars.h"
#include "platform/appearance.h"

namespace zolt::test {
namespace {

// A view with the mixin, as the list box and the tree view carry it: a
// windowed control with a border style whose scrolls readjust its bars.
class BarView : public LView, public TWinControl, public CScrollBars, public BorderStyleOwner {
 public:
  BarView(LView* parent, const SPaneInfo& p, SPoint32 unit = SPoint32{1, 1})
      : LView(p, info(unit)), TWinControl(this, nullptr), CScrollBars(this) {
    if (parent) Parent = parent;
  }
  void ScrollImageBy(int32_t dh, int32_t dv, bool refresh) override {
    LView::ScrollImageBy(dh, dv, refresh);
    AdjustScrollBars();
  }
  int GetProperty_BorderStyle() override { return border; }
  int SetProperty_BorderStyle(int style) override { return border = style; }
  int border = 0;

 private:
  static SViewInfo info(SPoint32 unit) {
    SViewInfo v;
    v.scrollUnit = unit;
    return v;
  }
};

Rect frame_in_view(LPane* bar) {
  Rect r;
  bar->CalcLocalFrameRect(r);
  return r;
}

SPoint32 position(LView* v) {
  SPoint32 p;
  v->GetScrollPosition(p);
  return p;
}

using ScrollBarsTest = FormFixture;

TEST_F(ScrollBarsTest, MakingTheBars) {
  int32_t width = 0;
  ASSERT_EQ(GetThemeMetric(kThemeMetricScrollBarWidth, &width), noErr);
  EXPECT_EQ(width, 15);
  // The code-built tree's bars: a vertical bar only, over the full height,
  // hiding itself while idle.
  BarView tree(nullptr, PaneAt(0, 0, 200, 120));
  tree.MakeScrollBars(-1, -1, true, 0, -1, true, true);
  EXPECT_EQ(tree.GetHorizontalBar(), nullptr);
  ASSERT_NE(tree.GetVerticalBar(), nullptr);
  EXPECT_EQ(tree.GetVerticalBar()->GetPaneID(), CScrollBars::kVerticalBarID);
  EXPECT_EQ(frame_in_view(tree.GetVerticalBar()), MakeRect(185, 0, 200, 120));
  EXPECT_EQ(tree.GetVerticalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(tree.GetProperty_ScrollStyle(), ssVertical);
  // The text engine's: both, always shown, each leaving room for the other.
  BarView text(nullptr, PaneAt(0, 0, 200, 120));
  text.MakeScrollBars(0, -1, false, 0, -1, false, true);
  ASSERT_TRUE(text.GetHorizontalBar() && text.GetVerticalBar());
  EXPECT_EQ(text.GetHorizontalBar()->GetPaneID(), CScrollBars::kHorizontalBarID);
  EXPECT_EQ(frame_in_view(text.GetHorizontalBar()), MakeRect(0, 105, 185, 120));
  EXPECT_EQ(frame_in_view(text.GetVerticalBar()), MakeRect(185, 0, 200, 105));
  EXPECT_NE(text.GetVerticalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(text.GetProperty_ScrollStyle(), ssBoth);
  // Gaps at the ends.
  BarView gaps(nullptr, PaneAt(0, 0, 200, 120));
  gaps.MakeScrollBars(10, 20, false, 5, 7, false, false);
  EXPECT_EQ(frame_in_view(gaps.GetHorizontalBar()), MakeRect(10, 105, 180, 120));
  EXPECT_EQ(frame_in_view(gaps.GetVerticalBar()), MakeRect(185, 5, 200, 113));
  // None at all.
  BarView none(nullptr, PaneAt(0, 0, 50, 50));
  none.MakeScrollBars(-1, -1, false, -1, -1, false, false);
  EXPECT_EQ(none.GetProperty_ScrollStyle(), ssNone);
}

TEST_F(ScrollBarsTest, TheArithmeticOfOneAxis) {
  struct Row {
    int32_t image, position, unit;
    bool hide;
    bool shown;
    int32_t maximum, value, page;
  };
  // Frame 100 high; a vertical bar only.
  const Row rows[] = {
      {100, 0, 1, true, false, 0, 0, 0},       // nothing to scroll: hidden
      {100, 0, 1, false, true, 0, 0, 100},     // ... or shown with maximum 0
      {60, 0, 1, false, true, 0, 0, 100},      // an image smaller than the frame
      {300, -20, 1, true, true, 220, 0, 100},  // above the image: max(|p|, below)
      {300, -250, 1, true, true, 450, 0, 100},
      {50, -80, 1, true, true, 80, 0, 100},
      {300, 50, 10, true, true, 20, 5, 10},    // |p| + below, in units
      {300, 55, 10, true, true, 20, 6, 10},    // the value rounds up
      {100, 30, 1, true, true, 30, 30, 100},   // scrolled past the end: |p|
      {300, 0, 7, true, true, 29, 0, 15},      // a page of (F + u - 1) / u
      {300, 0, 0, true, true, 200, 0, 100},    // a unit of 0 counts as 1
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "image " << r.image << " position " << r.position << " unit " << r.unit);
    BarView v(nullptr, PaneAt(0, 0, 80, 100), SPoint32{1, r.unit});
    v.MakeScrollBars(-1, -1, r.hide, 0, -1, r.hide, true);
    v.ResizeImageTo(80, r.image, false);
    v.LView::ScrollImageBy(0, r.position, false);
    v.AdjustScrollBars();
    LScrollBar* bar = v.GetVerticalBar();
    EXPECT_EQ(bar->GetVisibleState() != triState_Off, r.shown);
    if (!r.shown) continue;
    EXPECT_EQ(bar->GetMinValue(), 0);
    EXPECT_EQ(bar->GetMaxValue(), r.maximum);
    EXPECT_EQ(bar->GetValue(), r.value);
    EXPECT_EQ(bar->GetPageSize(), r.page);
  }
}

TEST_F(ScrollBarsTest, WithBothBarsEachAxisLeavesRoomForTheOther) {
  BarView v(nullptr, PaneAt(0, 0, 100, 100));
  v.MakeScrollBars(0, -1, true, 0, -1, true, true);
  // Wider and taller than the frame by less than a bar: both scroll only
  // once the other bar takes its room.
  v.ResizeImageTo(110, 110, false);
  v.AdjustScrollBars();
  ASSERT_NE(v.GetVerticalBar()->GetVisibleState(), triState_Off);
  ASSERT_NE(v.GetHorizontalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(v.GetHorizontalBar()->GetMaxValue(), 25);  // 110 - (100 - 15)
  EXPECT_EQ(v.GetVerticalBar()->GetMaxValue(), 25);    // second pass: 110 - (100 - 15)
  EXPECT_EQ(v.GetVerticalBar()->GetPageSize(), 85);
  // Only wider: the vertical bar hides, and the horizontal range uses the
  // full width.
  v.ResizeImageTo(150, 80, false);
  v.AdjustScrollBars();
  EXPECT_EQ(v.GetVerticalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(v.GetHorizontalBar()->GetMaxValue(), 50);
  EXPECT_EQ(v.GetHorizontalBar()->GetPageSize(), 100);
}

TEST_F(ScrollBarsTest, ArrowsPagesAndTheThumbScrollTheView) {
  TForm* f = NewForm();
  auto* v = new BarView(f, PaneAt(10, 10, 100, 95), SPoint32{1, 10});
  v->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  v->ResizeImageTo(85, 400, false);
  v->AdjustScrollBars();
  ShowAndRun(f);
  LScrollBar* bar = v->GetVerticalBar();
  ASSERT_TRUE(bar->IsVisible());
  EXPECT_EQ(bar->GetMaxValue(), 31);  // (400 - 95) / 10 rounded up
  auto click_part = [&](int16_t part) {
    Rect r = bar->PartRect(part);
    Point at = MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar->LocalToPortPoint(at);
    host.Click(f->GetMacWindow(), at);
    Run();
  };
  click_part(LScrollBar::kDownArrow);
  EXPECT_EQ(position(v).v, 10);
  EXPECT_EQ(bar->GetValue(), 1);
  click_part(LScrollBar::kPageDown);  // F / u - 1 = 8 units
  EXPECT_EQ(position(v).v, 90);
  EXPECT_EQ(bar->GetValue(), 9);
  click_part(LScrollBar::kPageUp);
  EXPECT_EQ(position(v).v, 10);
  click_part(LScrollBar::kUpArrow);
  click_part(LScrollBar::kUpArrow);  // pinned at the top
  EXPECT_EQ(position(v).v, 0);
  EXPECT_EQ(bar->GetValue(), 0);
  // The bars stay at the frame's edge while the image moves.
  Rect before;
  bar->CalcPortFrameRect(before);
  click_part(LScrollBar::kPageDown);
  Rect after;
  bar->CalcPortFrameRect(after);
  EXPECT_EQ(before, after);
  // Dragging the thumb scrolls live; the end of the drag settles it.
  v->ScrollImageTo(0, 0, false);
  v->AdjustScrollBars();
  Rect thumb = bar->PartRect(LScrollBar::kThumb);
  Point from = MakePoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  bar->LocalToPortPoint(from);
  Rect track = bar->PartRect(LScrollBar::kPageDown);
  Point to = MakePoint(from.h, track.bottom - 1);
  bar->LocalToPortPoint(to);
  host.MouseDown(f->GetMacWindow(), from);
  host.MouseMoved(f->GetMacWindow(), MakePoint(from.h, from.v + 10));
  host.MouseUp(f->GetMacWindow(), to);
  Run();
  EXPECT_EQ(bar->GetValue(), 31);
  EXPECT_EQ(position(v).v, 305);  // pinned to the image's end
}

TEST_F(ScrollBarsTest, PageStepsOfAFrameSmallerThanAUnitAreOneUnit) {
  BarView v(nullptr, PaneAt(0, 0, 60, 8), SPoint32{1, 10});
  v.MakeScrollBars(-1, -1, false, 0, -1, false, true);
  v.ResizeImageTo(45, 200, false);
  v.LView::ScrollImageBy(0, 50, false);
  v.AdjustScrollBars();
  v.VertScroll(kControlPageDownPart);
  EXPECT_EQ(position(&v).v, 60);
  v.VertScroll(kControlPageUpPart);
  EXPECT_EQ(position(&v).v, 50);
  // Other parts, and an axis without its bar, do nothing.
  v.VertScroll(kControlIndicatorPart);
  v.HorizScroll(kControlDownButtonPart);
  EXPECT_EQ(position(&v).v, 50);
  EXPECT_EQ(position(&v).h, 0);
}

TEST_F(ScrollBarsTest, TheScrollStyleShowsAndHidesTheBars) {
  TForm* f = NewForm();
  auto* v = new BarView(f, PaneAt(0, 0, 100, 100));
  v->MakeScrollBars(0, -1, false, 0, -1, false, true);
  ShowAndRun(f);
  LScrollBar* h = v->GetHorizontalBar();
  LScrollBar* vb = v->GetVerticalBar();
  // Setting the style already shown changes nothing, not even a refresh.
  EXPECT_TRUE(f->GetMacWindow()->update_region().empty());
  v->ScrollBars = ssBoth;
  EXPECT_TRUE(f->GetMacWindow()->update_region().empty());
  // Vertical only: the horizontal bar hides and the vertical one runs down
  // to the bottom.
  v->ScrollBars = ssVertical;
  EXPECT_EQ(v->ScrollBars, ssVertical);
  EXPECT_EQ(h->GetVisibleState(), triState_Off);
  EXPECT_TRUE(vb->IsVisible());
  EXPECT_EQ(frame_in_view(vb), MakeRect(85, 0, 100, 100));
  // Horizontal only: the horizontal bar runs to the right edge.
  v->ScrollBars = ssHorizontal;
  EXPECT_EQ(vb->GetVisibleState(), triState_Off);
  EXPECT_TRUE(h->IsVisible());
  EXPECT_EQ(frame_in_view(h), MakeRect(0, 85, 100, 100));
  v->ScrollBars = ssNone;
  EXPECT_EQ(v->ScrollBars, ssNone);
  EXPECT_FALSE(h->IsVisible());
  v->ScrollBars = ssBoth;
  EXPECT_EQ(frame_in_view(h), MakeRect(0, 85, 85, 100));
  EXPECT_EQ(frame_in_view(vb), MakeRect(85, 0, 100, 85));
  // A view made with one bar keeps it: both bars must exist.
  auto* one = new BarView(f, PaneAt(0, 120, 100, 100));
  one->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  one->ScrollBars = ssBoth;
  EXPECT_EQ(one->ScrollBars, ssVertical);
  one->ScrollBars = ssNone;
  EXPECT_EQ(one->ScrollBars, ssVertical);
}

TEST_F(ScrollBarsTest, HidingWhenIdle) {
  BarView v(nullptr, PaneAt(0, 0, 100, 100));
  v.MakeScrollBars(0, -1, false, 0, -1, false, true);
  v.AdjustScrollBars();
  EXPECT_NE(v.GetVerticalBar()->GetVisibleState(), triState_Off);
  bool h = true, vert = true;
  v.GetHideScrollBars(h, vert);
  EXPECT_FALSE(h);
  EXPECT_FALSE(vert);
  v.SetHideScrollBars(true, true);  // adjusts at once
  EXPECT_EQ(v.GetVerticalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(v.GetHorizontalBar()->GetVisibleState(), triState_Off);
  v.GetHideScrollBars(h, vert);
  EXPECT_TRUE(h);
  EXPECT_TRUE(vert);
  // Taller only, and no wider than the room the vertical bar leaves.
  v.ResizeImageTo(85, 500, false);
  v.AdjustScrollBars();
  EXPECT_NE(v.GetVerticalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(v.GetHorizontalBar()->GetVisibleState(), triState_Off);
  EXPECT_EQ(v.GetVerticalBar()->GetMaxValue(), 400);
}

TEST_F(ScrollBarsTest, FittingTheBarsToTheGrowBox) {
  TForm* f = NewForm();
  f->SetAttribute(windAttr_SizeBox, true);
  f->ClientWidth = 200;
  f->ClientHeight = 150;
  // A view whose vertical bar reaches the window's bottom-right corner.
  auto* v = new BarView(f, PaneAt(100, 50, 100, 100));
  v->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  v->FitScrollBarsToWindow(false, f);
  EXPECT_EQ(frame_in_view(v->GetVerticalBar()), MakeRect(85, 0, 100, 85));
  // Bordered, a pixel less; a view clear of the box keeps its bars.
  auto* w = new BarView(f, PaneAt(100, 50, 100, 100));
  w->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  w->FitScrollBarsToWindow(true, f);
  EXPECT_EQ(frame_in_view(w->GetVerticalBar()), MakeRect(85, 0, 100, 84));
  auto* clear = new BarView(f, PaneAt(0, 0, 100, 100));
  clear->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  clear->FitScrollBarsToWindow(false, f);
  EXPECT_EQ(frame_in_view(clear->GetVerticalBar()), MakeRect(85, 0, 100, 100));
  // A horizontal bar alone stops short of the box; beside a vertical bar it
  // ends at that bar.
  auto* h = new BarView(f, PaneAt(50, 100, 150, 50));
  h->MakeScrollBars(0, -1, false, -1, -1, false, true);
  h->FitScrollBarsToWindow(false, f);
  EXPECT_EQ(frame_in_view(h->GetHorizontalBar()), MakeRect(0, 35, 135, 50));
  auto* both = new BarView(f, PaneAt(50, 100, 150, 50));
  both->MakeScrollBars(0, 0, false, 0, 0, false, true);
  both->FitScrollBarsToWindow(true, f);
  EXPECT_EQ(frame_in_view(both->GetHorizontalBar()), MakeRect(0, 35, 134, 50));
  // No grow box: nothing for the vertical bar to avoid.
  f->SetAttribute(windAttr_SizeBox, false);
  auto* free = new BarView(f, PaneAt(100, 50, 100, 100));
  free->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  free->FitScrollBarsToWindow(false, f);
  EXPECT_EQ(frame_in_view(free->GetVerticalBar()), MakeRect(85, 0, 100, 100));
}

TEST_F(ScrollBarsTest, TheAlignerFitsTheBarsOfItsPanes) {
  TForm* f = NewForm();
  f->SetAttribute(windAttr_SizeBox, true);
  f->ClientWidth = 200;
  f->ClientHeight = 150;
  auto* v = new BarView(f, PaneAt(0, 0, 50, 50));
  v->MakeScrollBars(-1, -1, false, 0, -1, false, true);
  v->border = 1;
  v->Align = alClient;
  EXPECT_EQ(v->Width, 200);
  EXPECT_EQ(frame_in_view(v->GetVerticalBar()), MakeRect(185, 0, 200, 134));
}

TEST_F(ScrollBarsTest, TheScrollerOfLayoutsDrawsNothingOfItsOwn) {
  ResourceStore::SetText(ResKind::kLayout, 3100, R"(
object wind
window title="Scroller" bounds=50,50,250,200
begin
object SCLV
pane id=10 size=150,100 at=0,0
view image=150,100
bool 1 1
int32 11
begin
object view
pane id=11 size=100,100 at=0,0
view image=400,400
end
end
)");
  TForm* f = new TForm(nullptr, 3100);
  forms.push_back(f);
  auto* sc = dynamic_cast<CScrollerView*>(f->FindPaneByID(10));
  ASSERT_NE(sc, nullptr);
  EXPECT_EQ(sc->GetScrollingView(), f->FindPaneByID(11));
  ASSERT_NE(sc->GetVerticalBar(), nullptr);
  ShowAndRun(f);
  // The view's area is left as the window drew it.
  EXPECT_EQ(f->GetMacPort()->pixmap.at(50, 50), 0xFFFFFFu);
}

}  // namespace
}  // namespace zolt::test
