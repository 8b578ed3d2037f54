// Windows of the window interface in the environment, with a real task on
// the off-screen host: the close box of a form at the prompt (outside ⎕WE),
// the close box of a form made modal by 'wait' (the other windows working
// again after it), a ⎕WE wait that an interrupt ends, after which every
// window works, Return in the session after a script's message box, and
// the user's interrupt reaching a RichEdit's load that holds the loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/form.h"
#include "host/preferences.h"
#include "host/work_interrupt.h"
#include "ide/asking_app.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "platform/window.h"
#include "support/tempdir.h"
#include "task/apl_task.h"
#include "wi/core/window_interface.h"

namespace zolt {
namespace {

struct WiWindows : ::testing::Test {
  WiWindows() {
    SetCurrentHost(&host);
    InstallWindowInterface();
    saved = prefs;
    prefs.safety = 0;
  }
  ~WiWindows() override {
    TAPLSessionWin::sScript = nullptr;
    APLTask::MakeSystemObject = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  // The host window whose title is `title`, or null.
  HostWindow* Titled(const std::string& title) {
    for (HostWindow* w : host.Windows())
      if (w->title() == title) return w;
    return nullptr;
  }
  static std::string LastOutput(TAPLSessionWin& w) {
    const std::vector<std::string> l = w.TextLines();
    return l.size() >= 2 ? l[l.size() - 2] : std::string();
  }
  OffscreenHost host;
  test::AskingApp app;
  Prefs saved;
};


TEST_F(WiWindows, TheCloseBoxOfAFormAtThePromptDeletesIt) {
  std::vector<test::Step> steps = {
      [](TAPLSessionWin&) { return std::string("'F' ⎕WI 'New' 'Form' ('caption' 'Probe')"); },
      [&](TAPLSessionWin&) {
        HostWindow* w = Titled("Probe");
        std::string titles;
        for (HostWindow* h : host.Windows()) titles += "[" + h->title() + "]" + (h->IsVisible() ? "v" : "h");
        EXPECT_NE(w, nullptr) << "the form did not open at the prompt: " << titles;
        if (w) host.CloseBox(w);
        return std::optional<std::string>();
      }};
  // Passes of the loop until the form is gone (bounded).
  for (int i = 0; i < 20; ++i)
    steps.push_back([&](TAPLSessionWin&) { return std::optional<std::string>(); });
  steps.push_back([](TAPLSessionWin&) { return std::string("'F' ⎕WI 'class'"); });
  steps.push_back([&](TAPLSessionWin& w) {
    EXPECT_EQ(Titled("Probe"), nullptr) << "the close box left the form";
    const std::vector<std::string> l = w.TextLines();
    EXPECT_NE(std::find(l.begin(), l.end(), "LOGICAL UNIT NOT FOUND"), l.end()) << ::testing::PrintToString(l);
    return std::optional<std::string>();
  });
  test::RunSteps(app, steps);
}

// 'wait' makes the form modal and ⎕WE waits on it: while it waits the
// session is disabled; the form's close box ends the wait, and then
// everything works again.
TEST_F(WiWindows, TheCloseBoxEndsAModalWaitAndTheSessionWorksAgain) {
  struct Closer : LPeriodical {
    OffscreenHost* host = nullptr;
    WiWindows* test = nullptr;
    bool armed = false, sessionWasEnabled = true, formWasEnabled = false;
    void SpendTime(const EventRecord&) override {
      APLShellRegistry* first = APLShellRegistry::First();
      if (!armed || !first || !first->task || first->task->IsAwaitingInput()) return;
      HostWindow* f = test->Titled("Modal");
      if (!f) return;
      armed = false;
      sessionWasEnabled = first->SessionWin && first->SessionWin->IsEnabled();
      if (auto* form = dynamic_cast<TForm*>(LWindow::FetchWindowObject(f))) formWasEnabled = form->Enabled;
      host->CloseBox(f);
    }
  } closer;
  closer.host = &host;
  closer.test = this;
  closer.StartRepeating();
  std::vector<test::Step> steps = {
      [](TAPLSessionWin&) { return std::string("'F' ⎕WI 'New' 'Form' ('caption' 'Modal')"); },
      [&](TAPLSessionWin&) {
        closer.armed = true;
        return std::string("'F' ⎕WI 'wait' ⋄ ⎕WE 'F' ⋄ 'ended'");
      },
      [&](TAPLSessionWin& w) {
        EXPECT_FALSE(closer.armed) << "the wait ended before the close box was clicked";
        EXPECT_FALSE(closer.sessionWasEnabled) << "the session stayed enabled under the modal form";
        EXPECT_TRUE(closer.formWasEnabled) << "the modal form was disabled";
        EXPECT_EQ(Titled("Modal"), nullptr) << "the close box left the modal form";
        EXPECT_EQ(LastOutput(w), "ended");
        EXPECT_TRUE(w.IsEnabled()) << "the session stays disabled";
        return std::string("1+1");
      },
      [&](TAPLSessionWin& w) {
        EXPECT_EQ(LastOutput(w), "2");
        return std::optional<std::string>();
      }};
  test::RunSteps(app, steps);
  closer.StopRepeating();
}

// ⎕WE on a form ends when an interrupt comes; the form left behind, and a
// second form made after it, work: they open, draw and close.
TEST_F(WiWindows, AnInterruptedWaitLeavesEveryWindowWorking) {
  struct Interrupter : LPeriodical {
    bool armed = false;
    void SpendTime(const EventRecord&) override {
      APLShellRegistry* first = APLShellRegistry::First();
      if (!armed || !first || !first->task || first->task->IsAwaitingInput()) return;
      armed = false;
      first->task->SetAttnPending(true);
    }
  } interrupter;
  interrupter.StartRepeating();
  std::vector<test::Step> steps = {
      [](TAPLSessionWin&) { return std::string("'F' ⎕WI 'New' 'Form' ('caption' 'First')"); },
      [&](TAPLSessionWin&) {
        interrupter.armed = true;
        return std::string("'F' ⎕WI 'wait' ⋄ ⎕WE 'F'");
      },
      [&](TAPLSessionWin& w) {
        EXPECT_TRUE(w.IsEnabled()) << "the interrupted wait left the session disabled";
        HostWindow* f = Titled("First");
        EXPECT_NE(f, nullptr);
        if (TForm* form = f ? dynamic_cast<TForm*>(LWindow::FetchWindowObject(f)) : nullptr) {
          EXPECT_TRUE(form->Enabled) << "the interrupted wait left its form disabled";
        }
        return std::string("'G' ⎕WI 'New' 'Form' ('caption' 'Second')");
      },
      [&](TAPLSessionWin& w) {
        HostWindow* g = Titled("Second");
        EXPECT_NE(g, nullptr);
        if (TForm* form = g ? dynamic_cast<TForm*>(LWindow::FetchWindowObject(g)) : nullptr) {
          EXPECT_TRUE(form->Enabled);
          EXPECT_TRUE(form->Visible);
        }
        EXPECT_TRUE(w.IsEnabled());
        if (g) host.CloseBox(g);
        return std::optional<std::string>();
      }};
  for (int i = 0; i < 20; ++i) steps.push_back([&](TAPLSessionWin&) { return std::optional<std::string>(); });
  steps.push_back([&](TAPLSessionWin&) {
    EXPECT_EQ(Titled("Second"), nullptr) << "the second form's close box did nothing";
    return std::optional<std::string>();
  });
  test::RunSteps(app, steps);
}

// A script's message box comes while zolt's opening window is still up;
// the session window, shown while the box waits, stays behind it. Once the
// box is answered with Return, lines typed into the session run: Return
// there enters them (the box once gave the keys back to the opening
// window's form, gone by then, which used the session's Return up).
TEST_F(WiWindows, AfterAScriptsMessageBoxReturnEntersTheLineTypedInTheSession) {
  app.shows_boxes = true;
  // Return typed into the box, once the session window shows behind it.
  struct Answer : LPeriodical {
    OffscreenHost* host = nullptr;
    bool done = false;
    void SpendTime(const EventRecord&) override {
      APLShellRegistry* first = APLShellRegistry::First();
      auto* box = dynamic_cast<TMessageBox*>(Application ? Application->GetFrontForm() : nullptr);
      if (done || !box || !box->IsActive() || !first || !first->SessionWin || !first->SessionWin->IsVisible()) return;
      done = true;
      host->Key(kVK_Return, U'\r');
    }
  } answer;
  answer.host = &host;
  answer.StartRepeating();
  // A key typed into the window that has the keyboard.
  auto key = [&](uint8_t vk, char32_t c) {
    host.KeyDown(vk, c);
    for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
  };
  std::vector<test::Step> steps = {
      [](TAPLSessionWin&) { return std::string("'M' ⎕WI 'New' 'MsgBox' ('caption' 'Orders') ('text' 'Saved')"); },
      [](TAPLSessionWin&) { return std::string("'M' ⎕WI 'Show'"); },
      [&](TAPLSessionWin& w) {
        EXPECT_TRUE(answer.done) << "the box was not answered by its Return";
        EXPECT_EQ(LastOutput(w), "1");
        EXPECT_EQ(host.ActiveWindow(), w.GetMacWindow()) << "the session does not have the keyboard";
        const int32_t next = w.RecallNext;
        for (char32_t c : std::u32string(U"1+2")) key(kVK_ANSI_X, c);
        key(kVK_Return, U'\r');
        // Entered: kept for recall and given to the task.
        EXPECT_EQ(w.RecallNext, next + 1) << ::testing::PrintToString(w.TextLines());
        return std::optional<std::string>();
      },
      [&](TAPLSessionWin& w) {
        EXPECT_EQ(LastOutput(w), "3") << ::testing::PrintToString(w.TextLines());
        return std::optional<std::string>();
      }};
  test::RunSteps(app, steps);
  answer.StopRepeating();
}

// A RichEdit's load lays its text out on the main thread for the task,
// holding the event loop: Ctrl-C, Ctrl-. and Debug › Interrupt, given to
// the session by the desktop meanwhile (here: when the layout looks at the
// desktop), end it with INTERRUPT and the old text kept. Ctrl-C over a
// selection in the session is a copy: the load goes on.
TEST_F(WiWindows, TheUsersInterruptReachesALoadThatHoldsTheEventLoop) {
  test::TempDir dir;
  const std::string path = dir.path() + "/lines.txt";
  {
    std::ofstream out(path, std::ios::binary);
    for (int line = 0; line < 2000; ++line) out << "line " << line << " of words that wrap and wrap\n";
  }
  const std::string loaded = std::to_string(std::ifstream(path, std::ios::ate | std::ios::binary).tellg());
  struct Gesture {
    const char* what;
    uint16_t kind;
    uint32_t message;
    char32_t character;
    bool selection;  // text selected in the session
    bool interrupts;
  };
  const Gesture gestures[] = {
      {"Ctrl-C", keyDown, uint32_t(kVK_ANSI_C) << 8 | 'c', U'c', false, true},
      {"Ctrl-.", keyDown, uint32_t(kVK_ANSI_Period) << 8 | '.', U'.', false, true},
      {"Debug > Interrupt", menuSelectEvt, 141u << 16 | 1u, 0, false, true},
      {"Ctrl-C over a selection", keyDown, uint32_t(kVK_ANSI_C) << 8 | 'c', U'c', true, false},
  };
  auto shows = [](TAPLSessionWin& w, const std::string& line) {
    const std::vector<std::string> l = w.TextLines();
    return std::find(l.begin(), l.end(), line) != l.end();
  };
  std::vector<test::Step> steps = {
      [](TAPLSessionWin&) { return std::string("'F' ⎕WI 'New' 'Form' ('scale' 5) ('size' (200 300))"); },
      [](TAPLSessionWin&) { return std::string("'F.R' ⎕WI 'New' 'RichEdit' ('where' (0 0 200 300))"); },
  };
  int looks = 0;
  for (const Gesture& g : gestures) {
    steps.push_back([](TAPLSessionWin&) { return std::string("'F.R' ⎕WI 'text' 'old'"); });
    steps.push_back([&, g](TAPLSessionWin& w) {
      // The gesture comes from the desktop once the load holds the loop.
      looks = 0;
      SetDesktopLook([&, g, session = &w] {
        if (looks++ == 0) {
          if (g.selection) session->Contents->SetSelectionRange(0, 5);
          EventRecord e;
          e.what = g.kind;
          e.window = session->GetMacWindow();
          e.message = g.message;
          e.character = g.character;
          e.modifiers = g.kind == keyDown ? cmdKey : 0;
          host.PostEvent(e);
        }
        app.TakeWaitingInterrupts();
      });
      return "'F.R' ⎕WI 'Load' '" + path + "'";
    });
    steps.push_back([&, g](TAPLSessionWin& w) {
      SetDesktopLook([&] { app.TakeWaitingInterrupts(); });
      EXPECT_GT(looks, 0) << g.what;
      EXPECT_EQ(LastOutput(w) == "INTERRUPT" || shows(w, "INTERRUPT"), g.interrupts)
          << g.what << ::testing::PrintToString(w.TextLines());
      return std::string("⍴'F.R' ⎕WI 'text'");
    });
    steps.push_back([&, g](TAPLSessionWin& w) {
      EXPECT_EQ(LastOutput(w), g.interrupts ? "3" : loaded) << g.what;
      w.Contents->SetSelectionRange(w.Contents->TextLength(), w.Contents->TextLength());
      w.ObeyCommand(cmd_SessionClear, nullptr);
      return std::optional<std::string>();
    });
  }
  test::RunSteps(app, steps);
}

}  // namespace
}  // namespace zolt
