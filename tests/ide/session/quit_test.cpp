// Quitting and closing the session window with a real task on the
// off-screen host: the question before work is lost (Cancel, the safe
// answer, the default, so that Return keeps the work), Quit that ends or
// asks whatever the task is doing, and "Exit anyway" that stops a running
// line and ends the program.
#include <gtest/gtest.h>

#include <functional>

#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "host/preferences.h"
#include "ide/asking_app.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "task/apl_task.h"

namespace zolt {
namespace {

constexpr const char* kQuitQuestion = "Any unsaved changes will be lost. Exit anyway?";
constexpr const char* kCloseQuestion = "Any unsaved changes to the workspace will be lost. Exit anyway?";

// Runs an action once on the main thread while the first session's task
// is busy with a line, once armed (by the step that types the line).
struct WhileBusy : LPeriodical {
  std::function<void(TAPLSessionWin&, APLTask&)> action;
  bool armed = false;
  void SpendTime(const EventRecord&) override {
    APLShellRegistry* first = APLShellRegistry::First();
    if (!armed || !action || !first || !first->SessionWin || !first->task || first->task->IsAwaitingInput()) return;
    auto a = std::move(action);
    action = nullptr;
    a(*first->SessionWin, *first->task);
  }
};

// The off-screen host and the preferences, with the safety question on.
struct QuitHost : ::testing::Test {
  QuitHost() {
    SetCurrentHost(&host);
    saved = prefs;
    prefs.safety = 1;
  }
  ~QuitHost() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  OffscreenHost host;
  Prefs saved;
};

// One application at a time: a second would take the first one's screen.
struct Quitting : QuitHost {
  test::AskingApp app;
};

TEST_F(Quitting, QuitAsksWithCancelTheDefaultAndCancelKeepsTheWorkspace) {
  test::RunSteps(app, {[](TAPLSessionWin&) { return std::string("X←1"); },
                       [&](TAPLSessionWin& w) {
                         EXPECT_TRUE(w.SessionItem.fileExit->Enabled);
                         app.answers = {idCancel};
                         w.ObeyCommand(cmd_Quit, nullptr);
                         EXPECT_EQ(app.asked.back(), kQuitQuestion);
                         const int flags = app.asked_flags.back();
                         EXPECT_EQ(flags & (mbOKCancel | mbDefButton1), mbOKCancel | mbDefButton1)
                             << "OK and Cancel, Cancel the default";
                         EXPECT_EQ(APLShellRegistry::First()->task->end_requested, 0);
                         return std::string("X");
                       },
                       [&](TAPLSessionWin& w) {
                         // The workspace is still there; OK now ends the program.
                         const std::vector<std::string> lines = w.TextLines();
                         EXPECT_EQ(lines[lines.size() - 2], "1");
                         app.answers = {idOK};
                         w.ObeyCommand(cmd_Quit, nullptr);
                         EXPECT_EQ(app.asked.size(), 2u);
                         return std::optional<std::string>();
                       }});
}

// A clear workspace at the prompt: Quit ends at once.
TEST_F(Quitting, QuitWithNothingAtStakeEndsWithoutAsking) {
  test::RunSteps(app, {[](TAPLSessionWin& w) {
    w.ObeyCommand(cmd_Quit, nullptr);
    return std::optional<std::string>();
  }});
  EXPECT_TRUE(app.asked.empty());
}

// A line that never ends: Quit is offered and asks; Cancel lets it run on,
// "Exit anyway" stops it and the program ends.
TEST_F(Quitting, QuitWhileALineRunsAsksAndExitAnywayEndsIt) {
  WhileBusy busy;
  bool cancelled_ran_on = false;
  busy.action = [&](TAPLSessionWin& w, APLTask& t) {
    w.UpdateQuitMenuItemStatus();
    EXPECT_TRUE(w.SessionItem.fileExit->Enabled) << "Quit is disabled while a line runs";
    app.answers = {idCancel};
    w.ObeyCommand(cmd_Quit, nullptr);
    ASSERT_EQ(app.asked.size(), 1u);
    EXPECT_EQ(app.asked.back(), kQuitQuestion);
    cancelled_ran_on = t.end_requested == 0 && t.interrupt_pending.load() == 0;
    app.answers = {idOK};
    w.ObeyCommand(cmd_Quit, nullptr);
  };
  busy.StartRepeating();
  test::RunSteps(app, {[&](TAPLSessionWin&) {
    busy.armed = true;
    return std::string(":While 1 ⋄ :EndWhile");
  }});
  EXPECT_TRUE(cancelled_ran_on);
  EXPECT_EQ(app.asked.size(), 2u);
}

// The session's close box while a line runs: the window's own question,
// and OK ends the task (and with it the program).
TEST_F(Quitting, ClosingTheSessionWhileALineRunsAsksAndEndsTheTask) {
  WhileBusy busy;
  busy.action = [&](TAPLSessionWin& w, APLTask&) {
    app.answers = {idOK};
    w.Close();
  };
  busy.StartRepeating();
  test::RunSteps(app, {[](TAPLSessionWin&) { return std::string("∇F"); },
                       [](TAPLSessionWin&) { return std::string(":Repeat ⋄ :EndRepeat"); },
                       [](TAPLSessionWin&) { return std::string("∇"); },
                       [&](TAPLSessionWin&) {
                         busy.armed = true;
                         return std::string("F");
                       }});
  ASSERT_EQ(app.asked.size(), 1u);
  EXPECT_EQ(app.asked[0], kCloseQuestion);
}

// The real question box: Return answers Cancel, and the work stays.
struct QuittingWithTheBox : QuitHost {
  struct BoxApp : CZOLT {};
  BoxApp boxApp;
};

TEST_F(QuittingWithTheBox, ReturnOnTheQuestionKeepsTheWorkspace) {
  bool kept = false;
  test::RunSteps(boxApp, {[](TAPLSessionWin&) { return std::string("X←42"); },
                          [&](TAPLSessionWin& w) {
                            host.Key(kVK_Return, U'\r');
                            w.ObeyCommand(cmd_Quit, nullptr);
                            kept = APLShellRegistry::First()->task->end_requested == 0;
                            return std::string("X");
                          },
                          [&](TAPLSessionWin& w) {
                            const std::vector<std::string> lines = w.TextLines();
                            EXPECT_EQ(lines[lines.size() - 2], "42");
                            prefs.safety = 0;
                            return std::optional<std::string>();
                          }});
  EXPECT_TRUE(kept);
}

}  // namespace
}  // namespace zolt
