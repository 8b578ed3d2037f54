// End to end on a real X server: zolt starts under Xvfb, shows its session
// window with the banner, whose content must show the same pixels as the
// off-screen rendering of the same window, and quits from its File menu
// with status 0; the test dump holds the banner. Lines typed with xdotool
// (APL characters through Alt) run, and Ctrl-C interrupts an endless loop;
// a function typed in the editor is fixed as its window closes and runs;
// a function stopped by ⎕STOP opens the debugger, which steps and runs it;
// a watch window follows a local of a function through its stops; a ⎕WI
// form is listed in the Window menu and brought forward from it.
// Skipped only when Xvfb cannot start; in CI (CI set) that is a failure
// instead.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbZolt, TheSessionWindowShowsTheBannerAndQuitsFromItsMenu) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  const std::vector<std::string> home = private_home(tmp.path());
  std::vector<std::string> env = server.env();
  env.insert(env.end(), home.begin(), home.end());

  // The session window as the off-screen host draws it.
  std::vector<std::string> offEnv = home;
  offEnv.push_back("ASAN_OPTIONS=detect_leaks=0");
  offEnv.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/off");
  ASSERT_EQ(run({ZOLT_APP, "-offscreen"}, offEnv, kWait), 0);
  auto want = read_ppm(tmp.path() + "/off.ppm");
  ASSERT_TRUE(want);

  env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
  env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
  Child zolt({ZOLT_APP}, env, false);
  ASSERT_TRUE(zolt.started());
  // The window's id and the height of its menu bar, once it shows the session.
  int bar = 0;
  const std::string xid = wait_window_id(tmp.path() + "/gui.xid", env, &bar);
  ASSERT_FALSE(xid.empty()) << "zolt did not show its session window";
  ASSERT_GT(bar, 10) << "no menu bar above the session";

  // The content, below the bar, against the off-screen picture.
  int differing = -1;
  for (Deadline by; differing != 0 && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string dump = tmp.path() + "/window.xwd";
    auto got = window_picture(xid, dump, env);
    if (!got || got->width < want->width || got->height < want->height + bar) continue;
    differing = 0;
    for (int y = 0; y < want->height; ++y)
      for (int x = 0; x < want->width; ++x)
        differing += got->px[std::size_t(y + bar) * got->width + x] != want->px[std::size_t(y) * want->width + x];
  }
  EXPECT_EQ(differing, 0) << "the session window on the screen differs from the off-screen one";

  // File (the bar's first title), then its last item, Quit.
  ASSERT_TRUE(open_menu(xid, 15, bar / 2, env)) << "the File menu did not open";
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Up", "Return"}, env, kWait), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not quit";
  EXPECT_EQ(zolt.exit_status(), 0);
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("=== ZOLT Session 1: CLEAR WS\nZOLT for Linux\nType )OFF to end the session.\nWS Size = 20.0MB"),
            std::string::npos)
      << text;
}

// `zolt FILE` on the desktop types the file's lines and leaves the session
// to the user, who ends it; a file that ends the session itself ()OFF) ends
// zolt with status 0.
TEST(XvfbZolt, AFileOfLinesLeavesTheSessionOpenOnTheDesktop) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  for (const std::string& e : private_home(tmp.path())) env.push_back(e);
  env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
  const std::string mark = tmp.path() + "/mark";
  std::ofstream(tmp.path() + "/lines.apl") << "A\u21901+1\n\u2395HOST 'touch " << mark << "'\n";
  std::ofstream(tmp.path() + "/off.apl") << "1+1\n)OFF\n";

  // (No test snapshot here: one still to take keeps the session open.)
  Child zolt({ZOLT_APP, tmp.path() + "/lines.apl"}, env, false);
  ASSERT_TRUE(zolt.started());
  for (Deadline by; !std::filesystem::exists(mark) && !by.passed();)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(std::filesystem::exists(mark)) << "the file's lines did not run";
  const std::string xid = wait_window_named("^ZOLT Session 1", env, true, 60);
  ASSERT_FALSE(xid.empty()) << "the session window did not stay";
  // The user goes on where the file ended, then ends the session.
  ASSERT_EQ(type_to(xid, "A", env), 0);
  ASSERT_EQ(keys_to(xid, {"Return"}, env), 0);
  ASSERT_EQ(type_to(xid, ")OFF", env), 0);
  ASSERT_EQ(keys_to(xid, {"Return"}, env), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end at )OFF";
  EXPECT_EQ(zolt.exit_status(), 0);
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      A\n2\n      )OFF\n"), std::string::npos) << text;

  // A file whose last line is )OFF ends zolt by itself.
  Child ending({ZOLT_APP, tmp.path() + "/off.apl"}, env, false);
  ASSERT_TRUE(ending.started());
  wait_until([&] { return !ending.running(); });
  ASSERT_FALSE(ending.running()) << "a file ending with )OFF did not end zolt";
  EXPECT_EQ(ending.exit_status(), 0);
  EXPECT_NE(read_text(tmp.path() + "/dump.txt").find("      1+1\n2\n      )OFF"), std::string::npos)
      << read_text(tmp.path() + "/dump.txt");
}

// zolt started on its own X server with a home of its own; the session
// window's id once it shows.
class XvfbSession : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
    ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
    ASSERT_FALSE(tmp.path().empty());
    server = std::make_unique<Server>();
    ZOLT_XVFB_SKIP_IF(server->display().empty(), "Xvfb did not start");
    env = server->env();
    for (const std::string& e : private_home(tmp.path())) env.push_back(e);
    env.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
    env.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
    if (!first_command.empty()) env.push_back("ZOLT_TEST_SNAPSHOT_COMMAND=" + first_command);
    zolt = std::make_unique<Child>(std::vector<std::string>{ZOLT_APP}, env, false);
    ASSERT_TRUE(zolt->started());
    xid = wait_window_id(tmp.path() + "/gui.xid", env);
    ASSERT_FALSE(xid.empty()) << "zolt did not show its session window";
  }
  void TearDown() override {
    zolt.reset();
    server.reset();
  }

  TempDir tmp;
  std::unique_ptr<Server> server;
  std::vector<std::string> env;
  std::unique_ptr<Child> zolt;
  // A command the session obeys when it first waits for input; xid is then
  // the window it opened.
  std::string first_command;
  std::string xid;

  int keys(const std::string& window, std::vector<std::string> args) { return keys_to(window, args, env); }
  int type(const std::string& window, const std::string& text) { return type_to(window, text, env); }
  std::string window_named(const std::string& pattern, bool visible = false) {
    return zolt::xvfb::window_named(pattern, env, visible);
  }
};

// zolt whose session opens a watch window first (Debug › Watch…); xid is
// the watch window's.
class XvfbWatchSession : public XvfbSession {
 protected:
  XvfbWatchSession() { first_command = "14105"; }
};

TEST_F(XvfbSession, TypedLinesRunAndControlCInterruptsALoop) {
  Child& zolt = *this->zolt;
  auto keys = [&](std::vector<std::string> args) {
    std::vector<std::string> cmd = {"xdotool", "key", "--window", xid, "--delay", "40"};
    cmd.insert(cmd.end(), args.begin(), args.end());
    return run(cmd, env, kWait);
  };
  auto type = [&](const std::string& text) { return run({"xdotool", "type", "--window", xid, "--delay", "40", text}, env, kWait); };
  // ⍳ is Alt-i and ⋄ Alt-` on the standard APL keyboard. Keys that come
  // while the task is busy wait for its next input request.
  ASSERT_EQ(keys({"alt+i", "5", "Return"}), 0);
  ASSERT_EQ(type(")WSID"), 0);
  ASSERT_EQ(keys({"Return"}), 0);
  // A workspace saved in the documents folder marks the end of the lines
  // before the loop: Ctrl-C is pressed only once it is there, so that it
  // cannot stop a line still running behind the typed-ahead keys.
  ASSERT_EQ(type(")SAVE MARK"), 0);
  ASSERT_EQ(keys({"Return"}), 0);
  ASSERT_EQ(type(":While 1 "), 0);
  ASSERT_EQ(keys({"alt+grave"}), 0);
  ASSERT_EQ(type(" :EndWhile"), 0);
  ASSERT_EQ(keys({"Return"}), 0);
  // )OFF waits, typed ahead, until Ctrl-C has stopped the loop; Ctrl-C is
  // pressed until the program has ended (one that comes before the loop
  // runs finds the task waiting and does nothing).
  ASSERT_EQ(type(")OFF"), 0);
  ASSERT_EQ(keys({"Return"}), 0);
  auto saved = [&] {
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(tmp.path() + "/docs", ec))
      if (f.path().filename().string().rfind("MARK", 0) == 0) return true;
    return false;
  };
  for (Deadline by; !saved() && zolt.running() && !by.passed();) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(saved()) << "the workspace MARK was not saved";
  for (Deadline by; zolt.running() && !by.passed();) {
    keys({"ctrl+c"});
    for (int j = 0; j < 20 && zolt.running(); ++j) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  EXPECT_EQ(zolt.exit_status(), 0);
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      ⍳5\n1 2 3 4 5\n      )WSID\nCLEAR WS\n      )SAVE MARK\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      :While 1 ⋄ :EndWhile\nINTERRUPT\n"), std::string::npos) << text;
}


// The desktop's APL layout beside US, its keys typed with xdotool: a
// character outside the set (⍬) is refused and named in the status line,
// which keeps naming it while the line is typed on and shows the keyboard
// again once the line is entered; the rest of the line runs; the layout's
// ∧ is the set's and.
TEST_F(XvfbSession, TheAPLLayoutsCharactersOutsideTheSetAreRefusedAndNamed) {
  Child& zolt = *this->zolt;
  ASSERT_TRUE(have_program("setxkbmap")) << "setxkbmap is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  int bar = 0;
  ASSERT_FALSE(wait_window_id(tmp.path() + "/gui.xid", env, &bar).empty());
  ASSERT_EQ(run({"setxkbmap", "-layout", "us,apl"}, env, kWait), 0);
  // The status line: the content's last 16 rows, below the pane.
  auto status_line = [&]() -> std::optional<std::vector<uint32_t>> {
    auto got = window_picture(xid, tmp.path() + "/status.xwd", env);
    if (!got || got->width < 560 || got->height < bar + 360) return std::nullopt;
    std::vector<uint32_t> px;
    for (int y = bar + 344; y < bar + 360; ++y)
      for (int x = 0; x < 560; ++x) px.push_back(got->px[std::size_t(y) * got->width + x]);
    return px;
  };
  std::optional<std::vector<uint32_t>> keyboard;
  ASSERT_TRUE(wait_until([&] { return (keyboard = status_line()).has_value(); })) << "no picture of the window";
  auto names_a_character = [&] {
    auto now = status_line();
    return now && *now != *keyboard;
  };
  ASSERT_EQ(type(xid, "\u2374'a\u236C"), 0);
  EXPECT_TRUE(wait_until(names_a_character)) << "the refused character was not named";
  ASSERT_EQ(type(xid, "b'"), 0);
  // A line that makes a file once the task has run the lines before it.
  auto caught_up = [&](const std::string& name) {
    const std::string mark = tmp.path() + "/" + name;
    if (keys(xid, {"Return"}) != 0 || keys(xid, {"alt+l"}) != 0 || type(xid, "HOST 'touch " + mark + "'") != 0 ||
        keys(xid, {"Return"}) != 0)
      return false;
    return wait_until([&] { return std::filesystem::exists(mark); });
  };
  // Still named: the keys after it were typed on the same line.
  EXPECT_TRUE(names_a_character()) << "the name went with the next key";
  ASSERT_TRUE(caught_up("mark1")) << "the line did not run";
  EXPECT_TRUE(wait_until([&] { return !names_a_character(); })) << "the keyboard did not show again";
  ASSERT_EQ(type(xid, "1\u22270"), 0);
  ASSERT_TRUE(caught_up("mark2")) << "the line with \u2227 did not run";
  ASSERT_EQ(run({"setxkbmap", "-layout", "us"}, env, kWait), 0);
  ASSERT_EQ(type(xid, ")OFF"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      \u2374'ab'\n2\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      1^0\n0\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("?"), std::string::npos) << text;
}

// A watch window opened from the session's Debug menu follows a local of a
// function that stops twice (⎕STOP): its expression appends the local's
// value to a global at every watch pass, so the window ends showing the
// values it saw, 1 at the first stop and 2 at the second.
TEST_F(XvfbWatchSession, AWatchWindowFollowsALocalThroughStops) {
  Child& zolt = *this->zolt;
  const std::string watch = xid;
  // The session window, behind the watch window.
  std::string session;
  for (Deadline by; session.empty() && !by.passed();) {
    session = window_named("^ZOLT Session 1");
    if (session.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(session.empty()) << "no session window";
  auto exists = [&](const std::string& name) { return std::filesystem::exists(tmp.path() + "/" + name); };
  // A file made by the task marks that it has run the lines before it.
  auto mark = [&](const std::string& name) {
    if (keys(session, {"alt+l"}) != 0) return false;  // ⎕
    if (type(session, "HOST 'touch " + tmp.path() + "/" + name + "'") != 0 || keys(session, {"Return"}) != 0)
      return false;
    for (Deadline by; !exists(name) && !by.passed();) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return exists(name);
  };
  // H←H,I ⋄ H typed into the expression field and taken with Return (until
  // F stops, I has no value and the pass shows the error).
  ASSERT_EQ(type(watch, "H"), 0);
  ASSERT_EQ(keys(watch, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(watch, "H,I "), 0);
  ASSERT_EQ(keys(watch, {"alt+grave"}), 0);  // ⋄
  ASSERT_EQ(type(watch, " H"), 0);
  ASSERT_EQ(keys(watch, {"Return"}), 0);
  std::string title;
  for (Deadline by; title.empty() && !by.passed();) {
    if (!window_named("^Watch window \\(Expression\\)").empty()) title = "taken";
    if (title.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(title.empty()) << "the watch window did not take its expression";
  // H←⍳0, then F;I with lines I←1, I←2, I←3 and stops on lines 2 and 3.
  ASSERT_EQ(type(session, "H"), 0);
  ASSERT_EQ(keys(session, {"alt+bracketleft", "alt+i"}), 0);  // ← ⍳
  ASSERT_EQ(type(session, "0"), 0);
  ASSERT_EQ(keys(session, {"Return", "alt+l"}), 0);
  ASSERT_EQ(type(session, "FX 4 5"), 0);
  ASSERT_EQ(keys(session, {"alt+r"}), 0);  // ⍴
  ASSERT_EQ(type(session, "'F;I  I"), 0);
  for (const char* value : {"1  I", "2  I", "3  '"}) {
    ASSERT_EQ(keys(session, {"alt+bracketleft"}), 0);
    ASSERT_EQ(type(session, value), 0);
  }
  ASSERT_EQ(keys(session, {"Return"}), 0);
  ASSERT_EQ(type(session, "2 3 "), 0);
  ASSERT_EQ(keys(session, {"alt+l"}), 0);
  ASSERT_EQ(type(session, "STOP 'F'"), 0);
  ASSERT_EQ(keys(session, {"Return"}), 0);
  // Each stop asks what to do (no debugger is open): Cancel stops the
  // function the ordinary way, at the session's prompt.
  auto cancel_stopped_dialog = [&] {
    std::string dialog;
    for (Deadline by; dialog.empty() && !by.passed();) {
      dialog = window_named("^Function Stopped");
      if (dialog.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return !dialog.empty() && keys(dialog, {"Escape"}) == 0;
  };
  ASSERT_TRUE(mark("defined"));
  ASSERT_EQ(type(session, "F"), 0);
  ASSERT_EQ(keys(session, {"Return"}), 0);
  ASSERT_TRUE(cancel_stopped_dialog()) << "no stopped dialog";
  ASSERT_TRUE(mark("stopped1")) << "the task did not come back from F";
  // Resumed: line 2 runs, the function stops at line 3.
  ASSERT_EQ(keys(session, {"alt+bracketright", "alt+l"}), 0);  // → ⎕
  ASSERT_EQ(type(session, "LC"), 0);
  ASSERT_EQ(keys(session, {"Return"}), 0);
  ASSERT_TRUE(cancel_stopped_dialog()) << "no stopped dialog at the second stop";
  ASSERT_TRUE(mark("stopped2"));
  ASSERT_EQ(type(session, ")OFF"), 0);
  ASSERT_EQ(keys(session, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  EXPECT_EQ(zolt.exit_status(), 0);
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      F\nF[2]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nF[3]\n"), std::string::npos) << text;
  // The watch window's text: the values seen, one per watch pass, 1 first
  // and 2 last.
  const size_t at = text.find("=== Watch window (Expression)\n");
  ASSERT_NE(at, std::string::npos) << text;
  std::string values = text.substr(at + 30);
  values = values.substr(0, values.find('\n'));
  std::istringstream in(values);
  std::vector<int> seen;
  for (int v; in >> v;) seen.push_back(v);
  ASSERT_GE(seen.size(), 2u) << values;
  EXPECT_EQ(seen.front(), 1) << values;
  EXPECT_EQ(seen.back(), 2) << values;
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end())) << values;
}

// )EDIT F opens the editor; a function with a control structure typed there
// is indented as typed, fixed as the window closes, and runs in the session.
TEST_F(XvfbSession, AFunctionTypedInTheEditorIsFixedOnCloseAndRuns) {
  Child& zolt = *this->zolt;
  ASSERT_EQ(type(xid, ")EDIT F"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  // The editor's window, by its title.
  std::string editor;
  for (Deadline by; editor.empty() && !by.passed();) {
    Child search({"xdotool", "search", "--name", "^Edit "}, env, true);
    if (auto line = search.wait_line("", kWait); line && !line->empty()) editor = *line;
    if (editor.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(editor.empty()) << "no editor window";
  // The header is there; the body lines are typed, :If's body indented by
  // the editor, :EndIf brought back.
  ASSERT_EQ(keys(editor, {"ctrl+a"}), 0);
  ASSERT_EQ(type(editor, "R"), 0);
  ASSERT_EQ(keys(editor, {"alt+bracketleft"}), 0);  // ←
  ASSERT_EQ(type(editor, "F X"), 0);
  ASSERT_EQ(keys(editor, {"Return"}), 0);
  ASSERT_EQ(type(editor, ":If X>0"), 0);
  ASSERT_EQ(keys(editor, {"Return"}), 0);
  ASSERT_EQ(type(editor, "R"), 0);
  ASSERT_EQ(keys(editor, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(editor, "'positive'"), 0);
  ASSERT_EQ(keys(editor, {"Return"}), 0);
  ASSERT_EQ(type(editor, ":Else"), 0);
  ASSERT_EQ(keys(editor, {"Return"}), 0);
  ASSERT_EQ(type(editor, "R"), 0);
  ASSERT_EQ(keys(editor, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(editor, "'not'"), 0);
  ASSERT_EQ(keys(editor, {"Return"}), 0);
  ASSERT_EQ(type(editor, ":EndIf"), 0);
  // Closed: asked whether to fix, the default answer fixes.
  ASSERT_EQ(keys(editor, {"ctrl+w"}), 0);
  bool closed = false;
  for (Deadline by; !closed && !by.passed();) {
    if (const std::string box = window_named("^ZOLT Warning"); !box.empty()) keys(box, {"Return"});
    closed = window_named("^Edit ").empty();
    if (!closed) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(closed) << "the editor did not close";
  ASSERT_EQ(type(xid, "F 5"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  ASSERT_EQ(keys(xid, {"alt+l"}), 0);  // ⎕
  ASSERT_EQ(type(xid, "CR 'F'"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  ASSERT_EQ(type(xid, ")OFF"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      F 5\npositive\n"), std::string::npos) << text;
  // As fixed: the bodies indented by the editor, :Else and :EndIf brought back.
  EXPECT_NE(text.find("\n:If X>0\n  R←'positive'\n:Else\n  R←'not'\n:EndIf\n"), std::string::npos) << text;
}

// A function with ⎕STOP on line 2, started from the session, stops there:
// the stopped dialog's default opens the debugger at line 2; two steps move
// the execution mark (the green arrow in the gutter) down a line each; Run
// finishes and the session shows the result.
TEST_F(XvfbSession, TheDebuggerStepsAndRunsAStoppedFunction) {
  Child& zolt = *this->zolt;
  int bar = 0;
  {
    std::ifstream f(tmp.path() + "/gui.xid");
    std::string id;
    f >> id >> bar;
  }
  // ⎕FX 'R←F X' 'A←X+1' 'B←A+A' 'C←B+1' 'R←C+A' (⎕ is Alt-l, ← Alt-[).
  ASSERT_EQ(keys(xid, {"alt+l"}), 0);
  ASSERT_EQ(type(xid, "FX 'R"), 0);
  for (const char* part : {"F X' 'A", "X+1' 'B", "A+A' 'C", "B+1' 'R"}) {
    ASSERT_EQ(keys(xid, {"alt+bracketleft"}), 0);
    ASSERT_EQ(type(xid, part), 0);
  }
  ASSERT_EQ(keys(xid, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(xid, "C+A'"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  ASSERT_EQ(type(xid, "2 "), 0);
  ASSERT_EQ(keys(xid, {"alt+l"}), 0);
  ASSERT_EQ(type(xid, "STOP 'F'"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  ASSERT_EQ(type(xid, "F 5"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  // The stopped dialog; its default button opens the debugger.
  std::string dialog;
  for (Deadline by; dialog.empty() && !by.passed();) {
    dialog = window_named("^Function Stopped");
    if (dialog.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(dialog.empty()) << "no stopped dialog";
  ASSERT_EQ(keys(dialog, {"Return"}), 0);
  std::string debugger;
  for (Deadline by; debugger.empty() && !by.passed();) {
    debugger = window_named("^Debug ");
    if (debugger.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(debugger.empty()) << "no debugger window";
  // The mark's height: the middle row of the gutter's green arrow (-1 when
  // it does not show).
  auto mark_row = [&]() {
    const std::string shot = tmp.path() + "/debugger.xwd";
    auto im = window_picture(debugger, shot, env);
    if (!im) return -1;
    int first = -1, last = -1;
    for (int y = 0; y < im->height; ++y)
      for (int x = 0; x < std::min(im->width, 80); ++x)
        if (im->px[std::size_t(y) * im->width + x] == 0x00A000) {
          if (first < 0) first = y;
          last = y;
        }
    return first < 0 ? -1 : (first + last) / 2;
  };
  auto mark_moves_from = [&](int from) {
    int now = from;
    for (Deadline by; (now == from || now < 0) && !by.passed();) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      now = mark_row();
    }
    return now;
  };
  const int line2 = mark_moves_from(-1);
  ASSERT_GT(line2, 0) << "no execution mark";
  // Step (the second button of the row below the menu bar), twice.
  auto click = [&](int x, int y) {
    return run({"xdotool", "mousemove", "--window", debugger, std::to_string(x), std::to_string(bar + y), "click", "1"},
               env, kWait);
  };
  ASSERT_EQ(click(102, 16), 0);
  const int line3 = mark_moves_from(line2);
  ASSERT_GT(line3, line2) << "the first step did not move the mark down";
  ASSERT_EQ(click(102, 16), 0);
  const int line4 = mark_moves_from(line3);
  ASSERT_GT(line4, line3) << "the second step did not move the mark down";
  EXPECT_EQ(line4 - line3, line3 - line2) << "the steps moved the mark by different heights";
  // Run (the first button): the function ends; the mark goes.
  ASSERT_EQ(click(38, 16), 0);
  int gone = line4;
  for (Deadline by; gone >= 0 && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    gone = mark_row();
  }
  EXPECT_EQ(gone, -1) << "the mark stayed after Run";
  ASSERT_EQ(type(xid, ")OFF"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      F 5\n19\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("F[2]"), std::string::npos) << text;  // the stop is not reported in the session
  EXPECT_NE(text.find("=== Debug CLEAR WS"), std::string::npos) << text;
}

// CPU time (user and system) the process has used, in clock ticks.
long cpu_ticks(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  long utime = 0, stime = 0;
  // After the name: state, then fields 4 to 13, then utime and stime.
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stol(field);
    if (i == 15) stime = std::stol(field);
  }
  return utime + stime;
}

// While the stopped dialog of an error waits for an answer, zolt waits for
// events: over two seconds it uses little of a processor (a loop that polled
// would use all of it). Escape then cancels the dialog; the error is in the
// session.
TEST_F(XvfbSession, AModalDialogWaitsForEventsWithoutSpinning) {
  Child& zolt = *this->zolt;
  // ⎕FX 'F' 'I←0' ':While I<300000' 'I←I+1' ':EndWhile' '1÷0' (⎕ is
  // Alt-l, ← Alt-[, ÷ Alt-=), then F: the task is busy for a while before
  // the error, as the dialog comes up.
  ASSERT_EQ(keys(xid, {"alt+l"}), 0);
  ASSERT_EQ(type(xid, "FX 'F' 'I"), 0);
  ASSERT_EQ(keys(xid, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(xid, "0' ':While I<300000' 'I"), 0);
  ASSERT_EQ(keys(xid, {"alt+bracketleft"}), 0);
  ASSERT_EQ(type(xid, "I+1' ':EndWhile' '1"), 0);
  ASSERT_EQ(keys(xid, {"alt+equal"}), 0);
  ASSERT_EQ(type(xid, "0'"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  ASSERT_EQ(type(xid, "F"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  std::string dialog;
  for (Deadline by; dialog.empty() && !by.passed();) {
    dialog = window_named("^Function Stopped");
    if (dialog.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_FALSE(dialog.empty()) << "no stopped dialog";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const long hz = sysconf(_SC_CLK_TCK);
  const long before = cpu_ticks(zolt.pid());
  const auto start = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const long used = cpu_ticks(zolt.pid()) - before;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GE(before, 0);
  EXPECT_LT(double(used) / double(hz), wall / 4) << "zolt kept a processor busy while the dialog was up";
  ASSERT_EQ(keys(dialog, {"Escape"}), 0);
  ASSERT_EQ(type(xid, ")OFF"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      F\nDOMAIN ERROR\nF[5] 1÷0\n"), std::string::npos) << text;
}

// A form made with ⎕WI is listed in the session's Window menu after the
// session and is brought forward (given the focus) from there.
TEST_F(XvfbSession, AWindowInterfaceFormIsListedInTheWindowMenuAndActivatedFromIt) {
  Child& zolt = *this->zolt;
  int bar = 0;
  {
    std::ifstream f(tmp.path() + "/gui.xid");
    std::string id;
    f >> id >> bar;
  }
  // 'LF' ⎕WI 'New' 'Form' ('caption' 'Listed form') (⎕ is Alt-l).
  ASSERT_EQ(type(xid, "'LF' "), 0);
  ASSERT_EQ(keys(xid, {"alt+l"}), 0);
  ASSERT_EQ(type(xid, "WI 'New' 'Form' ('caption' 'Listed form') ('size' (80 160))"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  // Keys go on into the session until the form shows, so that the form
  // waits for a pause in the typing before it asks for the keyboard; the
  // session is then given the keyboard (below) before that pause ends, and
  // the desktop refuses the form's later, older request. The form must not
  // then take itself for the active window (the Window menu's choice went
  // to it, and the session's Return was used up).
  std::string form;
  for (Deadline by; form.empty() && !by.passed();) {
    form = window_named("^Listed form$");
    if (form.empty()) {
      ASSERT_EQ(keys(xid, {"Right"}), 0);
    }
  }
  ASSERT_FALSE(form.empty()) << "the form did not show";
  // The name of the window that has the focus.
  auto focused = [&] {
    Child name({"xdotool", "getwindowfocus", "getwindowname"}, env, true);
    auto line = name.wait_line("", kWait);
    return line ? *line : std::string();
  };
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
  ASSERT_EQ(focused().rfind("ZOLT Session 1", 0), 0u) << focused();
  // A pause in the typing, in which the form's wait ends and its request
  // for the keyboard is refused (on a loaded machine the wait may end only
  // later, in the menu below, which the steps below pass as well).
  std::this_thread::sleep_for(std::chrono::seconds(2));
  // Window is the bar's fifth title, two to the left of File (the first)
  // round the bar; its last item is the last window listed. Chosen again,
  // the menus closed first, while the form has not come forward (keys that
  // come while a menu is still opening on a loaded machine go astray).
  std::string now;
  for (Deadline by; now != "Listed form" && !by.passed();) {
    for (int i = 0; i < 3 && menu_open(env); ++i) run({"xdotool", "key", "Escape"}, env, kWait);
    wait_until([&] { return !menu_open(env); });
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
    ASSERT_TRUE(open_menu(xid, 15, bar / 2, env)) << "the File menu did not open";
    ASSERT_EQ(run({"xdotool", "key", "--delay", "150", "Left", "Left", "Up", "Return"}, env, kWait), 0);
    // (A retry interval, not the bound.)
    wait_until([&] { return (now = focused()) == "Listed form"; }, 10);
  }
  EXPECT_EQ(now, "Listed form") << "the form was not brought forward from the Window menu";
  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
  ASSERT_EQ(type(xid, ")OFF"), 0);
  ASSERT_EQ(keys(xid, {"Return"}), 0);
  wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "zolt did not end";
}

}  // namespace
