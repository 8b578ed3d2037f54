// Keys stay where the user types them: a window the program brings forward
// while the user types into another shows in front without the keyboard,
// and takes it once the typing has paused (with nothing typed ahead held),
// or when clicked; a window the user brings forward takes it at once; a key
// typed into a window that another has since displaced still goes to it,
// and a click that comes ahead of its window's activation goes through; a
// window brought forward while the keys stay never takes them by itself.
#include <gtest/gtest.h>

#include <string>

#include "platform/application.h"
#include "platform/edit_text.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/pixkit.h"
#include "platform/window.h"

namespace zolt::test {
namespace {

struct Continuity : ::testing::Test {
  OffscreenHost host;
  LApplication app;
  LWindow* typed = nullptr;  // the window the user types into
  LEditText* field = nullptr;
  Continuity() {
    host.set_follows_typing(true);
    SetCurrentHost(&host);
    LCommander::ForceTargetSwitch(&app);
    typed = NewWindow(0);
    field = new LEditText(PaneAt(1, 10, 10, 150, 20, typed), typed, "", 50, 0);
    field->Show();
    typed->Select();
    settle();
    LCommander::SwitchTarget(field);
    settle();
  }
  ~Continuity() override {
    for (LWindow* w : windows) delete w;
    SetCurrentHost(nullptr);
  }
  LWindow* NewWindow(int at) {
    SWindowInfo info;
    info.bounds = MakeRect(at, at, at + 200, at + 150);
    windows.push_back(new LWindow(info, &app));
    return windows.back();
  }
  void settle() {
    for (int i = 0; i < 1000 && host.EventAvail(); ++i) app.ProcessNextEvent();
  }
  // A look for events that finds none, `ticks` later.
  void later(uint32_t ticks) {
    host.AdvanceTicks(ticks);
    settle();
    EventRecord none;
    host.WaitNextEvent(none, 0);
    settle();
  }
  // A key typed into `into` (the active window when null).
  void type(char32_t c, HostWindow* into = nullptr) {
    EventRecord e;
    e.what = keyDown;
    e.when = host.TickCount();
    e.window = into ? into : host.ActiveWindow();
    e.character = c;
    e.message = uint8_t(c) | uint32_t(kVK_ANSI_X) << 8;
    host.PostEvent(e);
    settle();
  }
  std::vector<LWindow*> windows;
};

TEST_F(Continuity, AWindowOpenedWhileTheUserTypesWaitsForAPauseInTheTyping) {
  type(U'a');
  host.AdvanceTicks(Host::kTypingPauseTicks / 4);
  LWindow* opened = NewWindow(40);
  opened->Select();
  settle();
  // In front, the keyboard where it was.
  EXPECT_EQ(host.FrontWindow(), opened->GetMacWindow());
  EXPECT_TRUE(typed->IsActive());
  EXPECT_EQ(host.WaitingForKeys(), opened->GetMacWindow());
  // The typing goes on, into the field; each key puts the hand-over off.
  for (char32_t c : std::u32string(U"bcd")) {
    later(Host::kTypingPauseTicks / 2);
    type(c);
  }
  EXPECT_EQ(field->GetDescriptor(), "abcd");
  EXPECT_TRUE(typed->IsActive());
  // Keys held typed ahead keep it waiting too.
  bool held = true;
  host.keys_typed_ahead = [&] { return held; };
  later(Host::kTypingPauseTicks);
  EXPECT_TRUE(typed->IsActive());
  held = false;
  later(1);
  EXPECT_TRUE(opened->IsActive());
  EXPECT_EQ(host.WaitingForKeys(), nullptr);
}

TEST_F(Continuity, WithoutTypingOrByTheUsersChoiceAWindowTakesTheKeyboardAtOnce) {
  // No key for a while: at once.
  type(U'a');
  later(Host::kTypingPauseTicks);
  LWindow* quiet = NewWindow(40);
  quiet->Select();
  settle();
  EXPECT_TRUE(quiet->IsActive());
  // Brought forward while the user's own event is handled (a key, a
  // click): at once, typing or not.
  typed->Select();
  settle();
  type(U'b');
  LWindow* chosen = NewWindow(80);
  host.BeginUserEvent();
  chosen->Select();
  host.EndUserEvent();
  settle();
  EXPECT_TRUE(chosen->IsActive());
  // A window waiting for the keyboard takes it when clicked.
  typed->Select();
  settle();
  type(U'c');
  LWindow* waiting = NewWindow(120);
  waiting->Select();
  settle();
  ASSERT_EQ(host.WaitingForKeys(), waiting->GetMacWindow());
  auto* inside = new LEditText(PaneAt(2, 0, 0, 100, 20, waiting), waiting, "", 50, 0);
  inside->Show();
  host.MouseDown(waiting->GetMacWindow(), MakePoint(5, 5));
  host.MouseUp(waiting->GetMacWindow(), MakePoint(5, 5));
  settle();
  EXPECT_TRUE(waiting->IsActive());
  // The click went through to the pane under it.
  EXPECT_TRUE(inside->IsTarget());
  EXPECT_EQ(host.WaitingForKeys(), nullptr);
}

// A window brought forward while the keys stay (as one opens while the
// session waits for a line): in front without the keyboard, typing or not,
// and not waiting for it either, however long the typing pauses; the user's
// click gives it the keyboard, and so does the program selecting it again.
TEST_F(Continuity, AWindowBroughtForwardWhileTheKeysStayLeavesThemWhereTheyAre) {
  for (bool typing : {true, false}) {
    typed->Select();
    settle();
    type(U'a');
    if (!typing) later(Host::kTypingPauseTicks);
    LWindow* opened = NewWindow(typing ? 40 : 80);
    {
      Host::KeysStay stay(&host);
      opened->Show();
      opened->Select();
    }
    settle();
    EXPECT_EQ(host.FrontWindow(), opened->GetMacWindow()) << typing;
    EXPECT_TRUE(typed->IsActive()) << typing;
    EXPECT_EQ(host.WaitingForKeys(), nullptr) << typing;
    later(Host::kTypingPauseTicks * 3);
    EXPECT_TRUE(typed->IsActive()) << typing;
    type(U'b');
    EXPECT_EQ(field->GetDescriptor(), typing ? "ab" : "abab") << typing;
    if (typing) {
      host.MouseDown(opened->GetMacWindow(), MakePoint(5, 5));
      host.MouseUp(opened->GetMacWindow(), MakePoint(5, 5));
    } else {
      later(Host::kTypingPauseTicks);
      opened->Select();
    }
    settle();
    EXPECT_TRUE(opened->IsActive()) << typing;
  }
}

TEST_F(Continuity, AKeyTypedIntoAWindowGoesToItThoughAnotherCameForward) {
  // The key was typed into the field's window; another window became the
  // active one before the key was handled.
  LWindow* other = NewWindow(40);
  later(Host::kTypingPauseTicks);
  other->Select();
  settle();
  ASSERT_TRUE(other->IsActive());
  type(U'z', typed->GetMacWindow());
  EXPECT_EQ(field->GetDescriptor(), "z");
}

// A click that comes after its window became the active one, but before
// the window has handled its activation, is a click in an active window:
// it goes through to the pane under it (it is not the click that only
// brings a window forward).
TEST_F(Continuity, AClickAheadOfItsWindowsActivationGoesThrough) {
  LWindow* other = NewWindow(40);
  auto* inside = new LEditText(PaneAt(2, 0, 0, 100, 20, other), other, "", 50, 0);
  inside->Show();
  later(Host::kTypingPauseTicks);
  host.MouseDown(other->GetMacWindow(), MakePoint(5, 5));
  host.MouseUp(other->GetMacWindow(), MakePoint(5, 5));
  other->Select();  // its activation queued after the click
  ASSERT_FALSE(other->IsActive());
  settle();
  EXPECT_TRUE(other->IsActive());
  EXPECT_TRUE(inside->IsTarget());
}

}  // namespace
}  // namespace zolt::test
