// The breakpoints dialog with a real task on the off-screen host: its
// entries (padding, line texts, order), Clear and Cancel leaving the task's
// stops alone, Clear All and OK clearing them in the task and in the
// gutters of the open editors, Return after Clear pressing OK, and an entry
// that names no function.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "forms/button.h"
#include "forms/list_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/asking_app.h"
#include "ide/debugger/breakpoints_dialog.h"
#include "ide/editor/window.h"
#include "ide/font_kit.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "task/apl_task.h"

namespace zolt {
namespace {

using test::font;
using test::Step;
using BreakpointsApp = test::AskingApp;

struct Breakpoints : ::testing::Test {
  Breakpoints() {
    SetCurrentHost(&host);
    saved = prefs;
    prefs.safety = 0;
    prefs.edit_win_default_shrink = 0;
  }
  ~Breakpoints() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  void Run(std::vector<Step> steps) { test::RunSteps(app, std::move(steps)); }
  static std::string Internal(const std::string& utf8) {
    std::string s;
    for (char c : font(utf8)) s.push_back(char(fontin(uint8_t(c))));
    return s;
  }
  // The task's stops of a function, as line numbers.
  static std::vector<int> Stops(TAPLSessionWin& s, const std::string& name) {
    std::vector<int32_t> flags(1000);
    EXPECT_EQ(s.Shell->task->GetStopLines(Internal(name).c_str(), flags.data(), 1000), 0);
    std::vector<int> v;
    for (int i = 0; i < 1000; ++i)
      if (flags[size_t(i)]) v.push_back(i);
    return v;
  }
  static void Stop(TAPLSessionWin& s, const std::string& name, int line) {
    EXPECT_EQ(s.Shell->task->SetStop(Internal(name).c_str(), line, true), 0);
  }
  static std::vector<std::string> Entries(TListBox* list) {
    std::vector<std::string> v;
    for (int i = 0; i < list->Items->Count; ++i) v.push_back(list->Items->Strings[i].c_str());
    return v;
  }

  OffscreenHost host;
  BreakpointsApp app;
  Prefs saved;
};

// Two functions: ABC (three lines) and a nine-letter one of 101 lines.
std::vector<Step> Define() {
  return {[](TAPLSessionWin&) { return std::string("⎕FX 4 7⍴'R←ABC  R←1    R←R+1  R←R×10 '"); },
          [](TAPLSessionWin&) { return std::string("M←102 9⍴' ' ⋄ M[1;]←'NINELETTR' ⋄ M[1↓⍳102;⍳3]←101 3⍴'X←1'"); },
          [](TAPLSessionWin&) { return std::string("⎕FX M"); }};
}

TEST_F(Breakpoints, EntriesArePaddedAndListedInTheTasksOrder) {
  std::vector<Step> steps = Define();
  steps.push_back([&](TAPLSessionWin& s) {
    {
      // None set: an empty list, both buttons disabled; OK only closes.
      TAPLBreakpointsDlg d(&s);
      EXPECT_TRUE(Entries(d.ListBoxBreaks).empty());
      EXPECT_FALSE(d.ClearBtn->Enabled);
      EXPECT_FALSE(d.ClearAllBtn->Enabled);
      d.OKBtnClick(nullptr);
      EXPECT_EQ(d.ModalResult, 1);
    }
    Stop(s, "NINELETTR", 100);
    Stop(s, "ABC", 3);
    Stop(s, "ABC", 1);
    TAPLBreakpointsDlg d(&s);
    EXPECT_EQ(Entries(d.ListBoxBreaks), (std::vector<std::string>{
                                            "ABC[1]        R←1",
                                            "ABC[3]        R←R×10",
                                            "NINELETTR[100] X←1",
                                        }));
    EXPECT_TRUE(d.ClearAllBtn->Enabled);
    EXPECT_FALSE(d.ClearBtn->Enabled);
    d.ListBoxBreaks->SetProperty_Selected(0, true);
    d.ListBoxBreaksClick(nullptr);
    EXPECT_TRUE(d.ClearBtn->Enabled);
    return std::string(")OFF");
  });
  Run(steps);
}

TEST_F(Breakpoints, EntriesAreCutAtTwoHundredCharacters) {
  EXPECT_EQ(TAPLBreakpointsDlg::MakeEntry("F", 2, ""), "F[2]          ");
  EXPECT_EQ(TAPLBreakpointsDlg::MakeEntry("F", 2, std::string(300, 'x')).size(), 200u);
  const std::string longName(30, 'N');
  EXPECT_EQ(TAPLBreakpointsDlg::MakeEntry(longName, 999, "A"), longName + "[999] A");
}

TEST_F(Breakpoints, ClearThenCancelKeepsTheStops) {
  std::vector<Step> steps = Define();
  steps.push_back([&](TAPLSessionWin& s) {
    Stop(s, "ABC", 1);
    Stop(s, "ABC", 2);
    Stop(s, "ABC", 3);
    TAPLBreakpointsDlg d(&s);
    d.ListBoxBreaks->SetProperty_Selected(0, true);
    d.ListBoxBreaks->SetProperty_Selected(2, true);
    d.ListBoxBreaksClick(nullptr);
    d.ClearBtnClick(nullptr);
    // Moved to the pending list, last first.
    EXPECT_EQ(Entries(d.ListBoxBreaks), (std::vector<std::string>{"ABC[2]        R←R+1"}));
    EXPECT_EQ(Entries(d.ListBoxCleared),
              (std::vector<std::string>{"ABC[3]        R←R×10", "ABC[1]        R←1"}));
    EXPECT_FALSE(d.ClearBtn->Enabled);
    d.CancelBtnClick(nullptr);
    EXPECT_EQ(d.ModalResult, 2);
    EXPECT_EQ(Stops(s, "ABC"), (std::vector<int>{1, 2, 3}));
    return std::string(")OFF");
  });
  Run(steps);
}

TEST_F(Breakpoints, ClearAllAndOKClearTheTaskAndTheEditorsGutters) {
  std::vector<Step> steps = Define();
  TAPLEditWin* abc = nullptr;
  TAPLEditWin* nine = nullptr;
  steps.push_back([&](TAPLSessionWin& s) {
    Stop(s, "ABC", 2);
    Stop(s, "ABC", 3);
    Stop(s, "NINELETTR", 7);
    EXPECT_EQ(OpenEditorOn(*s.Shell, font("ABC"), 0, false), 0);
    EXPECT_EQ(OpenEditorOn(*s.Shell, font("NINELETTR"), 0, false), 0);
    for (TAPLShellWindow* w = s.Shell->FirstWindow(); w; w = w->NextWindow)
      if (auto* e = dynamic_cast<TAPLEditWin*>(w)) (e->ObjectName == "ABC" ? abc : nine) = e;
    EXPECT_TRUE(abc && nine);
    if (!abc || !nine) return std::string(")OFF");
    EXPECT_TRUE(abc->IsBreakpointSetAt(2) && abc->IsBreakpointSetAt(3));
    EXPECT_TRUE(nine->IsBreakpointSetAt(7));
    TAPLBreakpointsDlg d(&s);
    d.ClearAllBtnClick(nullptr);
    EXPECT_TRUE(Entries(d.ListBoxBreaks).empty());
    EXPECT_EQ(Entries(d.ListBoxCleared).size(), 3u);
    EXPECT_FALSE(d.ClearAllBtn->Enabled);
    d.OKBtnClick(nullptr);
    EXPECT_EQ(d.ModalResult, 1);
    EXPECT_TRUE(Stops(s, "ABC").empty());
    EXPECT_TRUE(Stops(s, "NINELETTR").empty());
    EXPECT_TRUE(abc->Breakpoints.empty());
    EXPECT_TRUE(nine->Breakpoints.empty());
    return std::string(")OFF");
  });
  Run(steps);
}

// As the user does it with the keyboard: an entry selected, the keyboard on
// Clear (as Tab brings it there), Return presses Clear, which disables it;
// Return again goes to the default button, OK, which clears the stop.
TEST_F(Breakpoints, ReturnAfterClearPressesOK) {
  struct OnceActive : LPeriodical {
    OffscreenHost* host = nullptr;
    TAPLBreakpointsDlg* d = nullptr;
    bool done = false;
    void SpendTime(const EventRecord&) override {
      if (host->pending() != 0 || !d->IsActive()) return;
      // Both keys taken and the dialog still open: it ends as cancelled.
      if (done) {
        if (d->ModalResult == 0) d->ModalResult = 2;
        return;
      }
      done = true;
      d->ListBoxBreaks->SetProperty_Selected(0, true);
      d->ListBoxBreaksClick(nullptr);
      TComponent::SetActiveControl(d->ClearBtn);
      LCommander::SwitchTarget(d->ClearBtn);
      host->Key(kVK_Return, U'\r');
      host->Key(kVK_Return, U'\r');
    }
  };
  std::vector<Step> steps = Define();
  steps.push_back([&](TAPLSessionWin& s) {
    Stop(s, "ABC", 2);
    TAPLBreakpointsDlg d(&s);
    OnceActive act;
    act.host = &host;
    act.d = &d;
    act.StartRepeating();
    EXPECT_EQ(d.ShowModal(), 1);
    act.StopRepeating();
    EXPECT_FALSE(d.ClearBtn->Enabled);
    EXPECT_EQ(Entries(d.ListBoxCleared), (std::vector<std::string>{"ABC[2]        R←R+1"}));
    EXPECT_TRUE(Stops(s, "ABC").empty());
    return std::string(")OFF");
  });
  Run(steps);
}

// A blank line in the editor has no line of the interpreter's: the dialog
// lists the interpreter's line, and clearing it removes the mark from the
// window's line below the blank one.
TEST_F(Breakpoints, AnEditorWithABlankLineLosesTheRightMark) {
  std::vector<Step> steps = Define();
  steps.push_back([&](TAPLSessionWin& s) {
    EXPECT_EQ(OpenEditorOn(*s.Shell, font("ABC"), 0, false), 0);
    auto* e = dynamic_cast<TAPLEditWin*>(s.Shell->GetFirstShellWindow(kFunctionEditor));
    EXPECT_NE(e, nullptr);
    if (!e) return std::string(")OFF");
    e->Contents->SetSelectionRange(0, e->Contents->GetTextLen());
    e->Contents->SetSelTextBuf(font("R←ABC\r\rR←1\rR←R+1\rR←R×10").c_str());
    EXPECT_EQ(e->sup_fix(), 0);
    e->ToggleBreakpoint(4);  // R←R×10, the interpreter's line 3
    EXPECT_EQ(Stops(s, "ABC"), (std::vector<int>{3}));
    TAPLBreakpointsDlg d(&s);
    EXPECT_EQ(Entries(d.ListBoxBreaks), (std::vector<std::string>{"ABC[3]        R←R×10"}));
    d.ClearAllBtnClick(nullptr);
    d.OKBtnClick(nullptr);
    EXPECT_TRUE(Stops(s, "ABC").empty());
    EXPECT_TRUE(e->Breakpoints.empty());
    return std::string(")OFF");
  });
  Run(steps);
}

// A function modified in an editor is offered for fixing once before its
// entries are made; fixed, its entries show the new text.
TEST_F(Breakpoints, AModifiedEditorIsOfferedForFixingFirst) {
  std::vector<Step> steps = Define();
  steps.push_back([&](TAPLSessionWin& s) {
    Stop(s, "ABC", 2);
    Stop(s, "ABC", 3);
    EXPECT_EQ(OpenEditorOn(*s.Shell, font("ABC"), 0, false), 0);
    auto* e = dynamic_cast<TAPLEditWin*>(s.Shell->GetFirstShellWindow(kFunctionEditor));
    EXPECT_NE(e, nullptr);
    if (!e) return std::string(")OFF");
    e->Contents->SetSelectionRange(0, e->Contents->GetTextLen());
    e->Contents->SetSelTextBuf(font("R←ABC\rR←2\rR←R+2\rR←R×20").c_str());
    EXPECT_TRUE(e->GetModifiedState());
    app.asked.clear();
    app.answers = {idYes};
    TAPLBreakpointsDlg d(&s);
    EXPECT_EQ(app.asked, (std::vector<std::string>{"Function 'ABC' has been modified since it was last fixed in the "
                                                   "workspace.\r\nSave the function now?"}));
    EXPECT_FALSE(e->GetModifiedState());
    EXPECT_EQ(Entries(d.ListBoxBreaks),
              (std::vector<std::string>{"ABC[2]        R←R+2", "ABC[3]        R←R×20"}));
    return std::string(")OFF");
  });
  Run(steps);
}

// A pending entry without its "[" in the first 31 characters names no
// function: the entries before it are cleared, the dialog stays open.
TEST_F(Breakpoints, AnEntryWithoutAFunctionStopsTheClearing) {
  std::vector<Step> steps = Define();
  steps.push_back([&](TAPLSessionWin& s) {
    Stop(s, "ABC", 2);
    Stop(s, "ABC", 3);
    TAPLBreakpointsDlg d(&s);
    d.ListBoxCleared->Items->Add(d.ListBoxBreaks->Items->Strings[0]);
    d.ListBoxCleared->Items->Add(AnsiString((std::string(31, 'Z') + "[3] x").c_str()));
    d.OKBtnClick(nullptr);
    EXPECT_EQ(d.ModalResult, 0);
    EXPECT_EQ(app.asked, (std::vector<std::string>{"Could not clear breakpoints - function not found"}));
    EXPECT_EQ(Stops(s, "ABC"), (std::vector<int>{3}));
    return std::string(")OFF");
  });
  Run(steps);
}

}  // namespace
}  // namespace zolt
