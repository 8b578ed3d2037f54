// Scrolling on the platform: ScrollRect moving pixels and reporting what it
// uncovers, the highlight mode, a view's pixel scroll carrying its pending
// updates along, a view put inside another keeping its image on its frame,
// and the scroll bar that reports part actions to its listener instead of
// stepping itself, staying put in its view's frame.
#include <gtest/gtest.h>

#include "platform/appearance.h"
#include "platform/application.h"
#include "platform/controls.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/window.h"

namespace zolt::test {
namespace {

bool in_rect(int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; }

TEST(Scrolling, ScrollRectMovesThePixelsAndReportsWhatItUncovers) {
  Canvas c(30, 30);
  PaintRect(MakeRect(4, 4, 8, 8));
  RgnHandle uncovered = NewRgn();
  ScrollRect(MakeRect(0, 0, 20, 20), 3, 5, uncovered);
  EXPECT_TRUE(SamePixels(Expected(30, 30, [](int x, int y) { return in_rect(x, y, 7, 9, 11, 13); }), c.pixels()));
  // The uncovered strips: the top 5 rows and the left 3 columns.
  Region want = Region::FromRect(IRect{0, 0, 20, 5}).united(Region::FromRect(IRect{0, 0, 3, 20}));
  EXPECT_EQ(*uncovered, want);
  // Pixels are not brought in from outside the rectangle, and the clip
  // bounds the area.
  Canvas d(30, 30);
  PaintRect(MakeRect(0, 0, 30, 30));
  ClipRect(MakeRect(0, 0, 10, 30));
  ScrollRect(MakeRect(0, 0, 30, 30), 0, -4, uncovered);
  EXPECT_TRUE(SamePixels(Expected(30, 30, [](int x, int y) { return x >= 10 || y < 26; }), d.pixels()));
  EXPECT_EQ(*uncovered, Region::FromRect(IRect{0, 26, 10, 30}));
  DisposeRgn(uncovered);
}

TEST(Scrolling, TheHighlightModeExchangesBackgroundAndHighlightForOneCall) {
  Canvas c(20, 10);
  PaintRect(MakeRect(0, 0, 5, 10));
  SetHiliteModeOn();
  InvertRect(MakeRect(0, 0, 10, 10));
  const uint32_t hilite = PixelOf(kDefaultHiliteColor);
  EXPECT_EQ(c.at(2, 2), kBlackPx);  // neither background nor highlight
  EXPECT_EQ(c.at(7, 2), hilite);
  EXPECT_EQ(c.at(15, 2), kWhitePx);
  // The mode went off: a second inversion inverts.
  InvertRect(MakeRect(10, 0, 20, 10));
  EXPECT_EQ(c.at(15, 2), kBlackPx);
  // Highlighting twice restores the pixels.
  SetHiliteModeOn();
  InvertRect(MakeRect(0, 0, 10, 10));
  EXPECT_EQ(c.at(7, 2), kWhitePx);
}

TEST(Scrolling, DimmedColoursAndTheRamp) {
  Canvas c(4, 4);
  RGBColor black = kBlackColor;
  DimTextColor(black);
  EXPECT_EQ(black, (RGBColor{0x7FFF, 0x7FFF, 0x7FFF}));
  EXPECT_EQ(UGAColorRamp::GetColor(0), kWhiteColor);
  EXPECT_EQ(UGAColorRamp::GetColor(1), (RGBColor{0xEEEE, 0xEEEE, 0xEEEE}));
  EXPECT_EQ(UGAColorRamp::GetColor(13), kBlackColor);
  EXPECT_EQ(UGAColorRamp::GetColor(99), kBlackColor);
  int32_t value = 7;
  EXPECT_EQ(GetThemeMetric(kThemeMetricScrollBarOverlap, &value), noErr);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(GetThemeMetric(ThemeMetric(4242), &value), themeUnknownMetricErr);
  EXPECT_EQ(value, 0);
}

struct Windowed : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* w = nullptr;
  Windowed() {
    SetCurrentHost(&host);
    LCommander::ForceTargetSwitch(&app);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, 200, 150);
    w = new LWindow(info, &app);
    w->Select();
    settle();
  }
  ~Windowed() override {
    delete w;
    SetCurrentHost(nullptr);
  }
  void settle() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
};

// A view that paints its image in horizontal bands of 10 pixels, black and
// white by turns, and moves its pixels when it scrolls.
class Bands : public LView {
 public:
  Bands(const SPaneInfo& p) : LView(p, info()) {}
  void DrawSelf() override {
    ++draws;
    for (int y = 0; y < 400; y += 20) PaintRect(MakeRect(0, y, 100, y + 10));
  }
  void ScrollBits(int32_t dh, int32_t dv) override {
    Rect r;
    CalcLocalFrameRect(r);
    ScrollFrameBits(r, dh, dv);
  }
  int draws = 0;

 private:
  static SViewInfo info() {
    SViewInfo v;
    v.imageSize = SDimension32{100, 400};
    return v;
  }
};

TEST_F(Windowed, AViewScrollsItsPixelsAndDrawsOnlyWhatIsUncovered) {
  auto* v = new Bands(PaneAt(1, 10, 10, 100, 100, w));
  v->Show();
  w->Refresh();
  settle();
  ASSERT_EQ(v->draws, 1);
  // Something waiting to be drawn moves with the pixels.
  w->InvalPortRect(MakeRect(10, 20, 110, 25));
  v->ScrollImageBy(0, 5, true);
  const Region& pending = w->GetMacWindow()->update_region();
  EXPECT_TRUE(pending.contains(20, 16));     // the pending strip, moved up 5
  EXPECT_TRUE(pending.contains(20, 107));    // the uncovered bottom
  EXPECT_FALSE(pending.contains(20, 50));    // moved pixels are not redrawn
  settle();
  EXPECT_EQ(v->draws, 2);
  // The whole view as if drawn afresh.
  auto* port = w->GetMacPort();
  for (int y = 10; y < 110; ++y) {
    bool black = ((y - 10 + 5) / 10) % 2 == 0;
    ASSERT_EQ(port->pixmap.at(50, y), black ? kBlackPx : kWhitePx) << y;
  }
}

TEST_F(Windowed, AViewPutInsideAnotherKeepsItsImageOnItsFrame) {
  auto* outer = new LView(PaneAt(1, 30, 20, 150, 120, w), LView::SViewInfo{});
  auto* inner = new LView(PaneAt(2, 10, 10, 50, 50, nullptr), LView::SViewInfo{});
  auto* pane = new LPane(PaneAt(3, 5, 5, 10, 10, inner));
  inner->PutInside(outer, true);
  SPoint32 pos;
  inner->GetScrollPosition(pos);
  EXPECT_EQ(pos.h, 0);
  EXPECT_EQ(pos.v, 0);
  Rect r;
  pane->CalcLocalFrameRect(r);
  EXPECT_EQ(r, MakeRect(5, 5, 15, 15));
}

// Records what a scroll bar reports.
class Recorder : public LListener {
 public:
  void ListenToMessage(MessageT message, void* param) override {
    if (message == msg_ScrollAction) {
      auto* m = static_cast<SScrollMessage*>(param);
      log.push_back({message, m->hotSpot, m->value});
    } else {
      log.push_back({message, 0, 0});
    }
  }
  struct Entry {
    MessageT message;
    int16_t part;
    int32_t value;
    bool operator==(const Entry&) const = default;
  };
  std::vector<Entry> log;
};

TEST_F(Windowed, AReportingScrollBarLeavesItsValueToItsListener) {
  LView::SViewInfo vi;
  vi.imageSize = SDimension32{150, 1000};
  auto* view = new LView(PaneAt(1, 0, 0, 150, 130, w), vi);
  view->Show();
  SControlInfo ci;
  ci.maxValue = 100;
  auto* bar = new LScrollBar(PaneAt(2, 135, 0, 15, 130, view), ci);
  bar->SetReporting(true, true);
  bar->SetFixedInSuperFrame(true);
  Recorder rec;
  bar->AddListener(&rec);
  settle();
  auto click = [&](int16_t part) {
    Rect r = bar->PartRect(part);
    Point at = MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    bar->LocalToPortPoint(at);
    host.Click(w->GetMacWindow(), at);
    settle();
  };
  click(LScrollBar::kDownArrow);
  ASSERT_EQ(rec.log.size(), 2u);
  EXPECT_EQ(rec.log[0], (Recorder::Entry{msg_ScrollAction, kControlDownButtonPart, 0}));
  EXPECT_EQ(rec.log[1], (Recorder::Entry{msg_ControlClicked, 0, 0}));
  EXPECT_EQ(bar->GetValue(), 0);
  rec.log.clear();
  click(LScrollBar::kPageDown);
  EXPECT_EQ(rec.log.front(), (Recorder::Entry{msg_ScrollAction, kControlPageDownPart, 0}));
  // The thumb reports each value live, then that it was let go.
  rec.log.clear();
  Rect thumb = bar->PartRect(LScrollBar::kThumb);
  Point from = MakePoint((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
  bar->LocalToPortPoint(from);
  host.MouseDown(w->GetMacWindow(), from);
  host.MouseMoved(w->GetMacWindow(), MakePoint(from.h, from.v + 20));
  host.MouseUp(w->GetMacWindow(), MakePoint(from.h, from.v + 40));
  settle();
  ASSERT_GE(rec.log.size(), 3u);
  EXPECT_EQ(rec.log[0].message, msg_ScrollAction);
  EXPECT_EQ(rec.log[0].part, kControlIndicatorPart);
  EXPECT_GT(rec.log[0].value, 0);
  EXPECT_EQ(rec.log.back(), (Recorder::Entry{msg_ThumbDragged, 0, 0}));
  EXPECT_EQ(rec.log[rec.log.size() - 2].value, bar->GetValue());
  // It stays at the frame's edge when the view scrolls its image.
  Rect before, after;
  bar->CalcPortFrameRect(before);
  view->ScrollImageBy(0, 300, false);
  bar->CalcPortFrameRect(after);
  EXPECT_EQ(before, after);
  bar->RemoveListener(&rec);
}

// The wheel over a window: the view under the mouse scrolls by the desktop's
// step (a page of p pixels to the power 2/3), in hundredths of it for a
// touchpad; Shift turns it sideways; a pane that cannot scroll passes it to
// its superview; nothing scrolls behind a modal window.
TEST_F(Windowed, TheWheelScrollsTheViewUnderTheMouseByTheDesktopsStep) {
  LView::SViewInfo wide;
  wide.imageSize = SDimension32{400, 400};
  auto* outer = new LView(PaneAt(1, 10, 10, 100, 100, w), wide);
  auto* plain = new LPane(PaneAt(2, 5, 5, 20, 20, outer));
  outer->Show();
  plain->Show();
  settle();
  EXPECT_EQ(WheelStepPixels(100), 22);
  EXPECT_EQ(WheelStepPixels(1000), 100);
  auto wheel = [&](int h, int v, uint16_t modifiers, Point at) {
    EventRecord e;
    e.what = mouseWheelEvt;
    e.window = w->GetMacWindow();
    e.where = at;
    w->PortToGlobalPoint(e.where);
    e.wheelH = h;
    e.wheelV = v;
    e.modifiers = modifiers;
    host.PostEvent(e);
    settle();
    SPoint32 pos;
    outer->GetScrollPosition(pos);
    return std::pair<int, int>(pos.h, pos.v);
  };
  const Point overView = MakePoint(60, 60), overPlain = MakePoint(20, 20);
  struct Case {
    int h, v;
    uint16_t modifiers;
    Point at;
    std::pair<int, int> want;
  } cases[] = {
      {0, 100, 0, overView, {0, 22}},          // a step down
      {0, 300, 0, overPlain, {0, 88}},         // three, over a pane that passes it on
      {0, -50, 0, overView, {0, 77}},          // half a step up, from a touchpad
      {0, 100, shiftKey, overView, {22, 77}},  // Shift: sideways
      {-100, 0, 0, overView, {0, 77}},         // left, to the image's edge
      {0, -10000, 0, overView, {0, 0}},        // far up: the top, no further
  };
  for (const Case& c : cases) EXPECT_EQ(wheel(c.h, c.v, c.modifiers, c.at), c.want) << c.h << " " << c.v;
  // Behind a modal window the wheel does nothing.
  SWindowInfo modal;
  modal.bounds = MakeRect(300, 300, 400, 400);
  modal.attributes = windAttrs_Dialog;
  auto* dialog = new LWindow(modal, &app);
  dialog->Select();
  settle();
  EXPECT_EQ(wheel(0, 100, 0, overView), (std::pair<int, int>(0, 0)));
  delete dialog;
}

}  // namespace
}  // namespace zolt::test
