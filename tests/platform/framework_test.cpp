// The framework on the off-screen host: panes and views, clicks and click
// counting, cursors, the commander chain with Tab, menu key equivalents,
// broadcasters, periodicals, windows closed from their close box, and
// windows built from layouts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/broadcaster.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "platform/pixkit.h"
#include "platform/reanimator.h"
#include "platform/undo.h"
#include "platform/window.h"

namespace zolt {
namespace {

// A pane that notes its clicks, with a cursor of its own.
class ClickPane : public LPane {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TCLK");
  ClickPane(const SPaneInfo& info, std::vector<std::string>* log, std::string name, int cursor = 0)
      : LPane(info), log_(log), name_(std::move(name)), cursor_(cursor) {}
  // The base class takes its pane data from the stream first and the name is read after it, so a
  // layout must give the name after the pane fields. The log stays null on this way of building.
  explicit ClickPane(LStream* s) : LPane(s) { name_ = s->ReadPString(); }
  void ClickSelf(const SMouseDownEvent& e) override {
    // A pane read from a stream has no log, so its clicks are let go instead of written through a
    // null pointer.
    if (log_)
      log_->push_back(name_ + " " + std::to_string(e.whereLocal.h) + "," + std::to_string(e.whereLocal.v) + " x" +
                      std::to_string(sClickCount));
  }
  int CursorShape() const override { return cursor_; }
  std::vector<std::string>* log_ = nullptr;
  std::string name_;
  int cursor_ = 0;
};

// A view that notes a click by its name alone. The log is used without a null check, so a test
// must pass one, and it must live as long as clicks can come.
class ClickView : public LView {
 public:
  ClickView(const SPaneInfo& p, std::vector<std::string>* log, std::string name)
      : LView(p, SViewInfo{}), log_(log), name_(std::move(name)) {}
  void ClickSelf(const SMouseDownEvent&) override { log_->push_back(name_); }
  std::vector<std::string>* log_;
  std::string name_;
};

// An application that takes the commands above 1000 as the tests' own: it notes each one obeyed,
// and reports it enabled unless the test has put it in disabled. Lower numbers, such as 4 for
// Close and 10 for Quit, go on to LApplication, so the standard commands keep their real effect.
class TestApp : public LApplication {
 public:
  std::vector<CommandT> obeyed;
  std::vector<CommandT> disabled;
  bool ObeyCommand(CommandT c, void* p) override {
    if (c > 1000) {
      obeyed.push_back(c);
      return true;
    }
    return LApplication::ObeyCommand(c, p);
  }
  void FindCommandStatus(CommandT c, bool& enabled, bool& usesMark, uint16_t& mark, std::string* name) override {
    if (c > 1000) {
      // Only the enabled flag is answered for the tests' commands; the mark and the name stay as
      // the caller set them.
      enabled = std::find(disabled.begin(), disabled.end(), c) == disabled.end();
      return;
    }
    LApplication::FindCommandStatus(c, enabled, usesMark, mark, name);
  }
};

// Notes each message with the number it carries. The parameter is read as a pointer to int32_t, or
// as 0 when null, so a Recorder should listen only to broadcasters whose messages carry such a
// value.
class Recorder : public LListener {
 public:
  std::vector<std::pair<MessageT, int32_t>> heard;
  void ListenToMessage(MessageT m, void* p) override {
    // These two messages would stand between the value messages, and tests that compare the whole
    // list or its size would fail on them.
    if (m == msg_BroadcasterDied || m == msg_ControlClicked) return;
    heard.emplace_back(m, p ? *static_cast<int32_t*>(p) : 0);
  }
};

class Idler : public LPeriodical {
 public:
  int calls = 0;
  void SpendTime(const EventRecord&) override { ++calls; }
};

// Sets up the host, the framework's classes and the application as target for each test. Members
// are built in order, so the host is there before the application; the destructor's body runs
// before either is destroyed, so the application goes when there is no current host any more.
struct Framework : ::testing::Test {
  OffscreenHost host;
  TestApp app;
  Framework() {
    SetCurrentHost(&host);
    RegisterFrameworkClasses();
    LCommander::ForceTargetSwitch(&app);
  }
  ~Framework() override {
    // The store is reached through static calls, so a folder added by one test would otherwise
    // still be searched in the next.
    ResourceStore::ClearFolders();
    SetCurrentHost(nullptr);
  }
  // Left and top are global coordinates, the next two a size: the defaults give the bounds
  // 100,80,300,230. The window is selected and the waiting events are run before it is returned,
  // so a test starts with an empty queue and the window in front.
  LWindow* new_window(int l = 100, int t = 80, int w = 200, int h = 150, uint32_t attrs = windAttrs_Document) {
    SWindowInfo info;
    info.bounds = MakeRect(l, t, l + w, t + h);
    info.attributes = attrs;
    info.title = "test";
    auto* win = new LWindow(info, &app);
    win->Select();
    settle();
    return win;
  }
  // Runs the loop until nothing is waiting.
  void settle() {
    while (host.EventAvail()) app.ProcessNextEvent();
  }
};

TEST_F(Framework, ClicksGoToTheDeepestEnabledVisiblePane) {
  std::vector<std::string> log;
  LWindow* w = new_window();
  auto* outer = new ClickView(test::PaneAt(1, 10, 10, 150, 100, w), &log, "outer");
  auto* inner = new ClickView(test::PaneAt(2, 20, 20, 100, 60, outer), &log, "inner");
  auto* leaf = new ClickPane(test::PaneAt(3, 5, 5, 30, 20, inner), &log, "leaf");
  EXPECT_EQ(w->FindPaneByID(3), leaf);
  Rect port;
  leaf->CalcPortFrameRect(port);
  // Each place counts from the view around it: 10 + 20 + 5 = 35 both ways, and the size of 30 by
  // 20 gives the far corner 65,55.
  EXPECT_EQ(port, MakeRect(35, 35, 65, 55));
  host.Click(w->GetMacWindow(), MakePoint(40, 40));
  settle();
  // Local coordinates of a pane are those of its view's image.
  ASSERT_EQ(log.size(), 1u);
  // The image of inner begins at 30,30 in the window, so the click at 40,40 is 10,10 there.
  // Measured from the leaf's own corner it would have been 5,5.
  EXPECT_EQ(log[0], "leaf 10,10 x1");
  leaf->Disable();
  host.Click(w->GetMacWindow(), MakePoint(40, 40));
  settle();
  EXPECT_EQ(log.back(), "inner");
  leaf->Enable();
  inner->Hide();
  // Latent means the leaf is not hidden itself but lies in a view that is, which is why showing
  // inner is enough to bring it back.
  EXPECT_EQ(leaf->GetVisibleState(), triState_Latent);
  host.Click(w->GetMacWindow(), MakePoint(40, 40));
  settle();
  EXPECT_EQ(log.back(), "outer");
  inner->Show();
  EXPECT_TRUE(leaf->IsVisible());
  // Scrolling the view moves what it holds.
  inner->ScrollImageBy(5, 5, false);
  leaf->CalcPortFrameRect(port);
  EXPECT_EQ(port, MakeRect(30, 30, 60, 50));
  // The right and bottom edges are outside a pane. The leaf now covers 30 to 59 across and 30 to
  // 49 down, so 60,40 misses it by one pixel and 59,49 is its last one.
  EXPECT_EQ(w->FindDeepSubPaneContaining(60, 40), inner);
  EXPECT_EQ(w->FindDeepSubPaneContaining(59, 49), leaf);
  delete w;
}

// A view made with a pane inside it before it has a place of its own (as a
// page control makes its page stack): placed in a window, the pane inside
// shows, is enabled and active with it, and takes its clicks; placed in a
// hidden view, it is hidden with it.
TEST_F(Framework, AViewPlacedLaterBringsThePanesInsideItToItsNewStates) {
  std::vector<std::string> log;
  LWindow* w = new_window();
  // Made with no view around it, so the leaf inside has nothing to take a visible or active state
  // from yet.
  auto* outer = new ClickView(test::PaneAt(1, 10, 10, 150, 100, nullptr), &log, "outer");
  auto* leaf = new ClickPane(test::PaneAt(2, 5, 5, 30, 20, outer), &log, "leaf");
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_FALSE(leaf->IsActive());
  outer->PutInside(w, false);
  outer->PlaceInSuperFrameAt(10, 10, false);
  EXPECT_TRUE(leaf->IsVisible());
  EXPECT_TRUE(leaf->IsEnabled());
  EXPECT_TRUE(leaf->IsActive());
  // With outer at 10,10 the leaf covers 15 to 44 across and 15 to 34 down, so this click falls
  // inside it.
  host.Click(w->GetMacWindow(), MakePoint(20, 20));
  settle();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(0, 5), "leaf ");
  auto* hidden = new ClickView(test::PaneAt(3, 0, 0, 200, 150, w), &log, "hidden");
  hidden->Hide();
  hidden->Disable();
  // Moving outer into a view both hidden and disabled must change the leaf two levels down, though
  // nothing was called on the leaf itself.
  outer->PutInside(hidden, false);
  EXPECT_EQ(leaf->GetVisibleState(), triState_Latent);
  EXPECT_FALSE(leaf->IsEnabled());
  outer->PutInside(w, false);
  EXPECT_TRUE(leaf->IsVisible());
  EXPECT_TRUE(leaf->IsEnabled());
  delete w;
}

TEST_F(Framework, MultipleClicksCount) {
  std::vector<std::string> log;
  LWindow* w = new_window();
  new ClickPane(test::PaneAt(1, 0, 0, 50, 50, w), &log, "a");
  new ClickPane(test::PaneAt(2, 60, 0, 50, 50, w), &log, "b");
  HostWindow* hw = w->GetMacWindow();
  host.Click(hw, MakePoint(5, 5));
  host.Click(hw, MakePoint(6, 6));
  host.Click(hw, MakePoint(6, 7));
  settle();
  // One tick more than the double click time has passed, so the next click counts as a first one
  // although it hits the same point as the last.
  host.AdvanceTicks(host.GetDblTime() + 1);
  host.Click(hw, MakePoint(6, 7));
  host.Click(hw, MakePoint(20, 20));  // too far from the last click
  host.Click(hw, MakePoint(70, 5));   // another pane
  settle();
  // The count starts again after a pause, a jump from 6,7 to 20,20, or a change of pane. The last
  // entry says 70,5 and not 10,5 because the point is local to the window's image, not to pane b.
  std::vector<std::string> want = {"a 5,5 x1", "a 6,6 x2", "a 6,7 x3", "a 6,7 x1", "a 20,20 x1", "b 70,5 x1"};
  EXPECT_EQ(log, want);
  delete w;
}

TEST_F(Framework, MouseMovesChooseTheCursor) {
  std::vector<std::string> log;
  LWindow* w = new_window();
  new ClickPane(test::PaneAt(1, 0, 0, 50, 50, w), &log, "cross", 2);
  new LEditText(test::PaneAt(2, 60, 0, 80, 20, w), w, "", 20, 0);
  HostWindow* hw = w->GetMacWindow();
  host.MouseMoved(hw, MakePoint(10, 10));
  settle();
  EXPECT_EQ(host.cursor(), 2);
  host.MouseMoved(hw, MakePoint(70, 5));
  settle();
  EXPECT_EQ(host.cursor(), 1);
  // This point lies in neither pane, so the window's own shape 0 must replace the edit text's 1.
  host.MouseMoved(hw, MakePoint(150, 100));
  settle();
  EXPECT_EQ(host.cursor(), 0);
  delete w;
}

TEST_F(Framework, TabMovesTheTargetThroughTheGroup) {
  LWindow* w = new_window();
  // The group stands between the window and the three fields in the chain of command, while the
  // fields' view is still the window itself. Tab goes through the fields in the order they are
  // made.
  auto* group = new LTabGroup(w);
  auto* a = new LEditText(test::PaneAt(1, 0, 0, 80, 20, w), group, "", 20, 0);
  auto* b = new LEditText(test::PaneAt(2, 0, 30, 80, 20, w), group, "", 20, 0);
  auto* c = new LEditText(test::PaneAt(3, 0, 60, 80, 20, w), group, "", 20, 0);
  LCommander::SwitchTarget(a);
  // A commander is on duty when the target is somewhere below it, so making a the target puts both
  // the group and the window on duty.
  EXPECT_TRUE(group->IsOnDuty());
  EXPECT_TRUE(w->IsOnDuty());
  auto tab = [&](uint16_t mods) {
    host.Key(kVK_Tab, U'\t', mods);
    settle();
  };
  tab(0);
  EXPECT_TRUE(b->IsTarget());
  tab(0);
  EXPECT_TRUE(c->IsTarget());
  tab(0);
  EXPECT_TRUE(a->IsTarget());  // wraps
  tab(shiftKey);
  EXPECT_TRUE(c->IsTarget());
  b->Disable();
  tab(shiftKey);
  EXPECT_TRUE(a->IsTarget());  // skips the disabled one
  tab(cmdKey);
  EXPECT_TRUE(a->IsTarget());  // not a Tab with the command key
  // Typing goes to the target.
  host.Key(kVK_ANSI_X, U'x');
  // One backspace must take this character out whole, though it is several bytes long in UTF-8.
  // What stays is x, then z is added.
  host.Key(kVK_ANSI_Y, U'\u2374');
  host.Key(kVK_Delete, 0);
  host.Key(kVK_ANSI_Z, U'z');
  settle();
  EXPECT_EQ(a->GetDescriptor(), "xz");
  EXPECT_EQ(c->GetDescriptor(), "");
  // The group is deleted separately and before the window, which was given to it as its commander.
  delete group;
  delete w;
}

TEST_F(Framework, TheTargetComesBackWithItsWindow) {
  LWindow* one = new_window(0, 0);
  auto* edit = new LEditText(test::PaneAt(1, 0, 0, 80, 20, one), one, "", 20, 0);
  LCommander::SwitchTarget(edit);
  LWindow* two = new_window(300, 0);
  EXPECT_TRUE(two->IsTarget());
  EXPECT_FALSE(edit->IsOnDuty());
  // When the second window took over, the first kept the field as its latent sub. Selecting the
  // first again makes that field the target, not just the window.
  EXPECT_EQ(one->GetLatentSub(), edit);
  one->Select();
  settle();
  EXPECT_TRUE(one->IsActive());
  EXPECT_FALSE(two->IsActive());
  EXPECT_TRUE(edit->IsTarget());
  EXPECT_TRUE(edit->IsActive());
  delete two;
  delete one;
  // With both windows gone the target must fall back to the application, and not be left pointing
  // at a deleted commander.
  EXPECT_EQ(LCommander::GetTarget(), &app);
}

TEST_F(Framework, KeyEquivalentsReachMenuCommands) {
  // The texts must be in the store before MakeMenuBar is called. Item numbers start at 1 and count
  // the separator: Close is 1, Go 3, Stop 4 and Quit 5.
  ResourceStore::SetText(ResKind::kMenu, 129, "menu 129 \"File\"\nitem \"Close\" cmd=4 key=W\nseparator\n"
                                              "item \"Go\" cmd=1001 key=K\nitem \"Stop\" cmd=1002 key=J\n"
                                              "item \"Quit\" cmd=10 key=Q\n");
  ResourceStore::SetText(ResKind::kMenuBar, 128, "menubar 128\nmenu 129\n");
  app.MakeMenuBar();
  ASSERT_NE(app.GetMenuBar(), nullptr);
  LWindow* w = new_window();
  app.disabled = {1002};
  host.Key(kVK_ANSI_K, U'k', cmdKey);
  host.Key(kVK_ANSI_J, U'j', cmdKey);
  host.Key(kVK_ANSI_K, U'k');  // no command key: a plain key
  settle();
  // Of the three keys only the first gives a command: J belongs to a disabled item, and the plain
  // k is not looked up in the menus.
  EXPECT_EQ(app.obeyed, std::vector<CommandT>{1001});
  app.UpdateMenus();
  EXPECT_FALSE(app.GetMenuBar()->FetchMenu(129)->Item(4).enabled);
  EXPECT_TRUE(app.GetMenuBar()->FetchMenu(129)->Item(3).enabled);
  app.SelectMenuItem(129, 3);
  EXPECT_EQ(app.obeyed.size(), 2u);
  // Command-W closes the front window through its commander.
  host.Key(kVK_ANSI_W, U'w', cmdKey);
  settle();
  // Closing has taken the window away, so w must not be used or deleted after this.
  EXPECT_EQ(host.Windows().size(), 0u);
  (void)w;
  host.Key(kVK_ANSI_Q, U'q', cmdKey);
  settle();
  EXPECT_EQ(app.GetState(), programState_Quitting);
}

TEST_F(Framework, TheMenuBarIsShownAndItsChoicesReachTheTarget) {
  ResourceStore::SetText(ResKind::kMenu, 129, "menu 129 \"Edit\"\nitem \"Go\" cmd=1001 key=G\n"
                                              "item \"Stop\" cmd=1002\nseparator\nitem \"More\" submenu=150\n");
  ResourceStore::SetText(ResKind::kMenu, 150, "menu 150 \"More\"\nitem \"Deep\" cmd=1003 key=D\n");
  ResourceStore::SetText(ResKind::kMenuBar, 128, "menubar 128\nmenu 129\n");
  app.MakeMenuBar();
  LWindow* w = new_window();
  app.disabled = {1002};
  app.UpdateMenus();
  // The host shows the bar with the submenu kept apart, and current states.
  const auto& shown = host.menu_bar();
  // The submenu is a second entry after the bar's own menu, marked as not in the bar. The items
  // are a vector counted from 0 here, so items[3] is the one that ChooseMenuItem calls 4.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Edit");
  EXPECT_TRUE(shown[0].inBar);
  EXPECT_FALSE(shown[1].inBar);
  EXPECT_EQ(shown[0].items[3].submenu, 150);
  EXPECT_TRUE(shown[0].items[0].enabled);
  EXPECT_FALSE(shown[0].items[1].enabled);
  EXPECT_EQ(shown[0].items[0].key, U'G');
  // Disabled items, separators and submenu titles cannot be chosen.
  EXPECT_FALSE(host.ChooseMenuItem(129, 2));
  // Item 3 is the separator, 4 the title of the submenu, and 9 is past the end of the menu.
  EXPECT_FALSE(host.ChooseMenuItem(129, 3));
  EXPECT_FALSE(host.ChooseMenuItem(129, 4));
  EXPECT_FALSE(host.ChooseMenuItem(129, 9));
  EXPECT_TRUE(host.ChooseMenuItem(129, 1));
  settle();
  EXPECT_EQ(app.obeyed, std::vector<CommandT>{1001});
  // Opening a menu asks the target again: a state changed since shows.
  app.disabled = {1001};
  // UpdateMenus is not called between the change and this choice, so the refusal shows that the
  // host asks for the states itself.
  EXPECT_FALSE(host.ChooseMenuItem(129, 1));
  EXPECT_TRUE(host.ChooseMenuItem(129, 2));
  // Submenu items are chosen like the bar's own, by mouse or key.
  EXPECT_TRUE(host.ChooseMenuItem(150, 1));
  settle();
  EXPECT_EQ(app.obeyed, (std::vector<CommandT>{1001, 1002, 1003}));
  // The result holds the menu's ID in the upper 16 bits and the item in the lower: menu 150, item
  // 1 gives 9830401. The lower case d finds the item whose key is written D.
  EXPECT_EQ(app.GetMenuBar()->MenuKey(U'd'), (150 << 16) | 1);
  // A choice arriving for an item disabled meanwhile does nothing.
  app.disabled = {};
  // The choice is accepted while the item is enabled but waits in the queue. The item is disabled
  // before settle runs it, so the state must be asked for again on arrival.
  EXPECT_TRUE(host.ChooseMenuItem(129, 1));
  app.disabled = {1001};
  settle();
  EXPECT_EQ(app.obeyed.size(), 3u);
  delete w;
}

// A change to a counter, undoable; notes its deletion.
class CountAction : public LAction {
 public:
  // The change is made here, on construction, so posting the action only hands it over. The
  // counter and the flag are written through pointers and must outlive the action, which an undoer
  // may keep until the window is deleted.
  CountAction(int* counter, bool* gone, bool postable = true)
      : LAction("Count"), counter_(counter), gone_(gone), postable_(postable) {
    ++*counter_;
  }
  ~CountAction() override { *gone_ = true; }
  bool IsPostable() const override { return postable_; }

 protected:
  void UndoSelf() override { --*counter_; }
  void RedoSelf() override { ++*counter_; }

 private:
  int* counter_;
  bool* gone_;
  bool postable_;
};

TEST_F(Framework, AnUndoerKeepsTheLatestActionAndAnswersUndo) {
  ResourceStore::SetText(ResKind::kMenu, 130, "menu 130 \"Edit\"\nitem \"Undo\" cmd=11 key=Z\n");
  ResourceStore::SetText(ResKind::kMenuBar, 128, "menubar 128\nmenu 130\n");
  app.MakeMenuBar();
  LWindow* w = new_window();
  auto* edit = new LEditText(test::PaneAt(1, 10, 10, 80, 20, w), w, "", 10, 0);
  LCommander::SwitchTarget(edit);
  // The reference stays on the menu's own item, so each later check sees what the latest
  // UpdateMenus wrote there.
  const MenuItem& undo = app.GetMenuBar()->FetchMenu(130)->Item(1);
  // Without an undoer an action posted is dropped.
  int counter = 0;
  bool gone1 = false, gone2 = false, gone3 = false;
  edit->PostAction(new CountAction(&counter, &gone1));
  // Dropping deletes the action but does not undo it: the counter stays at 1, and the next action
  // brings it to 2.
  EXPECT_TRUE(gone1);
  app.UpdateMenus();
  EXPECT_FALSE(undo.enabled);
  // The window's undoer keeps it; Undo undoes, the item says what comes next.
  w->AddAttachment(new LUndoer);
  // Posted to the field, the action goes up the chain of command to the window, where the undoer
  // is attached.
  edit->PostAction(new CountAction(&counter, &gone2));
  EXPECT_FALSE(gone2);
  EXPECT_EQ(counter, 2);
  app.UpdateMenus();
  EXPECT_TRUE(undo.enabled);
  EXPECT_EQ(undo.text, "Undo Count");
  host.Key(kVK_ANSI_Z, U'z', cmdKey);
  settle();
  EXPECT_EQ(counter, 1);
  app.UpdateMenus();
  EXPECT_EQ(undo.text, "Redo Count");
  // The same command 11 now redoes, because the action kept was last undone: the counter goes 2,
  // 1, 2.
  app.SelectMenuItem(130, 1);
  EXPECT_EQ(counter, 2);
  // A change that cannot be undone ends the undo of the one before.
  edit->PostAction(new CountAction(&counter, &gone3, false));
  EXPECT_TRUE(gone2);
  EXPECT_TRUE(gone3);
  app.UpdateMenus();
  EXPECT_FALSE(undo.enabled);
  EXPECT_EQ(undo.text, "Can't Undo");
  delete w;
}

TEST_F(Framework, ControlsBroadcastValueChanges) {
  LWindow* w = new_window();
  SControlInfo ci;
  ci.valueMessage = 77;
  ci.title = "Check";
  auto* box = new LCheckBox(test::PaneAt(1, 10, 10, 100, 20, w), ci);
  Recorder rec;
  box->AddListener(&rec);
  host.Click(w->GetMacWindow(), MakePoint(15, 15));
  settle();
  EXPECT_EQ(box->GetValue(), 1);
  box->SetValue(1);  // no change, no message
  // The value is already at its maximum of 1, so the clamped 5 changes nothing and sends nothing.
  // The whole run gives just two messages, 1 from the click and 0 from the last call.
  box->SetValue(5);  // clamped to the maximum
  box->SetValue(0);
  std::vector<std::pair<MessageT, int32_t>> want = {{77, 1}, {77, 0}};
  EXPECT_EQ(rec.heard, want);
  // Released outside: no click.
  host.MouseDown(w->GetMacWindow(), MakePoint(15, 15));
  host.MouseMoved(w->GetMacWindow(), MakePoint(150, 100));
  host.MouseUp(w->GetMacWindow(), MakePoint(150, 100));
  settle();
  EXPECT_EQ(box->GetValue(), 0);
  // Radio buttons: one on at a time.
  LRadioGroup group;
  SControlInfo r1, r2;
  r1.value = 1;
  r1.valueMessage = 88;
  r2.valueMessage = 88;
  auto* one = new LRadioButton(test::PaneAt(2, 10, 40, 100, 20, w), r1);
  auto* two = new LRadioButton(test::PaneAt(3, 10, 70, 100, 20, w), r2);
  group.AddRadio(one);
  group.AddRadio(two);
  // Only the second button is listened to, so the message of the first one going off does not
  // reach the recorder.
  two->AddListener(&rec);
  host.Click(w->GetMacWindow(), MakePoint(15, 75));
  settle();
  EXPECT_EQ(two->GetValue(), 1);
  EXPECT_EQ(one->GetValue(), 0);
  EXPECT_EQ(group.GetCurrentRadio(), two);
  EXPECT_EQ(rec.heard.back(), (std::pair<MessageT, int32_t>{88, 1}));
  delete w;
  // The window's panes went with it, and the group, which lives on to the end of the test, must
  // have let go of its deleted buttons.
  EXPECT_EQ(group.GetCurrentRadio(), nullptr);
}

TEST_F(Framework, IdlersRunWhenTheLoopIsIdleAndRepeatersEveryPass) {
  LWindow* w = new_window();
  Idler idler, repeater;
  idler.StartIdling();
  repeater.StartRepeating();
  app.SetSleepTime(10);
  uint32_t t0 = host.TickCount();
  // The queue is empty after new_window, so this pass waits the sleep time of 10 ticks on the
  // host's clock and then gives time to both objects.
  app.ProcessNextEvent();
  EXPECT_EQ(idler.calls, 1);
  EXPECT_EQ(repeater.calls, 1);
  EXPECT_GE(host.TickCount() - t0, 10u);
  host.Key(kVK_ANSI_A, U'a');
  app.ProcessNextEvent();  // the key: no idle time
  EXPECT_EQ(idler.calls, 1);
  EXPECT_EQ(repeater.calls, 2);
  idler.StopIdling();
  // The queue is emptied first, so that the next pass is an idle one. With an event waiting, the
  // idler would not be called anyway and the check would prove nothing.
  settle();
  app.ProcessNextEvent();
  EXPECT_EQ(idler.calls, 1);
  delete w;
}

TEST_F(Framework, TheCloseBoxClosesAWindowThatHasOne) {
  LWindow* closable = new_window(0, 0);
  LWindow* fixed = new_window(300, 0, 200, 150, windAttrs_Document & ~windAttr_CloseBox);
  HostWindow* hc = closable->GetMacWindow();
  HostWindow* hf = fixed->GetMacWindow();
  host.CloseBox(hf);
  settle();
  // The window without the attribute is still known by its host window after the close box event.
  // The other one is deleted by its event, so only fixed is deleted at the end.
  EXPECT_EQ(LWindow::FetchWindowObject(hf), fixed);
  host.CloseBox(hc);
  settle();
  EXPECT_EQ(host.Windows().size(), 1u);
  EXPECT_EQ(host.Windows()[0], hf);
  delete fixed;
}

TEST_F(Framework, WindowsCollapseAndChangeTheirDecorations) {
  LWindow* w = new_window(100, 80, 200, 150);
  Rect r;
  w->GetStructureBounds(r);
  // The content is 100,80,300,230. The frame adds one pixel left, right and below, and the title
  // bar's height above.
  EXPECT_EQ(r, MakeRect(99, 80 - HostWindow::kTitleBarHeight, 301, 231));
  EXPECT_FALSE(w->IsCollapsed());
  w->Collapse(true);
  EXPECT_TRUE(w->IsCollapsed());
  EXPECT_TRUE(w->IsVisible());
  w->Collapse(false);
  EXPECT_FALSE(w->IsCollapsed());
  // Without a close box the close box does nothing.
  EXPECT_TRUE(w->GetMacWindow()->spec().closeBox);
  w->SetAttribute(windAttr_CloseBox, false);
  EXPECT_FALSE(w->GetMacWindow()->spec().closeBox);
  host.CloseBox(w->GetMacWindow());
  settle();
  EXPECT_EQ(host.Windows().size(), 1u);
  delete w;
}

TEST_F(Framework, WindowsResizeTheirPanesByTheirBindings) {
  LWindow* w = new_window(0, 0, 200, 100);
  SPaneInfo p = test::PaneAt(1, 10, 10, 100, 20, w);
  // A pane bound on both left and right is stretched: the window grows from 200 to 250 wide, so
  // the width goes from 100 to 150.
  p.bindings = SBooleanRect{true, true, true, false};
  auto* stretch = new LPane(p);
  SPaneInfo q = test::PaneAt(2, 150, 70, 40, 20, w);
  // Bound only on the right and bottom, this pane keeps its size and moves by the growth of 50 and
  // 30, from 150,70 to 200,100.
  q.bindings = SBooleanRect{false, false, true, true};
  auto* corner = new LPane(q);
  host.DragBounds(w->GetMacWindow(), MakeRect(5, 5, 255, 135));
  settle();
  SDimension16 size;
  stretch->GetFrameSize(size);
  EXPECT_EQ(size.width, 150);
  SPoint32 at;
  corner->GetFrameLocation(at);
  EXPECT_EQ(at.h, 200);
  EXPECT_EQ(at.v, 100);
  w->DoSetZoom(true);
  EXPECT_TRUE(w->IsZoomed());
  w->DoSetZoom(false);
  Rect b;
  w->GetGlobalBounds(b);
  // Zooming back returns to the bounds the user dragged the window to, not to those it was made
  // with.
  EXPECT_EQ(b, MakeRect(5, 5, 255, 135));
  delete w;
}

// The lines under an object give its data in the order its class reads them, so their order and
// types must match that class. A begin and end pair holds the objects placed inside the one just
// before it, and their places count from that one. For the popup and the tabs an int16 count comes
// before that many strings.
constexpr const char* kLayout = R"(# a window with nested views and controls
object wind
  window title="Layout" bounds=50,40,350,240 attrs=document user=7
begin
  object gbox
    pane id=10 size=180,120 at=10,10
    view
    string "Options"
  begin
    object cbox
      pane id=11 size=150,20 at=10,20 user=42
      control value=1 max=1 message=500 title="Bold"
    object rdbt
      pane id=12 size=150,20 at=10,50
      control title="One"
    object view
      pane id=13 size=100,30 at=10,80
      view image=400,30
    begin
      object push
        pane id=14 size=80,20 at=5,5
        control message=501 title="OK"
    end
  end
  object stxt
    pane id=20 size=80,16 at=200,10
    string "Label"
    int16 0
  object etxt
    pane id=21 size=80,20 at=200,40
    string "abc"
    int16 10
    int32 502
  object sbar
    pane id=22 size=16,100 at=280,10
    control value=5 max=50
    int32 10
  object popb
    pane id=23 size=90,20 at=200,140
    control value=2
    int16 3
    string "Red"
    string "Green"
    string "Blue"
  object tabs
    pane id=24 size=100,50 at=10,140
    control value=1
    int16 2
    string "First"
    string "Second"
  object larr
    pane id=25 size=13,24 at=120,140
    control value=3 min=0 max=9
end
)";

TEST_F(Framework, LayoutsBuildWindowsWithNestedViewsAndControls) {
  // The layout is a file of a resource folder.
  std::string tmpl = (std::filesystem::temp_directory_path() / "zolt-layout-XXXXXX").string();
  // mkdtemp writes the folder's real name over the X characters in place, so the path may be made
  // from the string only after this call.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  std::filesystem::path folder(tmpl);
  std::filesystem::create_directories(folder / "layouts");
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the layout is read.
  std::ofstream(folder / "layouts" / "1000.txt") << kLayout;
  ResourceStore::AddFolder(folder);
  LWindow* w = LWindow::CreateWindow(1000, &app);
  // Removed before the first check on the window, so that a failed assertion leaves no folder
  // behind.
  std::filesystem::remove_all(folder);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetDescriptor(), "Layout");
  EXPECT_EQ(w->GetUserCon(), 7);
  Rect b;
  w->GetGlobalBounds(b);
  EXPECT_EQ(b, MakeRect(50, 40, 350, 240));
  auto* group = dynamic_cast<LGroupBox*>(w->FindPaneByID(10));
  auto* check = dynamic_cast<LCheckBox*>(w->FindPaneByID(11));
  auto* inner = dynamic_cast<LView*>(w->FindPaneByID(13));
  auto* ok = dynamic_cast<LPushButton*>(w->FindPaneByID(14));
  auto* edit = dynamic_cast<LEditText*>(w->FindPaneByID(21));
  auto* bar = dynamic_cast<LScrollBar*>(w->FindPaneByID(22));
  auto* pop = dynamic_cast<LPopupButton*>(w->FindPaneByID(23));
  auto* tabs = dynamic_cast<LTabsControl*>(w->FindPaneByID(24));
  // The casts give null for a missing pane as well as for one of the wrong class, and stopping
  // here keeps the lines below from using a null pointer.
  ASSERT_TRUE(group && check && inner && ok && edit && bar && pop && tabs);
  EXPECT_EQ(check->GetSuperView(), group);
  EXPECT_EQ(ok->GetSuperView(), inner);
  EXPECT_EQ(inner->GetSuperView(), group);
  EXPECT_EQ(group->GetSuperView(), w);
  EXPECT_EQ(check->GetValue(), 1);
  EXPECT_EQ(check->GetValueMessage(), 500);
  EXPECT_EQ(check->GetUserCon(), 42);
  EXPECT_EQ(ok->GetDescriptor(), "OK");
  EXPECT_EQ(edit->GetDescriptor(), "abc");
  EXPECT_EQ(edit->GetSuperCommander(), w);
  EXPECT_EQ(bar->GetValue(), 5);
  // Popup values count from 1, so the value 2 is the second string.
  EXPECT_EQ(pop->CurrentItemText(), "Green");
  EXPECT_EQ(tabs->Tabs().size(), 2u);
  Rect port;
  ok->CalcPortFrameRect(port);
  EXPECT_EQ(port, MakeRect(25, 95, 105, 115));  // 10+10+5 across, 10+80+5 down
  SDimension32 image;
  inner->GetImageSize(image);
  EXPECT_EQ(image.width, 400);
  // Shown, drawn, clicked.
  w->Select();
  settle();
  // The click lies in the button at 25,95,105,115 and only waits in the queue here, so a listener
  // added before settle still hears it.
  host.Click(w->GetMacWindow(), MakePoint(40, 110));
  Recorder rec;
  ok->AddListener(&rec);
  settle();
  ASSERT_EQ(rec.heard.size(), 1u);
  EXPECT_EQ(rec.heard[0].first, 501);
  delete w;
}

TEST_F(Framework, BadLayoutsAndMissingResourcesThrow) {
  std::string why;
  EXPECT_THROW(CompileLayout("object wind\n  window bounds=1,2,3\n", &why), LException);
  // The bounds on the second line have three numbers instead of four, and the message must name
  // that line.
  EXPECT_NE(why.find("line 2"), std::string::npos);
  EXPECT_THROW(CompileLayout("begin\n", &why), LException);
  EXPECT_THROW(CompileLayout("pane id=1\n", &why), LException);
  EXPECT_THROW(CompileLayout("object wind\n window colour=red\n", &why), LException);
  EXPECT_THROW(LWindow::CreateWindow(999, &app), LException);
  // A layout whose data runs short fails cleanly.
  ResourceStore::SetText(ResKind::kLayout, 1001, "object wind\n  int16 1\n");
  // This text compiles, but the window wants more data than one int16, so the failure comes while
  // the object is being read.
  EXPECT_THROW(LWindow::CreateWindow(1001, &app), LException);
  EXPECT_EQ(host.Windows().size(), 0u);
  // An unregistered class fails the layout, and the window built so far
  // goes with it.
  ResourceStore::SetText(ResKind::kLayout, 1002, "object wind\n window\nbegin\n object XXXX\n int32 1\nend\n");
  EXPECT_THROW(LWindow::CreateWindow(1002, &app), LException);
  EXPECT_EQ(host.Windows().size(), 0u);
  // A user class not registered is built as its superclass; a substitute
  // that is registered replaces the class; comments build nothing.
  ResourceStore::SetText(ResKind::kLayout, 1003,
                         "object wind\n window\nbegin\ncomment \"the panes\"\nuser pane\nobject XXXX\n pane id=7\n"
                         "dopl stxt\nobject capt\n pane id=8\n string \"s\"\n int16 0\nend\n");
  LWindow* w = LWindow::CreateWindow(1003, &app);
  // Two panes and not three: the comment adds nothing, and each replaced class gives one pane.
  ASSERT_EQ(w->GetSubPanes().size(), 2u);
  EXPECT_EQ(w->FindPaneByID(7)->GetPaneID(), 7);
  EXPECT_EQ(w->FindPaneByID(8)->GetDescriptor(), "s");
  delete w;
  EXPECT_THROW(LMenu::FromText("item \"x\"\n"), LException);
  EXPECT_THROW(LMenu::FromText("menu 5 \"M\"\nitem \"x\" cmd=abc\n"), LException);
}

TEST_F(Framework, KeyboardTables) {
  // Each line is a key's number and its six values, which may be decimal or hexadecimal.
  ResourceStore::SetText(ResKind::kKeyMap, 128, "keymap 128\nkey 0 97 65 97 65 0x8a 0\nkey 78 1 2 3 4 5 6\n");
  auto t = LoadKeyMap(128);
  ASSERT_EQ(t.size(), std::size_t(kKeyMapKeys * kKeyMapColumns));
  EXPECT_EQ(t[0], 97);
  EXPECT_EQ(t[4], 0x8A);
  // The table is flat, at key times 6 plus column: the last value of key 78 is entry 473. Entry 6
  // is the first value of key 1, which the text leaves out, so it is 0.
  EXPECT_EQ(t[78 * 6 + 5], 6);
  EXPECT_EQ(t[6], 0);
  ResourceStore::SetText(ResKind::kKeyMap, 129, "key 79 1 2 3 4 5 6\n");
  EXPECT_THROW(LoadKeyMap(129), LException);
  ResourceStore::SetText(ResKind::kKeyMap, 130, "key 1 1 2 3 4 5 256\n");
  EXPECT_THROW(LoadKeyMap(130), LException);
}

}  // namespace
}  // namespace zolt
