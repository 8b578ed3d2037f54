// The basic controls in their states, on the off-screen host: what each
// draws (frame, face, marks, thumb, dimmed when disabled or inactive), and how each
// answers the mouse.
#include <gtest/gtest.h>

#include "platform/application.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/window.h"

namespace zolt {
namespace {

constexpr uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
// Worked out from the look's own colours, so these checks follow a change of shade there.
const uint32_t kFacePx = PixelOf(look::kFace), kPressedPx = PixelOf(look::kPressed),
               kDimPx = PixelOf(look::kDisabled), kTrackPx = PixelOf(look::kTrack),
               kSelPx = PixelOf(look::kSelection);

struct Controls : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* w = nullptr;
  // The host has to be current before the window is made on it. With the window's corner at 0,0,
  // window and global points have the same numbers.
  Controls() {
    SetCurrentHost(&host);
    LCommander::ForceTargetSwitch(&app);
    SWindowInfo info;
    info.bounds = MakeRect(0, 0, 300, 200);
    w = new LWindow(info, &app);
    w->Select();
  }
  // The window goes while its host is still current; the host itself, a member, outlives this
  // body.
  ~Controls() override {
    delete w;
    SetCurrentHost(nullptr);
  }
  // Refresh only asks for drawing. The pixels change when the update event is handled, so the
  // queue is run until empty before a test reads them.
  void redraw() {
    w->Refresh();
    while (host.EventAvail()) app.ProcessNextEvent();
  }
  uint32_t px(int x, int y) { return w->GetMacPort()->pixmap.at(x, y); }
  // Counts pixels of a colour within a rectangle.
  int count(const Rect& r, uint32_t colour) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += px(x, y) == colour;
    return n;
  }
  // Pixels of text: antialiased glyphs are mostly grey, so count the
  // pixels darker (or lighter) than the middle.
  int count_dark(const Rect& r) {
    // Only the blue and green bytes are looked at, and both must be below 0x60: 0x404040 counts,
    // 0x808080 does not.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (px(x, y) & 0xFF) < 0x60 && ((px(x, y) >> 8) & 0xFF) < 0x60;
    return n;
  }
  // The counterpart for light text on a dark face: both bytes must be above 0xA0, so the middle
  // greys count neither as dark nor as light.
  int count_light(const Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += (px(x, y) & 0xFF) > 0xA0 && ((px(x, y) >> 8) & 0xFF) > 0xA0;
    return n;
  }
  // Press and release are both queued before any event is handled, and the control has answered by
  // the time this returns.
  void click(int h, int v, uint16_t mods = 0) {
    host.Click(w->GetMacWindow(), MakePoint(h, v), mods);
    while (host.EventAvail()) app.ProcessNextEvent();
  }
};

TEST_F(Controls, PushButtonStates) {
  SControlInfo ci;
  ci.title = "OK";
  auto* b = new LPushButton(test::PaneAt(1, 10, 10, 80, 24, w), ci);
  // Well inside the button, which spans 10 to 90 and 10 to 34, so that the black frame is not
  // counted as title.
  const Rect title = MakeRect(30, 14, 70, 30);
  redraw();
  EXPECT_EQ(px(50, 10), kBlack);  // frame
  EXPECT_EQ(px(14, 22), kFacePx);
  EXPECT_GT(count_dark(title), 10);  // the title
  // The pressed look is set directly, without a mouse event; the call with the two flags reversed
  // takes it back before the next state is drawn.
  b->HotSpotAction(1, true, false);
  redraw();
  EXPECT_EQ(px(14, 22), kPressedPx);
  EXPECT_GT(count_light(title), 10);
  b->HotSpotAction(1, false, true);
  b->Disable();
  redraw();
  EXPECT_EQ(px(50, 10), kDimPx);
  // No black in the whole rectangle shows that the title is dimmed along with the frame.
  EXPECT_EQ(count(MakeRect(10, 10, 90, 34), kBlack), 0);
  b->Enable();
  b->SetDefaultButton(true);
  redraw();
  // Going down column 50: rows 10 and 11 are the ring, row 12 is the gap, and row 13 is the frame
  // of the button, now drawn three pixels further in.
  EXPECT_EQ(px(50, 10), kBlack);  // the outer ring
  EXPECT_EQ(px(50, 11), kBlack);
  EXPECT_EQ(px(50, 12), kWhite);
  EXPECT_EQ(px(50, 13), kBlack);  // the button within it
  // A click broadcasts; a disabled button takes none.
  struct Heard : LListener {
    int n = 0;
    // Counts only the message set below, so other broadcasts cannot upset the total.
    void ListenToMessage(MessageT m, void*) override { n += m == 9; }
  } heard;
  b->SetValueMessage(9);
  b->AddListener(&heard);
  click(50, 20);
  EXPECT_EQ(heard.n, 1);
  b->Disable();
  click(50, 20);
  EXPECT_EQ(heard.n, 1);
}

TEST_F(Controls, CheckBoxStates) {
  SControlInfo ci;
  ci.title = "Bold";
  auto* c = new LCheckBox(test::PaneAt(1, 10, 50, 100, 20, w), ci);
  const Rect title = MakeRect(27, 50, 110, 70);
  redraw();
  EXPECT_EQ(px(10, 54), kBlack);
  EXPECT_EQ(px(12, 56), kWhite);
  EXPECT_GT(count_dark(title), 10);
  c->SetValue(1);
  redraw();
  // The cross has an arm at each end of row 56, at 12 and 19; the point at 15 in row 57 lies
  // between the arms and stays white.
  EXPECT_EQ(px(12, 56), kBlack);
  EXPECT_EQ(px(19, 56), kBlack);
  EXPECT_EQ(px(15, 57), kWhite);
  // The third state needs a maximum of 2. Its mark is a bar, so the corner the cross had blackened
  // is white again and row 59 is black.
  c->SetMaxValue(2);
  c->SetValue(2);  // mixed
  redraw();
  EXPECT_EQ(px(12, 56), kWhite);
  EXPECT_EQ(px(15, 59), kBlack);
  c->SetValue(0);
  c->Disable();
  redraw();
  EXPECT_EQ(px(10, 54), kDimPx);
  EXPECT_EQ(count_dark(title), 0);
  click(15, 60);
  EXPECT_EQ(c->GetValue(), 0);
  c->Enable();
  // The same point that did nothing while disabled now works, which proves the earlier click was
  // refused and did not miss. The maximum is still 2, yet a click on an empty box gives 1, not the
  // mixed state.
  click(15, 60);
  EXPECT_EQ(c->GetValue(), 1);
}

TEST_F(Controls, RadioButtonStates) {
  SControlInfo ci;
  ci.title = "One";
  auto* r = new LRadioButton(test::PaneAt(1, 10, 80, 100, 20, w), ci);
  redraw();
  EXPECT_EQ(px(16, 84), kBlack);
  // The middle of the ring: white while off, black once chosen.
  EXPECT_EQ(px(16, 90), kWhite);
  click(16, 90);
  EXPECT_EQ(r->GetValue(), 1);
  redraw();
  EXPECT_EQ(px(16, 90), kBlack);
  click(16, 90);  // a radio button is not turned off by a click
  EXPECT_EQ(r->GetValue(), 1);
}

TEST_F(Controls, ScrollBarPartsAndTracking) {
  SControlInfo ci;
  ci.maxValue = 100;
  auto* s = new LScrollBar(test::PaneAt(1, 250, 10, 16, 120, w), ci, 10);
  redraw();
  // The bar runs from 10 to 130 with an arrow of 16 pixels at each end, leaving a track from 26 to
  // 114. The thumb is 16 high, so it has 72 pixels to travel.
  EXPECT_EQ(s->PartRect(LScrollBar::kThumb), MakeRect(250, 26, 266, 42));
  EXPECT_EQ(px(258, 34), kFacePx);
  EXPECT_EQ(px(258, 60), kTrackPx);
  EXPECT_EQ(px(250, 60), kBlack);
  click(258, 120);  // down arrow
  EXPECT_EQ(s->GetValue(), 1);
  // Below the thumb but above the down arrow, so the value goes up by the page of 10 given to the
  // constructor.
  click(258, 80);  // page down
  EXPECT_EQ(s->GetValue(), 11);
  click(258, 15);  // up arrow
  EXPECT_EQ(s->GetValue(), 10);
  s->SetValue(100);
  redraw();
  // At the maximum the thumb fills 98 to 114, against the down arrow, and its old place shows
  // track.
  EXPECT_EQ(px(258, 106), kFacePx);
  EXPECT_EQ(px(258, 34), kTrackPx);
  // Dragging the thumb.
  s->SetValue(0);
  // The whole drag is queued first and then followed by the tracking loop. From 34 to 70 is 36 of
  // the 72 pixels of travel, so the value ends at 50; the stop at 60 on the way does not decide
  // it.
  host.MouseDown(w->GetMacWindow(), MakePoint(258, 34));
  host.MouseMoved(w->GetMacWindow(), MakePoint(258, 60));
  host.MouseUp(w->GetMacWindow(), MakePoint(258, 70));
  while (host.EventAvail()) app.ProcessNextEvent();
  EXPECT_EQ(s->GetValue(), 50);
  // No range: no thumb, dimmed.
  s->SetMaxValue(0);
  redraw();
  EXPECT_EQ(px(250, 60), kDimPx);
  // The track inside its frame, without the arrows, whose faces have the same colour as the thumb.
  EXPECT_EQ(count(MakeRect(251, 27, 265, 113), kFacePx), 0);
}

// A bar in a window in the background is dimmed but still shows its thumb
// where the view is; a disabled one shows none.
TEST_F(Controls, AnInactiveScrollBarShowsItsThumbDimmed) {
  SControlInfo ci;
  ci.maxValue = 100;
  ci.value = 50;
  auto* s = new LScrollBar(test::PaneAt(1, 250, 10, 16, 120, w), ci, 10);
  redraw();
  const Rect thumb = s->PartRect(LScrollBar::kThumb);
  // An empty rectangle would make the sample points below meaningless, so the test stops here.
  ASSERT_FALSE(EmptyRect(thumb));
  const int cx = (thumb.left + thumb.right) / 2, cy = (thumb.top + thumb.bottom) / 2;
  EXPECT_EQ(px(cx, cy), kFacePx);
  EXPECT_EQ(px(cx, thumb.top), kBlack);
  w->Deactivate();
  redraw();
  ASSERT_FALSE(s->IsActive());
  EXPECT_EQ(px(250, 60), kDimPx);
  EXPECT_EQ(px(cx, cy), kFacePx);
  EXPECT_EQ(px(cx, thumb.top), kDimPx);
  // Just above the thumb, to show that it kept its place and did not spread over the track.
  EXPECT_EQ(px(cx, thumb.top - 4), kTrackPx);
  s->Disable();
  redraw();
  EXPECT_EQ(count(MakeRect(251, 27, 265, 113), kFacePx), 0);
}

TEST_F(Controls, LittleArrowsStepWithinTheirRange) {
  SControlInfo ci;
  ci.value = 8;
  ci.maxValue = 9;
  auto* a = new LLittleArrows(test::PaneAt(1, 200, 10, 13, 24, w), ci);
  // The control is 24 high from 10, so 14 falls in the upper arrow and 30 in the lower one. The
  // second click up finds the value at its maximum of 9 and leaves it there.
  click(206, 14);
  EXPECT_EQ(a->GetValue(), 9);
  click(206, 14);
  EXPECT_EQ(a->GetValue(), 9);
  click(206, 30);
  EXPECT_EQ(a->GetValue(), 8);
  // Hot spot 2 is the lower arrow; the upper one must keep its plain face.
  a->HotSpotAction(2, true, false);
  redraw();
  EXPECT_EQ(px(203, 31), kPressedPx);
  EXPECT_EQ(px(203, 15), kFacePx);
}

TEST_F(Controls, PopupChoosesAnItemAndPutsThePixelsBack) {
  SControlInfo ci;
  ci.value = 1;
  auto* p = new LPopupButton(test::PaneAt(1, 120, 10, 90, 20, w), ci, {"Red", "Green", "Blue"});
  redraw();
  // A copy, since the port's own map is drawn over while the list is open.
  PixMap before = w->GetMacPort()->pixmap;
  // The list hangs from the button's lower edge at 30 and is 56 high for three items, so the
  // release at 75 is on the last one.
  EXPECT_EQ(p->ListRect(), MakeRect(120, 30, 210, 86));
  host.MouseDown(w->GetMacWindow(), MakePoint(130, 15));
  host.MouseMoved(w->GetMacWindow(), MakePoint(130, 50));
  host.MouseUp(w->GetMacWindow(), MakePoint(130, 75));
  while (host.EventAvail()) app.ProcessNextEvent();
  EXPECT_EQ(p->GetValue(), 3);
  EXPECT_EQ(p->CurrentItemText(), "Blue");
  // The button itself is left out because its text changes from Red to Blue; everywhere else the
  // closed list must have put back what it covered.
  int changed_outside = 0;
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 300; ++x)
      if (!PtInRect(MakePoint(x, y), MakeRect(120, 10, 210, 30)))
        changed_outside += before.at(x, y) != px(x, y);
  EXPECT_EQ(changed_outside, 0);
  // Released outside the list: no change.
  host.MouseDown(w->GetMacWindow(), MakePoint(130, 15));
  host.MouseUp(w->GetMacWindow(), MakePoint(280, 180));
  while (host.EventAvail()) app.ProcessNextEvent();
  EXPECT_EQ(p->GetValue(), 3);
}

// A click (pressed and released on the button) opens the items as a pop-up
// menu that stays until a choice is made; nothing chosen keeps the value.
TEST_F(Controls, APopupClickedOpensItsItemsAsAMenu) {
  SControlInfo ci;
  ci.value = 1;
  auto* p = new LPopupButton(test::PaneAt(1, 120, 10, 90, 20, w), ci, {"Red", "Green", "Blue"});
  redraw();
  // The choice is set up before the click, because the menu is shown and answered while the events
  // are handled.
  host.ScriptPopUpChoice(2);
  host.MouseDown(w->GetMacWindow(), MakePoint(130, 15));
  // One pixel away from the press and still on the button, which counts as a click and not as a
  // drag into the list.
  host.MouseUp(w->GetMacWindow(), MakePoint(131, 16));
  while (host.EventAvail()) app.ProcessNextEvent();
  ASSERT_EQ(host.shownPopUps.size(), 1u);
  EXPECT_EQ(host.shownPopUps[0].menu.items.size(), 3u);
  EXPECT_EQ(host.shownPopUps[0].menu.items[2].text, "Blue");
  EXPECT_EQ(p->GetValue(), 2);
  // No choice is scripted this time: a second menu is shown, and the value stays at 2.
  host.MouseDown(w->GetMacWindow(), MakePoint(130, 15));
  host.MouseUp(w->GetMacWindow(), MakePoint(130, 15));
  while (host.EventAvail()) app.ProcessNextEvent();
  EXPECT_EQ(host.shownPopUps.size(), 2u);
  EXPECT_EQ(p->GetValue(), 2);
}

TEST_F(Controls, TabsSelectByClick) {
  SControlInfo ci;
  ci.value = 1;
  auto* t = new LTabsControl(test::PaneAt(1, 10, 110, 150, 60, w), ci, {"One", "Two"});
  redraw();
  // The tabs are a view: its rectangles are in its own coordinates.
  auto in_port = [t](Rect r) {
    Point tl = MakePoint(r.left, r.top), br = MakePoint(r.right, r.bottom);
    // The point is converted in place, so each corner is turned into port coordinates before the
    // rectangle is put together again.
    t->LocalToPortPoint(tl);
    t->LocalToPortPoint(br);
    return MakeRect(tl.h, tl.v, br.h, br.v);
  };
  Rect one = in_port(t->TabRect(1)), two = in_port(t->TabRect(2));
  EXPECT_EQ(one.left, 14);
  EXPECT_EQ(one.right, two.left);
  // The chosen tab is white like the body below it and the other has the face colour; the click
  // swaps the two.
  EXPECT_EQ(px(one.left + 3, one.top + 3), kWhite);
  EXPECT_EQ(px(two.left + 3, two.top + 3), kFacePx);
  click((two.left + two.right) / 2, two.top + 5);
  EXPECT_EQ(t->GetValue(), 2);
  redraw();
  EXPECT_EQ(px(one.left + 3, one.top + 3), kFacePx);
  EXPECT_EQ(px(two.left + 3, two.top + 3), kWhite);
  EXPECT_EQ(px(20, 150), kWhite);  // the body
  EXPECT_EQ(px(10, 150), kBlack);
}

TEST_F(Controls, GroupBoxAndStaticText) {
  SPaneInfo gp = test::PaneAt(1, 170, 40, 70, 60, w);
  auto* g = new LGroupBox(gp, LView::SViewInfo{}, "G");
  auto* s = new LStaticText(test::PaneAt(2, 10, 170, 100, 16, w), "Label");
  redraw();
  EXPECT_EQ(px(170, 90), kBlack);
  // The box starts at 170 and is 70 wide, so 239 is its last column.
  EXPECT_EQ(px(239, 90), kBlack);
  EXPECT_EQ(px(200, 70), kWhite);
  EXPECT_GT(count_dark(MakeRect(176, 40, 190, 56)), 3);  // the title
  EXPECT_GT(count_dark(MakeRect(10, 170, 110, 186)), 10);
  s->Disable();
  g->Disable();
  redraw();
  // Dimmed text is drawn too light to have any pixel under the dark limit.
  EXPECT_EQ(count_dark(MakeRect(10, 170, 110, 186)), 0);
  EXPECT_EQ(px(170, 90), kDimPx);
}

TEST_F(Controls, EditTextShowsFocusAndTakesKeys) {
  auto* e = new LEditText(test::PaneAt(1, 20, 150, 100, 22, w), w, "ab", 4, 0);
  redraw();
  EXPECT_EQ(px(70, 150), kBlack);
  // Keys go to the current target, so the field needs the focus before it can take any. The focus
  // shows as a frame two pixels thick, in rows 150 and 151.
  LCommander::SwitchTarget(e);
  redraw();
  EXPECT_EQ(px(70, 150), kSelPx);
  EXPECT_EQ(px(70, 151), kSelPx);
  host.Key(kVK_ANSI_C, U'c');
  host.Key(kVK_ANSI_D, U'd');
  // The field holds four characters: "ab" with c and d fills it, so this key is dropped with a
  // beep.
  host.Key(kVK_ANSI_E, U'e');  // one too many
  while (host.EventAvail()) app.ProcessNextEvent();
  EXPECT_EQ(e->GetDescriptor(), "abcd");
  EXPECT_EQ(host.beeps(), 1);
  // Deactivating the window hides the focus.
  w->Deactivate();
  redraw();
  EXPECT_EQ(px(70, 150), kBlack);
}

}  // namespace
}  // namespace zolt
