// The stops road and the debugger with a real task on the off-screen host:
// the stepping depths, a double Step, the end of execution, a caller's
// level, the stopped dialog's decisions, the stop text's bound, and the
// conversion between window and interpreter line numbers.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <optional>

#include "forms/button.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/list_box.h"
#include "forms/message_box.h"
#include "forms/spin_edit.h"
#include "host/translate.h"
#include "host/preferences.h"
#include "ide/asking_app.h"
#include "ide/debugger/stopped_dialog.h"
#include "ide/debugger/window.h"
#include "ide/editor/line_numbering.h"
#include "ide/editor/window.h"
#include "ide/font_kit.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "platform/application.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"
#include "textengine/editkit.h"

namespace zolt {
namespace {

using test::font;

using test::Step;

using DebugApp = test::AskingApp;

std::string caption(TLabel* l) {
  const char* c = l->GetProperty_Caption_cstr();
  return c ? c : "";
}

// Answers the stopped dialog through its buttons' handlers, in turn, and
// records what it showed.
struct DialogAnswerer : LPeriodical {
  struct Seen {
    std::string title, reason;
    uint32_t colour;
    int icon;
    bool ignoreEnabled;
  };
  std::deque<int> answers;  // 1 OK, 2 Cancel, 3 Ignore
  std::vector<Seen> seen;

  void SpendTime(const EventRecord&) override {
    auto* d = dynamic_cast<TAPLStoppedDialog*>(LApplication::FrontWindow());
    // A dialog answered carries the tag 1 (a new one may take the place of
    // the last in memory).
    if (!d || d->ModalResult != 0 || d->Tag == 1) return;
    d->Tag = 1;
    seen.push_back({caption(d->StoppedAtText), caption(d->StopReasonText), uint32_t(d->StopReasonText->Font->Color),
                    d->StopIconImage->GetIconID(), bool(d->IgnoreBtn->Enabled)});
    const int a = answers.empty() ? 2 : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (a == 1)
      d->OKBtnClick(d->OKBtn);
    else if (a == 3 && d->IgnoreBtn->Enabled)
      d->IgnoreBtnClick(d->IgnoreBtn);
    else
      d->CancelBtnClick(d->CancelBtn);
  }
};

struct Debugger : ::testing::Test {
  Debugger() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    saved = prefs;
    prefs.safety = 0;
    prefs.function_error_action = 2;
    answerer.StartRepeating();
  }
  ~Debugger() override {
    answerer.StopRepeating();
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  void Run(std::vector<Step> steps) { test::RunSteps(app, std::move(steps)); }
  static Step Line(const std::string& text) {
    return [text](TAPLSessionWin&) { return text; };
  }
  // G and F: F's first two lines call G, whose two lines run deeper.
  static std::vector<Step> Functions() {
    return {Line("∇R←G X"), Line("Y←X"),   Line("R←Y+1"), Line("∇"),      Line("∇R←F X"),
            Line("A←G X"),  Line("B←G A"), Line("R←B×10"), Line("∇"),     Line("∇R←E X"),
            Line("R←X÷0"),  Line("∇")};
  }
  static TAPLDebugWin* Dbg(TAPLSessionWin& w) { return dynamic_cast<TAPLDebugWin*>(w.Shell->DebugWin); }
  // Where the debugger shows execution: the level's name and the marked line.
  static std::string At(TAPLSessionWin& w) {
    TAPLDebugWin* d = Dbg(w);
    if (!d) return "no debugger";
    return d->ShownName + "[" + std::to_string(d->Gutter->GetDebugLine()) + "]";
  }
  // The call stack's levels without the marks after them.
  static std::vector<std::string> Levels(TAPLDebugWin& d) {
    std::vector<std::string> out;
    for (const std::string& e : d.StackEntries) out.push_back(e.substr(0, e.find(' ')));
    return out;
  }
  static std::string Session(TAPLSessionWin& w) {
    std::string all;
    for (const std::string& l : w.TextLines()) all += l + "\n";
    return all;
  }

  OffscreenHost host;
  DebugApp app;
  Prefs saved;
  DialogAnswerer answerer;
};

// The depths of 8.106's stepping: step over runs a deeper function's lines
// and stops at the next line of its own level; step in stops in the called
// function; run to the end runs the rest of its level and stops in the
// caller; run stops nowhere. A double Step sends one line.
TEST_F(Debugger, StepModesStopAtTheirDepths) {
  std::vector<Step> steps = Functions();
  answerer.answers = {1};  // the breakpoint's dialog: open the debugger
  auto at = [](const std::string& where, std::function<void(TAPLDebugWin&)> act) -> Step {
    return [where, act](TAPLSessionWin& w) -> std::optional<std::string> {
      EXPECT_EQ(At(w), where);
      if (TAPLDebugWin* d = Dbg(w)) act(*d);
      return std::nullopt;
    };
  };
  const std::vector<Step> more = {
      Line("1 ⎕STOP 'F'"), Line("F 1"),
      at("F[1]",
         [](TAPLDebugWin& d) {
           EXPECT_EQ(caption(d.StopReason), "\r\nBreakpoint hit");
           EXPECT_EQ(Levels(d), (std::vector<std::string>{"F[1]"}));
           EXPECT_EQ(d.LineSpinEdit->GetProperty_MaxValue(), d.LineCount());
           // Twice: the second press finds the window busy.
           d.BtnStepClick(nullptr);
           d.BtnStepClick(nullptr);
         }),
      at("F[2]",
         [](TAPLDebugWin& d) {
           EXPECT_EQ(caption(d.StopReason), "\r\n(Stepped)");
           EXPECT_FALSE(bool(d.StopIcon->Visible));
           d.BtnStepInClick(nullptr);
         }),
      at("G[1]",
         [](TAPLDebugWin& d) {
           EXPECT_EQ(Levels(d), (std::vector<std::string>{"G[1]", "F[2]"}));
           d.BtnStepOutClick(nullptr);
         }),
      at("F[3]", [](TAPLDebugWin& d) { d.BtnStepClick(nullptr); }),
      // Stepping past the last line leaves the function: nothing is suspended.
      [](TAPLSessionWin& w) -> std::optional<std::string> {
        TAPLDebugWin* d = Dbg(w);
        EXPECT_NE(d, nullptr);
        if (!d) return ")OFF";
        EXPECT_EQ(caption(d->StopReason), "\r\nExecution finished");
        EXPECT_EQ(d->StopIcon->GetIconID(), 1);
        EXPECT_EQ(d->StackEntries, (std::vector<std::string>{"No )SI"}));
        EXPECT_EQ(d->TextLines(), (std::vector<std::string>{"No function to display"}));
        EXPECT_FALSE(bool(d->BtnRun->Enabled));
        EXPECT_EQ(d->Gutter->GetDebugLine(), -1);
        EXPECT_NE(Session(w).find("\n      F 1\n30\n"), std::string::npos) << Session(w);
        return "F 1";
      },
      // With the debugger open the breakpoint asks nothing; Run runs to the end.
      at("F[1]", [](TAPLDebugWin& d) { d.BtnRunClick(nullptr); }),
      [this](TAPLSessionWin& w) -> std::optional<std::string> {
        EXPECT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(caption(Dbg(w)->StopReason), "\r\nExecution finished");
        const std::string s = Session(w);
        EXPECT_EQ(s.find("F[1]"), std::string::npos) << s;  // never reported in the session
        EXPECT_NE(s.find("\n      F 1\n30\n      F 1\n30\n"), std::string::npos) << s;
        return std::nullopt;
      }};
  steps.insert(steps.end(), more.begin(), more.end());
  Run(steps);
}

// A caller's level greys the pane and stops stepping, but Run resumes the
// suspended function; )SICL ends execution.
TEST_F(Debugger, ACallersLevelIsReadOnlyButRunResumes) {
  std::vector<Step> steps = Functions();
  answerer.answers = {1};
  const std::vector<Step> more = {
      Line("1 ⎕STOP 'G'"), Line("F 1"),
      [](TAPLSessionWin& w) -> std::optional<std::string> {
        TAPLDebugWin* d = Dbg(w);
        EXPECT_NE(d, nullptr);
        if (!d) return ")OFF";
        EXPECT_EQ(Levels(*d), (std::vector<std::string>{"G[1]", "F[1]"}));
        EXPECT_EQ(uint32_t(d->Contents->Color), uint32_t(prefs.syntax_background_color));
        d->CallStack->ItemIndex = 1;
        d->CallStackClick(nullptr);
        EXPECT_EQ(At(w), "F[1]");
        EXPECT_EQ(uint32_t(d->Contents->Color), TAPLDebugWin::kReadOnlyGrey);
        EXPECT_TRUE(bool(d->Contents->ReadOnly));
        EXPECT_FALSE(bool(d->BtnStep->Enabled));
        EXPECT_FALSE(bool(d->LineSpinEdit->Enabled));
        EXPECT_TRUE(bool(d->BtnRun->Enabled));
        d->BtnRunClick(nullptr);
        return std::nullopt;
      },
      // G's second call stops again, called from F's next line.
      [](TAPLSessionWin& w) -> std::optional<std::string> {
        EXPECT_EQ(At(w), "G[1]");
        EXPECT_EQ(Levels(*Dbg(w)), (std::vector<std::string>{"G[1]", "F[2]"}));
        Dbg(w)->BtnRunClick(nullptr);
        return std::nullopt;
      },
      [](TAPLSessionWin& w) -> std::optional<std::string> {
        EXPECT_NE(Session(w).find("\n      F 1\n30\n"), std::string::npos) << Session(w);
        EXPECT_EQ(caption(Dbg(w)->StopReason), "\r\nExecution finished");
        return "F 1";
      },
      [](TAPLSessionWin& w) -> std::optional<std::string> {
        EXPECT_EQ(At(w), "G[1]");
        return ")SICL";
      },
      [](TAPLSessionWin& w) -> std::optional<std::string> {
        TAPLDebugWin* d = Dbg(w);
        EXPECT_EQ(caption(d->StopReason), "\r\nExecution finished");
        EXPECT_EQ(d->StackEntries, (std::vector<std::string>{"No )SI"}));
        EXPECT_EQ(d->TextLines(), (std::vector<std::string>{"No function to display"}));
        for (TButton* b : {d->BtnRun, d->BtnStep, d->BtnStepIn, d->BtnStepOut, d->BtnStop, d->BtnQuit})
          EXPECT_FALSE(bool(b->Enabled));
        return std::nullopt;
      }};
  steps.insert(steps.end(), more.begin(), more.end());
  Run(steps);
}

// The stopped dialog's decisions per (kind, function_error_action, debugger
// open): shown or not, the usual report or not, the debugger or not.
TEST_F(Debugger, TheStoppedDialogDecidesPerKindPreferenceAndDebugger) {
  struct Row {
    bool error;
    int action;
    bool open;
    int answer;      // the dialog's button, when it shows
    bool dialog;     // the dialog is shown
    bool reported;   // the session shows the stop or error as usual
    bool debugger;   // the debugger shows the stop afterwards
  };
  const std::vector<Row> rows = {
      {false, 2, false, 2, true, true, false},   // breakpoint, Cancel: the usual report
      {false, 2, false, 3, true, false, false},  // Ignore: runs on
      {false, 2, false, 1, true, false, true},   // OK: quietly, then the debugger
      {false, 0, true, 0, false, false, true},   // the debugger is open: never the dialog
      {true, 0, false, 0, false, true, false},   // errors only printed
      {true, 1, false, 0, false, true, true},    // straight to the debugger
      {true, 2, false, 2, true, true, false},    // Cancel: only printed
      {true, 2, false, 1, true, true, true},     // OK: printed, then the debugger
      {true, 2, true, 0, false, true, true},     // the debugger is open
  };
  std::vector<Step> steps = Functions();
  steps.push_back(Line("1 ⎕STOP 'F'"));
  size_t before = 0;
  std::string session;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row r = rows[i];
    steps.push_back([this, r, i, &before, &session](TAPLSessionWin& w) -> std::optional<std::string> {
      SCOPED_TRACE("row " + std::to_string(i));
      prefs.function_error_action = r.action;
      if (r.open && !w.Shell->DebugWin) Tools().BringUpDebug(*w.Shell, 1, "");
      if (!r.open && w.Shell->DebugWin) w.Shell->DebugWin->Close();
      EXPECT_EQ(w.Shell->DebugWin != nullptr, r.open);
      before = answerer.seen.size();
      if (r.dialog) answerer.answers = {r.answer};
      session = Session(w);
      return r.error ? "E 1" : "F 1";
    });
    steps.push_back([this, r, i, &before, &session](TAPLSessionWin& w) -> std::optional<std::string> {
      SCOPED_TRACE("row " + std::to_string(i));
      EXPECT_EQ(answerer.seen.size(), before + (r.dialog ? 1 : 0));
      if (r.dialog && answerer.seen.size() > before) {
        const DialogAnswerer::Seen& s = answerer.seen.back();
        EXPECT_EQ(s.title, r.error ? "Stopped at E line number 1" : "Stopped at F line number 1");
        if (r.error) {
          EXPECT_EQ(s.reason.rfind("DOMAIN ERROR", 0), 0u) << s.reason;
          EXPECT_EQ(s.colour, TAPLStoppedDialog::kRed);
          EXPECT_EQ(s.icon, 0);
          EXPECT_FALSE(s.ignoreEnabled);
        } else {
          EXPECT_EQ(s.reason, "Breakpoint hit");
          EXPECT_EQ(s.colour, TAPLStoppedDialog::kBlue);
          EXPECT_EQ(s.icon, 2);
          EXPECT_TRUE(s.ignoreEnabled);
        }
      }
      const std::string now = Session(w).substr(session.size());
      const std::string report = r.error ? "DOMAIN ERROR" : "F[1]";
      EXPECT_EQ(now.find(report) != std::string::npos, r.reported) << now;
      if (!r.error && r.answer == 3) {
        EXPECT_NE(now.find("\n30\n"), std::string::npos) << now;
      }
      TAPLDebugWin* d = Dbg(w);
      const bool shows = d && !d->StackEntries.empty() && d->StackEntries[0] != "No )SI";
      EXPECT_EQ(shows, r.debugger);
      if (shows) {
        const std::string reason = caption(d->StopReason);
        if (r.error)
          EXPECT_EQ(reason.rfind("DOMAIN ERROR", 0), 0u) << reason;
        else
          EXPECT_EQ(reason, "\r\nBreakpoint hit");
      }
      return ")SICL";
    });
  }
  Run(steps);
}

// The line box and the mark's drag choose where the suspended function
// resumes: a number outside the text is brought into it, letters are not
// taken, an empty box shows the stopped line again; resumed at line 1, the
// function runs its first line once more.
TEST_F(Debugger, TheLineBoxAndTheMarkChooseWhereExecutionResumes) {
  answerer.answers = {1};
  Run({Line("∇R←H X"), Line("N←N+1"), Line("R←N"), Line("∇"), Line("N←0"), Line("2 ⎕STOP 'H'"), Line("H 0"),
       [](TAPLSessionWin& w) -> std::optional<std::string> {
         EXPECT_EQ(At(w), "H[2]");
         TAPLDebugWin* d = Dbg(w);
         if (!d) return ")OFF";
         auto enter = [d](const char* text) {
           d->LineSpinEdit->Text = text;
           char key = 13;
           d->LineSpinEditKeyPress(d->LineSpinEdit, key);
           EXPECT_EQ(key, 0);
         };
         enter("0");
         EXPECT_EQ(d->StoppedLine, 1);
         enter("999");
         EXPECT_EQ(d->StoppedLine, d->LineCount());
         EXPECT_EQ(d->Gutter->GetDebugLine(), d->LineCount());
         char letter = 'x';
         d->LineSpinEditKeyPress(d->LineSpinEdit, letter);
         EXPECT_EQ(letter, 0);
         char digit = '7';
         d->LineSpinEditKeyPress(d->LineSpinEdit, digit);
         EXPECT_EQ(digit, '7');
         enter("");
         EXPECT_EQ(std::string(AnsiString(d->LineSpinEdit->Text).view()), std::to_string(d->LineCount()));
         // The mark dragged to line 1.
         d->SetResumeLine(1);
         EXPECT_EQ(d->StoppedLine, 1);
         EXPECT_EQ(d->StoppedAplLine, 1);
         d->BtnStepClick(nullptr);
         return std::nullopt;
       },
       [](TAPLSessionWin& w) -> std::optional<std::string> {
         EXPECT_EQ(At(w), "H[2]");
         return "N";
       },
       [](TAPLSessionWin& w) -> std::optional<std::string> {
         EXPECT_NE(Session(w).find("\n      N\n2\n"), std::string::npos) << Session(w);
         return ")SICL";
       }});
}

// In a packaged application a breakpoint is told in a message box and every
// task ends.
TEST_F(Debugger, APackagedApplicationTellsTheStopAndEnds) {
  std::vector<Step> steps = Functions();
  steps.push_back(Line("1 ⎕STOP 'F'"));
  steps.push_back([](TAPLSessionWin&) -> std::optional<std::string> {
    packaged_application = true;
    return "F 1";
  });
  Run(steps);
  packaged_application = false;
  EXPECT_TRUE(answerer.seen.empty());
  ASSERT_FALSE(app.asked.empty());
  EXPECT_EQ(app.asked.back(), "Stopped at F line number 1");
}

// An error in executed text names no function.
TEST_F(Debugger, AStopInExecutedTextIsStoppedInExecute) {
  answerer.answers = {2};
  Run({Line("∇R←Q Y"), Line("R←⍎'Y÷0'"), Line("∇"), Line("Q 1"),
       [this](TAPLSessionWin& w) -> std::optional<std::string> {
         EXPECT_EQ(answerer.seen.size(), 1u);
         if (!answerer.seen.empty()) {
           EXPECT_EQ(answerer.seen[0].title, "Stopped in Execute");
           EXPECT_EQ(answerer.seen[0].reason.rfind("⍎ DOMAIN ERROR\r\n", 0), 0u) << answerer.seen[0].reason;
         }
         EXPECT_NE(Session(w).find("DOMAIN ERROR"), std::string::npos) << Session(w);
         return ")SICL";
       }});
}

// With a blank line in the window, the editor's breakpoints and message 401
// speak the interpreter's numbers: window line 3 is the task's line 2.
TEST_F(Debugger, BreakpointsCrossBlankLinesAsTheInterpretersNumbers) {
  std::vector<Step> steps = Functions();
  steps.push_back(Line(")EDIT F"));
  steps.push_back([this](TAPLSessionWin& w) -> std::optional<std::string> {
    auto* e = dynamic_cast<TAPLEditWin*>(w.Shell->GetFirstShellWindow(kFunctionEditor));
    EXPECT_NE(e, nullptr);
    if (!e) return ")OFF";
    // A blank line after the first.
    const int at = e->Contents->LineToChar(2);
    e->Contents->SetSelectionRange(at, at);
    e->Contents->SetSelTextBuf("\r");
    EXPECT_EQ(e->sup_fix(), 0);
    EXPECT_EQ(InterpreterLineOf(*e, 3), 2);
    app.answers = {};
    e->ToggleBreakpoint(3);
    APLTask* task = w.Shell->task;
    std::vector<int32_t> flags(8, 0);
    EXPECT_EQ(task->GetStopLines(e->InternalName.c_str(), flags.data(), 8), 0);
    EXPECT_EQ(flags, (std::vector<int32_t>{0, 0, 1, 0, 0, 0, 0, 0}));
    // The breakpoints dialog's message: the task's line 2.
    std::string name = e->InternalName;
    w.Shell->BroadcastMsg(kAllWindows, 401, 2, name.data());
    EXPECT_TRUE(e->Breakpoints.empty());
    EXPECT_EQ(task->GetStopLines(e->InternalName.c_str(), flags.data(), 8), 0);
    EXPECT_EQ(flags, std::vector<int32_t>(8, 0));
    e->Close();
    return std::nullopt;
  });
  Run(steps);
}

TEST(LineNumbering, BlankLinesHaveNoNumberOfTheInterpreters) {
  const std::vector<std::string> text = {"R←F X", "A←1", "", " \t ", "B←2", "R←3"};
  const LineReader read = [&](int l) { return text[size_t(l)]; };
  const int n = int(text.size());
  const std::vector<std::pair<int, int>> table = {{0, 0}, {1, 1}, {2, 0}, {3, 0}, {4, 2}, {5, 3}, {6, 0}, {-1, 0}};
  for (auto [window, apl] : table) EXPECT_EQ(InterpreterLine(read, n, window), apl) << window;
  const std::vector<std::pair<int, int>> back = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, -1}, {-1, -1}};
  for (auto [apl, window] : back) EXPECT_EQ(WindowLine(read, n, apl), window) << apl;
}

TEST(StopText, IsCutAt299BytesWithoutHalfALineEnd) {
  Text message(400, 'A');
  EXPECT_EQ(StopTextOf(message).size(), 299u);
  // A carriage return becomes CR LF; one that no longer fits whole ends the text.
  message.assign(298, 'A');
  message += Text{13, 'B'};
  EXPECT_EQ(StopTextOf(message), std::string(298, char(fontout('A'))));
  message.assign(297, 'A');
  message += Text{13, 'B'};
  const std::string cut = StopTextOf(message);
  EXPECT_EQ(cut.size(), 299u);
  EXPECT_EQ(cut.substr(297), "\r\n");
  EXPECT_EQ(StopTextOf(Text{'a', 13, 'b'}).size(), 4u);
}

}  // namespace
}  // namespace zolt
