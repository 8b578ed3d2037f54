// A user's walk through zolt on a real X server: start, lines typed with the
// desktop's US and German layouts and its APL layout, APL keys with Alt by
// their place, Home and End on the input line, Escape and recall, big
// output and the wheel over it, Save As through the save dialog, Quit with
// unsaved work answered with Return, lines typed on without waiting through
// an error that opens the debugger and through a ⎕WI form's opening; the
// session window's content against the off-screen
// rendering of the same lines at each checkpoint, and the test dump's text
// at the end; the new window placed where the program put it.
//
// Each stage is a block of the one walk; a new stage types its keys with
// the fixture's helpers (layout, keys, type, enter; the kit's for other
// windows) and, where the window's pixels matter, calls
// CheckWindowMatchesOffscreen with every line entered so far (entered()
// keeps them). Skipped only when Xvfb cannot start; in CI (CI set) that
// is a failure instead.
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

class XvfbWalkthrough : public ::testing::Test {
 protected:
  void SetUp() override {
    ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
    ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
    ASSERT_TRUE(have_program("setxkbmap")) << "setxkbmap is not installed";
    ASSERT_FALSE(tmp.path().empty());
    server = std::make_unique<Server>();
    ZOLT_XVFB_SKIP_IF(server->display().empty(), "Xvfb did not start");
    home = private_home(tmp.path());
    env = server->env();
    env.insert(env.end(), home.begin(), home.end());
    ASSERT_TRUE(layout({"us"}));
    std::vector<std::string> guiEnv = env;
    guiEnv.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
    guiEnv.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
    zolt = std::make_unique<Child>(std::vector<std::string>{ZOLT_APP}, guiEnv, false);
    ASSERT_TRUE(zolt->started());
    xid = wait_window_id(tmp.path() + "/gui.xid", env, &bar);
    ASSERT_FALSE(xid.empty()) << "zolt did not show its session window";
  }
  void TearDown() override {
    zolt.reset();
    server.reset();
  }

  // The desktop's keyboard layout (setxkbmap's -layout), as a user switches it.
  bool layout(const std::vector<std::string>& layouts) {
    std::string list;
    for (const std::string& l : layouts) list += (list.empty() ? "" : ",") + l;
    return run({"setxkbmap", "-layout", list}, env, kWait) == 0;
  }
  // Keys (xdotool key names) and text, to the session window with focus.
  int keys(const std::vector<std::string>& args) { return keys_to(xid, args, env); }
  int type(const std::string& text) { return type_to(xid, text, env); }
  // Return, with `line` the text the session should have entered (kept for
  // the off-screen rendering).
  int enter(const std::string& line) {
    lines.push_back(line);
    return keys({"Return"});
  }
  const std::vector<std::string>& entered() const { return lines; }

  // A line that makes a file once the task has run every line before it:
  // the session has caught up when the file is there.
  bool caught_up() {
    const std::string mark = tmp.path() + "/mark" + std::to_string(++marks);
    if (keys({"alt+l"}) != 0 || type("HOST 'touch " + mark + "'") != 0) return false;
    if (enter("\u2395HOST 'touch " + mark + "'") != 0) return false;
    for (Deadline by; !std::filesystem::exists(mark) && !by.passed();)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(mark);
  }

  // The session window's content under the menu bar against the off-screen
  // rendering of a session that entered the same lines (its marks
  // included): the differing pixels, -1 when no picture could be had.
  // Waited for until they match, or with `moreThan`, until more than that
  // many pixels differ (a blinking caret is a few).
  int CheckWindowMatchesOffscreen(int moreThan = -1) {
    const std::string name = "off" + std::to_string(++checks);
    {
      std::ofstream script(tmp.path() + "/" + name + ".apl");
      for (const std::string& l : lines) script << l << "\n";
    }
    std::vector<std::string> offEnv = home;
    offEnv.push_back("ASAN_OPTIONS=detect_leaks=0");
    offEnv.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/" + name);
    if (run({ZOLT_APP, "-offscreen", tmp.path() + "/" + name + ".apl"}, offEnv, 120) != 0) return -1;
    auto want = read_ppm(tmp.path() + "/" + name + ".ppm");
    if (!want) return -1;
    int differing = -1;
    std::array<int, 4> box{};
    // Until the screen has caught up and the caret blinks as it does off
    // screen.
    auto done = [&] { return moreThan < 0 ? differing == 0 : differing > moreThan; };
    for (Deadline by; !done() && !by.passed();) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const std::string dump = tmp.path() + "/" + name + ".xwd";
      auto got = window_picture(xid, dump, env);
      if (!got || got->width < want->width || got->height < want->height + bar) continue;
      differing = 0;
      box = {want->width, want->height, -1, -1};
      for (int y = 0; y < want->height; ++y)
        for (int x = 0; x < want->width; ++x)
          if (got->px[std::size_t(y + bar) * got->width + x] != want->px[std::size_t(y) * want->width + x]) {
            ++differing;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
          }
    }
    // Where they differ, for the failure's message (the pictures stay in
    // the kept folder: offN.xwd and offN.ppm).
    if (moreThan < 0 && differing > 0)
      std::fprintf(stderr, "%s: %d pixels differ within x %d-%d, y %d-%d below the bar\n", name.c_str(), differing,
                   box[0], box[2], box[1], box[3]);
    return differing;
  }

  // Quits with )OFF; the test dump's text.
  std::string Quit() {
    if (type(")OFF") != 0 || keys({"Return"}) != 0) return {};
    wait_until([&] { return !zolt->running(); });
    EXPECT_FALSE(zolt->running()) << "zolt did not end";
    return read_text(tmp.path() + "/dump.txt");
  }

  TempDir tmp;
  std::unique_ptr<Server> server;
  std::vector<std::string> home, env;
  std::unique_ptr<Child> zolt;
  std::string xid;
  int bar = 0;

 private:
  std::vector<std::string> lines;
  int marks = 0, checks = 0;
};

TEST_F(XvfbWalkthrough, KeyboardLayoutsLineEditingRecallBigOutputSaveAsAndQuit) {
  // The new session window stands in the middle of the screen, menu bar
  // and all (the desktop places a window by its frame's corner, not its
  // content's).
  {
    int screenWidth = 0, screenHeight = 0, x = -1, y = -1, width = 0, height = 0;
    Child screen({"xdotool", "getdisplaygeometry"}, env, true);
    if (auto line = screen.wait_line("", kWait)) std::sscanf(line->c_str(), "%d %d", &screenWidth, &screenHeight);
    Child info({"xdotool", "getwindowgeometry", xid}, env, true);
    if (auto line = info.wait_line("  Position: ", kWait)) std::sscanf(line->c_str(), "  Position: %d,%d", &x, &y);
    if (auto line = info.wait_line("  Geometry: ", kWait)) std::sscanf(line->c_str(), "  Geometry: %dx%d", &width, &height);
    ASSERT_GT(screenHeight, 0);
    ASSERT_GT(height, bar);
    EXPECT_NEAR(y + height / 2, screenHeight / 2, 8) << "window at " << y << ", " << height << " high";
    EXPECT_NEAR(x + width / 2, screenWidth / 2, 8) << "window at " << x << ", " << width << " wide";
  }

  // US layout: a plain line; Home and End on the input line, the keypad's
  // (Num Lock off) as well.
  // Keys that edit a line wait for its prompt (keys typed while a line runs
  // are kept only as characters): the window showing the prompt as off
  // screen is that.
  ASSERT_EQ(type("1+2"), 0);
  ASSERT_EQ(enter("1+2"), 0);
  EXPECT_EQ(CheckWindowMatchesOffscreen(), 0) << "the first line's prompt did not come";
  ASSERT_EQ(type("+3"), 0);
  ASSERT_EQ(keys({"KP_Home"}), 0);
  ASSERT_EQ(type("4"), 0);
  ASSERT_EQ(keys({"KP_End"}), 0);
  ASSERT_EQ(type("-1"), 0);
  ASSERT_EQ(enter("4+3-1"), 0);
  // ⍳ with Alt; Escape clears a typed line and a recalled one; Ctrl-Up
  // recalls.
  ASSERT_EQ(keys({"alt+i"}), 0);
  ASSERT_EQ(type("4"), 0);
  ASSERT_EQ(enter("\u23734"), 0);
  EXPECT_EQ(CheckWindowMatchesOffscreen(), 0) << "the prompt after \u23734 did not come";
  ASSERT_EQ(type("junk"), 0);
  ASSERT_EQ(keys({"Escape", "ctrl+Up", "Escape", "ctrl+Up"}), 0);
  ASSERT_EQ(enter("\u23734"), 0);

  // German layout: Y and Z type what their caps show; Alt keeps the APL
  // keyboard by place (← on the key right of P, Ü here).
  ASSERT_TRUE(layout({"de"}));
  ASSERT_EQ(type("'zy'"), 0);
  ASSERT_EQ(enter("'zy'"), 0);
  ASSERT_EQ(type("A"), 0);
  ASSERT_EQ(keys({"alt+udiaeresis"}), 0);
  ASSERT_EQ(type("5"), 0);
  ASSERT_EQ(enter("A\u21905"), 0);
  ASSERT_EQ(type("A"), 0);
  ASSERT_EQ(enter("A"), 0);

  // The desktop's APL layout beside US: its characters are typed.
  ASSERT_TRUE(layout({"us", "apl"}));
  ASSERT_EQ(type("\u2374'abc'"), 0);
  ASSERT_EQ(enter("\u2374'abc'"), 0);
  ASSERT_TRUE(layout({"us"}));
  ASSERT_TRUE(caught_up()) << "the session did not run the typed lines";
  EXPECT_EQ(CheckWindowMatchesOffscreen(), 0) << "the session window differs from the off-screen one";

  // A menu opened and closed leaves the session's text drawn.
  ASSERT_TRUE(open_menu(xid, 15, bar / 2, env)) << "the File menu did not open";
  ASSERT_EQ(run({"xdotool", "key", "Escape"}, env, kWait), 0);
  ASSERT_TRUE(wait_until([&] { return !menu_open(env); })) << "the menu stayed open";
  EXPECT_EQ(CheckWindowMatchesOffscreen(), 0) << "after a menu the session window differs from the off-screen one";

  // Big output (60,000 characters, within the session's length): the view
  // ends at the prompt, as off screen.
  ASSERT_EQ(keys({"alt+i"}), 0);
  ASSERT_EQ(type("12000"), 0);
  ASSERT_EQ(enter("\u237312000"), 0);
  ASSERT_TRUE(caught_up()) << "the big output did not end";
  EXPECT_EQ(CheckWindowMatchesOffscreen(), 0) << "after big output the window differs from the off-screen one";
  // The wheel scrolls the session back (the view moves off the prompt);
  // the next output brings it to the prompt again.
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "200", std::to_string(bar + 100), "click", "--repeat", "5",
                 "--delay", "50", "4"},
                env, kWait),
            0);
  EXPECT_GT(CheckWindowMatchesOffscreen(1000), 1000) << "the wheel did not scroll the session";
  ASSERT_TRUE(caught_up()) << "the session did not run the line after the wheel";
  EXPECT_EQ(CheckWindowMatchesOffscreen(), 0) << "output did not bring the view back to the prompt";

  // File › Save (Ctrl+S) with the workspace still CLEAR WS opens Save As,
  // which saves where the path typed into its name field says.
  const std::string saved = tmp.path() + "/saved/mine.aws";
  std::filesystem::create_directories(tmp.path() + "/saved");
  ASSERT_EQ(keys({"ctrl+s"}), 0);
  ASSERT_TRUE(save_as_through_dialog(saved, env)) << "the workspace was not saved where the dialog was told";

  // Work after the save; File › Quit asks, and Return (Cancel, the default)
  // keeps the session and its workspace.
  ASSERT_EQ(type("B"), 0);
  ASSERT_EQ(keys({"alt+bracketleft"}), 0);
  ASSERT_EQ(type("7"), 0);
  ASSERT_EQ(enter("B\u21907"), 0);
  ASSERT_TRUE(caught_up()) << "the session did not run the line after the save";
  const std::string box = quit_from_menu(xid, bar, env);
  ASSERT_FALSE(box.empty()) << "Quit with unsaved work did not ask";
  ASSERT_EQ(keys_to(box, {"Return"}, env), 0);
  for (Deadline by; !window_named("^ZOLT Warning", env).empty() && !by.passed();)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(window_named("^ZOLT Warning", env).empty()) << "Return did not answer the question";
  ASSERT_TRUE(zolt->running()) << "Return on the question quit";
  ASSERT_EQ(type("B"), 0);
  ASSERT_EQ(enter("B"), 0);
  // The window is not compared here: its time stamp cannot match an
  // off-screen session's, and more output would push the first lines out
  // of the session's length.
  ASSERT_TRUE(caught_up()) << "the session did not run the lines after the question";

  // Typing ahead through an error that opens the debugger, and through a
  // ⎕WI form's opening: the lines typed on land in the session, and
  // nothing of them in the function or the form.
  ASSERT_EQ(keys({"alt+l"}), 0);
  ASSERT_EQ(type("FX 'Z"), 0);
  ASSERT_EQ(keys({"alt+bracketleft"}), 0);
  ASSERT_EQ(type("AVG X' 'Z"), 0);
  ASSERT_EQ(keys({"alt+bracketleft"}), 0);
  ASSERT_EQ(type("(+/X)"), 0);
  ASSERT_EQ(keys({"alt+equal", "alt+r"}), 0);
  ASSERT_EQ(type("Y'"), 0);
  ASSERT_EQ(keys({"Return"}), 0);
  ASSERT_TRUE(caught_up()) << "the function was not defined";
  // One run of keys, as a user types on without waiting.
  ASSERT_EQ(keys({"A", "V", "G", "space", "1", "space", "2", "space", "3", "Return", "2", "plus", "2", "Return", "3",
                  "plus", "3", "Return"}),
            0);
  // The stop asks whether to debug; the keys typed on did not answer it.
  const std::string stopped = wait_window_named("^Function Stopped", env, true);
  ASSERT_FALSE(stopped.empty()) << "the error did not ask whether to debug";
  ASSERT_EQ(keys_to(stopped, {"Return"}, env), 0);
  // The debugger shown before the next keys, which go to the session: keys
  // typed after a window shows are that window's.
  EXPECT_FALSE(wait_window_named("^Debug ", env, true).empty()) << "the error opened no debugger";
  ASSERT_TRUE(caught_up()) << "the lines typed ahead through the error did not run";
  EXPECT_TRUE(window_named("AVG \\*$", env).empty()) << "a typed line went into the function";
  ASSERT_EQ(keys({"apostrophe", "T", "3", "apostrophe", "space", "alt+l", "W", "I", "space", "apostrophe", "N", "e",
                  "w", "apostrophe", "space", "apostrophe", "F", "o", "r", "m", "apostrophe", "Return", "5", "plus",
                  "5", "Return"}),
            0);
  ASSERT_TRUE(caught_up()) << "the line typed ahead through the form's opening did not run";

  const std::string text = Quit();
  for (const char* shown : {"\n      1+2\n3\n", "\n      4+3-1\n6\n", "\n      \u23734\n1 2 3 4\n      \u23734\n1 2 3 4\n",
                            "\n      'zy'\nzy\n", "\n      A\u21905\n      A\n5\n", "\n      \u2374'abc'\n3\n",
                            "11999 12000\n", "\n      B\u21907\n", "\n      B\n7\n", "\n      AVG 1 2 3\nVALUE ERROR",
                            "\n      2+2\n4\n", "\n      3+3\n6\n", "\n      5+5\n10\n"})
    EXPECT_NE(text.find(shown), std::string::npos)
        << shown << "\n--- in ---\n" << text.substr(0, 2000) << "\n...\n" << text.substr(text.size() - std::min<std::size_t>(text.size(), 1500));
  EXPECT_EQ(text.find("junk"), std::string::npos);
  // The function in the debugger as it was defined: nothing typed went in.
  EXPECT_NE(text.find("\nZ\u2190AVG X\nZ\u2190(+/X)\u00F7\u2374Y\n"), std::string::npos) << text.substr(std::min(text.rfind("==="), text.size()));
  // The saved line with its time stamp.
  EXPECT_NE(text.find("\n      )SAVE  '" + saved + "'\n20"), std::string::npos) << text;
}

}  // namespace
