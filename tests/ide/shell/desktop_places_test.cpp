// Window places in the desktop file with a real task on the off-screen host:
// the session window and an editor open where they were when the program
// last ended (windows still open then keep their places too); "Save window
// positions" off opens them at their default places; a place read from the
// file is bounded and kept on the screen; a tool window or dialog that
// would open over the session's title and menu bar opens below them,
// unless the user left it there, and so does a dialog of the host's own; File › New Session opens at the place set
// for new sessions.
#include <gtest/gtest.h>

#include <string>

#include "forms/ini_file.h"
#include "host/preferences.h"
#include "ide/editor/window.h"
#include "ide/asking_app.h"
#include "ide/keyboard/script.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/main_form.h"
#include "ide/shell/text.h"
#include "platform/commander.h"
#include "platform/offscreen_host.h"

namespace zolt {
namespace {

using test::Step;

// A window's frame as its properties give it.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  friend bool operator==(const Frame&, const Frame&) = default;
};
Frame FrameOf(TForm& w) { return {w.Left, w.Top, w.Width, w.Height}; }
void PrintTo(const Frame& f, std::ostream* os) {
  *os << "{" << f.left << ", " << f.top << ", " << f.width << ", " << f.height << "}";
}

struct DesktopPlaces : ::testing::Test {
  DesktopPlaces() {
    SetCurrentHost(&host);
    ResetKeyboardScript();
    saved = prefs;
  }
  ~DesktopPlaces() override {
    TAPLSessionWin::sScript = nullptr;
    prefs = saved;
    SetCurrentHost(nullptr);
  }
  // A run of the program (each run a new application, one after the other,
  // as the user starts it again), with the same desktop file.
  void Run(std::vector<Step> steps) {
    test::AskingApp app;
    test::RunSteps(app, std::move(steps));
  }
  void RunAgain(std::vector<Step> steps) { Run(std::move(steps)); }
  static TAPLEditWin* EditorOf(TAPLSessionWin& w) {
    return dynamic_cast<TAPLEditWin*>(w.Shell->GetFirstShellWindow(kFunctionEditor));
  }
  // The user moves and resizes a window (its content to `content`, global).
  void Drag(TForm& w, const Rect& content) { host.DragBounds(w.GetMacWindow(), content); }
  int Key(const char* section, const char* key) {
    try {
      return gDesktopFile ? gDesktopFile->ReadInteger(section, key, -1) : -1;
    } catch (int) {
      return -1;
    }
  }
  OffscreenHost host;
  Prefs saved;
};

TEST_F(DesktopPlaces, TheSessionAndAnEditorOpenWhereTheyWereWhenTheProgramEnded) {
  Frame session, editor;
  Run({[&](TAPLSessionWin& w) {
         Drag(w, MakeRect(61, 92, 561, 392));
         return std::string(")EDIT F");
       },
       [&](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         EXPECT_NE(e, nullptr);
         if (e) Drag(*e, MakeRect(601, 122, 901, 422));
         return std::optional<std::string>();
       },
       [&](TAPLSessionWin& w) {
         // Both still open as the program ends.
         session = FrameOf(w);
         if (TAPLEditWin* e = EditorOf(w)) editor = FrameOf(*e);
         return std::optional<std::string>();
       }});
  EXPECT_EQ(session, (Frame{60, 70, 502, 323}));
  EXPECT_EQ(editor.left, 600);
  // The session under its own section, the editor under the workspace's.
  EXPECT_EQ(Key(TAPLSessionWin::kDesktopSection, "left"), 60);
  EXPECT_EQ(Key(TAPLSessionWin::kDesktopSection, "height"), 323);
  EXPECT_EQ(Key("CLEAR WS:F", "top"), editor.top);
  RunAgain({[&](TAPLSessionWin& w) {
              EXPECT_EQ(FrameOf(w), session);
              return std::string(")EDIT F");
            },
            [&](TAPLSessionWin& w) {
              TAPLEditWin* e = EditorOf(w);
              EXPECT_NE(e, nullptr);
              if (e) {
                EXPECT_EQ(FrameOf(*e), editor);
              }
              return std::optional<std::string>();
            }});
}

// Without "Save window positions" the session opens at its default place
// (centred), the place kept notwithstanding; where it closes is kept all
// the same (keeping does not ask the preference).
TEST_F(DesktopPlaces, WithoutSaveWindowPositionsTheSessionOpensAtItsDefaultPlace) {
  Frame centred;
  Run({[&](TAPLSessionWin& w) {
         centred = FrameOf(w);
         Drag(w, MakeRect(31, 42, 431, 342));
         return std::optional<std::string>();
       }});
  const int dragged = Key(TAPLSessionWin::kDesktopSection, "left");
  EXPECT_NE(dragged, centred.left);
  // The preference as the program is given it.
  const std::vector<std::string> arguments = TMainForm::sArguments;
  TMainForm::sArguments = {"-xrm", "*save_window_positions: False"};
  RunAgain({[&](TAPLSessionWin& w) {
    EXPECT_EQ(FrameOf(w), centred);
    return std::optional<std::string>();
  }});
  TMainForm::sArguments = arguments;
  // It closed at the default place, and is kept there.
  EXPECT_EQ(Key(TAPLSessionWin::kDesktopSection, "left"), centred.left);
}

// A place from the file (written by anyone) is bounded before a window takes
// it: no side larger than the screen's area nor smaller than 100 pixels, the
// corner on the screen; a value that is no number leaves the default.
TEST_F(DesktopPlaces, APlaceFromTheFileIsBoundedAndOnTheScreen) {
  const TRect area = TAPLShellWindow::ScreenArea();
  struct Case {
    const char *top, *left, *width, *height;
    Frame want;  // -1: the default's
  };
  const Case cases[] = {
      {"-5000", "99999", "2000000000", "7", {area.left, area.top, area.right - area.left, 100}},
      {"40", "30", "-20", "5000", {30, 40, 100, area.bottom - area.top}},
      {"abc", "12abc", "", "300", {-1, -1, -1, 300}},
  };
  for (const Case& c : cases) {
    // The default place, none being kept.
    gDesktopFile->EraseSection(TAPLSessionWin::kDesktopSection);
    Frame centred;
    RunAgain({[&](TAPLSessionWin& w) {
      centred = FrameOf(w);
      return std::optional<std::string>();
    }});
    gDesktopFile->EraseSection(TAPLSessionWin::kDesktopSection);
    for (auto [key, value] : {std::pair{"top", c.top}, {"left", c.left}, {"width", c.width}, {"height", c.height}})
      gDesktopFile->WriteString(TAPLSessionWin::kDesktopSection, key, value);
    Frame want = c.want;
    if (want.left < 0) want.left = centred.left;
    if (want.top < 0) want.top = centred.top;
    if (want.width < 0) want.width = centred.width;
    if (want.height < 0) want.height = centred.height;
    RunAgain({[&](TAPLSessionWin& w) {
      EXPECT_EQ(FrameOf(w), want) << c.top << " " << c.left << " " << c.width << " " << c.height;
      return std::optional<std::string>();
    }});
  }
}

// The menus are in the session's menu bar: with the session at the top
// left of the screen, an editor whose default place is there too (the
// screen's top left corner) opens below the session's title and menu bar;
// one the user left over them opens where it was left.
TEST_F(DesktopPlaces, AToolWindowOpensOffTheSessionsMenuBarUnlessItWasLeftThere) {
  const TRect area = TAPLShellWindow::ScreenArea();
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "top", area.top);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "left", area.left);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "width", 600);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "height", 400);
  gDesktopFile->WriteInteger("CLEAR WS:G", "top", area.top + 5);
  gDesktopFile->WriteInteger("CLEAR WS:G", "left", area.left + 40);
  gDesktopFile->WriteInteger("CLEAR WS:G", "width", 300);
  gDesktopFile->WriteInteger("CLEAR WS:G", "height", 200);
  int barBottom = 0;
  Run({[&](TAPLSessionWin& w) {
         // Shown, as the start shows it once the splash has gone.
         w.Show();
         Rect content;
         w.GetGlobalBounds(content);
         barBottom = content.top;
         EXPECT_EQ(int(w.Top), area.top);
         return std::string(")EDIT F");
       },
       [&](TAPLSessionWin& w) {
         TAPLEditWin* e = EditorOf(w);
         EXPECT_NE(e, nullptr);
         if (e) {
           EXPECT_EQ(int(e->Top), barBottom);
           EXPECT_EQ(int(e->Left), area.left);
         }
         return std::string(")EDIT G");
       },
       [&](TAPLSessionWin& w) {
         TAPLEditWin* g = nullptr;
         for (TAPLShellWindow* x = w.Shell->GetFirstShellWindow(kFunctionEditor); x;
              x = w.Shell->GetNextShellWindow(kFunctionEditor))
           if (std::string(x->GetWindowTitle()).ends_with(":G")) g = dynamic_cast<TAPLEditWin*>(x);
         EXPECT_NE(g, nullptr);
         if (g) {
           EXPECT_EQ(FrameOf(*g), (Frame{area.left + 40, area.top + 5, 300, 200}));
         }
         return std::optional<std::string>();
       }});
}

// Every tool window and dialog opened from the session's menus, with the
// session where each of them would open over its title and menu bar (the
// tools at their default places, the dialogs centred over the session),
// opens below them; a form built in code (a program's own window) opens
// where it was put, over them.
TEST_F(DesktopPlaces, EveryToolWindowAndDialogOpensOffTheSessionsBars) {
  const TRect area = TAPLShellWindow::ScreenArea();
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "top", area.top + 100);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "left", area.left + 100);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "width", 600);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "height", 400);
  // The forms as they open, their places then.
  struct Opened {
    std::string title;
    Frame frame;
  };
  struct RecordingApp : test::AskingApp {
    void FormOpening(TForm& form) override {
      CZOLT::FormOpening(form);
      opened.push_back({form.GetDescriptor(), FrameOf(form)});
    }
    std::vector<Opened> opened;
  } app;
  struct Tool {
    CommandT command;
    const char* title;  // the start of the form's title
  };
  const Tool tools[] = {
      {cmd_WSExplorer, "WS Explorer"},      {cmd_HelpSearch, "Search Help"},
      {cmd_FindReplace, "Find and Replace"}, {cmd_HelpKeyboard, "Keyboard Layout"},
      {cmd_DebugWatch, "Watch"},             {cmd_DebugBreakpoints, "Breakpoints"},
      {cmd_DisplayVariable, "Display"},      {cmd_Preferences, "Preferences"},
      {cmd_About, "About ZOLT"},
  };
  test::RunSteps(app, {[&](TAPLSessionWin& w) {
                         w.Show();
                         return std::string("V\u2190\u23733");
                       },
                       [&](TAPLSessionWin& w) {
                         Rect content;
                         w.GetGlobalBounds(content);
                         const int barTop = w.Top, barBottom = content.top;
                         const int barLeft = w.Left, barRight = barLeft + int(w.Width);
                         EXPECT_EQ(barTop, area.top + 100);
                         auto overBars = [&](const Frame& f) {
                           return f.left < barRight && f.left + f.width > barLeft && f.top < barBottom &&
                                  f.top + f.height > barTop;
                         };
                         for (const Tool& tool : tools) {
                           app.opened.clear();
                           w.ProcessCommand(tool.command, nullptr);
                           bool seen = false;
                           for (const Opened& o : app.opened) {
                             seen = seen || o.title.starts_with(tool.title);
                             EXPECT_FALSE(overBars(o.frame)) << o.title << " at " << ::testing::PrintToString(o.frame);
                           }
                           EXPECT_TRUE(seen) << tool.title << " did not open";
                         }
                         // A dialog of the host's own (a file chooser, the print
                         // dialog) placed over the session's bars: below them.
                         EXPECT_TRUE(host.dialog_opening);
                         if (host.dialog_opening) {
                           const int left = barLeft + 50, right = barLeft + 450;
                           EXPECT_EQ(host.dialog_opening(MakeRect(left, barTop - 20, right, barTop + 280)), barBottom);
                           EXPECT_EQ(host.dialog_opening(MakeRect(left, barBottom + 5, right, barBottom + 305)),
                                     barBottom + 5);
                         }
                         // A program's own form stays where it was put.
                         TForm own(nullptr);
                         own.Left = barLeft + 10;
                         own.Top = barTop;
                         app.opened.clear();
                         own.Show();
                         EXPECT_EQ(int(own.Top), barTop);
                         own.Hide();
                         return std::optional<std::string>();
                       }});
}

// With the session low on the screen, a dialog centred over it that would
// have to leave the screen to clear its bars stays whole on the screen.
TEST_F(DesktopPlaces, ADialogClearsTheSessionsBarsOnlyWhereItStaysOnTheScreen) {
  const TRect area = TAPLShellWindow::ScreenArea();
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "top", area.bottom - 200);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "left", area.left + 100);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "width", 600);
  gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "height", 400);
  struct RecordingApp : test::AskingApp {
    void FormOpening(TForm& form) override {
      CZOLT::FormOpening(form);
      if (form.GetDescriptor() == "Preferences") opened = FrameOf(form);
    }
    Frame opened;
  } app;
  test::RunSteps(app, {[&](TAPLSessionWin& w) {
    w.Show();
    EXPECT_EQ(int(w.Top), area.bottom - 200);
    w.ProcessCommand(cmd_Preferences, nullptr);
    EXPECT_GT(app.opened.height, 0) << "Preferences did not open";
    EXPECT_LE(app.opened.top + app.opened.height, area.bottom)
        << ::testing::PrintToString(app.opened) << ", the session at " << ::testing::PrintToString(FrameOf(w));
    EXPECT_GE(app.opened.top, area.top);
    return std::optional<std::string>();
  }});
}

// File › New Session opens its window with the size and at the place set
// with the Preferences' sample of new sessions (kept on the screen, moved
// on from a session already there); without one set, 16 pixels below and
// right of the session it was chosen in.
TEST_F(DesktopPlaces, ANewSessionOpensAtThePlaceSetForNewSessions) {
  const TRect area = TAPLShellWindow::ScreenArea();
  struct Case {
    const char* what;
    int x, y, w, h;  // the default set (w 0: none)
    bool cascaded;   // the first session stands there
  };
  const Case cases[] = {
      {"a place of its own", area.left + 300, area.top + 200, 500, 300, false},
      {"the first session's place", area.left + 40, area.top + 30, 520, 330, true},
      {"off the screen", area.right + 500, area.bottom + 100, 500, 300, false},
      {"none", 0, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    // The first session where it was left.
    gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "left", area.left + 40);
    gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "top", area.top + 30);
    gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "width", 520);
    gDesktopFile->WriteInteger(TAPLSessionWin::kDesktopSection, "height", 330);
    Frame first, made;
    Run({[&](TAPLSessionWin& w) {
      w.Show();
      first = FrameOf(w);
      // The default as the Preferences' OK sets it.
      prefs.session_win_default_x = c.x;
      prefs.session_win_default_y = c.y;
      prefs.session_win_default_w = c.w;
      prefs.session_win_default_h = c.h;
      w.FileNewTaskItemClick(nullptr);
      APLShellRegistry* second = w.Shell->NextShell;
      EXPECT_NE(second, nullptr) << c.what;
      if (second && second->SessionWin) made = FrameOf(*second->SessionWin);
      // File › Quit ends both sessions.
      w.ProcessCommand(cmd_Quit, nullptr);
      return std::optional<std::string>();
    }});
    EXPECT_EQ(first, (Frame{area.left + 40, area.top + 30, 520, 330})) << c.what;
    // Without a default the layout's size.
    Frame want = c.w ? Frame{c.x, c.y, c.w, c.h} : Frame{first.left, first.top, made.width, made.height};
    if (c.x >= area.right - 50) want.left = area.left;
    if (c.y >= area.bottom - 50) want.top = area.top;
    if (c.cascaded) {
      want.left += 16;
      want.top += 16;
    }
    EXPECT_EQ(made, want) << c.what;
  }
}

}  // namespace
}  // namespace zolt
