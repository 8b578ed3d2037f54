// Watch windows with a real task on the off-screen host: expressions
// evaluated at the task's input requests only (not per line of a running
// function), an unchanged value leaving the pane alone and a changed one
// marked, titles, an expression that the task must not take while it reads
// ⎕ input, and windows closed in the middle of a watch pass.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <optional>

#include "forms/edit.h"
#include "forms/ini_file.h"
#include "forms/label.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/asking_app.h"
#include "ide/debugger/watch_window.h"
#include "ide/font_kit.h"
#include "ide/preferences/dialog.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/zolt_app.h"
#include "platform/offscreen_host.h"
#include "support/tempdir.h"
#include "task/apl_task.h"

namespace zolt {
namespace {

using test::font;
using test::Step;

using WatchApp = test::AskingApp;

// A watch window that runs an action once, the next time output reaches
// it: on the main thread, while the task is in the middle of evaluating
// its expression.
class WatchWithHook : public TAPLWatchWindow {
 public:
  using TAPLWatchWindow::TAPLWatchWindow;
  void AddToText(std::span<const uint8_t> text) override {
    TAPLWatchWindow::AddToText(text);
    if (!onOutput) return;
    std::function<void()> f = std::move(onOutput);
    onOutput = nullptr;
    f();  // may close (and free) this window
  }
  std::function<void()> onOutput;
};

struct Watch : ::testing::Test {
  Watch() {
    SetCurrentHost(&host);
    saved = prefs;
    prefs.safety = 0;
    prefs.watch_win_default_shrink = 0;
    prefs.save_window_positions = 0;
  }
  ~Watch() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  void Run(std::vector<Step> steps) { test::RunSteps(app, std::move(steps)); }
  // A watch window of the session's task on an expression (UTF-8).
  template <class W = TAPLWatchWindow>
  static W* Open(TAPLSessionWin& s, const std::string& expression) {
    auto* w = new W(&s);
    w->Shell = s.Shell;
    EXPECT_EQ(w->SetWatchExpression(font(expression).c_str()), 0);
    return w;
  }
  static std::string Shown(TAPLWatchWindow* w) {
    std::string all;
    for (const std::string& l : w->TextLines()) all += (all.empty() ? "" : "\n") + l;
    return all;
  }
  static std::vector<TAPLWatchWindow*> Watches(TAPLSessionWin& s) {
    std::vector<TAPLWatchWindow*> v;
    for (TAPLShellWindow* w = s.Shell->FirstWindow(); w; w = w->NextWindow)
      if (auto* watch = dynamic_cast<TAPLWatchWindow*>(w)) v.push_back(watch);
    return v;
  }

  OffscreenHost host;
  WatchApp app;
  Prefs saved;
};

TEST_F(Watch, ValuesAreTakenAtInputRequestsAndAChangeIsMarked) {
  TAPLWatchWindow* x = nullptr;
  TAPLWatchWindow* count = nullptr;
  int counted = 0;
  Run({[](TAPLSessionWin&) { return std::string("X←1 ⋄ C←⍳0"); },
       [](TAPLSessionWin&) { return std::string("∇F;I"); },
       [](TAPLSessionWin&) { return std::string("X←X+1 ⋄ X←X+1"); },
       [](TAPLSessionWin&) { return std::string(":For I :In ⍳5 ⋄ X←X+1 ⋄ :EndFor ⋄ X←X-7"); },
       [](TAPLSessionWin&) { return std::string("∇"); },
       // Opened while the task waits: evaluated at once (the line returned
       // here is not typed: the task is busy with the expressions).
       [&](TAPLSessionWin& s) {
         x = Open(s, " X ");
         count = Open(s, "⍴C←C,0");
         return std::string();
       },
       [&](TAPLSessionWin&) {
         EXPECT_EQ(Shown(x), "1");
         EXPECT_FALSE(x->ChangedMark->Visible);
         EXPECT_STREQ(x->GetWindowTitle(), "Watch Window: X");
         EXPECT_STREQ(count->GetWindowTitle(), "Watch window (Expression)");
         EXPECT_TRUE(x->IsVisible());
         counted = std::stoi(Shown(count));
         // The caret at the end: a value written again would move it.
         x->Contents->SetSelectionRange(1, 1);
         return std::string("Y←2");
       },
       [&](TAPLSessionWin&) {
         // One evaluation per input request.
         EXPECT_EQ(Shown(count), std::to_string(counted + 1));
         EXPECT_EQ(Shown(x), "1");
         EXPECT_FALSE(x->ChangedMark->Visible);
         EXPECT_EQ(x->Contents->MTextEdit::SelStart(), 1) << "the unchanged value was written again";
         EXPECT_TRUE(count->ChangedMark->Visible);
         // F changes X on nine lines and ends where it started, plus one.
         return std::string("F");
       },
       [&](TAPLSessionWin&) {
         EXPECT_EQ(Shown(count), std::to_string(counted + 2)) << "evaluated while F ran";
         EXPECT_EQ(Shown(x), "1");
         EXPECT_FALSE(x->ChangedMark->Visible);
         return std::string("X←2");
       },
       [&](TAPLSessionWin&) {
         EXPECT_EQ(Shown(x), "2");
         EXPECT_TRUE(x->ChangedMark->Visible);
         EXPECT_EQ(x->Contents->MTextEdit::SelStart(), 0);
         return std::string("Y←3");
       },
       [&](TAPLSessionWin&) {
         EXPECT_FALSE(x->ChangedMark->Visible);
         // The session kept its own output.
         return std::string(")OFF");
       }});
}

TEST_F(Watch, TitlesFollowTheExpression) {
  Run({[](TAPLSessionWin&) { return std::string("A_1¯←5"); },
       [](TAPLSessionWin& s) {
         TAPLWatchWindow* w = Open(s, "A_1¯");
         EXPECT_STREQ(w->GetWindowTitle(), "Watch Window: A_1¯");
         w->UpdateWatchWindowTitle(font("  ∆b  "));
         EXPECT_STREQ(w->GetWindowTitle(), "Watch Window: ∆b  ");
         w->UpdateWatchWindowTitle(font("A+B"));
         EXPECT_STREQ(w->GetWindowTitle(), "Watch window (Expression)");
         w->UpdateWatchWindowTitle(font(" \t "));
         EXPECT_STREQ(w->GetWindowTitle(), "Watch window");
         w->UpdateWatchWindowTitle(font("1A"));
         EXPECT_STREQ(w->GetWindowTitle(), "Watch window (Expression)");
         w->UpdateWatchWindowTitle(std::string(60, 'A'));
         EXPECT_EQ(std::string(w->GetWindowTitle()).size(), 50u);
         // Emptied: the pane is cleared, the title stays.
         w->UpdateWatchWindowTitle(font("A_1¯"));
         w->Expression->SetDescriptor("");
         w->ExpressionExit(nullptr);
         EXPECT_TRUE(Shown(w).empty());
         EXPECT_STREQ(w->GetWindowTitle(), "Watch Window: A_1¯");
         EXPECT_FALSE(w->WatchOn());
         return std::string(")OFF");
       }});
}

// The desktop file keeps a watch window's place under its expression in
// UTF-8 (and the file is written as such); a section that an older file
// kept in the font code is still read, and gives way to the new one.
TEST_F(Watch, TheDesktopFileNamesAWatchExpressionInUTF8) {
  test::TempDir dir;
  const std::string path = dir.path() + "/desktop.ini";
  TMemIniFile ini(path.c_str());
  TMemIniFile* before = gDesktopFile;
  gDesktopFile = &ini;
  prefs.save_window_positions = 1;
  const std::string old = "CLEAR WS:Watch:" + font("⍴Y");
  ini.WriteInteger(AnsiString(old.c_str()), "top", 123);
  TAPLWatchWindow* y = nullptr;
  Run({[](TAPLSessionWin&) { return std::string("X←Y←⍳3"); },
       [&](TAPLSessionWin& s) {
         TAPLWatchWindow* x = Open(s, "⍴X");
         x->Top = 77;
         x->Close();
         EXPECT_EQ(ini.ReadInteger("CLEAR WS:Watch:⍴X", "top", 0), 77);
         y = Open(s, "⍴Y");
         return std::string();
       },
       // Placed when its first value shows.
       [&](TAPLSessionWin&) {
         EXPECT_EQ(int(y->Top), 123) << "the old section was not read";
         y->Top = 88;
         y->Close();
         EXPECT_EQ(ini.ReadInteger("CLEAR WS:Watch:⍴Y", "top", 0), 88);
         EXPECT_FALSE(ini.SectionExists(AnsiString(old.c_str())));
         return std::string(")OFF");
       }});
  ini.UpdateFile();
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find("[CLEAR WS:Watch:⍴X]"), std::string::npos) << text.str();
  EXPECT_EQ(text.str().find(font("⍴")), std::string::npos) << "a font-code byte in the file";
  gDesktopFile = before;
}

// The preferences dialog's sample: a preview evaluates nothing, registers
// nowhere, answers no message and offers no command.
TEST_F(Watch, APreviewStaysInert) {
  Run({[](TAPLSessionWin& s) {
         auto* sample = TAPLPreferencesDialog::MakeSampleWindow(&s, 3);
         auto* w = dynamic_cast<TAPLWatchWindow*>(sample);
         EXPECT_NE(w, nullptr) << "the sample watch window is no watch window";
         if (!w) return std::string(")OFF");
         w->MakePreview();
         w->Shell = s.Shell;
         EXPECT_EQ(w->SetWatchExpression(font("1+1").c_str()), 12);
         EXPECT_EQ(s.Shell->first_watch, nullptr);
         w->Contents->SetTextBuf("sample");
         w->AcceptMsg(203, 0, nullptr);
         EXPECT_EQ(Shown(w), "sample");
         bool enabled = true, usesMark = false;
         uint16_t mark = 0;
         w->FindCommandStatus(cmd_WatchClose, enabled, usesMark, mark, nullptr);
         EXPECT_FALSE(enabled);
         delete w;
         return std::string(")OFF");
       }});
}

// After a resize the value is formatted again for the new width, and the
// next showing counts as the first (no mark).
TEST_F(Watch, AResizeEvaluatesAgainWithoutAMark) {
  TAPLWatchWindow* w = nullptr;
  Run({[](TAPLSessionWin&) { return std::string("X←1"); },
       [&](TAPLSessionWin& s) {
         w = Open(s, "X");
         return std::string();
       },
       [&](TAPLSessionWin&) { return std::string("X←2"); },
       [&](TAPLSessionWin&) {
         EXPECT_TRUE(w->ChangedMark->Visible);
         w->FormEndResize(nullptr);
         return std::string();
       },
       [&](TAPLSessionWin&) {
         EXPECT_EQ(Shown(w), "2");
         EXPECT_FALSE(w->ChangedMark->Visible);
         return std::string(")OFF");
       }});
}

// While the task reads ⎕ input an expression taken from the field waits
// for the watch pass: it is never the answer to ⎕.
TEST_F(Watch, AnExpressionIsNotFedToQuadInput) {
  TAPLWatchWindow* w = nullptr;
  Run({[](TAPLSessionWin&) { return std::string("V←⎕"); },
       [&](TAPLSessionWin& s) {
         EXPECT_TRUE(s.Shell->task->GetWSState() & 0x6000) << "not reading ⎕";
         w = Open(s, "1+1");
         return std::string("40");
       },
       [&](TAPLSessionWin&) {
         EXPECT_EQ(Shown(w), "2");
         return std::string("V×10");
       },
       [&](TAPLSessionWin& s) {
         const std::vector<std::string> lines = s.TextLines();
         EXPECT_NE(std::find(lines.begin(), lines.end(), "400"), lines.end());
         return std::string(")OFF");
       }});
}

// A window closed while the task evaluates the watch expressions (here:
// from the first window's output, which the task flushes to the main thread
// in the middle of its evaluation) leaves no pointer behind: the pass goes
// on over the windows that are left.
TEST_F(Watch, WindowsClosedInTheMiddleOfAPassLeaveNothingBehind) {
  WatchWithHook* a = nullptr;
  TAPLWatchWindow* b = nullptr;
  TAPLWatchWindow* c = nullptr;
  Run({[](TAPLSessionWin&) { return std::string("X←1 ⋄ Y←2"); },
       [&](TAPLSessionWin& s) {
         // ⍳300 prints more than one output buffer.
         a = Open<WatchWithHook>(s, "⍳300");
         return std::string();
       },
       [&](TAPLSessionWin& s) {
         b = Open(s, "X");
         return std::string();
       },
       [&](TAPLSessionWin& s) {
         c = Open(s, "Y");
         return std::string();
       },
       [&](TAPLSessionWin& s) {
         EXPECT_EQ(Shown(b), "1");
         EXPECT_EQ(Shown(c), "2");
         // The next pass: a's output closes b, the window the pass takes
         // next.
         a->onOutput = [b] { b->Close(); };
         EXPECT_EQ(s.Shell->first_watch, static_cast<WatchWindow*>(a));
         return std::string("Y←3");
       },
       [&](TAPLSessionWin& s) {
         EXPECT_EQ(Watches(s), (std::vector<TAPLWatchWindow*>{a, c}));
         EXPECT_EQ(Shown(c), "3");
         EXPECT_NE(Shown(a).find("299 300"), std::string::npos);
         EXPECT_EQ(s.Shell->target, APLShell::Target::Session);
         // Now a closes itself in the middle of its own evaluation: the rest
         // of its output goes nowhere and c becomes the first window.
         a->onOutput = [a] { a->Close(); };
         return std::string("Y←4");
       },
       [&](TAPLSessionWin& s) {
         EXPECT_EQ(Watches(s), (std::vector<TAPLWatchWindow*>{c}));
         EXPECT_EQ(s.Shell->first_watch, static_cast<WatchWindow*>(c));
         EXPECT_EQ(Shown(c), "4");
         // Nothing of ⍳300 reached the session.
         for (const std::string& l : s.TextLines()) EXPECT_EQ(l.find("299 300"), std::string::npos) << l;
         c->Close();
         return std::string("Y←5");
       },
       [&](TAPLSessionWin& s) {
         EXPECT_EQ(s.Shell->first_watch, nullptr);
         EXPECT_TRUE(Watches(s).empty());
         return std::string(")OFF");
       }});
}

}  // namespace
}  // namespace zolt
