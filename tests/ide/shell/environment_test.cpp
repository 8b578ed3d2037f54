// The environment's application on the off-screen host: the start-up (the
// set-up messages before the task runs, the first task asked for again or
// given up), the idle routine's passes under a fake clock, key translation
// through the APL tables, the menu bar of each window kind and the menu
// record, the window base's tiling, cascading and Window menu, the output
// target's print width, the banner's sizes, keymap files, and the documents
// socket.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "forms/label.h"
#include "forms/main_menu.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "host/keyboard_table.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/document_handoff.h"
#include "ide/shell/environment.h"
#include "ide/shell/font_list.h"
#include "ide/shell/main_form.h"
#include "ide/shell/pane_classes.h"
#include "ide/shell/startup.h"
#include "ide/shell/window.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/offscreen_host.h"
#include "platform/reanimator.h"
#include "support/tempdir.h"
#include "task/apl_task.h"

namespace zolt {
namespace {

// An application on the off-screen host whose questions are answered by
// the test and whose first task and shell may be the test's.
class TestApp : public CZOLT {
 public:
  int AskUser(const char* text, const char* caption, int flags) override {
    asked.push_back({text, caption, flags});
    if (answers.empty()) return idCancel;
    const int a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  std::unique_ptr<APLTask> MakeFirstTask() override {
    if (failures > 0) {
      --failures;
      return nullptr;
    }
    return CZOLT::MakeFirstTask();
  }
  APLShellRegistry* MakeShell(APLTask* task) override;
  struct Asked {
    std::string text, caption;
    int flags;
  };
  std::vector<Asked> asked;
  std::vector<int> answers;
  int failures = 0;
  std::vector<std::string> log;
};

// A registry that logs the broadcasts.
class LoggingShell : public APLShellRegistry {
 public:
  LoggingShell(APLTask* t, std::vector<std::string>& log) : APLShellRegistry(t), log_(log) {}
  void BroadcastMsg(int kind, int msg, int arg, void* data) override {
    log_.push_back("msg " + std::to_string(msg) + (task && task->Started() ? " started" : ""));
    APLShellRegistry::BroadcastMsg(kind, msg, arg, data);
  }

 private:
  std::vector<std::string>& log_;
};

APLShellRegistry* TestApp::MakeShell(APLTask* task) { return new LoggingShell(task, log); }

struct OffscreenFixture : ::testing::Test {
  OffscreenFixture() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
  }
  ~OffscreenFixture() override {
    TAPLSessionWin::sScript = nullptr;
    SetCurrentHost(nullptr);
  }
  OffscreenHost host;
  test::TempDir dir;
};

// --- Start-up -----------------------------------------------------------------------

TEST_F(OffscreenFixture, TheSetUpMessagesGoOutInOrderBeforeTheTaskRuns) {
  TestApp app;
  std::vector<std::string> lines = {"1+1"};
  TAPLSessionWin::sScript = [&](std::string& line) {
    if (lines.empty()) return false;
    line = lines.front();
    lines.erase(lines.begin());
    return true;
  };
  app.Run();
  ASSERT_GE(app.log.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(app.log.begin(), app.log.begin() + 5),
            (std::vector<std::string>{"msg 103", "msg 104", "msg 102", "msg 105", "msg 101"}));
  EXPECT_EQ(app.ExitStatus(), 0);
  // The APL layout was installed at start and the user's put back at the end.
  EXPECT_EQ(GetScriptVariable(0, kScriptKeyboardLayout), kUserKeyboardLayout);
  EXPECT_GE(KeyScriptSwitches(), 2);
}

TEST_F(OffscreenFixture, AFirstTaskThatCannotBeMadeIsAskedForAgainUntilTheUserCancels) {
  TestApp app;
  app.failures = 5;
  app.answers = {idRetry, idRetry, idCancel};
  app.Run();
  ASSERT_EQ(app.asked.size(), 3u);
  EXPECT_EQ(app.asked[0].text, "Cannot create initial APL task");
  EXPECT_EQ(app.asked[0].caption, "ZOLT Error");
  EXPECT_EQ(app.asked[0].flags, mbRetryCancel | mbIconStop);
  EXPECT_EQ(app.failures, 2);
  EXPECT_EQ(app.ExitStatus(), 1);  // given up: not a success
  EXPECT_EQ(APLTask::sFirstTask, nullptr);
}

TEST_F(OffscreenFixture, ARetryThatSucceedsStartsTheSession) {
  TestApp app;
  app.failures = 1;
  app.answers = {idRetry};
  TAPLSessionWin::sScript = [](std::string&) { return false; };
  app.Run();
  EXPECT_EQ(app.asked.size(), 1u);
  EXPECT_EQ(app.ExitStatus(), 0);
}

TEST_F(OffscreenFixture, TheOpeningWindowHandsTheKeysToTheSessionOnlyFromTheFront) {
  TestApp app;
  bool other_kept = false, session_took = false;
  TAPLSessionWin::sScript = [&](std::string&) {
    if (other_kept || session_took) return false;
    TAPLSessionWin* session = APLShellRegistry::First()->SessionWin;
    // A window brought up before the opening window's timer fires keeps
    // the keys, and stays in front of the session, when it fires.
    auto* other = new TForm(nullptr);
    other->Show();
    gSplashScreen->TimerTimer(nullptr);
    other_kept = host.ActiveWindow() == other->GetMacWindow() && host.FrontWindow() == other->GetMacWindow() &&
                 session->IsVisible();
    delete other;
    // From the front, the opening window hands them to the session.
    gSplashScreen->Show();
    gSplashScreen->TimerTimer(nullptr);
    session_took = host.ActiveWindow() == session->GetMacWindow();
    return false;
  };
  app.Run();
  EXPECT_TRUE(other_kept);
  EXPECT_TRUE(session_took);
}

// --- The idle routine ---------------------------------------------------------------

// A task that runs a script of steps: each a main-thread call, a yield, or
// a suspension.
struct StepTask : APLTask {
  enum Step { kCall, kYield, kUnlink, kSuspend };
  explicit StepTask(std::vector<Step> s, std::vector<std::string>& log, char n)
      : steps(std::move(s)), log_(log), name(n) {
    shell->session = &window;  // the main-thread halves want a session
  }
  void Run() override {
    for (Step s : steps) {
      switch (s) {
        case kCall: Synchronize(&APLTask::GUIQuickChart); break;
        case kUnlink: Synchronize(&APLTask::CloseDownTaskGUI); break;
        case kYield: LThread::Yield(); break;
        case kSuspend: LThread::Suspend(); break;
      }
      log_.push_back(std::string(1, name) + " after");
    }
  }
  std::vector<Step> steps;
  std::vector<std::string>& log_;
  char name;
  SessionWindow window;
};

struct SpendTimeFixture : OffscreenFixture {
  SpendTimeFixture() { clock = APLTask::TickCount; }
  // The calls logged instead of the chart window; after the application
  // is made, which installs the real one.
  void log_calls() {
    APLTask::GUIChartHook = [this](APLTask& t) { log.push_back(std::string(1, static_cast<StepTask&>(t).name) + " call"); };
  }
  ~SpendTimeFixture() override {
    APLTask::TickCount = clock;
    APLTask::GUIChartHook = nullptr;
  }
  void finish(StepTask& t) {
    for (int i = 0; i < 1000 && t.GetState() != LThread::kFinished; ++i) {
      if (t.GetState() == LThread::kSuspended && t.pending_call == nullptr) t.Resume();
      APLTask::SpendTime();
    }
  }
  std::function<uint32_t()> clock;
  std::vector<std::string> log;
};

TEST_F(SpendTimeFixture, APendingCallIsPerformedAndItsTaskResumedInTheSamePass) {
  TestApp app;
  log_calls();
  uint32_t now = 100;
  APLTask::TickCount = [&] { return now += 3; };  // one pass uses the budget
  StepTask t({StepTask::kCall, StepTask::kSuspend}, log, 'a');
  t.Resume();  // runs up to its call
  ASSERT_NE(t.pending_call, nullptr);
  EventRecord e;
  app.SpendTime(e);
  EXPECT_EQ(log, (std::vector<std::string>{"a call", "a after"}));
  EXPECT_EQ(app.GetSleepTime(), 0u);  // the call counted as work
  APLTask::TickCount = [&] { return now; };
  app.SpendTime(e);
  EXPECT_EQ(app.GetSleepTime(), 3u);  // all wait: the loop may sleep
  finish(t);
}

TEST_F(SpendTimeFixture, BusyTasksGetTurnsForThreeTicksAndAWrappingClockEndsTheTurns) {
  TestApp app;
  int reads = 0;
  uint32_t now = 10;
  APLTask::TickCount = [&] {
    ++reads;
    return now++;
  };
  StepTask busy(std::vector<StepTask::Step>(200, StepTask::kYield), log, 'b');
  busy.Resume();
  EventRecord e;
  app.SpendTime(e);
  EXPECT_EQ(reads, 4);  // the start and three passes
  EXPECT_EQ(app.GetSleepTime(), 0u);
  reads = 0;
  now = 0xFFFFFFFEu;
  APLTask::TickCount = [&] {
    ++reads;
    return reads == 1 ? 0xFFFFFFFEu : 1u;  // before the start: the clock wrapped
  };
  app.SpendTime(e);
  EXPECT_EQ(reads, 2);  // one pass only
  APLTask::TickCount = clock;
  finish(busy);
}

TEST_F(SpendTimeFixture, ACallThatUnlinksItsTaskLeavesTheWalkIntact) {
  TestApp app;
  log_calls();
  APLTask::TickCount = [] { return 5u; };
  StepTask first({StepTask::kUnlink}, log, 'x');
  StepTask second({StepTask::kCall}, log, 'y');
  first.Resume();
  second.Resume();
  ASSERT_NE(first.pending_call, nullptr);
  ASSERT_NE(second.pending_call, nullptr);
  EventRecord e;
  app.SpendTime(e);
  // The first call took its task out of the list; the second was still
  // visited in the same pass.
  EXPECT_EQ(APLTask::sFirstTask, &second);
  EXPECT_NE(std::find(log.begin(), log.end(), "y call"), log.end());
  finish(first);
  finish(second);
}

// --- Keys ----------------------------------------------------------------------------

TEST_F(OffscreenFixture, KeysAreTranslatedThroughTheTableByShiftCapsOptionAndControl) {
  TestApp app;
  app.Initialize();
  load_keymaps();
  const Prefs saved = prefs;
  prefs.apl_keyboard = 1;
  prefs.unified_keyboard = 0;
  const KeyboardTable& table = default_apl_kb_table();
  auto want = [&](int key, int column) { return char(fontout(table[size_t(key)][size_t(column)])); };
  struct Case {
    uint16_t modifiers;
    int column;
  } cases[] = {
      {0, 0},
      {shiftKey, 1},
      {alphaLock, 2},
      {shiftKey | alphaLock, 1},
      {optionKey, 3},
      {optionKey | shiftKey, 4},
      {optionKey | alphaLock, 3},
      {optionKey | shiftKey | alphaLock, 4},
      {controlKey, 3},
      {rightShiftKey | rightOptionKey, 4},
  };
  for (int key : {kVK_ANSI_A, kVK_ANSI_E, kVK_ANSI_1, kVK_ANSI_LeftBracket})
    for (const Case& c : cases)
      EXPECT_EQ(app.TranslateKey('x', key, c.modifiers), want(key, c.column)) << key << " " << c.modifiers;
  // Delete alone stays 8; with Control it is looked up like any key.
  EXPECT_EQ(app.TranslateKey(8, kVK_Delete, 0), 8);
  EXPECT_EQ(app.TranslateKey(8, kVK_Delete, controlKey), want(kVK_Delete, 3));
  // Key code 127 and the keys past the table.
  EXPECT_EQ(uint8_t(app.TranslateKey('x', 127, shiftKey)), fontout(254));
  EXPECT_EQ(app.TranslateKey('q', 79, optionKey), 'q');
  // Without the APL keyboard Enter is Return and nothing else changes.
  prefs.apl_keyboard = 0;
  EXPECT_EQ(app.TranslateKey(3, kVK_ANSI_KeypadEnter, 0), 13);
  EXPECT_EQ(app.TranslateKey('a', kVK_ANSI_A, optionKey), 'a');
  prefs = saved;
}

TEST_F(OffscreenFixture, KeyboardSwitchingFollowsThePreference) {
  TestApp app;
  app.Initialize();
  app.mSavedKeyboardLayout = kUserKeyboardLayout;
  app.mCurrentKeyboardLayout = kUserKeyboardLayout;
  const Prefs saved = prefs;
  SetKeyboardLayout(1);  // the APL keyboard on
  EXPECT_EQ(app.mCurrentKeyboardLayout, kAPLKeyboardLayout);
  EXPECT_EQ(GetScriptVariable(0, kScriptKeyboardLayout), kAPLKeyboardLayout);
  EventRecord e;
  app.EventSuspend(e);
  EXPECT_EQ(GetScriptVariable(0, kScriptKeyboardLayout), kUserKeyboardLayout);
  app.EventResume(e);
  EXPECT_EQ(GetScriptVariable(0, kScriptKeyboardLayout), kAPLKeyboardLayout);
  SetKeyboardLayout(4);  // off
  EXPECT_EQ(app.mCurrentKeyboardLayout, kUserKeyboardLayout);
  prefs = saved;
}

TEST_F(OffscreenFixture, GetKeysShowsTheModifierKeysHeld) {
  host.KeyDown(kVK_ANSI_A, U'a', shiftKey | optionKey);
  EventRecord e;
  ASSERT_TRUE(host.WaitNextEvent(e, 0));
  uint32_t keys[4];
  GetKeys(keys);
  auto held = [&](uint8_t k) { return (keys[k / 32] >> (k % 32)) & 1; };
  EXPECT_TRUE(held(kVK_Shift));
  EXPECT_TRUE(held(kVK_Option));
  EXPECT_FALSE(held(kVK_Command));
  EXPECT_FALSE(held(kVK_Control));
}

// --- Menus ----------------------------------------------------------------------------

std::vector<int16_t> bar_ids(CZOLT& app) {
  std::vector<int16_t> ids;
  for (LMenu* m : app.GetMenuBar()->Menus()) ids.push_back(m->GetMenuID());
  return ids;
}

TEST_F(OffscreenFixture, EachKindOfWindowHasItsMenuBar) {
  TestApp app;
  app.MakeMenuBar();
  using V = std::vector<int16_t>;
  const std::pair<int, V> rows[] = {
      {kSessionWindow, V{142, 133, 149, 141, 147, 146}}, {kFunctionEditor, V{143, 133, 149, 147, 146}},
      {kVariableEditor, V{143, 133, 149, 147, 146}},     {kWatchWindow, V{144, 133, 149, 147, 146}},
      {kDisplayWindow, V{156, 133, 149, 147, 146}},      {kDebugWindow, V{143, 133, 149, 148, 147, 146}},
      {kChartWindow, V{157, 158, 159, 146}},             {kNoWindowKind, V{142, 133, 149, 141, 147, 146}},
  };
  for (const auto& [kind, ids] : rows) {
    app.SetZOLTMenuBar(kind, false, nullptr);
    EXPECT_EQ(bar_ids(app), ids) << kind;
  }
}

TEST_F(OffscreenFixture, MenusRemovedByAPLAndAPLMenusShapeTheBar) {
  TestApp app;
  app.MakeMenuBar();
  APLTaskLocal task;
  APLShellRegistry* shell = new APLShellRegistry(&task);
  task.shell.reset(shell);
  task.client_vars.hidden_standard_menus = 1u << 3;  // menu 133 removed
  app.SetZOLTMenuBar(kSessionWindow, false, shell);
  EXPECT_EQ(bar_ids(app), (std::vector<int16_t>{142, 146}));
  app.SetZOLTMenuBar(kWatchWindow, false, shell);
  EXPECT_EQ(bar_ids(app), (std::vector<int16_t>{144, 149, 147, 146}));
  // APL menus 12 (at position 5) and 15 (at position 2): the standard
  // menus go before menu 15.
  task.client_vars.hidden_standard_menus = 0;
  LMenu twelve(12, "Twelve"), fifteen(15, "Fifteen");
  app.GetMenuBar()->InstallMenu(&twelve);
  app.GetMenuBar()->InstallMenu(&fifteen);
  task.client_vars.user_menus[2] = {1, 5};
  task.client_vars.user_menus[5] = {1, 2};
  app.SetZOLTMenuBar(kSessionWindow, false, shell);
  EXPECT_EQ(bar_ids(app), (std::vector<int16_t>{12, 142, 133, 149, 141, 147, 146, 15}));
  app.GetMenuBar()->RemoveMenu(&twelve);
  app.GetMenuBar()->RemoveMenu(&fifteen);
}

TEST_F(OffscreenFixture, AStandardMenuPickClearsTheRecordedAPLMenuChoice) {
  TestApp app;
  app.MakeMenuBar();
  APLTaskLocal task;
  task.client_vars.last_menu_choice = (12 << 16) | 3;
  task.client_vars.last_menu_id = 12;
  task.client_vars.last_menu_item = 3;
  EventRecord e;
  e.what = menuSelectEvt;
  e.message = (133u << 16) | 1;  // Edit: Undo
  app.ClickMenuBar(e);
  EXPECT_EQ(task.client_vars.last_menu_choice, 0);
  EXPECT_EQ(task.client_vars.last_menu_id, 0);
  EXPECT_EQ(task.client_vars.last_menu_item, 0);
}

// A system object that records what is queued for APL.
struct RecordingSystem : SystemObject {
  void AddEventToQueue(long event, long handle, long a1, long a2, long a3, long a4) override {
    queued.push_back({event, handle, a1, a2, a3, a4});
  }
  int CheckMenuEvent(const void*, long, long) override { return 1; }
  int CheckUserEvent(long, long, long, long, long) override { return 1; }
  bool HasChildren() const override { return false; }
  std::vector<std::array<long, 6>> queued;
};

TEST_F(OffscreenFixture, EventsWhoseReportBitIsSetAreQueuedForAPL) {
  TestApp app;
  app.Initialize();
  load_keymaps();
  const Prefs saved = prefs;
  prefs.apl_keyboard = 1;
  APLTaskLocal task;
  RecordingSystem system;
  task.system_object = &system;
  task.awaiting_input = 1;  // the system masks apply
  system.report_mask = (1 << 0) | (1 << 4);  // key down, menu bar
  EventRecord key;
  key.what = keyDown;
  key.message = 'r' | (uint32_t(kVK_ANSI_R) << 8);
  key.modifiers = optionKey;
  app.DispatchEvent(key);
  ASSERT_EQ(system.queued.size(), 1u);
  const uint8_t rho = default_apl_kb_table()[kVK_ANSI_R][kKeyOption];
  EXPECT_EQ(system.queued[0], (std::array<long, 6>{1, 0, 'r', rho, kVK_ANSI_R, 2}));
  EXPECT_EQ(task.key_record.internal, rho);
  EXPECT_EQ(task.key_record.shift_state, 2);
  // A key up is not reported (its bit is clear); a menu pick outside the
  // APL menus reports nothing, not the choice made before it.
  key.what = keyUp;
  app.DispatchEvent(key);
  task.client_vars.last_menu_choice = (12 << 16) | 3;
  app.MakeMenuBar();
  EventRecord pick;
  pick.what = menuSelectEvt;
  pick.message = (133u << 16) | 1;
  app.DispatchEvent(pick);
  EXPECT_EQ(system.queued.size(), 1u);
  task.system_object = nullptr;
  prefs = saved;
}

// --- The window base --------------------------------------------------------------------

struct WindowsFixture : OffscreenFixture {
  WindowsFixture() {
    app.MakeMenuBar();
    shell = new APLShellRegistry(&task);
    task.shell.reset(shell);
    shell->JoinChain();
  }
  ~WindowsFixture() override {
    while (TAPLShellWindow* w = shell->FirstWindow()) {
      shell->DeleteWindowFromShell(w);
      delete w;
    }
  }
  TAPLShellWindow* make(int kind) {
    auto* w = new TAPLShellWindow(nullptr, TAPLSessionWin::kLayoutID);
    w->WindowType = kind;
    w->Show();
    shell->AddWindowToShell(w);
    return w;
  }
  TestApp app;
  APLTaskLocal task;
  APLShellRegistry* shell = nullptr;
};

// The menus shown in a host window's own bar, by id, and their titles.
std::vector<int16_t> shown_ids(TForm* w) {
  std::vector<int16_t> ids;
  for (const HostMenu& m : w->GetMacWindow()->menu_bar())
    if (m.inBar) ids.push_back(m.id);
  return ids;
}
std::vector<std::string> shown_items(TForm* w) {
  std::vector<std::string> items;
  for (const HostMenu& m : w->GetMacWindow()->menu_bar())
    for (const HostMenuItem& item : m.items) items.push_back(m.title + ":" + item.text);
  return items;
}

struct Clicks {
  int count = 0;
  void Click(TObject*) { ++count; }
};

// Each window's bar shows the menus the window has when it is the active
// one, whichever window is active: the session its File, Edit, Options,
// Debug, Window and Help, a chart window its own, a form its own (also
// after they changed while another window was active); a key equivalent
// chooses from the active window's menus.
TEST_F(WindowsFixture, EachWindowShowsItsOwnMenuBar) {
  TAPLShellWindow* session = make(kSessionWindow);
  TAPLShellWindow* chart = make(kChartWindow);
  auto* form = new TForm(nullptr);
  auto* main = new TMainMenu(form);
  auto* actions = new TMenuItem(form, 0);
  actions->Caption = "Actions";
  main->AddMenu(actions);
  auto* go = new TMenuItem(form, 0);
  go->Caption = "Go";
  actions->Add(go);
  go->SetItemCmd(U'K');
  Clicks clicks;
  go->OnClick = NotifyEventHandler(&clicks, &Clicks::Click);
  form->Menu = main;
  form->Show();
  auto activate = [&](TForm* w) {
    w->Select();
    EventRecord e;
    for (int i = 0; i < 100 && host.WaitNextEvent(e, 0); ++i) app.DispatchEvent(e);
    app.UpdateMenus();
  };
  using V = std::vector<int16_t>;
  const int16_t formMenu = actions->GetLMenuObject()->GetMenuID();
  for (TForm* active : std::vector<TForm*>{session, chart, form, session}) {
    activate(active);
    SCOPED_TRACE(active->GetDescriptor());
    EXPECT_EQ(shown_ids(session), (V{142, 133, 149, 141, 147, 146}));
    EXPECT_EQ(shown_ids(chart), (V{157, 158, 159, 146}));
    EXPECT_EQ(shown_ids(form), V{formMenu});
  }
  EXPECT_EQ(shown_items(form), std::vector<std::string>{"Actions:Go"});
  // Changed while the session is active: the form's bar follows.
  auto* later = new TMenuItem(form, 0);
  later->Caption = "Later";
  actions->Add(later);
  app.UpdateMenus();
  EXPECT_EQ(shown_items(form), (std::vector<std::string>{"Actions:Go", "Actions:Later"}));
  EXPECT_EQ(shown_ids(session), (V{142, 133, 149, 141, 147, 146}));
  // The form's key equivalent: not from the session, from the form.
  host.Key(kVK_ANSI_K, U'k', cmdKey);
  activate(session);
  EXPECT_EQ(clicks.count, 0);
  activate(form);
  host.Key(kVK_ANSI_K, U'k', cmdKey);
  activate(form);
  EXPECT_EQ(clicks.count, 1);
  // The items, the main menu and the form go, each before what holds it.
  delete later;
  delete go;
  delete actions;
  delete main;
  delete form;
}

TEST_F(WindowsFixture, TilingSevenWindowsMakesThreeByThreeAndFiftyEightRowsOfSeven) {
  EXPECT_EQ(TileGridFor(7).rows, 3);
  EXPECT_EQ(TileGridFor(7).columns, 3);
  EXPECT_EQ(TileGridFor(50).rows, 8);
  EXPECT_EQ(TileGridFor(50).columns, 7);
  EXPECT_EQ(TileGridFor(12).columns, 4);
  std::vector<TAPLShellWindow*> w;
  for (int i = 0; i < 7; ++i) w.push_back(make(kFunctionEditor));
  w[0]->WindowTileItemClick(nullptr);
  const TRect area = TAPLShellWindow::ScreenArea();
  const int cw = (area.right - area.left) / 3, ch = (area.bottom - area.top) / 3;
  EXPECT_EQ(int(w[4]->Left), area.left + cw);
  EXPECT_EQ(int(w[4]->Top), area.top + ch);
  EXPECT_EQ(int(w[6]->Left), area.left);  // the last row holds one window
  EXPECT_EQ(int(w[6]->Top), area.top + 2 * ch);
  EXPECT_EQ(int(w[6]->Width), cw);
  // Every window, frame included, lies on the screen's work area.
  for (TAPLShellWindow* x : w) {
    Rect s;
    x->GetStructureBounds(s);
    EXPECT_GE(s.top, area.top);
    EXPECT_LE(s.bottom, area.bottom);
    EXPECT_LE(s.right, area.right);
  }
}

TEST_F(WindowsFixture, CascadingStepsSixteenPixelsAndWrapsEachOffsetOnItsOwn) {
  std::vector<TAPLShellWindow*> w;
  const TRect area = TAPLShellWindow::ScreenArea();
  const int n = (area.bottom - area.top - 16) / 16 + 3;
  for (int i = 0; i < n; ++i) w.push_back(make(kWatchWindow));
  w[0]->WindowCascadeItemClick(nullptr);
  EXPECT_EQ(int(w[0]->Top), area.top);
  EXPECT_EQ(int(w[0]->Left), area.left);
  EXPECT_EQ(int(w[1]->Top), area.top + 16);
  EXPECT_EQ(int(w[1]->Left), area.left + 16);
  // The vertical offset came back to the top; the horizontal one went on.
  const auto back = std::find_if(w.begin() + 1, w.end(), [&](TAPLShellWindow* x) { return int(x->Top) == area.top; });
  ASSERT_NE(back, w.end());
  EXPECT_GT(int((*back)->Left), area.left);
}

// As the desktop's menu shows it: the mark stands on the entry of the
// modified window, also after the windows before it have gone.
TEST_F(WindowsFixture, TheWindowMenuMarksTheEntryOfTheModifiedWindow) {
  std::vector<TAPLShellWindow*> w;
  w.push_back(make(kSessionWindow));
  w[0]->SetWindowTitle("ZOLT Session 1: CLEAR WS");
  for (int i = 1; i < 4; ++i) {
    w.push_back(make(kFunctionEditor));
    w.back()->SetWindowTitle(("F" + std::to_string(i)).c_str());
  }
  auto marked = [&] {
    w[0]->UpdateMenuItems();
    app.UpdateMenus();
    std::vector<std::string> titles;
    for (const HostMenu& m : host.menu_bar())
      if (m.id == 147)
        for (const HostMenuItem& item : m.items)
          if (item.mark != 0) titles.push_back(item.text);
    return titles;
  };
  w[3]->SetModifiedState(true);
  EXPECT_EQ(marked(), std::vector<std::string>{"  F3"});
  shell->DeleteWindowFromShell(w[1]);
  delete w[1];
  w.erase(w.begin() + 1);
  EXPECT_EQ(marked(), std::vector<std::string>{"  F3"});
  w[2]->SetModifiedState(false);
  w[1]->SetModifiedState(true);
  EXPECT_EQ(marked(), std::vector<std::string>{"  F2"});
}

TEST_F(WindowsFixture, TheWindowMenuListsTenWindowsThenMore) {
  std::vector<TAPLShellWindow*> w;
  w.push_back(make(kSessionWindow));
  w[0]->SetWindowTitle("ZOLT Session 1: CLEAR WS");
  for (int i = 1; i < 12; ++i) {
    w.push_back(make(kFunctionEditor));
    w.back()->SetWindowTitle(("F" + std::to_string(i)).c_str());
  }
  w[3]->SetModifiedState(true);
  w[0]->WindowMenuClick(nullptr);
  const auto& items = w[0]->Items;
  for (TMenuItem* item : items.windows) EXPECT_TRUE(item->Visible);
  EXPECT_STREQ(items.windows[0]->Caption.c_str(), "ZOLT Session 1: CLEAR WS");
  EXPECT_STREQ(items.windows[2]->Caption.c_str(), "  F2");
  EXPECT_TRUE(items.windows[3]->Checked);
  EXPECT_FALSE(items.windows[2]->Checked);
  EXPECT_TRUE(items.more->Visible);
  EXPECT_TRUE(items.more->Enabled);
  EXPECT_TRUE(items.closeAll->Enabled);
  // Down to three windows.
  for (int i = 11; i >= 3; --i) {
    shell->DeleteWindowFromShell(w[size_t(i)]);
    delete w[size_t(i)];
  }
  w.resize(3);
  w[0]->WindowMenuClick(nullptr);
  for (int i = 3; i < 10; ++i) EXPECT_FALSE(items.windows[size_t(i)]->Visible) << i;
  EXPECT_FALSE(items.more->Visible);
  EXPECT_FALSE(items.more->Enabled);
  // A 60-character title keeps 50.
  w[1]->SetWindowTitle(std::string(60, 'T').c_str());
  EXPECT_EQ(std::string(w[1]->GetWindowTitle()), std::string(50, 'T'));
}

// The window interface's forms of a task come after its environment
// windows in the Window menu, the window list and Cascade, and are brought
// forward by their place; the window list's place counts from the first
// task's windows.
TEST_F(WindowsFixture, WindowInterfaceFormsFollowTheTasksWindowsInEveryList) {
  std::vector<std::unique_ptr<TForm>> forms;
  for (const char* caption : {"Sales", "Costs"}) {
    forms.push_back(std::make_unique<TForm>(nullptr));
    forms.back()->SetTextBuf(caption);
    forms.back()->Show();
  }
  APLShellRegistry::NextInterfaceForm = [&](APLTask& t, const void*& cursor) -> TForm* {
    if (&t != &task) return nullptr;
    size_t next = 0;
    for (; cursor && next < forms.size() && forms[next].get() != cursor; ++next) {
    }
    if (cursor) ++next;
    cursor = next < forms.size() ? forms[next].get() : nullptr;
    return static_cast<TForm*>(const_cast<void*>(cursor));
  };
  TAPLShellWindow* session = make(kSessionWindow);
  session->SetWindowTitle("ZOLT Session 1: CLEAR WS");
  TAPLShellWindow* editor = make(kFunctionEditor);
  editor->SetWindowTitle("F");
  // The walk: the windows, then the forms.
  std::vector<TForm*> walked;
  for (TForm* f = shell->GetFirstAppWindow(); f; f = shell->GetNextAppWindow()) walked.push_back(f);
  EXPECT_EQ(walked, (std::vector<TForm*>{session, editor, forms[0].get(), forms[1].get()}));
  session->WindowMenuClick(nullptr);
  const auto& items = session->Items;
  EXPECT_STREQ(items.windows[2]->Caption.c_str(), "Sales");
  EXPECT_STREQ(items.windows[3]->Caption.c_str(), "Costs");
  EXPECT_FALSE(items.windows[3]->Checked);
  EXPECT_FALSE(items.windows[4]->Visible);
  // Activated by its place, as the menu's entry does.
  session->Select();
  session->ObeyCommand(cmd_Window0 + 3, nullptr);
  EXPECT_EQ(host.FrontWindow(), forms[1]->GetMacWindow());
  // Cascade moves the forms too.
  session->WindowCascadeItemClick(nullptr);
  const TRect area = TAPLShellWindow::ScreenArea();
  EXPECT_EQ(int(forms[0]->Top), area.top + 32);
  EXPECT_EQ(int(forms[1]->Left), area.left + 48);
  // A second task's window list counts its places after the first task's
  // windows.
  APLTaskLocal second;
  auto* other = new APLShellRegistry(&second);
  second.shell.reset(other);
  other->JoinChain();
  auto* w = new TAPLShellWindow(nullptr, TAPLSessionWin::kLayoutID);
  w->WindowType = kSessionWindow;
  other->AddWindowToShell(w);
  w->Show();
  int position = 0;
  for (TForm* f = shell->GetFirstAppWindow(); f; f = shell->GetNextAppWindow()) ++position;
  EXPECT_EQ(position, 4);
  other->ActivateAppWindow(position, session);
  EXPECT_EQ(host.FrontWindow(), w->GetMacWindow());
  other->DeleteWindowFromShell(w);
  delete w;
  APLShellRegistry::NextInterfaceForm = nullptr;
  forms.clear();
}

TEST_F(WindowsFixture, TheModifiedMarkIsTheWindows) {
  TAPLShellWindow* editor = make(kFunctionEditor);
  EXPECT_FALSE(editor->GetMacWindow()->IsModified());
  editor->SetModifiedState(true);
  EXPECT_TRUE(editor->GetMacWindow()->IsModified());
  EXPECT_EQ(editor->GetModifiedState(), 1);
  editor->SetModifiedState(false);
  EXPECT_FALSE(editor->GetMacWindow()->IsModified());
}

TEST_F(WindowsFixture, BroadcastsReachTheirKindAndSurviveWindowsThatClose) {
  TAPLShellWindow* session = make(kSessionWindow);
  make(kFunctionEditor);
  make(kFunctionEditor);
  shell->BroadcastMsg(kFunctionEditor, 1, 0, nullptr);  // close every editor
  EXPECT_EQ(shell->FirstWindow(), session);
  EXPECT_EQ(session->NextWindow, nullptr);
  // Adding twice lists once; removing an unlisted window only clears it.
  shell->AddWindowToShell(session);
  EXPECT_EQ(session->NextWindow, nullptr);
}

TEST(WatchOutput, ThePrintWidthIsSavedOnceAndRestored) {
  struct PWTask : APLTask {
    int GetQuadPW() override { return pw; }
    void SetQuadPW(int w) override { pw = w; }
    void Run() override {}
    int pw = 80;
  } task;
  struct Watch : WatchWindow {
    bool GetWatchExpression(Text&) override { return false; }
    bool WatchOn() override { return true; }
    void ClearText() override {}
    void AddToText(std::span<const uint8_t>) override {}
  } a, b;
  APLShell& shell = *task.shell;
  shell.WatchOutput(&a);
  task.pw = 30;  // the watch window's width
  shell.WatchOutput(&b);
  task.pw = 40;
  shell.WatchOutput(nullptr);
  EXPECT_EQ(task.pw, 80);
  EXPECT_EQ(shell.target, APLShell::Target::Session);
  // Output that went nowhere comes back to the session too.
  shell.target = APLShell::Target::Discard;
  task.pw = 50;
  shell.WatchOutput(nullptr);
  EXPECT_EQ(shell.target, APLShell::Target::Session);
  EXPECT_EQ(task.pw, 80);
}

// --- The shell start-up ------------------------------------------------------------------

TEST(ShellStartup, TheBannerGivesTheSizeInKBOrMB) {
  EXPECT_NE(banner_text(1, "", 20480).find("WS Size = 20.0MB, Version = "), std::string::npos);
  EXPECT_NE(banner_text(1, "", 1023).find("WS Size = 1023KB, Version = "), std::string::npos);
  EXPECT_NE(banner_text(1, "", 102400).find("WS Size = 100MB, Version = "), std::string::npos);
  EXPECT_EQ(banner_text(1, "", 20480).rfind("ZOLT for Linux\r", 0), 0u);
  EXPECT_NE(banner_text(2, "far.example", 20480).find("Connected to far.example\r"), std::string::npos);
}

TEST_F(OffscreenFixture, AKeymapFileIsTakenOnlyWhenItHoldsOneWholeTable) {
  TestApp app;
  app.Initialize();
  std::vector<std::string> said;
  APLTask::MessageBox = [&](const std::string& text, const std::string&, int) {
    said.push_back(text);
    return 1;
  };
  const Prefs saved = prefs;
  const std::string whole = dir.file("whole.mkm"), short_ = dir.file("short.mkm"), long_ = dir.file("long.mkm");
  std::ofstream(whole, std::ios::binary) << std::string(474, 'A');
  std::ofstream(short_, std::ios::binary) << std::string(473, 'B');
  std::ofstream(long_, std::ios::binary) << std::string(475, 'C');
  prefs.std_keymap = whole;
  prefs.unified_keymap = short_;
  load_keymaps();
  ASSERT_NE(std_key_map, nullptr);
  EXPECT_EQ(std_key_map[473], 'A');
  EXPECT_EQ(uni_key_map, default_uni_kb_table_ptr);
  prefs.std_keymap = long_;
  prefs.unified_keymap.clear();
  load_keymaps();
  EXPECT_EQ(std_key_map, default_apl_kb_table_ptr);
  EXPECT_EQ(said, (std::vector<std::string>{"Error reading keymap file", "Error reading keymap file"}));
  prefs = saved;
  load_keymaps();
}

// --- Pane classes and documents ----------------------------------------------------------

// Each class id the layouts may name, with the data of one pane of it
// (pane 100; a view's inner panes below it).
struct PaneData {
  const char* id;
  const char* data;
};
constexpr const char* kPane = "pane id=100 size=120,60 at=4,4\n";
const PaneData kPaneData[] = {
    {"pane", ""},
    {"view", "view\n"},
    {"capt", "string \"c\"\nint16 0\n"},
    {"tabs", "control value=1\nint16 1\nstring \"One\"\n"},
    {"mpvw", "view\nint16 0\nint16 0\nint32 0\n"},
    {"sclv", "view\nbool 0 1\nint32 101\nbegin\nobject view\npane id=101 size=100,50\nview\nend\n"},
    {"tabv", "view\n"},
    {"icnp", "int16 300\n"},
    {"pict", "view\nint16 128\n"},
    {"prnt", "view\n"},
    {"plac", "view\nint16 1\n"},
    {"TLAB", "string \"t\"\nint16 0\nstring \"Label\"\nint8 0\nint8 0\n"},
    {"TEDT", "string \"e\"\nint16 10\nint32 0\nstring \"Edit\"\n"},
    {"TCHK", "control title=\"c\"\nstring \"Check\"\n"},
    {"TRAD", "control title=\"r\"\nstring \"Radio\"\n"},
    {"TCOM", "control\nint16 0\nstring \"Combo\"\n"},
    {"CICN", "int16 0\n"},
    {"TBUT", "control title=\"b\"\nstring \"Button\"\n"},
    {"TGRP", "view\nstring \"g\"\nstring \"Group\"\n"},
    {"TBEV", "string \"Bevel\"\nint16 0\nint16 1\n"},
    {"PANL", "view\nstring \"Panel\"\n"},
    {"TPBX", ""},
    {"TLIS", "view\nstring \"List\"\nint16 0\nint16 16\nint8 0\nint8 0\n"},
    {"TSPD", "control title=\"s\"\nint16 33\nint16 0\nint16 0\nint16 0\nint16 0\nint16 0\nint16 0\nint16 0\nint16 0\n"
             "string \"Speed\"\n"},
    {"TTRE", "view\nstring \"Tree\"\n"},
    {"TPAG", "control value=1 message=0x54414253\nint16 1\nstring \"One\"\nbegin\nobject CMPV\n"
             "pane id=101 size=100,40 at=2,16\nview\nint16 0\nint16 0\nint32 0x54414253\nend\n"},
    {"CMPV", "view\nint16 0\nint16 0\nint32 0\n"},
    {"TTAB", "view\n"},
    {"LNUM", "view\nbool 0 1\nint32 101\nbegin\nobject MRIC\npane id=101 size=100,50\nview\nint16 0x6000\n"
             "int16 0\nint16 0\nstring \"Contents\"\nend\n"},
    {"MRIC", "view\nint16 0x6000\nint16 0\nint16 0\nstring \"Rich\"\n"},
    {"SCLV", "view\nbool 0 1\nint32 101\nbegin\nobject view\npane id=101 size=100,50\nview\nend\n"},
    {"TCSP", "string \"1\"\nint16 10\nint32 0\nstring \"Spin\"\n"},
    {"TCSA", "control message=0x4C415252\n"},
    {"RSzH", ""},
    {"MTXT", "view\nint16 0x6000\nint16 0\nint16 0\nstring \"Text\"\n"},
    {"MCOL", "string \"Colour\"\n"},
    {"FOOT", "string \"f\"\nint16 0\nstring \"Footer\"\nint8 0\nint8 0\n"},
};

TEST_F(OffscreenFixture, EveryPaneClassOfTheRegistryMakesAPane) {
  EXPECT_EQ(kSystemPaneClassTable.size(), 26u);
  EXPECT_EQ(kSystemPaneClassTable[0].id, FourCharCode("TLAB"));
  EXPECT_EQ(kSystemPaneClassTable[0].implementation, FourCharCode("istx"));
  EXPECT_EQ(kSystemPaneClassTable[17].className, "CScrollerWithLinenums");
  EXPECT_EQ(kSystemPaneClassTable[25].id, FourCharCode("FOOT"));
  TestApp app;
  app.MakeMenuBar();
  // Every id of the table and of the framework's list has its data here.
  std::vector<ClassIDT> listed = {FourCharCode("wind"), FourCharCode("tabg")};
  auto id_of = [](const char* s) { return ClassIDT(uint32_t(uint8_t(s[0])) << 24 | uint8_t(s[1]) << 16 | uint8_t(s[2]) << 8 | uint8_t(s[3])); };
  for (const PaneData& p : kPaneData) listed.push_back(id_of(p.id));
  for (const PaneClassRow& row : kSystemPaneClassTable)
    EXPECT_NE(std::find(listed.begin(), listed.end(), row.id), listed.end()) << row.className;
  for (ClassIDT id : listed) EXPECT_TRUE(URegistrar::IsRegistered(id)) << id;
  int16_t layout = 3000;
  for (const PaneData& p : kPaneData) {
    const std::string text = std::string("object wind\nwindow title=\"") + p.id + "\" bounds=10,10,300,200\nbegin\nobject " +
                             p.id + "\n" + kPane + p.data + "end\n";
    ResourceStore::SetText(ResKind::kLayout, ++layout, text);
    std::unique_ptr<TForm> form;
    try {
      form = std::make_unique<TForm>(nullptr, layout);
    } catch (const LException& e) {
      ADD_FAILURE() << p.id << ": error " << e.GetErrorCode();
      continue;
    }
    LPane* pane = form->FindPaneByID(100);
    ASSERT_NE(pane, nullptr) << p.id;
    EXPECT_NE(form->GetSubPanes().size(), 0u) << p.id;
  }
  // A footer is a label of its own class.
  ResourceStore::SetText(ResKind::kLayout, ++layout,
                         std::string("object wind\nwindow\nbegin\nobject FOOT\n") + kPane + std::rbegin(kPaneData)->data + "end\n");
  TForm footer(nullptr, layout);
  EXPECT_NE(dynamic_cast<CFooter*>(footer.FindPaneByID(100)), nullptr);
  EXPECT_EQ(footer.FindPaneByID(100)->GetDescriptor(), "f");
}

TEST(FontList, TheFamiliesComeInTheFontCode) {
  const std::vector<std::string> names = font_family_names();
  ASSERT_FALSE(names.empty());
  for (const std::string& n : names) EXPECT_FALSE(n.starts_with('.'));
  // Letters and blanks have the same codes in the font code as in ASCII.
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans Mono"), names.end());
}

TEST(DocumentHandoff, ASecondStartHandsItsFilesToTheRunningApplication) {
  test::TempDir dir;
  const std::string socket = dir.file("run/documents");
  std::vector<std::string> got;
  DocumentHandoff running(socket, [&](const std::vector<std::string>& paths) { got = paths; });
  ASSERT_TRUE(running.Listen());
  // A second listener on the same socket is refused while the first answers.
  DocumentHandoff second(socket, nullptr);
  EXPECT_FALSE(second.Listen());
  bool sent = false;
  std::thread start([&] { sent = DocumentHandoff::SendToRunning(socket, {"/tmp/WS1.aws", "rel/WS2"}); });
  EventRecord e;
  for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       got.empty() && std::chrono::steady_clock::now() < until;) {
    running.SpendTime(e);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  start.join();
  EXPECT_TRUE(sent);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], "/tmp/WS1.aws");
  EXPECT_EQ(got[1], (std::filesystem::current_path() / "rel/WS2").string());
  // Nobody listening: nothing is handed over.
  EXPECT_FALSE(DocumentHandoff::SendToRunning(dir.file("none/documents"), {"/x"}));
}

}  // namespace
}  // namespace zolt
