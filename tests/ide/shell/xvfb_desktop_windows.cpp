// What a user does with the environment's windows on a desktop (Xvfb at
// 1600×1000 with openbox), the user's own steps replayed with xdotool and
// the windows' places read back with xwininfo: File › Export of a saved
// workspace writes the transfer file beside it, never over it; a page setup
// chosen outlives a restart; each of the Preferences' sample windows closes
// by its close box and by the keyboard, and the dialog, its OK and Ctrl-Q
// work afterwards; File › New Session opens where the session sample was
// left; the session and an editor open
// where they were when zolt last ended, and every tool window and dialog
// opens off the session's title and menu bar, a chart window's file chooser
// and print dialog too. Skipped only when Xvfb cannot start; in CI (CI set)
// that is a failure instead.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ide/shell/desktop_kit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

class XvfbDesktopWindows : public XvfbDesktop {
 protected:
  // The session in front again, as the user's click on it does, once the
  // editor just opened has come in front itself: zolt asks the desktop to
  // activate a new editor, and a request it handles late would take the
  // keys typed for the session.
  bool session_in_front_after(const std::string& editor) {
    if (!wait_until([&] { return active() == editor; })) {
      ADD_FAILURE() << "the editor opened did not come in front";
      return false;
    }
    return activate(xid) && wait_until([&] { return active() == xid; });
  }
  // zolt started again in the same home, as the user starts it again.
  void restart() {
    ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
    start();
  }
  // A File menu item, counted from the menu's end (Quit first).
  bool file_menu_from_end(int n) {
    if (!activate(xid) || !open_menu(xid, 15, bar / 2, env)) return false;
    std::vector<std::string> cmd = {"xdotool", "key", "--delay", "100"};
    for (int i = 0; i < n; ++i) cmd.push_back("Up");
    cmd.push_back("Return");
    return run(cmd, env, kWait) == 0;
  }
  std::string docs() const { return tmp.path() + "/docs"; }
};

// File › Export after )WSID EXPENSES and )SAVE: the dialog offers
// EXPENSES.atf, Return writes it beside the workspace, which stays as it
// was and loads; the workspace's own name chosen again writes EXPENSES.atf
// too, after the question whether to replace that file.
TEST_F(XvfbDesktopWindows, ExportWritesTheTransferFileBesideTheWorkspace) {
  ASSERT_TRUE(enter("V\u21901 2 3"));
  ASSERT_TRUE(enter(")WSID EXPENSES"));
  ASSERT_TRUE(enter(")SAVE"));
  ASSERT_TRUE(caught_up());
  const std::string workspace = docs() + "/EXPENSES", transfer = workspace + ".atf";
  const std::vector<uint8_t> saved = read_file(workspace);
  ASSERT_FALSE(saved.empty());
  // Export…, third from the end of the File menu.
  ASSERT_TRUE(file_menu_from_end(3));
  std::string chooser = wait_window_named("^Export APL workspace$", env, true);
  ASSERT_FALSE(chooser.empty()) << "Export did not open its dialog";
  ASSERT_EQ(keys_to(chooser, {"Return"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(transfer); })) << "no " << transfer;
  EXPECT_EQ(read_file(workspace), saved);
  // Again, the name typed as the workspace's: the question is of the
  // transfer file, answered Replace (Cancel is its default).
  ASSERT_TRUE(enter("W\u21904 5"));
  ASSERT_TRUE(caught_up());
  ASSERT_TRUE(file_menu_from_end(3));
  chooser = wait_window_named("^Export APL workspace$", env, true);
  ASSERT_FALSE(chooser.empty()) << "Export did not open its dialog again";
  ASSERT_EQ(keys_to(chooser, {"ctrl+a"}, env), 0);
  ASSERT_EQ(type_to(chooser, "EXPENSES", env), 0);
  ASSERT_EQ(keys_to(chooser, {"Return"}, env), 0);
  std::string question;
  ASSERT_TRUE(wait_until([&] {
    question = active();
    return !question.empty() && question != chooser && question != xid;
  })) << "no question about replacing";
  ASSERT_EQ(keys_to(question, {"Tab", "Return"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Export APL workspace$", env, true).empty(); }));
  // The transfer file holds W now (the record of its value: W, ←, 4 5).
  EXPECT_TRUE(wait_until([&] {
    const std::vector<uint8_t> t = read_file(transfer);
    return std::string(t.begin(), t.end()).find("W") != std::string::npos;
  }));
  EXPECT_EQ(read_file(workspace), saved);
  ASSERT_TRUE(enter(")LOAD EXPENSES"));
  ASSERT_TRUE(enter("V"));
  ASSERT_TRUE(enter(")OFF"));
  ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("      )OUT  '" + transfer + "'\n"), std::string::npos) << text;
  EXPECT_NE(text.find("      )LOAD EXPENSES\nSAVED  "), std::string::npos) << text;
  EXPECT_NE(text.find("      V\n1 2 3\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("NOT RECOGNIZED"), std::string::npos) << text;
}

// File › Print › Page Setup…, Landscape, Apply: a Printer made from a
// session line has the landscape page, no longer the portrait one it had;
// after )OFF and a new start the same line answers the same, the page
// setup kept in "Page settings" beside the preference file.
TEST_F(XvfbDesktopWindows, ThePageSetupChosenOutlivesARestart) {
  // A new Printer's page size.
  const auto line = [](const std::string& name) {
    return "'" + name + "' \u2395WI 'New' 'Printer' \u22C4 '" + name + "' \u2395WI 'size'";
  };
  // The answer to the line, from the session's text.
  const auto answer = [&](const std::string& text, const std::string& name) {
    const size_t at = text.find("      " + line(name) + "\n");
    if (at == std::string::npos) return std::string("?");
    const size_t start = at + 7 + line(name).size();
    return text.substr(start, text.find('\n', start) - start);
  };
  const auto quit = [&] {
    EXPECT_TRUE(enter(")OFF"));
    EXPECT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
    return read_text(tmp.path() + "/dump.txt");
  };
  ASSERT_TRUE(enter(line("P1")));
  ASSERT_TRUE(caught_up());
  // File › Print (second from the menu's end), its third item.
  ASSERT_TRUE(activate(xid) && open_menu(xid, 15, bar / 2, env));
  ASSERT_EQ(run({"xdotool", "key", "--delay", "150", "Up", "Up", "Right", "Down", "Down", "Return"}, env, kWait), 0);
  const std::string dialog = wait_window_named("^Page Setup$", env, true);
  ASSERT_FALSE(dialog.empty()) << "Page Setup did not open";
  // Orientation (its mnemonic), Landscape below Portrait, Apply.
  ASSERT_EQ(keys_to(dialog, {"alt+o", "Down"}, env), 0);
  ASSERT_EQ(keys_to(dialog, {"alt+a"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Page Setup$", env, true).empty(); }));
  ASSERT_TRUE(enter(line("P2")));
  const std::string first = quit();
  const std::string portrait = answer(first, "P1"), landscape = answer(first, "P2");
  EXPECT_NE(portrait, "?") << first;
  EXPECT_NE(landscape, "?") << first;
  EXPECT_NE(landscape, portrait) << first;
  EXPECT_TRUE(std::filesystem::exists(tmp.path() + "/config/zolt/Page settings"));
  restart();
  ASSERT_TRUE(enter(line("P1")));
  const std::string again = quit();
  EXPECT_EQ(answer(again, "P1"), landscape) << again;
}

// Options › Preferences, Window sheet: each of the four sample windows
// opens, is moved, and closes by its close box; opened again it is where it
// closed, and closes by a key (Escape, Return, Ctrl+W, Alt+F4). The
// dialog's OK then keeps the session's default place, and Ctrl+Q ends zolt.
TEST_F(XvfbDesktopWindows, EachSampleWindowClosesByItsCloseBoxAndByTheKeyboard) {
  const std::string dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open";
  // The Window sheet's tab, then its four buttons (in the dialog's layout).
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", dialog, "220", "18", "click", "1"}, env, kWait), 0);
  const int buttons[4] = {89, 119, 149, 179};
  const char* keys[4] = {"Escape", "Return", "ctrl+w", "alt+F4"};
  Geometry sessionSample;
  for (int i = 0; i < 4; ++i) {
    auto open_sample = [&]() -> std::string {
      if (run({"xdotool", "mousemove", "--window", dialog, "113", std::to_string(buttons[i]), "click", "1"}, env,
              kWait) != 0)
        return {};
      return wait_window_named("^Sample APL", env, true);
    };
    std::string sample = open_sample();
    ASSERT_FALSE(sample.empty()) << "sample " << i << " did not open";
    const int x = 100 + 40 * i, y = 120 + 30 * i, w = 600 - 20 * i, h = 420 - 10 * i;
    ASSERT_EQ(run({"xdotool", "windowmove", "--sync", sample, std::to_string(x), std::to_string(y)}, env, kWait), 0);
    ASSERT_EQ(run({"xdotool", "windowsize", "--sync", sample, std::to_string(w), std::to_string(h)}, env, kWait), 0);
    const Geometry moved = placed(sample);
    ASSERT_TRUE(click_close_box(sample));
    EXPECT_TRUE(wait_until([&] { return window_named("^Sample APL", env, true).empty(); }))
        << "sample " << i << " did not close by its close box";
    sample = open_sample();
    ASSERT_FALSE(sample.empty()) << "sample " << i << " did not open again";
    const Geometry again = placed(sample);
    EXPECT_EQ(again, moved) << "sample " << i;
    if (i == 0) sessionSample = again;
    ASSERT_EQ(keys_to(sample, {keys[i]}, env), 0);
    EXPECT_TRUE(wait_until([&] { return window_named("^Sample APL", env, true).empty(); }))
        << "sample " << i << " did not close by " << keys[i];
  }
  ASSERT_EQ(keys_to(dialog, {"Return"}, env), 0);  // OK
  ASSERT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }))
      << "OK did not end the dialog";
  const std::string file = tmp.path() + "/config/zolt/ZOLT Preferences";
  EXPECT_TRUE(wait_until([&] {
    return read_text(file).find("*session_win_default_x: " + std::to_string(sessionSample.x - sessionSample.left)) !=
           std::string::npos;
  })) << read_text(file);
  ASSERT_EQ(keys_to(xid, {"ctrl+q"}, env), 0);
  EXPECT_TRUE(wait_until([&] { return !zolt->running(); })) << "Ctrl+Q did not end zolt";
}

// The session moved and resized and an editor moved, Ctrl+Q: started
// again, zolt shows the session where it was, as large as it was, and the
// editor opens where it was; the desktop file keeps them. With the session
// at the screen's top left, an editor that would open over its title and
// menu bar opens below them.
TEST_F(XvfbDesktopWindows, WindowsOpenWhereTheyWereAndToolsOffTheSessionsMenuBar) {
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", xid, "60", "80"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "windowsize", "--sync", xid, "820", "560"}, env, kWait), 0);
  ASSERT_TRUE(enter(")EDIT F"));
  const std::string editor = wait_window_named("^Edit CLEAR WS:F$", env, true);
  ASSERT_FALSE(editor.empty()) << ")EDIT F did not open an editor";
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", editor, "950", "300"}, env, kWait), 0);
  const Geometry session = placed(xid), edited = placed(editor);
  ASSERT_TRUE(session_in_front_after(editor));
  ASSERT_EQ(keys_to(xid, {"ctrl+q"}, env), 0);
  // (A question, were there work at stake, is answered OK.)
  ASSERT_TRUE(wait_until([&] {
    if (const std::string box = window_named("^ZOLT Warning", env, true); !box.empty())
      keys_to(box, {"Tab", "Return"}, env);
    return !zolt->running();
  })) << "Ctrl+Q did not end zolt";
  restart();
  EXPECT_EQ(placed(xid), session);
  EXPECT_GT(read_text(tmp.path() + "/config/zolt/ZOLT Desktop Preferences").size(), 0u);
  ASSERT_TRUE(enter(")EDIT F"));
  const std::string again = wait_window_named("^Edit CLEAR WS:F$", env, true);
  ASSERT_FALSE(again.empty()) << ")EDIT F did not open an editor again";
  EXPECT_EQ(placed(again), edited);

  // The session at the top left; G's editor, at its default place there,
  // opens below the session's menu bar.
  ASSERT_TRUE(session_in_front_after(again));
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", xid, "0", "0"}, env, kWait), 0);
  const Geometry top = placed(xid);
  ASSERT_TRUE(enter(")EDIT G"));
  const std::string g = wait_window_named("^Edit CLEAR WS:G$", env, true);
  ASSERT_FALSE(g.empty()) << ")EDIT G did not open an editor";
  const Geometry gPlace = placed(g);
  // The session's content (below its menu bar) starts `bar` below its
  // frame's top; G's frame starts there or lower.
  EXPECT_GE(gPlace.y - gPlace.top, top.y - top.top + bar) << gPlace << " session " << top;
}

// Options › Preferences, Window sheet: the session sample moved, resized
// and closed, OK; File › New Session then opens the second session there,
// as large as the sample was, the first staying where it was.
TEST_F(XvfbDesktopWindows, ANewSessionOpensWhereTheSessionSampleWasLeft) {
  const Geometry first = placed(xid);
  const std::string dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open";
  // The Window sheet's tab, then its "Session window…" button.
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", dialog, "220", "18", "click", "1"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", dialog, "113", "89", "click", "1"}, env, kWait), 0);
  const std::string sample = wait_window_named("^Sample APL", env, true);
  ASSERT_FALSE(sample.empty()) << "the session sample did not open";
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", sample, "700", "330"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "windowsize", "--sync", sample, "640", "420"}, env, kWait), 0);
  const Geometry there = placed(sample);
  ASSERT_EQ(keys_to(sample, {"Escape"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Sample APL", env, true).empty(); }));
  ASSERT_EQ(keys_to(dialog, {"Return"}, env), 0);  // OK
  ASSERT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }));
  // File › New Session, the menu's first item.
  ASSERT_TRUE(activate(xid) && open_menu(xid, 15, bar / 2, env));
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Down", "Return"}, env, kWait), 0);
  const std::string second = wait_window_named("^ZOLT Session 2", env, true);
  ASSERT_FALSE(second.empty()) << "New Session did not open a session";
  EXPECT_EQ(placed(second), there);
  EXPECT_EQ(placed(xid), first);
}

// With the session where each of them would open over its title and menu
// bar, every tool window and dialog opened from its menus opens below
// them: the workspace explorer, the help search, Find and Replace, a watch
// window, Display Variable and the Preferences.
TEST_F(XvfbDesktopWindows, ToolWindowsAndDialogsOpenOffTheSessionsMenuBar) {
  ASSERT_TRUE(enter("V\u21901 2 3"));
  ASSERT_TRUE(caught_up());
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", xid, "150", "90"}, env, kWait), 0);
  const Geometry session = placed(xid);
  // Where the session's content begins, below its menu bar (`bar` below
  // its frame's top, as in the test above).
  const int barBottom = session.y - session.top + bar;
  struct Tool {
    const char* what;
    int menu;                        // the menu's title (x in the bar); 0: a key to the session
    std::vector<std::string> keys;   // in the menu, or to the session
    const char* title;               // the window's title
    std::vector<std::string> close;  // keys that close it
  };
  const Tool tools[] = {
      {"Options › Workspace Explorer", 110, {"Down", "Return"}, "^WS Explorer", {"ctrl+w"}},
      {"Help › Search for Help On…", 295, {"Down", "Down", "Return"}, "^Search Help$", {"Escape"}},
      {"Edit › Find and Replace…", 0, {"ctrl+f"}, "^Find and Replace$", {"Escape"}},
      {"Debug › Watch…", 175, {"Up", "Return"}, "^Watch", {"ctrl+w"}},
      {"Edit › Display Variable…", 50, {"Up", "Up", "Return"}, "^Display Variable$", {"Escape"}},
      {"Options › Preferences…", 110, {"Up", "Return"}, "^Preferences$", {"Escape"}},
  };
  for (const Tool& tool : tools) {
    ASSERT_TRUE(activate(xid) && wait_until([&] { return active() == xid; })) << tool.what;
    if (tool.menu) {
      ASSERT_TRUE(open_menu(xid, tool.menu, bar / 2, env)) << tool.what;
      std::vector<std::string> cmd = {"xdotool", "key", "--delay", "100"};
      cmd.insert(cmd.end(), tool.keys.begin(), tool.keys.end());
      ASSERT_EQ(run(cmd, env, kWait), 0) << tool.what;
    } else {
      ASSERT_EQ(keys_to(xid, tool.keys, env), 0) << tool.what;
    }
    const std::string window = wait_window_named(tool.title, env, true);
    ASSERT_FALSE(window.empty()) << tool.what << " did not open";
    const Geometry g = placed(window);
    const bool across = g.x - g.left < session.x + session.width + session.right &&
                        g.x + g.width + g.right > session.x - session.left;
    EXPECT_TRUE(across) << tool.what << " at " << g << ": not where it would cover the session's bars";
    EXPECT_GE(g.y - g.top, barBottom) << tool.what << " at " << g << ", the session at " << session;
    ASSERT_EQ(keys_to(window, tool.close, env), 0) << tool.what;
    ASSERT_TRUE(wait_until([&] { return window_named(tool.title, env, true).empty(); }))
        << tool.what << " did not close";
  }
}

// A quick chart's File › Save As… and File › Print…, with the session
// where the chart window opens close below its bars: each dialog, centred
// over the chart window, opens below the session's title and menu bar.
TEST_F(XvfbDesktopWindows, AChartWindowsDialogsOpenOffTheSessionsMenuBar) {
  ASSERT_TRUE(enter("M\u21903 20\u23741 5 2 8 3 9"));
  ASSERT_TRUE(caught_up());
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", xid, "150", "90"}, env, kWait), 0);
  const Geometry session = placed(xid);
  const int barBottom = session.y - session.top + bar;
  ASSERT_TRUE(enter("\u2395CHART M"));
  const std::string chart = wait_window_named("^Chart ", env, true);
  ASSERT_FALSE(chart.empty()) << "the chart window did not open";
  const Geometry window = placed(chart);
  struct Dialog {
    const char* what;
    std::vector<std::string> keys;  // in the chart's File menu
  };
  const Dialog dialogs[] = {
      {"File › Save As…", {"Down", "Return"}},
      {"File › Print…", {"Down", "Down", "Down", "Return"}},
  };
  for (const Dialog& d : dialogs) {
    ASSERT_TRUE(activate(chart) && wait_until([&] { return active() == chart; })) << d.what;
    ASSERT_TRUE(open_menu(chart, 15, bar / 2, env)) << d.what;
    std::vector<std::string> cmd = {"xdotool", "key", "--delay", "150"};
    cmd.insert(cmd.end(), d.keys.begin(), d.keys.end());
    ASSERT_EQ(run(cmd, env, kWait), 0) << d.what;
    // The dialog takes the keyboard as it opens (the chooser has no title).
    std::string dialog;
    wait_until([&] { return (dialog = active()) != chart && !dialog.empty() && viewable(dialog, env); });
    ASSERT_NE(dialog, chart) << d.what << " did not open";
    const Geometry g = placed(dialog);
    const bool across = g.x - g.left < session.x + session.width + session.right &&
                        g.x + g.width + g.right > session.x - session.left;
    EXPECT_TRUE(across) << d.what << " at " << g << ": not where it would cover the session's bars";
    EXPECT_GE(g.y - g.top, barBottom) << d.what << " at " << g << ", the session at " << session
                                      << ", the chart window at " << window;
    ASSERT_EQ(keys_to(dialog, {"Escape"}, env), 0) << d.what;
    ASSERT_TRUE(wait_until([&] { return !viewable(dialog, env); })) << d.what << " did not close";
  }
}

}  // namespace
