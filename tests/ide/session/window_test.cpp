// The session window with a real task on the off-screen host: the road of
// a typed line and the recall ring, keys typed while the task is busy, a
// listing interrupted at any point (its lines whole, the next line alone), the
// print width from the pane, the title forms, system commands entered by
// the File menu, the recent workspaces, the session history file with its
// colours and its time stamp, find and replace, and the context menu: what
// it offers for the name clicked (in scrolled panes too) and its tokeniser.
//
// Each test runs the application with a list of steps: one runs each time
// the task waits for a line, looks at the window and gives the line to
// type (none when the step entered a line itself); after the last step the
// session ends.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <thread>

#include "forms/ini_file.h"
#include "forms/label.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "ide/font_kit.h"
#include "ide/help/help.h"
#include "ide/help/test_support.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/debugger/window.h"
#include "ide/debugger/watch_window.h"
#include "ide/editor/window.h"
#include "ide/workspace_tools/display_win.h"
#include "ide/workspace_tools/properties_win.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/find_dialog.h"
#include "platform/keys.h"
#include "platform/offscreen_host.h"
#include "platform/periodical.h"
#include "platform/scrap.h"
#include "ide/shell/popup.h"
#include "support/file_limit.h"
#include "support/interrupted_lines.h"
#include "support/tempdir.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"
#include "interp/sysfn/unicode_table.h"
#include "textengine/font_text.h"

namespace zolt {
namespace {

using test::font;

using Step = std::function<std::optional<std::string>(TAPLSessionWin&)>;

class SessionApp : public CZOLT {
 public:
  int AskUser(const char* text, const char*, int) override {
    asked.push_back(text);
    return idOK;
  }
  void SpendTime(const EventRecord& e) override {
    CZOLT::SpendTime(e);
    if (idle) idle();
  }
  std::vector<std::string> asked;
  std::function<void()> idle;
};

struct SessionFixture : ::testing::Test {
  SessionFixture() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    saved = prefs;
    prefs.safety = 0;
  }
  ~SessionFixture() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  // The window takes up what came for it (the output, the prompt) as it
  // does when the user's turn comes, without the script typing on.
  static void ShowWhatCame(TAPLSessionWin& w) {
    auto script = std::move(TAPLSessionWin::sScript);
    TAPLSessionWin::sScript = nullptr;
    w.AcceptMsg(203, 0, nullptr);
    TAPLSessionWin::sScript = std::move(script);
  }
  // Runs the application through the steps; the session's lines at the end.
  void Run(std::vector<Step> steps) {
    size_t next = 0;
    TAPLSessionWin::sScript = [&](std::string& line) {
      APLShellRegistry* first = APLShellRegistry::First();
      if (next >= steps.size() || !first || !first->SessionWin) return false;
      TAPLSessionWin& w = *first->SessionWin;
      std::optional<std::string> typed = steps[next++](w);
      line = typed.value_or("");
      lines = w.TextLines();
      return true;
    };
    app.Run();
    EXPECT_EQ(next, steps.size()) << "the session ended early";
  }
  // For the application's idle routine: the session window once, the first
  // time its task is busy with a line after the first one entered (the
  // window has recalled lines then); null before and after.
  TAPLSessionWin* BusyOnce(bool& done) {
    APLShellRegistry* first = APLShellRegistry::First();
    if (done || !first || !first->SessionWin || !first->task || first->task->IsAwaitingInput()) return nullptr;
    if (first->SessionWin->RecallNext == 0) return nullptr;
    done = true;
    return first->SessionWin;
  }
  // A key as the desktop sends it (the key's place, the character its
  // layout gives, the modifiers), dispatched at once as the event loop
  // would.
  void Key(uint8_t vk, char32_t character, uint16_t modifiers = 0) {
    // To the session, in front (the splash may still show).
    APLShellRegistry* first = APLShellRegistry::First();
    if (first && first->SessionWin && host.ActiveWindow() != first->SessionWin->GetMacWindow()) {
      first->SessionWin->Select();
      for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
    }
    host.KeyDown(vk, character, modifiers);
    for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
  }
  // Characters typed with keys that give them (the key's place matters not).
  void Type(std::u32string_view text) {
    for (char32_t c : text) Key(kVK_ANSI_X, c);
  }
  // The session's text as lines (UTF-8).
  static std::vector<std::string> Lines(TAPLSessionWin& w) { return w.TextLines(); }
  static std::string LastLine(TAPLSessionWin& w) {
    auto l = w.TextLines();
    return l.empty() ? std::string() : l.back();
  }
  // What the status line below the pane says.
  static std::string Status(TAPLSessionWin& w) { return std::string(w.StatusKB->GetProperty_Caption().view()); }
  static bool Shows(TAPLSessionWin& w, const std::string& line) {
    for (const std::string& l : w.TextLines())
      if (l == line) return true;
    return false;
  }

  OffscreenHost host;
  SessionApp app;
  Prefs saved;
  test::TempDir dir;
  std::vector<std::string> lines;
};

// --- A typed line, recall, typed-ahead keys -------------------------------------------

TEST_F(SessionFixture, ALineTypedAtThePromptRunsAndIsKeptForRecall) {
  Run({[](TAPLSessionWin&) { return std::string("1+2"); },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      1+2"));
         EXPECT_TRUE(Shows(w, "3"));
         EXPECT_EQ(w.RecallLines[0], "1+2");
         EXPECT_EQ(w.RecallNext, 1);
         EXPECT_EQ(LastLine(w), "      ");
         // Blanks only: an empty statement, not kept.
         return std::string("");
       },
       [](TAPLSessionWin& w) {
         EXPECT_EQ(w.RecallNext, 1);
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, RecallGoesBackToTheOldestAndForwardAgain) {
  Run({[](TAPLSessionWin& w) {
         w.RecallLastLine(true);  // nothing entered yet: nothing happens
         EXPECT_EQ(LastLine(w), "      ");
         return std::string("P←1");
       },
       [](TAPLSessionWin&) { return std::string("Q←2"); }, [](TAPLSessionWin&) { return std::string("R←3"); },
       [](TAPLSessionWin& w) {
         std::vector<std::string> seen;
         for (int i = 0; i < 4; ++i) {
           w.RecallLastLine(true);
           seen.push_back(LastLine(w));
         }
         // Each recalled line takes the place of the prompt line's text.
         EXPECT_EQ(seen, (std::vector<std::string>{"      R←3", "      Q←2", "      P←1", "      P←1"}));
         w.RecallLastLine(false);
         EXPECT_EQ(LastLine(w), "      Q←2");
         w.RecallLastLine(false);
         w.RecallLastLine(false);
         EXPECT_EQ(LastLine(w), "      R←3");
         return std::optional<std::string>("");
       }});
}

// Between the entry of a line and the session's taking up of the task's
// next input request the prompt is not there yet, even once the task waits:
// recall and Escape leave the session as it is (they once put the recalled
// line before the output still to come).
TEST_F(SessionFixture, RecallBeforeTheNextPromptChangesNothing) {
  Run({[](TAPLSessionWin&) { return std::string("1+2"); },
       [&](TAPLSessionWin& w) {
         Type(U"4+5");
         w.EnterKey('\r', 0);
         // The task has run the line and waits; its request is not yet taken.
         APLTask* task = APLShellRegistry::First()->task;
         const auto by = std::chrono::steady_clock::now() + std::chrono::minutes(1);
         while (!task->IsAwaitingInput() && std::chrono::steady_clock::now() < by)
           std::this_thread::sleep_for(std::chrono::milliseconds(10));
         EXPECT_TRUE(task->IsAwaitingInput());
         const std::vector<std::string> before = w.TextLines();
         w.RecallLastLine(true);
         w.EnterKey(27, 0);
         w.RecallLastLine(true);
         EXPECT_EQ(w.TextLines(), before);
         return std::optional<std::string>();
       },
       [](TAPLSessionWin& w) {
         const std::vector<std::string> l = w.TextLines();
         EXPECT_EQ(std::vector<std::string>(l.end() - std::min<size_t>(3, l.size()), l.end()),
                   (std::vector<std::string>{"      4+5", "9", "      "}));
         // Recall works again at the prompt: the newest line first.
         w.RecallLastLine(true);
         EXPECT_EQ(LastLine(w), "      4+5");
         return std::optional<std::string>("");
       }});
}

TEST_F(SessionFixture, KeysTypedWhileTheTaskIsBusyReplayInOrderAndTheHundredAndFirstBeeps) {
  // The task reads one key (⎕CC ¯1) and is busy until it has one: the keys
  // typed meanwhile are kept, the first goes to the read, the rest are
  // replayed line by line at the next input requests.
  bool typed = false;
  app.idle = [&] {
    APLShellRegistry* first = APLShellRegistry::First();
    if (typed || !first || !first->SessionWin || !first->task || first->task->IsAwaitingInput()) return;
    TAPLSessionWin& w = *first->SessionWin;
    if (w.RecallNext == 0) return;  // not yet the ⎕CC line
    typed = true;
    const std::string keys = font("Q2+2") + "\r" + font("3+3") + "\r";
    for (char k : keys) w.EnterKey(uint8_t(k), 0);
  };
  Run({[](TAPLSessionWin&) { return std::string("⎕CC ¯1"); },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(typed);
         EXPECT_TRUE(Shows(w, "Q"));
         EXPECT_TRUE(Shows(w, "      2+2"));
         EXPECT_TRUE(Shows(w, "4"));
         EXPECT_TRUE(Shows(w, "      3+3"));
         EXPECT_TRUE(Shows(w, "6"));
         EXPECT_EQ(w.TypeaheadCount, 0);
         return std::optional<std::string>();
       }});
}

// Events that never pause (keys typed faster than the loop's idle sleep)
// must not hold a task back: from the start of the session, it reaches its
// prompt, takes ⍳5 and shows the result while they still come.
TEST_F(SessionFixture, OutputShowsWhileEventsKeepComing) {
  struct Stream : LPeriodical {
    int posted = 0;
    bool shown_while_posting = false;
    void SpendTime(const EventRecord&) override {
      APLShellRegistry* first = APLShellRegistry::First();
      if (!first || !first->SessionWin) return;
      if (Shows(*first->SessionWin, "1 2 3 4 5")) {
        shown_while_posting = posted < kEvents;
        StopRepeating();
        return;
      }
      if (posted >= kEvents) return;
      ++posted;
      EventRecord e{};
      e.what = keyUp;
      CurrentHost()->PostEvent(e);
    }
    const int kEvents = 5000;
  } stream;
  stream.StartRepeating();
  Run({[](TAPLSessionWin&) { return std::string("⍳5"); },
       [&](TAPLSessionWin& w) {
         // The task asks again: the output is there, the events still come.
         EXPECT_TRUE(Shows(w, "1 2 3 4 5"));
         if (stream.posted < stream.kEvents) stream.shown_while_posting = true;
         return std::optional<std::string>();
       }});
  EXPECT_TRUE(stream.shown_while_posting) << stream.posted << " events came before the output";
}

// Context help from the session: the caret just after ⍳ on a typed line
// asks the launcher to open that primitive's page.
// Output of thousands of lines is shown once the task waits for the user:
// the session trimmed to its length, the view at its end, the prompt on the
// last line shown.
TEST_F(SessionFixture, AfterBigOutputTheViewEndsAtThePrompt) {
  Run({[](TAPLSessionWin&) { return std::string("⍳30000"); },
       [](TAPLSessionWin& w) {
         // The user's turn (a script's steps go on typing without it).
         ShowWhatCame(w);
         MRichEdit& p = *w.Contents;
         EXPECT_LE(p.TextLength(), prefs.session_length);
         EXPECT_EQ(LastLine(w), "      ");
         EXPECT_EQ(p.GetLastVisibleLine(), p.CharToLineNum(p.TextLength()));
         SPoint32 scroll;
         SDimension32 image;
         SDimension16 frame;
         p.GetScrollPosition(scroll);
         p.GetImageSize(image);
         p.GetFrameSize(frame);
         EXPECT_GE(scroll.v + frame.height, image.height - 6 * p.GetLineMetrics().ascent);
         // The pane is full: the prompt on its last line, not at its top.
         SRect32 prompt;
         p.GetCharRectangle(p.TextLength(), prompt);
         EXPECT_GE(prompt.bottom - scroll.v, frame.height - 2 * p.GetLineHeight(0) - 20);
         return std::optional<std::string>();
       }});
}

// The wheel over the session scrolls its text by the desktop's step, the
// bar following; a touchpad's half step scrolls half as far.
TEST_F(SessionFixture, TheWheelScrollsTheSession) {
  Run({[](TAPLSessionWin&) { return std::string("⍳3000"); },
       [&](TAPLSessionWin& w) {
         ShowWhatCame(w);
         MRichEdit& p = *w.Contents;
         // In front (the splash may still show).
         w.Select();
         for (EventRecord x; host.WaitNextEvent(x, 0);) app.DispatchEvent(x);
         auto wheel = [&](int v) {
           EventRecord e;
           e.what = mouseWheelEvt;
           e.window = w.GetMacWindow();
           Rect r;
           p.CalcPortFrameRect(r);
           e.where = MakePoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
           p.PortToGlobalPoint(e.where);
           e.wheelV = v;
           host.PostEvent(e);
           for (EventRecord x; host.WaitNextEvent(x, 0);) app.DispatchEvent(x);
           SPoint32 at;
           p.GetScrollPosition(at);
           return at.v;
         };
         SDimension16 frame;
         p.GetFrameSize(frame);
         const int step = WheelStepPixels(frame.height);
         const int end = wheel(0);
         EXPECT_EQ(wheel(-300), end - 3 * step);
         EXPECT_EQ(wheel(50), end - 3 * step + (step + 1) / 2);
         SPoint32 unit;
         p.GetScrollUnit(unit);
         // The bar shows the position in lines (a part line rounded either way).
         EXPECT_NEAR(p.GetVerticalBar()->GetValue(), (end - 3 * step + (step + 1) / 2) / std::max(1, unit.v), 1);
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, ContextHelpOnIotaOpensItsPage) {
  testing_help::RecordingLauncher launcher;
  testing_help::RecordingPresenter presenter;
  Run({[](TAPLSessionWin&) { return std::string("⍳5"); },
       [&](TAPLSessionWin& w) {
         APLHelp help(launcher, presenter);
         APLHelp* const saved = HelpObj;
         HelpObj = &help;
         const std::string_view text = w.Contents->MTextEdit::Text();
         const size_t at = text.find(font("⍳5"));
         EXPECT_NE(at, std::string_view::npos);
         w.Contents->SetSelectionRange(int(at) + 1, int(at) + 1);
         w.HelpContextItemClick(nullptr);
         HelpObj = saved;
         return std::optional<std::string>();
       }});
  ASSERT_EQ(launcher.urls.size(), 1u);
  EXPECT_TRUE(launcher.urls[0].starts_with("file://")) << launcher.urls[0];
  EXPECT_TRUE(launcher.urls[0].ends_with("/ch_020_020_150.htm")) << launcher.urls[0];
  EXPECT_TRUE(presenter.boxes.empty());
}

// The Help menu's home-page item opens the system's own README, built beside
// the help pages.
TEST_F(SessionFixture, TheHomePageItemOpensTheReadme) {
  testing_help::RecordingLauncher launcher;
  testing_help::RecordingPresenter presenter;
  Run({[&](TAPLSessionWin& w) {
    APLHelp help(launcher, presenter);
    APLHelp* const saved = HelpObj;
    HelpObj = &help;
    EXPECT_TRUE(w.ObeyCommand(cmd_HelpWebSite, nullptr));
    HelpObj = saved;
    return std::optional<std::string>();
  }});
  ASSERT_EQ(launcher.urls.size(), 1u);
  EXPECT_TRUE(launcher.urls[0].ends_with("/share/zolt/doc/README.html")) << launcher.urls[0];
  EXPECT_TRUE(presenter.boxes.empty());
}

// Help on a selected dyadic ⍴ opens the page of reshape, the monadic ⍴
// (the caret after it) that of shape.
TEST_F(SessionFixture, ContextHelpChoosesTheDyadicPageForADyadicSymbol) {
  testing_help::RecordingLauncher launcher;
  testing_help::RecordingPresenter presenter;
  Run({[](TAPLSessionWin&) { return std::string("2 3⍴⍴⍳4"); },
       [&](TAPLSessionWin& w) {
         APLHelp help(launcher, presenter);
         APLHelp* const saved = HelpObj;
         HelpObj = &help;
         const std::string_view text = w.Contents->MTextEdit::Text();
         const size_t at = text.find(font("3⍴⍴"));
         EXPECT_NE(at, std::string_view::npos);
         w.Contents->SetSelectionRange(int(at) + 1, int(at) + 2);
         w.HelpContextItemClick(nullptr);
         w.Contents->SetSelectionRange(int(at) + 3, int(at) + 3);
         w.HelpContextItemClick(nullptr);
         HelpObj = saved;
         return std::optional<std::string>();
       }});
  ASSERT_EQ(launcher.urls.size(), 2u);
  EXPECT_TRUE(launcher.urls[0].ends_with("/" + std::string(GetHelpIndex(font("⍴"), {SymbolUse::Left::kValue})->page) +
                                         ".htm"))
      << launcher.urls[0];
  EXPECT_NE(GetHelpIndex(font("⍴"), {SymbolUse::Left::kValue})->title, GetHelpIndex(font("⍴"))->title);
  EXPECT_TRUE(launcher.urls[1].ends_with("/" + std::string(GetHelpIndex(font("⍴"))->page) + ".htm"))
      << launcher.urls[1];
}

TEST_F(SessionFixture, AHundredAndOneKeysTypedAheadBeepOnce) {
  bool typed = false;
  int beepsBefore = 0;
  app.idle = [&] {
    TAPLSessionWin* busy = BusyOnce(typed);
    if (!busy) return;
    TAPLSessionWin& w = *busy;
    beepsBefore = host.beeps();
    for (int i = 0; i < 101; ++i) w.EnterKey('a', 0);
    EXPECT_EQ(w.TypeaheadCount, 100);
    EXPECT_EQ(host.beeps(), beepsBefore + 1);
  };
  Run({[](TAPLSessionWin&) { return std::string("⎕CC ¯1"); },
       [&](TAPLSessionWin& w) {
         // One key went to the read; 99 wait on the prompt line.
         EXPECT_EQ(LastLine(w), "      " + std::string(99, 'a'));
         w.Contents->SetSelectionRange(0, w.Contents->TextLength());
         w.Contents->SetSelTextBuf("      ");
         return std::optional<std::string>("");
       }});
  EXPECT_TRUE(typed);
}

TEST_F(SessionFixture, ABackspaceTypedAheadTakesBackTheKeyBeforeIt) {
  bool typed = false;
  app.idle = [&] {
    APLShellRegistry* first = APLShellRegistry::First();
    if (typed || !first || !first->SessionWin || !first->task || first->task->IsAwaitingInput()) return;
    TAPLSessionWin& w = *first->SessionWin;
    if (w.RecallNext == 0) return;
    typed = true;
    for (char k : std::string("x2+3\b4\r")) w.EnterKey(uint8_t(k), 0);
  };
  Run({[](TAPLSessionWin&) { return std::string("⎕CC ¯1"); },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      2+4"));
         EXPECT_TRUE(Shows(w, "6"));
         return std::optional<std::string>();
       }});
}

// A line longer than the window takes (511 characters with the prompt) is
// not run: Return beeps, the status line names it as too long while the
// caret stays on it, and its text stays for editing (its typing can still
// be undone); cut short, it runs, and the status line shows the keyboard
// again.
TEST_F(SessionFixture, AnOverLongLineIsNamedAndLeftForEditing) {
  Run({[&](TAPLSessionWin& w) {
         const int before = host.beeps();
         MRichEdit& p = *w.Contents;
         p.SetSelectionRange(p.TextLength(), p.TextLength());
         const std::string longLine = "1+" + std::string(504, '1');
         Type(std::u32string(longLine.begin(), longLine.end()));
         const int length = p.TextLength();
         Key(kVK_Return, U'\r');
         EXPECT_EQ(host.beeps(), before + 1);
         EXPECT_EQ(w.RecallNext, 0);
         EXPECT_EQ(Status(w), "LINE TOO LONG: MORE THAN 511 CHARACTERS");
         EXPECT_EQ(LastLine(w), "      " + longLine);
         EXPECT_EQ(p.TextLength(), length);
         EXPECT_TRUE(w.CanUndo());
         // One character less: 511 with the prompt, which runs.
         Key(kVK_Delete, 0);
         EXPECT_EQ(Status(w), "LINE TOO LONG: MORE THAN 511 CHARACTERS");
         return std::string();
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      1+" + std::string(503, '1'))) << ::testing::PrintToString(Lines(w));
         EXPECT_EQ(Status(w), "KB: Std APL");
         EXPECT_EQ(w.RecallNext, 1);
         EXPECT_EQ(w.RecallLines[0], "1+" + std::string(503, '1'));
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, ReturnOnAnOlderEditedLinePutsItBackAndEntersTheNewText) {
  Run({[](TAPLSessionWin&) { return std::string("X←5"); },
       [](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         // The caret goes to the older line (remembered as it was), which is
         // then edited to X←6.
         int line = -1;
         const auto l = w.TextLines();
         for (size_t i = 0; i < l.size(); ++i)
           if (l[i] == "      X←5") line = int(i);
         EXPECT_GE(line, 0);
         const int start = p.LineToChar(line);
         p.SetSelectionRange(start + 6, start + 6);
         w.ContentsSelectionChange(nullptr);
         p.SetSelectionRange(start + 8, start + 9);
         p.SetSelTextBuf(font("6").c_str());
         EXPECT_TRUE(w.EnterKey(13, 0));
         return std::optional<std::string>("");
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      X←5"));
         EXPECT_TRUE(Shows(w, "      X←6"));
         EXPECT_EQ(w.RecallLines[1], font("X←6"));
         return std::string("X");
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "6"));
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, TheSessionLosesItsOldestThirdInWholeLinesPast1900Characters) {
  Run({[](TAPLSessionWin& w) {
    prefs.session_length = 2000;
    MRichEdit& p = *w.Contents;
    // Lines of 99 characters and a line end: the character at 633 lies in
    // the line that starts at 600.
    std::string text;
    for (int i = 0; i < 19; ++i) text += std::string(99, char('a' + i)) + "\r";
    text.resize(1900, 'z');
    p.SetSelectionRange(0, p.TextLength());
    p.SetSelTextBuf(text.c_str());
    w.CheckSessionLength();
    EXPECT_EQ(p.TextLength(), 1900);
    p.SetSelectionRange(p.TextLength(), p.TextLength());
    p.SetSelTextBuf("z");
    w.CheckSessionLength();
    EXPECT_EQ(p.TextLength(), 1301);
    EXPECT_EQ(p.MTextEdit::Text().substr(0, 3), "ggg");
    p.SetSelectionRange(0, p.TextLength());
    p.SetSelTextBuf("      ");
    return std::optional<std::string>();
  }});
}

// --- Print width and title ----------------------------------------------------------------

// The pixels of the pane that show no text: its margins and its vertical
// scroll bar.
int UnshownWidth(MRichEdit& p) {
  int top = 0, left = 0, bottom = 0, right = 0;
  p.GetMargins(top, left, bottom, right);
  return left + right + (p.GetVerticalBar() ? p.GetBarWidth() : 0);
}

TEST_F(SessionFixture, ThePrintWidthFollowsThePaneWidthWithin40To390) {
  Run({[](TAPLSessionWin& w) {
    prefs.fixed_print_width = 0;
    APLTask* task = APLShellRegistry::First()->task;
    const int m = w.Contents->GetTextWidth("m");
    EXPECT_GT(m, 0);
    // Characters the text area holds (the pane less its margins and its
    // scroll bar), less one.
    const int unshown = UnshownWidth(*w.Contents);
    EXPECT_GT(unshown, 0);
    for (auto [chars, pw] : std::vector<std::pair<int, int>>{{100, 99}, {41, 40}, {20, 40}, {500, 390}}) {
      w.Contents->Width = chars * m + unshown;
      w.SetPrintWidth();
      EXPECT_EQ(task->GetQuadPW(), pw) << chars;
      w.Contents->Width = chars * m + unshown - 1;
      w.SetPrintWidth();
      EXPECT_EQ(task->GetQuadPW(), std::clamp(chars - 2, 40, 390)) << chars << " less a pixel";
    }
    prefs.fixed_print_width = 1;
    prefs.quad_pw = 72;
    w.SetPrintWidth();
    EXPECT_EQ(task->GetQuadPW(), 72);
    // ⎕PW itself changes: a line asks it, at a pane of 100 characters
    // without a fixed width (the window sets the width before the line).
    prefs.fixed_print_width = 0;
    w.Contents->Width = 100 * m + unshown;
    return std::optional<std::string>("⎕PW");
  },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "99"));
         // With a fixed width the window leaves ⎕PW as it is.
         prefs.fixed_print_width = 1;
         w.Contents->Width = 60 * w.Contents->GetTextWidth("m") + UnshownWidth(*w.Contents);
         return std::optional<std::string>("⎕PW");
       },
       [](TAPLSessionWin& w) {
         const auto lines = w.TextLines();
         EXPECT_EQ(std::count(lines.begin(), lines.end(), "99"), 2);
         return std::optional<std::string>();
       }});
}

// A window 600 pixels wide following its width: a line of ⎕PW characters
// ends before the vertical scroll bar and leaves the horizontal one nothing
// to scroll.
TEST_F(SessionFixture, ALineOfThePrintWidthShowsWholeBesideTheScrollBar) {
  Run({[](TAPLSessionWin& w) {
         prefs.fixed_print_width = 0;
         w.Width = 600;
         return std::optional<std::string>("⎕PW⍴'m' ⋄ ⎕PW");
       },
       [](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         const auto lines = w.TextLines();
         EXPECT_GE(lines.size(), 3u);
         if (lines.size() < 3) return std::optional<std::string>();
         const int pw = std::stoi(lines[lines.size() - 2]);
         const std::string row = lines[lines.size() - 3];
         EXPECT_EQ(row, std::string(size_t(pw), 'm'));
         int top = 0, left = 0, bottom = 0, right = 0;
         p.GetMargins(top, left, bottom, right);
         EXPECT_TRUE(p.GetVerticalBar());
         const int barLeft = int(p.Width) - p.GetBarWidth();
         EXPECT_LE(left + p.GetTextWidth(row.c_str()), barLeft - right) << "⎕PW " << pw;
         // The horizontal bar has nothing to scroll.
         EXPECT_TRUE(p.GetHorizontalBar());
         if (p.GetHorizontalBar()) {
           EXPECT_EQ(p.GetHorizontalBar()->GetMaxValue(), 0) << "⎕PW " << pw;
         }
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, TheTitleNamesTheSessionTheHostAndTheWorkspace) {
  Run({[](TAPLSessionWin& w) {
    // Sessions are numbered from 1 as they are made in the run.
    const std::string n = std::to_string(APLShellRegistry::First()->ShellId);
    EXPECT_EQ(w.GetWindowTitle(), "ZOLT Session " + n + ": CLEAR WS");
    APLTask* task = APLShellRegistry::First()->task;
    const int kind = task->task_type;
    const std::string host = prefs.host;
    task->task_type = 2;
    prefs.host = "localhost";
    w.UpdateTitle();
    EXPECT_EQ(w.GetWindowTitle(), "ZOLT64 Session " + n + ": CLEAR WS");
    prefs.host = "apl.example.org";
    w.UpdateTitle();
    EXPECT_EQ(w.GetWindowTitle(), "ZOLT64 [apl.example.org] Session " + n + ": CLEAR WS");
    task->task_type = kind;
    prefs.host = host;
    return std::optional<std::string>();
  }});
}

// --- Menus: system commands, recent workspaces ---------------------------------------------

TEST_F(SessionFixture, OpenEntersLoadWithThePathQuotedAndItsQuotesDoubled) {
  const std::string path = dir.path() + "/a'b";
  Run({[&](TAPLSessionWin& w) {
         APLTask* task = APLShellRegistry::First()->task;
         host.ScriptFileDialog(FileDialogReply{true, {path}});
         w.ObeyCommand(cmd_FileOpen, nullptr);
         // In the internal code: )load, two blanks, the quoted path.
         std::string expected = {34, 'l', 'o', 'a', 'd', ' ', ' ', 75};
         for (char c : path) {
           expected.push_back(c == '\'' ? char(75) : char(code_from_unicode(char32_t(c))));
           if (c == '\'') expected.push_back(75);
         }
         expected.push_back(75);
         EXPECT_EQ(std::string(task->input_line.begin(), task->input_line.end()), expected);
         EXPECT_EQ(task->filesel_workspace_name, path);
         EXPECT_EQ(host.fileRequests.back().title, "Load APL workspace");
         return std::optional<std::string>();
       },
       [&](TAPLSessionWin& w) {
         // A path too long for the command is refused: nothing is entered.
         APLTask* task = APLShellRegistry::First()->task;
         task->input_line.clear();
         EXPECT_FALSE(w.FakeSyscmd("copy ", "/" + std::string(300, 'x'), ".aws"));
         EXPECT_TRUE(task->input_line.empty());
         return std::string("");
       }});
}

TEST_F(SessionFixture, TheRecentListKeepsFiveNewestFirstWithNoPathTwice) {
  TMemIniFile ini((dir.path() + "/other.ini").c_str());
  TMemIniFile* before = gAppDataFile;
  gAppDataFile = &ini;
  Run({[&](TAPLSessionWin& w) {
    w.UpdateRecentFileMenus();
    EXPECT_STREQ(w.RecentItems[0]->Caption.c_str(), "(empty)");
    EXPECT_FALSE(w.RecentItems[0]->Enabled);
    w.AddRecentFile("/ws/Alpha.aws");
    w.AddRecentFile("/ws/Beta.aws");
    w.AddRecentFile("/ws/Alpha.aws");
    EXPECT_EQ(std::string(ini.ReadString("recent workspaces", "0", "").c_str()), "/ws/Alpha.aws");
    EXPECT_EQ(std::string(ini.ReadString("recent workspaces", "1", "").c_str()), "/ws/Beta.aws");
    EXPECT_EQ(std::string(ini.ReadString("recent workspaces", "2", "-").c_str()), "-");
    EXPECT_STREQ(w.RecentItems[0]->Caption.c_str(), "Alpha");
    EXPECT_STREQ(w.RecentItems[1]->Caption.c_str(), "Beta");
    EXPECT_FALSE(w.RecentItems[2]->Visible);
    for (const char* p : {"/x/Tools.aws", "/y/Tools.aws", "/c/x.aws", "/d/Accounts.AWS", "/e/Echo.aws"})
      w.AddRecentFile(p);
    EXPECT_STREQ(w.RecentItems[0]->Caption.c_str(), "Echo");
    EXPECT_STREQ(w.RecentItems[1]->Caption.c_str(), "Accounts");
    EXPECT_STREQ(w.RecentItems[2]->Caption.c_str(), "x.aws");
    EXPECT_STREQ(w.RecentItems[3]->Caption.c_str(), "/y/Tools.aws");
    EXPECT_STREQ(w.RecentItems[4]->Caption.c_str(), "/x/Tools.aws");
    return std::optional<std::string>();
  }});
  gAppDataFile = before;
}

TEST_F(SessionFixture, RenamingMovesTheWindowSettingsAndDropsStaleOnesOfTheNewName) {
  TMemIniFile ini((dir.path() + "/desktop.ini").c_str());
  TMemIniFile* before = gDesktopFile;
  gDesktopFile = &ini;
  // A stale section of the new name lies after the old name's sections.
  ini.WriteString("W1:Session", "top", "10");
  ini.WriteString("W1:Edit", "top", "20");
  ini.WriteString("W10:Edit", "top", "30");
  ini.WriteString("W2:Edit", "top", "99");
  ini.WriteString("W2:Old", "top", "98");
  Run({[&](TAPLSessionWin& w) {
    w.RenameDesktopSettings("W1", "W2");
    EXPECT_EQ(std::string(ini.ReadString("W2:Session", "top", "").c_str()), "10");
    EXPECT_EQ(std::string(ini.ReadString("W2:Edit", "top", "").c_str()), "20");
    EXPECT_EQ(std::string(ini.ReadString("W10:Edit", "top", "").c_str()), "30");
    EXPECT_FALSE(ini.SectionExists("W2:Old"));
    EXPECT_FALSE(ini.SectionExists("W1:Session"));
    return std::optional<std::string>();
  }});
  gDesktopFile = before;
}

// --- The text window base: undo, keyboard modes, font sizes ------------------------------

TEST_F(SessionFixture, UndoTakesBackARunOfTypingOrDeletingInOneStep) {
  Run({[](TAPLSessionWin& w) {
    MRichEdit& p = *w.Contents;
    // At a prompt the session's undo is on; the mechanism is the text
    // windows'.
    EXPECT_EQ(w.UndoEnabled, 1);
    p.SetSelectionRange(0, p.TextLength());
    p.SetSelTextBuf("");
    w.ClearUndo();
    auto type = [&](const char* text) {
      for (const char* c = text; *c; ++c) p.InsertText(c, 1, -1);
    };
    type("abc");
    w.EditUndoItemClick(nullptr);
    EXPECT_EQ(std::string(p.MTextEdit::Text()), "");
    type("ab");
    p.SetSelectionRange(0, 0);
    type("c");
    w.EditUndoItemClick(nullptr);
    EXPECT_EQ(std::string(p.MTextEdit::Text()), "ab");
    w.EditUndoItemClick(nullptr);
    EXPECT_EQ(std::string(p.MTextEdit::Text()), "");
    EXPECT_FALSE(w.CanUndo());
    type("wxyz");
    w.ClearUndo();
    for (int i = 0; i < 3; ++i) p.DeleteText(p.TextLength() - 1, 1, false);  // Backspace, three times
    EXPECT_EQ(std::string(p.MTextEdit::Text()), "w");
    w.EditUndoItemClick(nullptr);
    EXPECT_EQ(std::string(p.MTextEdit::Text()), "wxyz");
    // An edit that changes nothing leaves no record.
    p.SetSelectionRange(1, 1);
    p.ClearSelection();
    EXPECT_FALSE(w.CanUndo());
    p.SetSelectionRange(0, p.TextLength());
    p.SetSelTextBuf("      ");
    return std::optional<std::string>();
  }});
}

// --- The session's keys --------------------------------------------------------------

// Keys without Alt type what the desktop's layout gives: a German layout's
// Z where the US keyboard has Y, the desktop's APL layout its symbols; Alt
// types the APL keyboard's character of the key's place (Alt with the key
// right of P gives ←, whatever the layout shows on it).
TEST_F(SessionFixture, KeysTypeTheDesktopsCharactersAndAltTheAPLKeyByItsPlace) {
  Run({[&](TAPLSessionWin&) {
         Key(kVK_ANSI_Y, U'Z', shiftKey);
         Key(kVK_ANSI_LeftBracket, U'ü', optionKey);
         Key(kVK_ANSI_5, U'5');
         return std::string();
       },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      Z←5")) << ::testing::PrintToString(Lines(w));
         Key(kVK_ANSI_R, U'⍴');
         Key(kVK_ANSI_I, U'⍳');
         Key(kVK_ANSI_3, U'3');
         Key(kVK_ANSI_Equal, U'+');
         Key(kVK_ANSI_Y, U'Z');
         return std::string();
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      ⍴⍳3+Z")) << ::testing::PrintToString(Lines(w));
         EXPECT_TRUE(Shows(w, "8"));
         return std::optional<std::string>();
       }});
}

// Ctrl-Home and Ctrl-End go to the session's start and end; output after a
// line long enough to scroll the view sideways brings it back to column 0,
// the prompt on the pane's last line.
TEST_F(SessionFixture, CtrlHomeAndEndAndTheViewAfterALongLine) {
  Run({[&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         Key(kVK_Home, 0, cmdKey);
         EXPECT_EQ(p.MTextEdit::SelStart(), 0);
         EXPECT_EQ(p.SelEnd(), 0);
         Key(kVK_End, 0, cmdKey);
         EXPECT_EQ(p.MTextEdit::SelStart(), p.TextLength());
         Key(kVK_Home, 0, cmdKey | shiftKey);
         EXPECT_EQ(p.MTextEdit::SelStart(), 0);
         EXPECT_EQ(p.SelEnd(), p.TextLength());
         Key(kVK_End, 0, cmdKey);
         Type(U"'" + std::u32string(400, U'x') + U"'");
         SPoint32 at;
         p.GetScrollPosition(at);
         EXPECT_GT(at.h, 0) << "the long line did not scroll the view";
         return std::string();
       },
       [&](TAPLSessionWin& w) {
         ShowWhatCame(w);
         MRichEdit& p = *w.Contents;
         SPoint32 at;
         p.GetScrollPosition(at);
         EXPECT_EQ(at.h, 0);
         EXPECT_EQ(p.GetLastVisibleLine(), p.CharToLineNum(p.TextLength()));
         return std::optional<std::string>();
       }});
}

// A character the set does not have is refused where it is typed, with a
// beep and the character named in the status line, never run as another
// symbol; the rest of the line is typed on, the mark staying while the
// caret is on that line; once the line is entered the keyboard shows
// again. Every key refuses the same characters: the desktop layout's ⍬ is
// refused, its ∧ is the set's and (^); a key with Alt is the APL key by its
// place whatever the layout gives there (Alt-Shift-] is ⍈ where the APL
// layout has ⍬).
TEST_F(SessionFixture, ACharacterOutsideTheSetIsRefusedAndNamed) {
  int beeps = 0;
  Run({[&](TAPLSessionWin& w) {
         beeps = host.beeps();
         Type(U"'a\u2713");
         EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+2713");
         // β is not ß, though the table reads it so.
         Type(U"b\u03B2");
         EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+03B2");
         Type(U"c'");
         EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+03B2");
         EXPECT_EQ(LastLine(w), "      'abc'");
         EXPECT_EQ(host.beeps(), beeps + 2);
         Type(U"\u2373");
         Key(kVK_Delete, 0);
         return std::string();
       },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "abc")) << ::testing::PrintToString(Lines(w));
         EXPECT_EQ(Status(w), "KB: Std APL");
         Type(U"\u2374'a\u236Cb");
         EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+236C");
         Key(kVK_ANSI_RightBracket, U'\u236C', optionKey | shiftKey);
         Type(U"'");
         EXPECT_EQ(LastLine(w), "      \u2374'ab\u2348'");
         EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+236C");
         EXPECT_EQ(host.beeps(), beeps + 3);
         return std::string();
       },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "3")) << ::testing::PrintToString(Lines(w));
         Type(U"1\u22271 0");
         EXPECT_EQ(LastLine(w), "      1^1 0");
         return std::string();
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "1 0")) << ::testing::PrintToString(Lines(w));
         return std::optional<std::string>();
       }});
}

// Text another program put on the clipboard, as the desktop gives it: its
// own text and, in the font code, that text with "?" for what the set
// lacks.
void ClipboardFromAnotherProgram(const std::string& utf8) {
  UScrap::ClearData();
  UScrap::SetData(kScrapFlavorTypeText, UTF8ToFontText(utf8), false);
  UScrap::SetData(kScrapFlavorTypeUnicode, UTF8ToUTF16BE(utf8), false);
}

// The session's characters from..to all in the input colour.
bool InInputColour(MRichEdit& p, int from, int to) {
  for (int i = from; i < to; ++i)
    if (p.GetTextColour(i) != uint32_t(prefs.session_user_input_color)) return false;
  return from < to;
}

// Pasted text goes in as typed text does: a character the set lacks is
// refused and named, the rest pasted; in the input colour wherever the
// caret was put (after the prompt, whose blanks are output; into an older
// line; several lines), with Ctrl-V and with Paste from Unicode.
TEST_F(SessionFixture, PastedTextGoesInAsTypedTextDoesInTheInputColour) {
  Run({[&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         const int beeps = host.beeps();
         // A click behind the prompt takes the prompt's colour for typing.
         p.SetInsertionPoint(p.TextLength(), true);
         ClipboardFromAnotherProgram("\u236C1+1");
         const int at = p.TextLength();
         Key(kVK_ANSI_V, U'v', cmdKey);
         EXPECT_EQ(LastLine(w), "      1+1");
         EXPECT_TRUE(InInputColour(p, at, p.TextLength()));
         EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+236C");
         EXPECT_EQ(host.beeps(), beeps + 1);
         return std::string();
       },
       [&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         EXPECT_TRUE(Shows(w, "2")) << ::testing::PrintToString(Lines(w));
         // Into the output line "2", an older line, entered at the end.
         const int older = int(std::string_view(p.MTextEdit::Text()).rfind("\r2\r")) + 2;
         p.SetInsertionPoint(older, true);
         ClipboardFromAnotherProgram("\u00D73");
         w.ObeyCommand(cmd_PasteUnicode, nullptr);
         EXPECT_TRUE(InInputColour(p, older, older + 2));
         EXPECT_EQ(std::string(p.MTextEdit::Text().substr(size_t(older - 1), 3)), font("2\u00D73"));
         Key(kVK_Return, 0);
         return std::optional<std::string>();
       },
       [&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         EXPECT_TRUE(Shows(w, "2\u00D73")) << ::testing::PrintToString(Lines(w));
         EXPECT_TRUE(Shows(w, "6"));
         EXPECT_TRUE(Shows(w, "2"));
         // Several lines at the prompt, their line ends as the clipboard
         // gives them.
         p.SetInsertionPoint(p.TextLength(), true);
         ClipboardFromAnotherProgram("10\r\n20\n30");
         const int at = p.TextLength();
         Key(kVK_ANSI_V, U'v', cmdKey);
         EXPECT_EQ(std::string(p.MTextEdit::Text().substr(size_t(at))), "10\r20\r30");
         EXPECT_TRUE(InInputColour(p, at, p.TextLength()));
         EXPECT_EQ(Status(w), "KB: Std APL");
         return std::string();
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "30")) << ::testing::PrintToString(Lines(w));
         return std::optional<std::string>();
       }});
}

// While the task is busy keys are typed ahead, and so is pasted text: a
// character the set lacks is refused and named at once (not kept as "?"),
// and what is kept goes in at the next prompts in the input colour.
TEST_F(SessionFixture, KeysAndPastesWhileTheTaskIsBusyAreTypedAheadWithoutWhatIsRefused) {
  bool typed = false;
  int beeps = 0;
  app.idle = [&] {
    TAPLSessionWin* busy = BusyOnce(typed);  // busy with the ⎕CC line
    if (!busy) return;
    TAPLSessionWin& w = *busy;
    beeps = host.beeps();
    auto key = [&](uint8_t vk, char32_t c) {
      EventRecord e;
      e.what = keyDown;
      e.window = w.GetMacWindow();
      e.character = c;
      e.message = (uint32_t(vk) << 8) | (c != 0 && c < 0x80 ? c : SpecialCharCode(vk));
      app.DispatchEvent(e);
    };
    // To the session, in front (the splash may still show).
    if (host.ActiveWindow() != w.GetMacWindow()) {
      w.Select();
      for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
    }
    for (char32_t c : std::u32string(U"Q\u2374'a\u236Cb'")) key(kVK_ANSI_X, c);
    key(kVK_Return, 0);
    EXPECT_EQ(Status(w), "UNKNOWN CHARACTER U+236C");
    ClipboardFromAnotherProgram("\u236C2+2\n");
    w.Contents->ObeyCommand(cmd_Paste, nullptr);
  };
  Run({[](TAPLSessionWin&) { return std::string("\u2395CC \u00AF1"); },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(typed);
         EXPECT_EQ(host.beeps(), beeps + 2);
         EXPECT_TRUE(Shows(w, "      \u2374'ab'")) << ::testing::PrintToString(Lines(w));
         EXPECT_TRUE(Shows(w, "2"));
         return std::optional<std::string>();
       },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      2+2")) << ::testing::PrintToString(Lines(w));
         EXPECT_TRUE(Shows(w, "4"));
         MRichEdit& p = *w.Contents;
         const int at = int(std::string_view(p.MTextEdit::Text()).rfind(font("2+2\r4")));
         EXPECT_TRUE(InInputColour(p, at, at + 3));
         EXPECT_EQ(w.TypeaheadCount, 0);
         return std::optional<std::string>();
       }});
}

// Text pasted while the task is busy waits whole, however long: a line of
// 101 characters and 30 lines, each run once at the next prompts, in order.
// A paste beyond the room of what may wait (kPasteAheadSize) keeps the whole
// lines that fit, and the status line names those that were not kept (one
// or more); a key typed then is kept too.
TEST_F(SessionFixture, PastesWhileTheTaskIsBusyWaitWholeUpToTheirBound) {
  bool typed = false;
  const std::string lineA = "R\u2190R,\u2374'" + std::string(94, 'x') + "'";  // 101 characters
  std::string paste = lineA + "\n";
  for (int k = 1; k <= 30; ++k) paste += "R\u2190R," + std::to_string(k) + "\n";
  // Comment lines of 500 characters with their line ends, more than fit.
  constexpr int kLong = 500, kLongLines = 2100;
  std::string comments;
  for (int k = 0; k < kLongLines; ++k) comments += "\u235D" + std::string(kLong - 2, 'c') + "\n";
  int keptLong = 0;
  app.idle = [&] {
    TAPLSessionWin* busy = BusyOnce(typed);  // busy with ⎕CC ¯1, which takes the Q
    if (!busy) return;
    TAPLSessionWin& w = *busy;
    // To the session, in front (the splash may still show).
    if (host.ActiveWindow() != w.GetMacWindow()) {
      w.Select();
      for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
    }
    w.EnterKey('Q', 0);
    ClipboardFromAnotherProgram(paste);
    w.Contents->ObeyCommand(cmd_Paste, nullptr);
    const int waiting = w.TypeaheadCount - w.TypeaheadRead;
    EXPECT_EQ(waiting, 1 + 102 + 9 * 6 + 21 * 7);
    EXPECT_EQ(Status(w).rfind("PASTE", 0), std::string::npos);
    ClipboardFromAnotherProgram(comments);
    w.Contents->ObeyCommand(cmd_Paste, nullptr);
    keptLong = (TAPLSessionWin::kPasteAheadSize - waiting) / kLong;
    EXPECT_LT(keptLong, kLongLines);
    EXPECT_EQ(w.TypeaheadCount - w.TypeaheadRead, waiting + keptLong * kLong);
    EXPECT_EQ(Status(w), "PASTE TOO LONG: LINES " + std::to_string(keptLong + 1) + " TO " +
                             std::to_string(kLongLines) + " NOT KEPT");
    // In what room is left, a short line fits, the long one after it not.
    ClipboardFromAnotherProgram("\u235Dk\n\u235D" + std::string(kLong, 'z'));
    w.Contents->ObeyCommand(cmd_Paste, nullptr);
    EXPECT_EQ(w.TypeaheadCount - w.TypeaheadRead, waiting + keptLong * kLong + 3);
    EXPECT_EQ(Status(w), "PASTE TOO LONG: LINE 2 NOT KEPT");
    // A key typed after it still waits (the room of typed keys is theirs).
    w.EnterKey('1', 0);
    w.EnterKey(13, 0);
  };
  Run({[](TAPLSessionWin&) { return std::string("R\u21900\u23740"); },
       [](TAPLSessionWin&) { return std::string("\u2395CC \u00AF1"); },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(typed);
         EXPECT_EQ(w.TypeaheadCount, 0);
         return std::string("'OK',\u2355R\u226194,\u237330");
       },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "OK1")) << ::testing::PrintToString(Lines(w));
         // The typed key's line ran after the paste's last kept line.
         const std::vector<std::string> all = w.TextLines();
         const auto one = std::find(all.begin(), all.end(), "      1");
         EXPECT_TRUE(one != all.end() && one - all.begin() >= 2 && *(one - 1) == "      \u235Dk" &&
                     *(one - 2) == "      \u235D" + std::string(kLong - 2, 'c'))
             << ::testing::PrintToString(Lines(w));
         return std::optional<std::string>();
       }});
  EXPECT_TRUE(typed);
  EXPECT_GT(keptLong, 0);
}

// A double click on a word of the log selects it; Ctrl-End then goes to
// the prompt (the selection dropped), so that what is typed next goes to
// the input line, not into the older line ("VAL6+6UE ERROR").
TEST_F(SessionFixture, CtrlEndAfterADoubleClickInTheLogGoesToThePrompt) {
  Run({[](TAPLSessionWin&) { return std::string("UNDEFINED"); },
       [&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         const int word = int(std::string_view(p.MTextEdit::Text()).rfind(font("VALUE ERROR")));
         // What a double click leaves: the word selected, the anchor where
         // the first click fell.
         p.SetInsertionPoint(word + 2, true);
         p.SetSelectionRange(word, word + 5);
         Key(kVK_End, 0, cmdKey);
         EXPECT_EQ(p.MTextEdit::SelStart(), p.TextLength());
         EXPECT_EQ(p.SelEnd(), p.TextLength());
         Type(U"6+6");
         return std::string();
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "VALUE ERROR")) << ::testing::PrintToString(Lines(w));
         EXPECT_TRUE(Shows(w, "      6+6"));
         EXPECT_TRUE(Shows(w, "12"));
         return std::optional<std::string>();
       }});
}

// A click in the session's horizontal scroll bar scrolls the view to the
// right; Ctrl-End then goes to the prompt and shows its line from its
// start, so that the output at the left edge is in sight again.
TEST_F(SessionFixture, CtrlEndAfterAClickInTheHorizontalScrollBarShowsThePromptFromItsStart) {
  Run({[](TAPLSessionWin&) { return std::string("⎕PW⍴'x'"); },
       [&](TAPLSessionWin& w) {
         // The prompt as the user finds it (what came is shown).
         ShowWhatCame(w);
         MRichEdit& p = *w.Contents;
         w.Select();
         for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
         // The bar's right arrow, at the bottom right, left of the corner.
         Rect frame;
         p.CalcPortFrameRect(frame);
         const int bar = p.GetBarWidth();
         host.Click(w.GetMacWindow(), MakePoint(frame.right - bar - bar / 2, frame.bottom - bar / 2));
         for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
         SPoint32 at;
         p.GetScrollPosition(at);
         EXPECT_GT(at.h, 0) << "the click did not scroll";
         Key(kVK_End, 0, cmdKey);
         p.GetScrollPosition(at);
         EXPECT_EQ(at.h, 0);
         EXPECT_EQ(p.MTextEdit::SelStart(), p.TextLength());
         return std::optional<std::string>();
       }});
}

// Home goes to the start of the typed text (past the prompt), End to the
// line's end; Escape clears a typed or recalled line back to the prompt;
// Undo takes back what was typed since the prompt, and nothing before it.
TEST_F(SessionFixture, HomeEndEscapeAndUndoWorkOnTheInputLine) {
  Run({[&](TAPLSessionWin& w) {
         Type(U"1+2");
         Key(kVK_Home, 0);
         EXPECT_EQ(w.Contents->MTextEdit::SelStart(), w.Contents->TextLength() - 3);
         Type(U"2×");
         Key(kVK_End, 0);
         Type(U"+1");
         EXPECT_EQ(LastLine(w), "      2×1+2+1");
         // Home twice: the line's very start; Shift-End then selects it.
         Key(kVK_Home, 0);
         Key(kVK_Home, 0);
         Key(kVK_End, 0, shiftKey);
         EXPECT_EQ(w.Contents->SelEnd() - w.Contents->MTextEdit::SelStart(), 13);
         Key(kVK_End, 0);
         return std::string();
       },
       [&](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "8"));
         Type(U"abc");
         Key(kVK_Escape, 0);
         EXPECT_EQ(LastLine(w), "      ");
         Key(kVK_UpArrow, 0, cmdKey);
         EXPECT_EQ(LastLine(w), "      2×1+2+1");
         Key(kVK_Escape, 0);
         EXPECT_EQ(LastLine(w), "      ");
         // Ctrl-Z: the typing run goes in one step, then the clearing; what
         // came before the prompt stays.
         Type(U"99");
         Key(kVK_ANSI_Z, U'z', cmdKey);
         EXPECT_EQ(LastLine(w), "      ");
         Key(kVK_ANSI_Z, U'z', cmdKey);
         EXPECT_EQ(LastLine(w), "      2×1+2+1");
         for (int i = 0; i < 5; ++i) Key(kVK_ANSI_Z, U'z', cmdKey);
         EXPECT_EQ(LastLine(w), "      ");
         EXPECT_TRUE(Shows(w, "8"));
         EXPECT_TRUE(Shows(w, "      2×1+2+1"));
         Type(U"5");
         return std::string();
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      5"));
         // The entered line is the session's: no longer undone.
         EXPECT_FALSE(w.CanUndo());
         return std::optional<std::string>();
       }});
}

// Select All and a key, Backspace, Cut or Clear over a selection of
// several lines leave the session's log as it was: typing goes to the end,
// a deletion deletes nothing, Cut only copies. A selection within one older
// line is typed over as before (the line is put back on Return).
TEST_F(SessionFixture, TypingOverASelectionOfSeveralLinesKeepsTheLog) {
  Run({[](TAPLSessionWin&) { return std::string("1+1"); },
       [&](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         const std::string before(p.MTextEdit::Text());
         Key(kVK_ANSI_A, U'a', cmdKey);
         EXPECT_EQ(p.SelEnd(), p.TextLength());
         Type(U"x");
         EXPECT_EQ(std::string(p.MTextEdit::Text()), before + "x");
         Key(kVK_ANSI_A, U'a', cmdKey);
         Key(kVK_Delete, 0);
         Key(kVK_ForwardDelete, 0);
         Key(kVK_ANSI_X, U'x', cmdKey);
         p.SetSelectionRange(0, p.TextLength());
         w.ObeyCommand(cmd_Clear, nullptr);
         EXPECT_EQ(std::string(p.MTextEdit::Text()), before + "x");
         // From an older line into the input line: the key goes to the end.
         const int older = int(std::string_view(before).find(font("1+1")));
         p.SetSelectionRange(older, p.TextLength() - 1);
         Type(U"y");
         EXPECT_EQ(std::string(p.MTextEdit::Text()), before + "xy");
         Key(kVK_Escape, 0);
         return std::string("2+2");
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "      1+1"));
         EXPECT_TRUE(Shows(w, "4"));
         return std::optional<std::string>();
       }});
}

// CLEAR WS, at the start and after )CLEAR, is a message of the system: it
// shows in the system-message colour; an error report in the error colour.
// --- The APL font ---------------------------------------------------------------------

// The left edge, in pixels, of the character at a column of a line of a
// text pane (lines as the pane holds them, unwrapped).
int ColumnLeft(MRichEdit& pane, int line, int column) {
  const std::string_view text = pane.MTextEdit::Text();
  size_t at = 0;
  for (int l = 0; l < line; ++l) at = text.find('\r', at) + 1;
  SRect32 r;
  pane.GetCharRectangle(int(at) + column, r);
  return r.left;
}

// Every kind of text window draws APL text in one monospaced font: narrow
// and wide letters take the same room, so a picture of ⎕DISPLAY's box
// lines up in pixels; ⌽ and ⍸ are kept and drawn as themselves.
TEST_F(SessionFixture, EveryTextWindowLinesUpAPLTextInColumns) {
  const std::string sample = "iiiii|\rWWWWW|\r" "\u233D\u2378\u2373\u25CB\u2228|";
  Run({[](TAPLSessionWin&) { return std::string("\u2395DISPLAY 2 2\u2374'ab' (1 2) 3 'xyz'"); },
       [&](TAPLSessionWin& w) {
         // The picture's first and last lines (corners ∘): their corners
         // stand in the same pixel columns, and so do the ends of the lines
         // between, whatever characters each holds.
         const std::vector<std::string> lines = w.TextLines();
         int top = -1, bottom = -1;
         for (int i = 0; i < int(lines.size()); ++i) {
           if (lines[size_t(i)].rfind("\u2218\u2192", 0) == 0 && top < 0) top = i;
           if (top >= 0 && i > top && lines[size_t(i)].rfind("\u2218", 0) == 0) bottom = i;
         }
         EXPECT_GE(top, 0) << ::testing::PrintToString(lines);
         EXPECT_GT(bottom, top);
         if (top >= 0 && bottom > top && font(lines[size_t(top)]).size() == font(lines[size_t(bottom)]).size()) {
           const std::string topFont = font(lines[size_t(top)]), bottomFont = font(lines[size_t(bottom)]);
           EXPECT_EQ(topFont.size(), bottomFont.size()) << lines[size_t(top)] << "\n" << lines[size_t(bottom)];
           const int last = int(topFont.size()) - 1;
           EXPECT_EQ(ColumnLeft(*w.Contents, top, last), ColumnLeft(*w.Contents, bottom, last));
           // Each inner line of the picture ends in the same column too.
           for (int i = top + 1; i < bottom; ++i) {
             if (font(lines[size_t(i)]).size() == topFont.size()) {
               EXPECT_EQ(ColumnLeft(*w.Contents, i, last), ColumnLeft(*w.Contents, top, last)) << lines[size_t(i)];
             }
           }
         }
         // Every text window kind: the bar after five i's stands where the
         // bar after five W's and five APL symbols does.
         std::vector<std::pair<const char*, TAPLShellText*>> kinds = {{"session", &w},
                                                                      {"editor", new TAPLEditWin(&w)},
                                                                      {"debugger", new TAPLDebugWin(&w)},
                                                                      {"watch", new TAPLWatchWindow(&w)},
                                                                      {"display", new TAPLDisplay(&w)}};
         for (auto& [kind, win] : kinds) {
           MRichEdit& pane = *win->Contents;
           const bool session = win == &w;
           const int line = session ? pane.CharToLineNum(pane.TextLength()) + 1 : 0;
           if (session) {
             pane.ProtectText(false);
             pane.SetSelectionRange(pane.TextLength(), pane.TextLength());
             const std::string text = "\r" + font(sample);
             pane.InsertText(text.data(), int(text.size()), 0);
           } else {
             pane.ProtectText(false);
             pane.SetSelectionRange(0, pane.TextLength());
             const std::string text = font(sample);
             pane.InsertText(text.data(), int(text.size()), 0);
           }
           const int narrow = ColumnLeft(pane, line, 5) - ColumnLeft(pane, line, 0);
           EXPECT_GT(narrow, 10) << kind;
           EXPECT_EQ(ColumnLeft(pane, line + 1, 5) - ColumnLeft(pane, line + 1, 0), narrow) << kind;
           EXPECT_EQ(ColumnLeft(pane, line + 2, 5) - ColumnLeft(pane, line + 2, 0), narrow) << kind;
         }
         for (auto& [kind, win] : kinds)
           if (win != &w) delete win;
         // ⌽ and ⍸ come back from the pane's code as themselves.
         EXPECT_EQ(FontCodeUTF8(font("\u233D\u2378")), "\u233D\u2378");
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, ClearWSShowsInTheSystemMessageColour) {
  auto colour_of = [](TAPLSessionWin& w, const std::string& text, size_t nth) {
    const std::string_view all = w.Contents->MTextEdit::Text();
    size_t at = all.find(font(text));
    for (size_t i = 0; i < nth && at != std::string_view::npos; ++i) at = all.find(font(text), at + 1);
    return at == std::string_view::npos ? uint32_t(0xFFFFFFFF) : w.Contents->GetTextColour(int(at));
  };
  Run({[&](TAPLSessionWin& w) {
         EXPECT_EQ(colour_of(w, "CLEAR WS", 0), uint32_t(prefs.session_system_message_color));
         return std::string(")CLEAR");
       },
       [](TAPLSessionWin&) { return std::string("1÷0"); },
       [&](TAPLSessionWin& w) {
         EXPECT_EQ(colour_of(w, "CLEAR WS", 1), uint32_t(prefs.session_system_message_color));
         EXPECT_EQ(colour_of(w, "DOMAIN ERROR", 0), uint32_t(prefs.session_error_message_color));
         EXPECT_EQ(colour_of(w, "ZOLT for Linux", 0), uint32_t(prefs.session_apl_output_color));
         return std::optional<std::string>();
       }});
}

TEST_F(SessionFixture, KeyboardModesAndFontSizesShowInTheMenusAndTheIndicator) {
  Run({[](TAPLSessionWin& w) {
    TAPLShellText::TextItems& t = w.TextItem;
    w.ObeyCommand(cmd_KeyboardUnified, nullptr);
    EXPECT_TRUE(prefs.apl_keyboard);
    EXPECT_TRUE(prefs.unified_keyboard);
    EXPECT_STREQ(w.StatusKB->Caption.c_str(), "KB: Uni APL");
    w.OptionsMenuClick(nullptr);
    EXPECT_TRUE(t.keyboardUnified->Checked);
    EXPECT_FALSE(t.keyboardAPL->Checked);
    // The switch twice comes back to the unified layout.
    w.ObeyCommand(cmd_SwitchKeyboard, nullptr);
    EXPECT_FALSE(prefs.apl_keyboard);
    EXPECT_STREQ(w.StatusKB->Caption.c_str(), "KB: Non-APL");
    w.OptionsMenuClick(nullptr);
    EXPECT_FALSE(t.keyboardMenu->Enabled);
    // The "&" of "Switch to APL &Keyboard" marks the mnemonic.
    EXPECT_STREQ(t.useAPLKeyboard->Caption.c_str(), "Switch to APL Keyboard");
    w.ObeyCommand(cmd_SwitchKeyboard, nullptr);
    EXPECT_TRUE(prefs.apl_keyboard && prefs.unified_keyboard);
    w.ObeyCommand(cmd_KeyboardAPL, nullptr);
    EXPECT_STREQ(w.StatusKB->Caption.c_str(), "KB: Std APL");
    // "20 point" carries 24 and sets 20; a size without an item checks none.
    w.ObeyCommand(cmd_Font8 + 8, nullptr);
    EXPECT_EQ(int(w.Contents->GetTextFont().Size), 20);
    w.OptionsMenuClick(nullptr);
    EXPECT_TRUE(t.fonts[8]->Checked);
    w.Contents->SetFontSize(13);
    w.OptionsMenuClick(nullptr);
    for (TMenuItem* item : t.fonts) EXPECT_FALSE(item->Checked);
    return std::optional<std::string>();
  }});
}

// --- Cursor controls and output left on the line ------------------------------------------

// Cursor addresses of any line and column in any order, with the codes
// that delete and insert around them, edit the session text, each within
// its reach: the line after them runs (its answer shows), and so does the
// next case's.
TEST_F(SessionFixture, CursorAddressesInAnyOrderLeaveTheNextLineToRun) {
  const std::vector<std::vector<std::string>> cases = {
      {"⎕CC 0 10 0", "'AB'", "⎕CC 0 10 5 11"},
      {"⎕CC 0 40 300", "⎕CC 0 2 7 16 0 30 1 10", "⎕CC 0 ¯3 5 18 0 2147483647 2147483647"},
      {"⎕CC 0 5 5", "⎕CC 0 0 0 11", "'X'", "⎕CC 0 20 3 0 4 1 17 17 19 0 25 0 11"},
      {"⎕CC 0 3 3 1", "⎕CC 0 100 0 0 50 9 16 0 0 0 18"},
  };
  std::vector<Step> steps;
  for (size_t k = 0; k < cases.size(); ++k) {
    for (const std::string& line : cases[k]) steps.push_back([line](TAPLSessionWin&) { return line; });
    const std::string mark = "CASE" + std::to_string(k);
    steps.push_back([mark](TAPLSessionWin&) { return "'" + mark + "'"; });
    steps.push_back([mark](TAPLSessionWin& w) {
      EXPECT_TRUE(Shows(w, mark)) << ::testing::PrintToString(Lines(w));
      EXPECT_EQ(LastLine(w), "      ");
      return std::optional<std::string>("");
    });
  }
  Run(steps);
}

// Cursor controls keep the session within its length as output does: lines
// added far down by addresses, or one at a time by code 17, lose the
// oldest third of the session once it is past the length.
TEST_F(SessionFixture, CursorControlsKeepTheSessionWithinItsLength) {
  Run({[](TAPLSessionWin&) {
         prefs.session_length = 2000;
         return std::string(":For I :In ⍳40 ⋄ ⎕CC 0 (I×1000) 3 ⋄ :EndFor");
       },
       [](TAPLSessionWin& w) {
         EXPECT_LT(w.Contents->TextLength(), 2000 + 300);
         return std::string(":For I :In ⍳3000 ⋄ ⎕CC 17 ⋄ :EndFor");
       },
       [](TAPLSessionWin& w) {
         EXPECT_LT(w.Contents->TextLength(), 2000 + 300);
         return std::string("1+1");
       },
       [](TAPLSessionWin& w) {
         EXPECT_TRUE(Shows(w, "2"));
         return std::optional<std::string>();
       }});
}

// Output of any length and content (controls show as blanks) leaves the
// line typed after it the room of a line: an output line longer than a
// prompt is ended, the line is typed on a line of its own, and a line of
// 505 characters (as long as after a bare prompt) runs. A ⍞ read after a
// prompt takes the prompt (its characters become blanks, ⎕PR) and what is
// typed; after output too long for a prompt, what is typed alone.
TEST_F(SessionFixture, OutputOfAnyLengthLeavesTheTypedLineItsRoom) {
  struct Case {
    std::string output;  // the line that writes the output
    std::string typed;   // the line typed after it, with the keys
    std::string check, answer;
  };
  const std::string longest = "⍴'" + std::string(502, 'y') + "'";
  const Case cases[] = {
      {"⍞←600⍴⎕UCS 27", longest, "", "502"},
      {"⍞←503⍴⎕UCS 5", longest, "", "502"},
      {"⍞←600⍴⎕UCS 12", longest, "", "502"},
      {"⍞←600⍴⎕UCS 1", "1+1", "", "2"},
      {"⎕CC 600⍴'x'", longest, "", "502"},
      {"⍞←3000⍴'AB',⎕UCS 27", longest, "", "502"},
      {"⍞←'Name: ' ⋄ Q←⍞", "JOE", "(⍴Q),Q≡'      JOE'", "9 1"},
      {"⍞←(20⍴⎕UCS 5),'N: ' ⋄ Q←⍞", "JOE", "⍴Q", "26"},
      {"⍞←600⍴⎕UCS 27 ⋄ Q←⍞", "JOE", "Q≡'JOE'", "1"},
      {"⍞←(100⍴'-'),'Name: ' ⋄ Q←⍞", "JOE", "Q≡'JOE'", "1"},
  };
  std::vector<Step> steps;
  for (const Case& c : cases) {
    steps.push_back([c](TAPLSessionWin&) { return c.output; });
    steps.push_back([this, c](TAPLSessionWin& w) {
      EXPECT_LE(size_t(w.Contents->LineLength(w.Contents->CharToLineNum(w.Contents->TextLength()))), 76u)
          << c.output;
      const std::u32string typed = decode_utf8(c.typed);
      Type(typed);
      Key(kVK_Return, U'\r');
      return std::optional<std::string>();
    });
    if (!c.check.empty()) steps.push_back([c](TAPLSessionWin&) { return c.check; });
    steps.push_back([c](TAPLSessionWin& w) {
      EXPECT_TRUE(Shows(w, c.answer)) << c.output << " " << ::testing::PrintToString(Lines(w));
      return std::optional<std::string>("");
    });
  }
  Run(steps);
}

// A listing typed in the window, with an interrupt (Debug › Interrupt's
// request) at every point of its work and of the prompt after it: each
// poll, character or run of output and switch of attention the task makes,
// counted from the moment the line is handed over until the task waits
// again. The window shows the listing's own lines, whole, the last maybe
// cut where the interrupt stopped it and then followed by INTERRUPT on a
// line of its own; the line typed next runs alone, never joined to what the
// listing left on its line.
TEST_F(SessionFixture, AListingInterruptedAnywhereKeepsItsLinesAndTheNextLineRunsAlone) {
  // Counted and requested on the task's thread, as its hooks run.
  struct Points {
    std::atomic<bool> armed{false};
    std::atomic<int64_t> events{0}, at{0};
    APLTask* task = nullptr;
    void event() {
      if (armed.load() && ++events == at.load()) task->SetAttnPending(true);
    }
  };
  auto points = std::make_shared<Points>();
  const std::vector<std::string> setup = {
      "⎕FX¨(⊂¨'FA' 'FB' 'FC' 'FD' 'FE' 'FF' 'FG' 'FLONGNAME'),¨⊂⊂'Z←1'",
      "VA←VB←VC←VD←VLONGNAME←1",
      "⎕FX 'S1 X;L1;L2' 'S2'",
      "⎕FX 'S2;L3' '÷0'",
      "S1 1",
  };
  const std::vector<std::string> commands = {")NMS", ")SINL", ")WSID"};
  // The lines after the last echo of `command`.
  auto after = [](TAPLSessionWin& w, const std::string& command) {
    const std::vector<std::string> l = w.TextLines();
    std::string text;
    for (size_t k = l.size(); k-- > 0;)
      if (l[k] == "      " + command) {
        for (size_t j = k + 1; j < l.size(); ++j) text += l[j] + "\n";
        return text;
      }
    return std::string("?");
  };
  size_t step = 0, command = 0;
  int64_t at = -1;  // -1: the plain run, which counts the points
  int64_t points_seen = 0;
  int phase = 0;    // 0: type the command, 1: look at what it showed, 2: at the next line's answer
  std::vector<std::string> whole;
  int stopped = 0;
  TAPLSessionWin::sScript = [&](std::string& line) {
    APLShellRegistry* first = APLShellRegistry::First();
    if (!first || !first->SessionWin) return false;
    TAPLSessionWin& w = *first->SessionWin;
    if (step == 0) {
      // Every poll asks the task, and is counted.
      auto* local = dynamic_cast<APLTaskLocal*>(first->task);
      if (!local) return false;
      points->task = local;
      TaskHooks& h = local->block()->task().hooks;
      h.poll_skip = nullptr;
      h.check_event_attention = [points, f = h.check_event_attention] {
        points->event();
        return f();
      };
      h.csend = [points, f = h.csend](uint8_t c) {
        points->event();
        f(c);
      };
      h.csend_run = [points, f = h.csend_run](const uint8_t* text, size_t n) {
        points->event();
        return f(text, n);
      };
      h.set_attention = [points, f = h.set_attention](int on) {
        f(on);
        points->event();
      };
    }
    if (step < setup.size()) {
      line = setup[step++];
      return true;
    }
    ++step;
    points->armed = false;
    if (command == commands.size()) return false;
    const std::string& c = commands[command];
    const std::string trace = c + ", interrupted at " + std::to_string(at) + " of " + std::to_string(points_seen);
    switch (phase) {
      case 0:
        points->events = 0;
        points->at = at;
        points->armed = true;
        line = c;
        phase = 1;
        return true;
      case 1: {
        const std::string shown = after(w, c);
        EXPECT_NE(shown, "?") << trace << ::testing::PrintToString(Lines(w));
        if (at < 0) {
          whole = test::lines_shown(shown);
          points_seen = points->events;
          EXPECT_FALSE(whole.empty()) << trace;
          EXPECT_GT(points_seen, 0) << trace;
        } else {
          bool said = false;
          EXPECT_EQ(test::cut_output_fault(whole, test::lines_shown(shown), said), "")
              << trace << ::testing::PrintToString(Lines(w));
          stopped += said;
        }
        EXPECT_EQ(LastLine(w), "      ") << trace;
        line = "'NEXT'";
        phase = 2;
        return true;
      }
      default: {
        const std::vector<std::string> l = Lines(w);
        EXPECT_EQ(std::vector<std::string>(l.end() - std::min<size_t>(3, l.size()), l.end()),
                  (std::vector<std::string>{"      'NEXT'", "NEXT", "      "}))
            << trace;
        if (++at > points_seen) {
          EXPECT_GT(stopped, 0) << c;
          ++command;
          at = -1;
          stopped = 0;
        }
        if (at == 0) at = 1;
        phase = 0;
        return TAPLSessionWin::sScript(line);
      }
    }
  };
  app.Run();
  EXPECT_EQ(command, commands.size()) << "the session ended early";
}

// --- Session history --------------------------------------------------------------------------

TEST(SessionHistory, TheTimeStampFollowsTheTimeFormat) {
  struct Case {
    const char* format;
    const char* stamp;
  };
  for (const Case& c : {Case{"401", "2008-06-30 14.05.09"}, Case{"010", "14:05:09 06/30/08"},
                        Case{"321", "30/06/2008  2.05.09 PM"}, Case{"131", "06/30/2008  2:05:09 PM"},
                        Case{"221", "30/06/08  2.05.09 PM"}})
    EXPECT_EQ(TAPLSessionWin::TimeString(c.format, 2008, 6, 30, 14, 5, 9), c.stamp) << c.format;
  EXPECT_EQ(TAPLSessionWin::TimeString("331", 2008, 6, 30, 0, 5, 9), "30/06/2008 12:05:09 AM");
}

TEST_F(SessionFixture, ASavedSessionLoadsBackWithItsTextAndColours) {
  const std::string path = dir.path() + "/s.sess";
  std::string savedText;
  std::vector<uint32_t> savedColours;
  Run({[](TAPLSessionWin&) { return std::string("1÷0"); },
       [&](TAPLSessionWin& w) {
         host.ScriptFileDialog(FileDialogReply{true, {path}});
         w.ObeyCommand(cmd_SessionSave, nullptr);
         EXPECT_TRUE(std::filesystem::exists(path));
         const auto l = w.TextLines();
         EXPECT_GE(l.size(), 3u);
         EXPECT_EQ(l.back(), "      ");
         EXPECT_EQ(l[l.size() - 2].rfind(" ========= Session saved: " + path + "  ", 0), 0u) << l[l.size() - 2];
         savedText = std::string(w.Contents->MTextEdit::Text());
         for (int i = 0; i < int(savedText.size()); ++i) savedColours.push_back(w.Contents->GetTextColour(i));
         // Input, output, error and message colours all appear.
         for (uint32_t c : {uint32_t(prefs.session_user_input_color), uint32_t(prefs.session_error_message_color),
                            uint32_t(prefs.session_system_message_color)})
           EXPECT_NE(std::find(savedColours.begin(), savedColours.end(), c), savedColours.end()) << c;
         w.ObeyCommand(cmd_SessionClear, nullptr);
         EXPECT_EQ(w.Contents->TextLength(), 6);
         host.ScriptFileDialog(FileDialogReply{true, {path}});
         w.ObeyCommand(cmd_SessionOpen, nullptr);
         EXPECT_EQ(std::string(w.Contents->MTextEdit::Text()), savedText);
         std::vector<uint32_t> colours;
         for (int i = 0; i < w.Contents->TextLength(); ++i) colours.push_back(w.Contents->GetTextColour(i));
         EXPECT_EQ(colours, savedColours);
         // A save that fails says so in its marker.
         host.ScriptFileDialog(FileDialogReply{true, {dir.path() + "/no/such/folder/t.sess"}});
         w.ObeyCommand(cmd_SessionSave, nullptr);
         const auto after = w.TextLines();
         EXPECT_NE(after[after.size() - 2].find(" (not saved)"), std::string::npos) << after[after.size() - 2];
         return std::optional<std::string>();
       }});
}

// File › Session History's Save that failed showed only "File I/O error
// saving text", naming neither the file nor the reason, and a side file of
// styles that could not be written dropped the colours without a word.
// Each failure is said with the file and the reason; whatever was there
// stays as it was. The text: made read-only, a FIFO in its place, a
// file-size limit; its colours' side file: made read-only, a FIFO, a file
// of the user's own of that name (the text then saved without them).
TEST_F(SessionFixture, ASessionSaveThatFailsSaysWhyAndKeepsWhatWasThere) {
  enum Kind { kReadOnly, kFifo, kSizeLimit, kStylesReadOnly, kStylesFifo, kStylesTheirs };
  const struct {
    Kind kind;
    const char* why;
  } cases[] = {{kReadOnly, "Permission denied"},       {kFifo, "Not a regular file"},
               {kSizeLimit, "File too large"},         {kStylesReadOnly, "Permission denied"},
               {kStylesFifo, "Not a regular file"},    {kStylesTheirs, "File exists"}};
  const auto bytes = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  Run({[](TAPLSessionWin&) { return std::string("1÷0"); },
       [&](TAPLSessionWin& w) {
         for (const auto& c : cases) {
           SCOPED_TRACE(c.why + std::string(c.kind >= kStylesReadOnly ? " (styles)" : ""));
           const std::string path = dir.file("s" + std::to_string(int(c.kind)) + ".sess"), side = path + ".styl";
           const bool styles = c.kind >= kStylesReadOnly;
           if (styles) {
             // A session saved before, with its colours.
             host.ScriptFileDialog(FileDialogReply{true, {path}});
             w.ObeyCommand(cmd_SessionSave, nullptr);
             EXPECT_TRUE(std::filesystem::exists(side));
             if (c.kind == kStylesFifo || c.kind == kStylesTheirs) std::filesystem::remove(side);
           } else if (c.kind != kFifo) {
             std::ofstream(path) << "an older session\n";
           }
           switch (c.kind) {
             case kReadOnly: ::chmod(path.c_str(), 0444); break;
             case kFifo: EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); break;
             case kStylesReadOnly: ::chmod(side.c_str(), 0444); break;
             case kStylesFifo: EXPECT_EQ(::mkfifo(side.c_str(), 0600), 0); break;
             case kStylesTheirs: std::ofstream(side) << "my notes"; break;
             default: break;
           }
           const std::string text_before = c.kind == kFifo ? "" : bytes(path);
           const std::string side_before = c.kind == kStylesFifo ? "" : bytes(side);
           app.asked.clear();
           host.ScriptFileDialog(FileDialogReply{true, {path}});
           {
             std::optional<test::FileSizeLimit> limit;
             if (c.kind == kSizeLimit) limit.emplace(16);
             w.ObeyCommand(cmd_SessionSave, nullptr);
           }
           const std::string file = styles ? side : path;
           const std::string said = styles ? "The text was saved without its styles (cannot write " + side + ": " +
                                                 c.why + ")"
                                           : "File I/O error saving text (cannot write " + path + ": " + c.why + ")";
           EXPECT_EQ(app.asked, std::vector<std::string>{said});
           const auto l = w.TextLines();
           EXPECT_EQ(l[l.size() - 2].find(" (not saved)") != std::string::npos, !styles) << l[l.size() - 2];
           if (styles) {
             EXPECT_NE(bytes(path), text_before);  // the text saved
             if (c.kind == kStylesFifo)
               EXPECT_TRUE(std::filesystem::is_fifo(side));
             else
               EXPECT_EQ(bytes(side), side_before);
           } else if (c.kind == kFifo) {
             EXPECT_TRUE(std::filesystem::is_fifo(path));
             EXPECT_FALSE(std::filesystem::exists(side));
           } else {
             EXPECT_EQ(bytes(path), text_before);
             EXPECT_FALSE(std::filesystem::exists(side));
           }
           ::chmod(path.c_str(), 0644);
         }
         // Nothing else was left in the folder (no temporary).
         int names = 0;
         for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++names;
         EXPECT_EQ(names, 3 + 3 * 2);
         return std::optional<std::string>();
       }});
}

// --- Find and replace -------------------------------------------------------------------------

TEST_F(SessionFixture, FindStepsThroughTheMatchesAndWraps) {
  Run({[](TAPLSessionWin& w) {
    MRichEdit& p = *w.Contents;
    p.SetSelectionRange(0, p.TextLength());
    p.SetSelTextBuf("xabc abc");
    p.SetSelectionRange(0, 0);
    FindDialogState& d = *APLFindDialog;
    d.findText = "abc";
    d.down = true;
    d.up = false;
    d.wrap = false;
    w.FindDialogFind(nullptr);
    EXPECT_EQ(p.MTextEdit::SelStart(), 1);
    EXPECT_EQ(p.SelEnd(), 4);
    w.FindDialogFind(nullptr);
    EXPECT_EQ(p.MTextEdit::SelStart(), 5);
    EXPECT_EQ(d.status, "Did not wrap");
    EXPECT_FALSE(d.statusEnabled);
    w.FindDialogFind(nullptr);
    EXPECT_EQ(d.status, "Search string not found");
    d.wrap = true;
    w.FindDialogFind(nullptr);
    EXPECT_EQ(p.MTextEdit::SelStart(), 1);
    EXPECT_EQ(d.status, "Wrapped");
    EXPECT_TRUE(d.statusEnabled);
    // Without match case ABC finds abc; whole word finds only whole names.
    EXPECT_EQ(w.SearchFor("ABC", 0, false, false, false, false), 1);
    EXPECT_EQ(w.SearchFor("ABC", 0, false, true, false, false), -1);
    EXPECT_EQ(w.SearchFor("abc", 0, false, false, true, false), 5);
    EXPECT_EQ(w.SearchFor("abc", 4, true, false, false, false), 1);
    EXPECT_EQ(w.SearchFor("abc", 100, false, false, false, false), -1);
    // Replace All with nothing to find, then with the find text inside the
    // replacement (it does not loop).
    d.findText = "zz";
    d.replaceText = "y";
    w.FindDialogReplaceAll(nullptr);
    EXPECT_EQ(d.status, "0 strings replaced");
    EXPECT_FALSE(d.replaceEnabled);
    d.findText = "abc";
    d.replaceText = "abcabc";
    d.wrap = true;
    w.FindDialogReplaceAll(nullptr);
    EXPECT_EQ(d.status, "2 strings replaced");
    EXPECT_EQ(std::string(p.MTextEdit::Text()), "xabcabc abcabc");
    p.SetSelectionRange(0, p.TextLength());
    p.SetSelTextBuf("      ");
    return std::optional<std::string>();
  }});
}

// --- The word at the caret and the context menu ---------------------------------------------

TEST_F(SessionFixture, TheWordAtTheCaretAndWhatTheContextMenuOffersForIt) {
  Run({[](TAPLSessionWin&) { return std::string("∇R←FOO Y"); }, [](TAPLSessionWin&) { return std::string("R←Y"); },
       [](TAPLSessionWin&) { return std::string("∇"); }, [](TAPLSessionWin&) { return std::string("V←1 2 3"); },
       [](TAPLSessionWin&) { return std::string("M←2 3⍴'abcdef'"); },
       [](TAPLSessionWin& w) {
         MRichEdit& p = *w.Contents;
         p.SetSelectionRange(0, p.TextLength());
         p.SetSelTextBuf(font("  )LOAD X 'Abc' FOO+V NEW M").c_str());
         auto word = [&](int pos) { return FontCodeUTF8(w.GetWordBeforePos(pos, 32)); };
         EXPECT_EQ(word(0), "");
         EXPECT_EQ(word(5), ")LOAD");    // a command after blanks only
         EXPECT_EQ(word(12), "'Abc'");   // a quoted name with its quotes
         EXPECT_EQ(word(18), "FOO");
         EXPECT_EQ(word(19), "FOO");     // just behind a name: that name
         EXPECT_EQ(word(20), "+");       // just after a primitive: that symbol
         // The selection names an editable object: a function, not a
         // numeric variable (displayable only), not a name beginning with a
         // digit or of more than 30 characters.
         std::string name;
         bool text = false, op = false, chart = false;
         p.SetSelectionRange(16, 19);
         EXPECT_TRUE(w.SelectionIsEditableObject(name, false, &text, &op, &chart));
         EXPECT_EQ(FontCodeUTF8(name), "FOO");
         EXPECT_FALSE(w.SelectionIsEditableObject(name, true, &text, &op, &chart));
         p.SetSelectionRange(20, 21);
         EXPECT_FALSE(w.SelectionIsEditableObject(name, false, &text, &op, &chart));
         EXPECT_TRUE(w.SelectionIsEditableObject(name, true, &text, &op, &chart));
         EXPECT_TRUE(chart);
         p.SetSelectionRange(22, 25);
         EXPECT_TRUE(w.SelectionIsEditableObject(name, false, &text, &op, &chart));  // may be made
         p.SetSelectionRange(0, 0);
         // The context menu on FOO offers edit and properties; on NEW edit
         // (a new function) and properties; on V watch, display, chart.
         auto offers = [&](int offset) {
           SRect32 r;
           p.GetCharRectangle(offset, r);
           w.PopUp->ConsiderValidOptionsAt(&p, kSessionWindow, r.left + 1, (r.top + r.bottom) / 2, 0, 0);
           const APLShellPopUp& o = *w.PopUp;
           return std::vector<int>{o.CanEdit, o.CanWatch, o.CanDisplay, o.CanChart, o.CanProperties,
                                   o.CanBreakpoint, o.SymbolKind};
         };
         EXPECT_EQ(offers(17), (std::vector<int>{1, 0, 0, 0, 1, 0, 1}));  // a monadic function
         EXPECT_EQ(offers(23), (std::vector<int>{1, 0, 0, 0, 1, 0, 15}));
         EXPECT_EQ(offers(20), (std::vector<int>{0, 1, 1, 1, 1, 0, 3}));
         EXPECT_EQ(FontCodeUTF8(w.PopUp->Word), "V");
         // A character matrix (its type and rank word 0x0B000008) is a text
         // variable, which the editor edits.
         text = false;
         p.SetSelectionRange(26, 27);
         EXPECT_TRUE(w.SelectionIsEditableObject(name, false, &text, &op, &chart));
         EXPECT_TRUE(text);
         p.SetSelectionRange(0, 0);
         EXPECT_EQ(offers(26), (std::vector<int>{1, 1, 1, 0, 1, 0, 3}));
         p.SetSelectionRange(0, p.TextLength());
         p.SetSelTextBuf("      ");
         return std::optional<std::string>();
       }});
}

// The context menu as the user meets it, the task awaiting input and the
// session scrolled down by output: a Control (right) click on a function's
// name in the log, on the same name double-clicked, on the input line, on a
// variable, and on a name in an editor scrolled down its function: what
// the menu offers for each, by the name's kind.
TEST_F(SessionFixture, TheContextMenuKnowsTheNameClickedInScrolledPanes) {
  Run({[](TAPLSessionWin&) { return std::string("⎕FX 'R←STATS X' 'R←(+/X)÷⍴X'"); },
       [](TAPLSessionWin&) { return std::string("⎕FX (⊂'R←LONG X'),60⍴⊂'R←STATS X'"); },
       [](TAPLSessionWin&) { return std::string("VAR←1 2 3"); },
       [](TAPLSessionWin&) { return std::string("60 1⍴1"); },
       [](TAPLSessionWin&) { return std::string("LONG VAR"); },
       [](TAPLSessionWin&) { return std::string("STATS VAR"); },
       [&](TAPLSessionWin& w) {
         ShowWhatCame(w);
         w.Select();
         auto dispatch = [&] {
           for (EventRecord e; host.WaitNextEvent(e, 0);) app.DispatchEvent(e);
         };
         dispatch();
         Type(U"STATS");
         EXPECT_TRUE(w.Shell->task->IsAwaitingInput());
         // The first item's caption, then the items offered ("" when no
         // menu showed).
         auto menuAt = [&](TAPLShellText& win, int offset, bool doubleClicked) {
           MRichEdit& p = *win.Contents;
           SRect32 r;
           p.GetCharRectangle(offset, r);
           Point at;
           p.ImageToLocalPoint(SPoint32{r.left + 1, (r.top + r.bottom) / 2}, at);
           p.LocalToPortPoint(at);
           if (doubleClicked) {
             host.AdvanceTicks(100);
             host.Click(win.GetMacWindow(), at);
             host.Click(win.GetMacWindow(), at);
             dispatch();
             EXPECT_EQ(FontCodeUTF8(std::string(p.MTextEdit::Text().substr(
                           size_t(p.MTextEdit::SelStart()), size_t(p.SelEnd() - p.MTextEdit::SelStart())))),
                       "STATS");
           }
           host.AdvanceTicks(100);
           const size_t shown = host.shownPopUps.size();
           host.Click(win.GetMacWindow(), at, controlKey);
           dispatch();
           std::string m;
           if (host.shownPopUps.size() == shown) return m;
           std::string offered;
           for (const HostMenuItem& i : host.shownPopUps.back().menu.items) {
             if (i.separator) continue;
             if (m.empty()) m = i.text + ":";
             if (i.enabled) offered += " [" + i.text + "]";
           }
           return m + offered;
         };
         MRichEdit& p = *w.Contents;
         SPoint32 scrolled;
         p.GetScrollPosition(scrolled);
         EXPECT_GT(scrolled.v, 0) << "the session is not scrolled";
         const std::string text(p.MTextEdit::Text());
         const int logLine = int(text.rfind(font("      STATS VAR")));
         const int inputLine = int(text.rfind(font("      STATS")));
         EXPECT_GT(logLine, 0);
         EXPECT_GT(inputLine, logLine);
         if (logLine <= 0 || inputLine <= logLine) return std::optional<std::string>();
         const std::string function = "Edit Function 'STATS': [Edit Function 'STATS'] [Properties]";
         const std::string variable =
             "Can't edit: [Open Display Window] [Display as Chart] [Open Watch Window] [Properties]";
         EXPECT_EQ(menuAt(w, logLine + 8, false), function) << "a function's name in the log";
         EXPECT_EQ(menuAt(w, logLine + 13, false), variable) << "a variable in the log";
         EXPECT_EQ(menuAt(w, inputLine + 8, false), function) << "the name on the input line";
         EXPECT_EQ(menuAt(w, logLine + 8, true), function) << "the name double-clicked";
         // Properties: its window shows and takes the keys; the first key
         // closes it and leaves the input line as it was.
         auto properties = [&] {
           return dynamic_cast<TAPLPropertiesWindow*>(LWindow::FetchWindowObject(host.ActiveWindow()));
         };
         host.ScriptPopUpChoice(5);
         EXPECT_EQ(menuAt(w, logLine + 8, false), function);
         EXPECT_NE(properties(), nullptr) << "Properties did not show";
         host.KeyDown(kVK_Escape, 27);
         dispatch();
         EXPECT_EQ(properties(), nullptr) << "a key did not close Properties";
         EXPECT_EQ(LastLine(w), "      STATS");
         // Edit on LONG opens its editor; scrolled to its end, a name there.
         const int longLine = int(text.rfind(font("      LONG VAR")));
         host.ScriptPopUpChoice(1);
         EXPECT_EQ(menuAt(w, longLine + 7, false), "Edit Function 'LONG': [Edit Function 'LONG'] [Properties]");
         auto* e = dynamic_cast<TAPLEditWin*>(w.Shell->GetFirstShellWindow(kFunctionEditor));
         EXPECT_NE(e, nullptr) << "no editor opened";
         if (!e) return std::optional<std::string>();
         dispatch();
         MRichEdit& ep = *e->Contents;
         ep.SetSelectionRange(ep.TextLength(), ep.TextLength());
         ep.ShowCharPosition(ep.TextLength());
         ep.GetScrollPosition(scrolled);
         EXPECT_GT(scrolled.v, 0) << "the editor is not scrolled";
         const int last = int(std::string(ep.MTextEdit::Text()).rfind(font("STATS")));
         EXPECT_EQ(menuAt(*e, last + 1, false),
                   "Edit Function 'STATS': [Edit Function 'STATS'] [Properties] [Set Breakpoint]");
         e->Close();
         return std::optional<std::string>();
       }});
}

// --- The context menu's tokeniser ---------------------------------------------------------------

TEST_F(SessionFixture, ClassifyStringSplitsALineIntoClassedTokens) {
  Run({[](TAPLSessionWin&) { return std::string("X←1"); },
       [](TAPLSessionWin&) { return std::string("∇R←F Y"); }, [](TAPLSessionWin&) { return std::string("R←Y"); },
       [](TAPLSessionWin&) { return std::string("∇"); },
       [](TAPLSessionWin& w) {
         APLShellPopUp& pop = *w.PopUp;
         struct Token {
           std::string text;
           int cls;
         };
         auto tokens = [&](const std::string& utf8, int* own = nullptr, int* after = nullptr) {
           const std::string f = font(utf8);
           std::vector<Token> out;
           const char* p = f.c_str();
           while (p) {
             int cls = -1, kind = -1, o = 0, a = 0;
             const char* next = pop.ClassifyString(p, &cls, &kind, &o, &a);
             const size_t n = next ? size_t(next - p) : std::strlen(p);
             out.push_back({FontCodeUTF8(std::string_view(p, n)), cls});
             if (own && out.size() == 1) *own = o, *after = a;
             p = next;
           }
           return out;
         };
         struct Case {
           std::string line;
           std::vector<std::pair<std::string, int>> want;
         };
         const std::vector<Case> cases = {
             {"X←1", {{"X", 5}, {"←", 1}, {"1", 11}}},
             {"F X", {{"F", 4}, {" ", 13}, {"X", 5}}},
             {"'it''s'", {{"'it''s'", 10}}},
             {"'abc", {{"'abc", 10}}},
             {"1E¯5", {{"1E¯5", 11}}},
             {"1e5", {{"1", 11}, {"e5", 15}}},
             {"1.5", {{"1", 11}, {".", 1}, {"5", 11}}},
             {"⍝ note", {{"⍝ note", 12}}},
             {"→L⋄⎕IO", {{"→", 2}, {"L", 15}, {"⋄", 14}, {"⎕IO", 3}}},
             {":Iff", {{":", 7}, {"Iff", 15}}},
             {std::string(31, 'A'), {{std::string(30, 'A'), 15}, {"A", 15}}},
         };
         for (const Case& c : cases) {
           std::vector<std::pair<std::string, int>> got;
           for (const Token& t : tokens(c.line)) got.push_back({t.text, t.cls});
           EXPECT_EQ(got, c.want) << c.line;
         }
         int own = -9, after = -9;
         const auto t = tokens(":If X", &own, &after);
         EXPECT_EQ(t[0].text, ":If");
         EXPECT_EQ(t[0].cls, 2);
         EXPECT_EQ(own, 0);
         EXPECT_EQ(after, 1);
         EXPECT_EQ(sc_keywords.size(), 23u);
         EXPECT_EQ(sc_keywords[1].word, "else");
         EXPECT_EQ(sc_keywords[1].own, -1);
         EXPECT_EQ(sc_keywords[22].word, "goto");
         return std::optional<std::string>();
       }});
}

}  // namespace
}  // namespace zolt
