// Views built from layouts: the scroller view keeps its bars and its
// scrolling view in step both ways and through resizing; the multi-panel
// view shows one panel, made when first needed, switched by a tabs
// control's message; a tab group in a layout takes the commanders after it
// in its view; captions.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/reanimator.h"
#include "platform/views.h"
#include "platform/window.h"

namespace zolt {
namespace {

constexpr const char* kScroller = R"(object wind
  window title="Scroll" bounds=50,40,250,190
begin
  object sclv
    pane id=30 size=120,80 at=0,0 bind=1,1,1,1
    view
    bool 1
    bool 1
    int32 31
  begin
    object view
      pane id=31 size=10,10 at=0,0
      view image=400,300 unit=10,10
  end
end
)";

constexpr const char* kPanels = R"(object wind
  window title="Panels" bounds=50,40,250,190
begin
  object tabs
    pane id=40 size=180,22 at=0,0
    control value=1 message=900
    int16 3
    string "A"
    string "B"
    string "C"
  object mpvw
    pane id=41 size=180,100 at=0,24
    view
    int16 3
    int16 2001
    int16 2002
    int16 2003
    int16 1
    int32 900
  object capt
    pane id=42 size=80,16 at=0,130
    string "Caption"
    int16 0
end
)";

constexpr const char* kPanel1 = "object view\n  pane id=51 size=10,10\n  view\nbegin\n  object push\n"
                                "    pane id=52 size=60,20 at=5,5\n    control title=\"One\"\nend\n";
constexpr const char* kPanel2 = "object view\n  pane id=61 size=10,10\n  view\n";
constexpr const char* kNotAView = "object push\n  pane id=71 size=60,20\n  control title=\"No\"\n";

constexpr const char* kTabGroup = R"(object wind
  window title="Tabs" bounds=50,40,250,190
begin
  object etxt
    pane id=1 size=80,20 at=5,5
    string "a"
    int16 10
    int32 0
  object view
    pane id=2 size=150,100 at=5,30
    view
  begin
    object tabg
    object etxt
      pane id=3 size=80,20 at=5,5
      string "b"
      int16 10
      int32 0
    object etxt
      pane id=4 size=80,20 at=5,35
      string "c"
      int16 10
      int32 0
  end
  object etxt
    pane id=5 size=80,20 at=5,140
    string "d"
    int16 10
    int32 0
end
)";

struct Views : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  Views() {
    SetCurrentHost(&host);
    RegisterFrameworkClasses();
    LCommander::ForceTargetSwitch(&app);
    ResourceStore::SetText(ResKind::kLayout, 1000, kScroller);
    ResourceStore::SetText(ResKind::kLayout, 1001, kPanels);
    ResourceStore::SetText(ResKind::kLayout, 1002, kTabGroup);
    ResourceStore::SetText(ResKind::kLayout, 2001, kPanel1);
    ResourceStore::SetText(ResKind::kLayout, 2002, kPanel2);
    ResourceStore::SetText(ResKind::kLayout, 2003, kNotAView);
  }
  ~Views() override {
    ResourceStore::ClearFolders();
    SetCurrentHost(nullptr);
  }
  void settle() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
};

TEST_F(Views, TheScrollerKeepsItsBarsAndViewInStep) {
  LWindow* w = LWindow::CreateWindow(1000, &app);
  w->Select();
  settle();
  auto* sc = dynamic_cast<LScrollerView*>(w->FindPaneByID(30));
  auto* inner = dynamic_cast<LView*>(w->FindPaneByID(31));
  ASSERT_TRUE(sc && inner);
  ASSERT_EQ(sc->GetScrollingView(), inner);
  LScrollBar* hb = sc->GetHorizontalBar();
  LScrollBar* vb = sc->GetVerticalBar();
  ASSERT_TRUE(hb && vb);
  // The bars along the edges, the view in the rest.
  Rect r;
  inner->CalcPortFrameRect(r);
  EXPECT_EQ(r, MakeRect(0, 0, 105, 65));
  hb->CalcPortFrameRect(r);
  EXPECT_EQ(r, MakeRect(0, 65, 105, 80));
  vb->CalcPortFrameRect(r);
  EXPECT_EQ(r, MakeRect(105, 0, 120, 65));
  // Ranges in scroll units: (400 - 105) / 10 rounded up, (300 - 65) / 10.
  EXPECT_EQ(hb->GetMaxValue(), 30);
  EXPECT_EQ(vb->GetMaxValue(), 24);
  EXPECT_EQ(vb->GetPageSize(), 6);
  // The view scrolled by the program moves the bars.
  inner->ScrollImageTo(50, 100, false);
  EXPECT_EQ(hb->GetValue(), 5);
  EXPECT_EQ(vb->GetValue(), 10);
  // A bar moved moves the view, pinned to the image.
  vb->SetValue(12);
  SPoint32 pos;
  inner->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 120);
  vb->SetValue(24);
  inner->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 235);
  EXPECT_EQ(vb->GetValue(), 23);
  // A click in the bar's page area below the thumb pages down.
  vb->SetValue(0);
  Rect page = vb->PartRect(LScrollBar::kPageDown);
  Point at = MakePoint(int16_t((page.left + page.right) / 2), int16_t(page.bottom - 2));
  vb->LocalToPortPoint(at);
  host.Click(w->GetMacWindow(), at);
  settle();
  inner->GetScrollPosition(pos);
  EXPECT_EQ(pos.v, 60);
  // Resized with the window, everything follows.
  w->ResizeWindowBy(20, 20);
  settle();
  inner->CalcPortFrameRect(r);
  EXPECT_EQ(r, MakeRect(0, 0, 125, 85));
  vb->CalcPortFrameRect(r);
  EXPECT_EQ(r, MakeRect(125, 0, 140, 85));
  EXPECT_EQ(hb->GetMaxValue(), 28);
  // The bars are drawn (the window is white).
  settle();
  EXPECT_NE(w->GetMacPort()->pixmap.row(40)[132] & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(w->GetMacPort()->pixmap.row(150)[180] & 0xFFFFFFu, 0xFFFFFFu);
  delete w;
}

TEST_F(Views, PanelsShowOneAtATimeSwitchedByTheTabs) {
  LWindow* w = LWindow::CreateWindow(1001, &app);
  w->Select();
  settle();
  auto* tabs = dynamic_cast<LTabsControl*>(w->FindPaneByID(40));
  auto* stack = dynamic_cast<LMultiPanelView*>(w->FindPaneByID(41));
  auto* caption = dynamic_cast<LCaption*>(w->FindPaneByID(42));
  ASSERT_TRUE(tabs && stack && caption);
  EXPECT_EQ(caption->GetDescriptor(), "Caption");
  tabs->AddListener(stack);
  ASSERT_EQ(stack->GetPanelCount(), 3);
  EXPECT_EQ(stack->GetCurrentIndex(), 1);
  LView* one = stack->GetPanel(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(stack->GetPanel(2), nullptr);  // made when first shown
  EXPECT_TRUE(one->IsVisible());
  Rect r;
  one->CalcPortFrameRect(r);
  EXPECT_EQ(r, MakeRect(0, 24, 180, 124));
  EXPECT_NE(w->FindPaneByID(52), nullptr);
  // A click on the second tab shows the second panel only.
  Rect tab = tabs->TabRect(2);
  Point at = MakePoint(int16_t(tab.left + 3), int16_t(tab.top + 3));
  tabs->LocalToPortPoint(at);
  host.Click(w->GetMacWindow(), at);
  settle();
  EXPECT_EQ(tabs->GetValue(), 2);
  EXPECT_EQ(stack->GetCurrentIndex(), 2);
  LView* two = stack->GetPanel(2);
  ASSERT_NE(two, nullptr);
  EXPECT_TRUE(two->IsVisible());
  EXPECT_FALSE(one->IsVisible());
  // A panel whose layout is not a view cannot be made.
  EXPECT_THROW(stack->SwitchToPanel(3), LException);
  EXPECT_EQ(stack->GetCurrentIndex(), 2);
  // Panels given in code go where asked, hidden.
  auto* extra = new LView(SPaneInfo{}, LView::SViewInfo{});
  stack->AddPanel(0, extra, 1);
  EXPECT_EQ(stack->GetPanelCount(), 4);
  EXPECT_EQ(stack->FindPanel(extra), 1);
  EXPECT_FALSE(extra->IsVisible());
  EXPECT_EQ(stack->GetCurrentIndex(), 3);  // the shown panel moved along
  // A shown panel taken out stays shown until another is switched to.
  EXPECT_EQ(stack->RemovePanel(3), two);
  EXPECT_EQ(stack->GetCurrentIndex(), 0);
  EXPECT_TRUE(two->IsVisible());
  stack->SwitchToPanel(1);
  EXPECT_FALSE(two->IsVisible());
  EXPECT_TRUE(extra->IsVisible());
  // A panel deleted leaves the list.
  delete extra;
  EXPECT_EQ(stack->GetPanelCount(), 2);
  EXPECT_EQ(stack->GetCurrentPanel(), nullptr);
  // The tabs follow a count set in code, new tabs untitled.
  tabs->SetMaxValue(4);
  tabs->SetTabTitle(4, "D");
  EXPECT_EQ(tabs->Tabs(), (std::vector<std::string>{"A", "B", "C", "D"}));
  tabs->SetMaxValue(1);
  EXPECT_EQ(tabs->GetValue(), 1);
  delete w;
}

TEST_F(Views, ATabGroupTakesTheCommandersAfterItInItsView) {
  LWindow* w = LWindow::CreateWindow(1002, &app);
  w->Select();
  settle();
  auto* a = dynamic_cast<LEditText*>(w->FindPaneByID(1));
  auto* b = dynamic_cast<LEditText*>(w->FindPaneByID(3));
  auto* c = dynamic_cast<LEditText*>(w->FindPaneByID(4));
  auto* d = dynamic_cast<LEditText*>(w->FindPaneByID(5));
  ASSERT_TRUE(a && b && c && d);
  EXPECT_EQ(a->GetSuperCommander(), w);
  EXPECT_EQ(d->GetSuperCommander(), w);
  auto* group = dynamic_cast<LTabGroup*>(b->GetSuperCommander());
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(c->GetSuperCommander(), group);
  EXPECT_EQ(group->GetSuperCommander(), w);
  // Tab goes round the group's two texts.
  LCommander::SwitchTarget(b);
  host.Key(kVK_Tab, U'\t');
  settle();
  EXPECT_TRUE(c->IsTarget());
  host.Key(kVK_Tab, U'\t');
  settle();
  EXPECT_TRUE(b->IsTarget());
  delete w;  // the group goes with its window
}

}  // namespace
}  // namespace zolt
