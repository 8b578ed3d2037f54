// The off-screen host: the event queue, update and activate events, null
// events that pass time, mouse tracking, window-manager requests, key
// positions, and the waiting events taken by a look at them.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"

namespace zolt::test {
namespace {

WindowSpec spec_at(int l, int t, int w, int h, bool visible = true) {
  WindowSpec s;
  s.title = "test";
  s.bounds = MakeRect(l, t, l + w, t + h);
  s.visible = visible;
  return s;
}

struct HostFixture : ::testing::Test {
  OffscreenHost host;
  HostFixture() { SetCurrentHost(&host); }
  ~HostFixture() override { SetCurrentHost(nullptr); }
  EventRecord next(uint32_t sleep = 0) {
    EventRecord e;
    host.WaitNextEvent(e, sleep);
    return e;
  }
  // Takes every waiting event, answering updates; returns the kinds seen.
  std::vector<uint16_t> drain() {
    std::vector<uint16_t> seen;
    EventRecord e;
    while (host.WaitNextEvent(e, 0)) {
      seen.push_back(e.what);
      if (e.what == updateEvt) {
        e.window->BeginUpdate();
        e.window->EndUpdate();
      }
    }
    return seen;
  }
};

TEST_F(HostFixture, UpdatesComeAfterOtherEventsAndBeginUpdateClips) {
  auto w = host.NewWindow(spec_at(100, 50, 30, 20));
  host.Click(w.get(), MakePoint(3, 4));
  EventRecord e = next();
  EXPECT_EQ(e.what, mouseDown);
  EXPECT_EQ(e.where, MakePoint(103, 54));
  EXPECT_EQ(e.window, w.get());
  EXPECT_EQ(next().what, mouseUp);
  e = next();
  ASSERT_EQ(e.what, updateEvt);
  EXPECT_EQ(e.window, w.get());
  w->BeginUpdate();
  SetPort(&w->port());
  EXPECT_EQ(next().what, nullEvent);  // the update region is empty now
  w->EndUpdate();
  // Only the invalid part can be drawn during the next update.
  PaintRect(MakeRect(0, 0, 30, 20));
  w->InvalRect(MakeRect(5, 5, 10, 10));
  ASSERT_EQ(next().what, updateEvt);
  w->BeginUpdate();
  RGBForeColor(RGBColor{0xFFFF, 0, 0});
  PaintRect(MakeRect(0, 0, 30, 20));
  w->EndUpdate();
  EXPECT_TRUE(SamePixels(Expected(30, 20, [](int x, int y) { return x >= 5 && x < 10 && y >= 5 && y < 10; }, 0xFF0000,
                                  kBlackPx),
                         w->port().pixmap));
  // Invalidation follows the origin; validation removes it again.
  SetOrigin(10, 10);
  w->InvalRect(MakeRect(10, 10, 12, 12));
  EXPECT_TRUE(w->update_region().contains(0, 0));
  w->ValidRect(MakeRect(10, 10, 12, 12));
  EXPECT_FALSE(w->NeedsUpdate());
  SetPort(nullptr);
}

TEST_F(HostFixture, NullEventsPassTimeAndCarryTheMouse) {
  auto w = host.NewWindow(spec_at(0, 0, 10, 10));
  w->BeginUpdate();
  w->EndUpdate();
  uint32_t t0 = host.TickCount();
  EventRecord e;
  EXPECT_FALSE(host.WaitNextEvent(e, 30));
  EXPECT_EQ(e.what, nullEvent);
  EXPECT_GE(host.TickCount() - t0, 30u);
  EXPECT_TRUE(e.modifiers & btnState);
  host.MouseMoved(w.get(), MakePoint(4, 5));
  host.MouseMoved(w.get(), MakePoint(6, 7));
  e = next();
  EXPECT_EQ(e.what, osEvt);
  EXPECT_EQ(e.message >> 24, mouseMovedMessage);
  EXPECT_EQ(e.where, MakePoint(6, 7));  // moves in a row are merged
  EXPECT_EQ(host.GetMouse(), MakePoint(6, 7));
  EXPECT_EQ(next().what, nullEvent);
}

TEST_F(HostFixture, SelectActivatesAndDeactivates) {
  auto a = host.NewWindow(spec_at(0, 0, 10, 10));
  auto b = host.NewWindow(spec_at(20, 0, 10, 10));
  drain();
  a->Select();
  b->Select();
  EXPECT_EQ(host.FrontWindow(), b.get());
  EXPECT_TRUE(b->IsActive());
  EventRecord e = next();
  EXPECT_EQ(e.what, activateEvt);
  EXPECT_EQ(e.window, a.get());
  EXPECT_TRUE(e.modifiers & activeFlag);
  e = next();
  EXPECT_EQ(e.window, a.get());
  EXPECT_FALSE(e.modifiers & activeFlag);
  e = next();
  EXPECT_EQ(e.window, b.get());
  EXPECT_TRUE(e.modifiers & activeFlag);
  // Hiding the active window activates the next one.
  b->Hide();
  EXPECT_EQ(host.ActiveWindow(), a.get());
  EXPECT_EQ(host.FindWindow(MakePoint(25, 5)), nullptr);
  EXPECT_EQ(host.FindWindow(MakePoint(5, 5)), a.get());
  // A closed window's events go with it.
  host.Click(a.get(), MakePoint(1, 1));
  a.reset();
  for (uint16_t what : drain()) EXPECT_NE(what, mouseDown);
}

TEST_F(HostFixture, TrackingFollowsMovesUntilTheMouseUp) {
  auto w = host.NewWindow(spec_at(0, 0, 10, 10));
  drain();
  host.MouseDown(w.get(), MakePoint(1, 1));
  host.MouseMoved(w.get(), MakePoint(3, 3));
  host.MouseUp(w.get(), MakePoint(4, 4));
  EXPECT_EQ(next().what, mouseDown);
  EXPECT_EQ(host.GetMouse(), MakePoint(1, 1));
  EXPECT_TRUE(host.StillDown());  // takes the move
  EXPECT_EQ(host.GetMouse(), MakePoint(3, 3));
  EXPECT_FALSE(host.StillDown());  // the release is next
  Point up;
  EXPECT_TRUE(host.TakeMouseUp(&up));
  EXPECT_EQ(up, MakePoint(4, 4));
  EXPECT_FALSE(host.Button());
  EXPECT_FALSE(host.TakeMouseUp(&up));
  for (uint16_t what : drain()) EXPECT_NE(what, mouseUp);
  // Without a mouse-up to come, the button counts as released.
  host.MouseDown(w.get(), MakePoint(1, 1));
  next();
  EXPECT_FALSE(host.StillDown());
}

TEST_F(HostFixture, KeysAndWindowRequests) {
  auto w = host.NewWindow(spec_at(0, 0, 10, 10));
  w->Select();
  drain();
  host.Key(kVK_ANSI_A, U'a', cmdKey);
  EventRecord e = next();
  EXPECT_EQ(e.what, keyDown);
  EXPECT_EQ(e.message, uint32_t('a' | kVK_ANSI_A << 8));
  EXPECT_EQ(e.modifiers, cmdKey);
  EXPECT_EQ(e.window, w.get());
  EXPECT_EQ(next().what, keyUp);
  host.Key(kVK_F5, 0);
  EXPECT_EQ(next().message, uint32_t(kFunctionKeyCharCode | kVK_F5 << 8));
  next();
  host.Key(kVK_ANSI_A, U'\u237A', optionKey);
  e = next();
  EXPECT_EQ(e.character, U'\u237A');
  EXPECT_EQ(e.message & charCodeMask, 0u);
  next();
  host.CloseBox(w.get());
  EXPECT_EQ(next().what, windowCloseEvt);
  host.DragBounds(w.get(), MakeRect(5, 6, 45, 26));
  e = next();
  EXPECT_EQ(e.what, windowBoundsEvt);
  EXPECT_EQ(w->ContentBounds(), MakeRect(5, 6, 45, 26));
  EXPECT_EQ(w->port().pixmap.width, 40);
  EXPECT_EQ(next().what, updateEvt);  // the resized content is redrawn
}

// A look at the waiting events (long work holding the loop) takes out those
// it acts on; the others, and what its acting posted, stay in order.
TEST_F(HostFixture, AnEventTakenFromTheQueueLeavesTheOthersInOrder) {
  auto w = host.NewWindow(spec_at(0, 0, 10, 10));
  w->Select();
  drain();
  host.Key(kVK_ANSI_A, U'a');
  host.Key(kVK_ANSI_C, U'c', cmdKey);
  host.Key(kVK_ANSI_B, U'b');
  std::vector<uint32_t> looked;
  host.TakeWaitingEvents([&](const EventRecord& e) {
    looked.push_back(e.message);
    if (e.what != keyDown || !(e.modifiers & cmdKey)) return false;
    host.Key(kVK_ANSI_X, U'x');  // posted while acting: it comes after
    return true;
  });
  EXPECT_EQ(looked.size(), 6u);  // each key down and up, once
  std::vector<std::pair<uint16_t, char>> left;
  for (EventRecord e; host.WaitNextEvent(e, 0);) left.emplace_back(e.what, char(e.message & charCodeMask));
  const std::vector<std::pair<uint16_t, char>> want = {{keyDown, 'a'}, {keyUp, 'a'}, {keyUp, 'c'},
                                                       {keyDown, 'b'}, {keyUp, 'b'}, {keyDown, 'x'},
                                                       {keyUp, 'x'}};
  EXPECT_EQ(left, want);
}

TEST(Keys, LinuxPositionsAndSpecialCodes) {
  struct {
    uint32_t linux_key;
    uint8_t vk;
  } rows[] = {{30, kVK_ANSI_A}, {16, kVK_ANSI_Q}, {2, kVK_ANSI_1}, {28, kVK_Return}, {96, kVK_ANSI_KeypadEnter},
              {59, kVK_F1}, {88, kVK_F12}, {105, kVK_LeftArrow}, {111, kVK_ForwardDelete}, {86, kVK_ISO_Section},
              {999, kVK_None}};
  for (auto& r : rows) EXPECT_EQ(VirtualKeyFromLinuxKey(r.linux_key), r.vk) << r.linux_key;
  EXPECT_EQ(SpecialCharCode(kVK_Return), kReturnCharCode);
  EXPECT_EQ(SpecialCharCode(kVK_ANSI_KeypadEnter), kEnterCharCode);
  EXPECT_EQ(SpecialCharCode(kVK_UpArrow), kUpArrowCharCode);
  EXPECT_EQ(SpecialCharCode(kVK_ANSI_A), 0);
  EXPECT_EQ(FunctionKeyNumber(kVK_F1), 0);
  EXPECT_EQ(FunctionKeyNumber(kVK_F15), 14);
  EXPECT_EQ(FunctionKeyNumber(kVK_ANSI_A), -1);
}

// A desktop host follows the modifier keys as the desktop reports them,
// ahead of the events still waiting; a key taken from the queue brings back
// the modifiers it was typed with (an Escape is not a Ctrl-Escape because
// Ctrl went down for the next key before it was handled).
struct DesktopLikeHost : OffscreenHost {
  bool track_mouse_on_post() const override { return true; }
  void hold(uint16_t modifiers) { modifiers_ = modifiers; }
};

TEST(HostModifiers, AKeyTakenHasTheModifiersItWasTypedWith) {
  DesktopLikeHost host;
  SetCurrentHost(&host);
  EventRecord escape;
  escape.what = keyDown;
  escape.message = kEscapeCharCode | uint32_t(kVK_Escape) << 8;
  host.PostEvent(escape);
  host.hold(cmdKey);
  EventRecord up;
  up.what = keyDown;
  up.modifiers = cmdKey;
  up.message = kUpArrowCharCode | uint32_t(kVK_UpArrow) << 8;
  host.PostEvent(up);
  EventRecord e;
  ASSERT_TRUE(host.WaitNextEvent(e, 0));
  EXPECT_EQ(e.message & charCodeMask, uint32_t(kEscapeCharCode));
  EXPECT_EQ(GetCurrentKeyModifiers() & cmdKey, 0);
  ASSERT_TRUE(host.WaitNextEvent(e, 0));
  EXPECT_EQ(e.message & charCodeMask, uint32_t(kUpArrowCharCode));
  EXPECT_NE(GetCurrentKeyModifiers() & cmdKey, 0);
  SetCurrentHost(nullptr);
}

}  // namespace
}  // namespace zolt::test
