// The bevel button, the progress bar and the slider on the off-screen host:
// values by behaviour, layout of icon and title, filled parts, dragging; and
// the little arrows' stepping and repeat.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/bevel_button.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/progress_bar.h"
#include "platform/reanimator.h"
#include "platform/slider.h"
#include "platform/window.h"

namespace zolt {
namespace {

struct Heard : LListener {
  std::vector<MessageT> messages;
  void ListenToMessage(MessageT m, void*) override { messages.push_back(m); }
};

struct ValuePanes : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* w = nullptr;
  ValuePanes() {
    SetCurrentHost(&host);
    LCommander::ForceTargetSwitch(&app);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, 300, 200);
    w = new LWindow(info, &app);
    w->Select();
    run();
  }
  ~ValuePanes() override {
    delete w;
    SetCurrentHost(nullptr);
  }
  void run() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
  void redraw() {
    w->Refresh();
    run();
  }
  void click(int h, int v) {
    host.AdvanceTicks(100);
    host.Click(w->GetMacWindow(), MakePoint(h, v));
    run();
  }
  uint32_t px(int x, int y) { return w->GetMacPort()->pixmap.at(x, y); }
};

TEST_F(ValuePanes, ABevelButtonsBehaviourDecidesWhatAClickDoes) {
  SControlInfo ci;
  ci.valueMessage = 5;
  SBevelButtonInfo push;
  auto* b = new LBevelButton(test::PaneAt(1, 10, 10, 40, 30, w), ci, push);
  Heard heard;
  b->AddListener(&heard);
  click(30, 25);
  EXPECT_EQ(b->GetValue(), 0);
  EXPECT_EQ(heard.messages, std::vector<MessageT>{5});
  heard.messages.clear();
  b->SetBehavior(kControlBehaviorToggles);
  click(30, 25);
  EXPECT_EQ(b->GetValue(), 1);
  // A toggle turned on also tells its listeners as a radio button does.
  EXPECT_EQ(heard.messages, (std::vector<MessageT>{5, msg_ControlClicked}));
  click(30, 25);
  EXPECT_EQ(b->GetValue(), 0);
  b->SetBehavior(kControlBehaviorSticky);
  click(30, 25);
  click(30, 25);
  EXPECT_EQ(b->GetValue(), 1);
  // The value stays 0 or 1.
  b->SetValue(7);
  EXPECT_EQ(b->GetValue(), 1);
  // Pressed in: the face darker and the light bevel below and right.
  redraw();
  EXPECT_EQ(px(30, 14), PixelOf(look::kTrack));
  EXPECT_EQ(px(47, 25), test::kWhitePx);
  b->SetValue(0);
  redraw();
  EXPECT_EQ(px(30, 14), PixelOf(look::kFace));
  EXPECT_EQ(px(11, 25), test::kWhitePx);
}

TEST_F(ValuePanes, ABevelButtonPlacesItsIconAgainstItsTitle) {
  ResourceStore::SetText(ResKind::kColourIcon, 300,
                         "coloricon 300\nsize 4 4\ncolour r 65535 0 0\nrow rrrr\nrow r..r\nrow r..r\nrow rrrr\n");
  SControlInfo ci;
  ci.title = "Go";
  SBevelButtonInfo info;
  info.contentType = kControlContentCIconRes;
  info.contentResID = 300;
  info.titleOffset = 4;
  auto* b = new LBevelButton(test::PaneAt(1, 10, 10, 60, 50, w), ci, info);
  ASSERT_NE(b->GetContentIcon(), nullptr);
  Rect g, t;
  // Below the graphic (also what "normally" means here).
  b->CalcContentRects(g, t);
  EXPECT_EQ(RectWidth(g), 4);
  EXPECT_GE(t.top, g.bottom + 4);
  b->SetTextPlacement(kControlBevelButtonPlaceToRightOfGraphic);
  b->CalcContentRects(g, t);
  EXPECT_EQ(t.left, g.right + 4);
  b->SetTextPlacement(kControlBevelButtonPlaceToLeftOfGraphic);
  b->CalcContentRects(g, t);
  EXPECT_EQ(g.left, t.right + 4);
  b->SetTextPlacement(kControlBevelButtonPlaceAboveGraphic);
  b->CalcContentRects(g, t);
  EXPECT_GE(g.top, t.bottom + 4);
  redraw();
  EXPECT_EQ(px(g.left, g.top), 0xFF0000u);
  EXPECT_EQ(px(g.left + 1, g.top + 1), PixelOf(look::kFace));  // transparent inside
  // Text only: no icon.
  b->SetContentInfo(kControlContentTextOnly);
  EXPECT_EQ(b->GetContentIcon(), nullptr);
}

TEST_F(ValuePanes, AProgressBarFillsInProportion) {
  SControlInfo ci;
  ci.maxValue = 100;
  ci.value = 50;
  auto* p = new LProgressBar(test::PaneAt(1, 10, 10, 102, 10, w), ci);
  EXPECT_EQ(p->FilledRect(), MakeRect(11, 11, 61, 19));
  redraw();
  const uint32_t fill = PixelOf(look::kSelection), track = PixelOf(look::kTrack);
  EXPECT_EQ(px(11, 15), fill);
  EXPECT_EQ(px(60, 15), fill);
  EXPECT_EQ(px(61, 15), track);
  EXPECT_EQ(px(10, 15), test::kBlackPx);
  p->SetValue(0);
  EXPECT_TRUE(EmptyRect(p->FilledRect()));
  p->SetValue(500);
  EXPECT_EQ(p->GetValue(), 100);
  EXPECT_EQ(p->FilledRect(), MakeRect(11, 11, 111, 19));
  // Indeterminate: stripes that move as time passes; no filled part.
  p->SetIndeterminate(true);
  EXPECT_TRUE(EmptyRect(p->FilledRect()));
  redraw();
  PixMap before = w->GetMacPort()->pixmap;
  host.AdvanceTicks(LProgressBar::kStripeTicks);
  LPeriodical::DevoteTimeToRepeaters(EventRecord{});
  run();
  EXPECT_NE(before.pixels, w->GetMacPort()->pixmap.pixels);
  // Clicks do nothing.
  click(50, 15);
  EXPECT_EQ(p->GetValue(), 100);
}

TEST_F(ValuePanes, ASliderFollowsTheMouse) {
  SControlInfo ci;
  ci.maxValue = 10;
  ci.valueMessage = 9;
  auto* s = new LSlider(test::PaneAt(1, 10, 10, 111, 20, w), ci, 11);
  EXPECT_FALSE(s->IsVertical());
  Heard heard;
  s->AddListener(&heard);
  // The thumb's leading edge moves over 100 pixels: 10 a step.
  EXPECT_EQ(s->ThumbRect().left, 10);
  host.MouseDown(w->GetMacWindow(), MakePoint(15, 15));
  host.MouseMoved(w->GetMacWindow(), MakePoint(65, 15));
  host.MouseUp(w->GetMacWindow(), MakePoint(95, 15));
  run();
  EXPECT_EQ(s->GetValue(), 8);
  EXPECT_EQ(heard.messages, (std::vector<MessageT>{9, 9}));
  EXPECT_EQ(s->ThumbRect().left, 90);
  EXPECT_EQ(s->ValueAt(MakePoint(-50, 0)), 0);
  EXPECT_EQ(s->ValueAt(MakePoint(500, 0)), 10);
  redraw();
  EXPECT_EQ(px(95, 11), PixelOf(look::kFace));
  EXPECT_EQ(px(90, 11), test::kBlackPx);
  // Taller than wide: vertical, the minimum at the top.
  auto* v = new LSlider(test::PaneAt(2, 200, 10, 20, 111, w), ci);
  EXPECT_TRUE(v->IsVertical());
  v->SetValue(10);
  EXPECT_EQ(v->ThumbRect().top, 110);
}

TEST_F(ValuePanes, LittleArrowsStepOnceAClickAndRepeatWhileHeld) {
  SControlInfo ci;
  ci.maxValue = 100;
  auto* a = new LLittleArrows(test::PaneAt(1, 10, 10, 13, 24, w), ci);
  click(16, 14);
  EXPECT_EQ(a->GetValue(), 1);
  a->HotSpotAction(1, true, false);
  EXPECT_EQ(a->GetValue(), 2);
  // Held inside: nothing until the delay has passed, then a step every few
  // ticks.
  a->HotSpotAction(1, true, true);
  EXPECT_EQ(a->GetValue(), 2);
  host.AdvanceTicks(LLittleArrows::kRepeatDelay);
  a->HotSpotAction(1, true, true);
  EXPECT_EQ(a->GetValue(), 3);
  a->HotSpotAction(1, true, true);
  EXPECT_EQ(a->GetValue(), 3);
  host.AdvanceTicks(LLittleArrows::kRepeatTicks);
  a->HotSpotAction(1, true, true);
  EXPECT_EQ(a->GetValue(), 4);
  a->HotSpotAction(2, true, false);
  EXPECT_EQ(a->GetValue(), 3);
}

}  // namespace
}  // namespace zolt
