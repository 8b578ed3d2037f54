// End to end on a real X server: a form without a menu of its own has no
// menu bar (its window is as tall as its content); an APL script run by
// zolt gives a form a menu bar whose item has the shortcut K; Ctrl+K typed through the X server
// (xdotool) chooses it, and its onMenu callback runs in APL. A Dialog's menu
// bar then does the same with Ctrl+J on the second item of its title. A
// pop-up menu's nested item is chosen with the keys (Down, Right, Return):
// its onClick and the system object's onMenu with the path 101 run in APL.
// The script then shows a message box with "No" as its default button;
// Return typed into it gives APL that button's number, 7. On a desktop
// (openbox), an item of a submenu already shown becomes a separator line
// when its caption is set to "-" and an item again when set back. Skipped
// only when Xvfb cannot start; in CI (CI set) that is a failure.
#include <algorithm>
#include <fstream>

#include "support/xvfbkit.h"
#include "wi/controls/controls_kit.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

// The shortcut typed into the window named `name` until the window is gone
// (the first keys may come before it is active): whether it went. The
// window is given the keyboard each time (the server has no window manager
// to activate it; another of the program's windows may have come forward).
bool KeyUntilGone(const std::string& name, const std::string& xid, const std::string& key,
                  const std::vector<std::string>& env, xv::Child& program) {
  for (xv::Deadline by; program.running() && !by.passed();) {
    if (xv::window_named(name, env).empty()) return true;
    xv::run({"xdotool", "windowfocus", "--sync", xid}, env, xv::kWait);
    xv::run({"xdotool", "key", key}, env, xv::kWait);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return xv::window_named(name, env).empty();
}

// The height of an X window as xdotool gives it (0 when unknown).
int WindowHeight(const std::string& xid, const std::vector<std::string>& env) {
  xv::Child geometry({"xdotool", "getwindowgeometry", xid}, env, true);
  auto line = geometry.wait_line("  Geometry: ", xv::kWait);
  if (!line) return 0;
  const auto x = line->find('x');
  return x == std::string::npos ? 0 : std::atoi(line->c_str() + x + 1);
}

TEST(XvfbMenuMsgBox, AShortcutChoosesAMenuItemAndReturnAnswersAMessageBox) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(MENU_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());

  const std::string form = WaitScriptWindow("MenuWin", zolt, env);
  ASSERT_FALSE(form.empty()) << "the script's window did not show\n" << xv::read_text(errors);
  const std::string plain = WaitScriptWindow("PlainWin", zolt, env);
  ASSERT_FALSE(plain.empty()) << "the plain form did not show\n" << xv::read_text(errors);
  // Read again while the window settles (up to 5 s).
  auto settled = [&](const std::string& xid, auto wanted) {
    int h = 0;
    for (xv::Deadline by; !wanted(h = WindowHeight(xid, env)) && !by.passed();)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return h;
  };
  EXPECT_EQ(settled(plain, [](int h) { return h == 100; }), 100);
  EXPECT_GT(settled(form, [](int h) { return h > 100; }), 100);
  ASSERT_TRUE(KeyUntilGone("MenuWin", form, "ctrl+k", env, zolt))
      << "Ctrl+K did not choose the form's item\n" << xv::read_text(errors);
  const std::string dialog = WaitScriptWindow("DialogWin", zolt, env);
  ASSERT_FALSE(dialog.empty()) << "the dialog did not show\n" << xv::read_text(errors);
  ASSERT_TRUE(KeyUntilGone("DialogWin", dialog, "ctrl+j", env, zolt))
      << "Ctrl+J did not choose the dialog's item\n" << xv::read_text(errors);
  // The pop-up shows again until its nested item is chosen; one item at
  // each level, so that keys given while it opens still end on that item.
  const std::string popwin = WaitScriptWindow("PopWin", zolt, env);
  ASSERT_FALSE(popwin.empty()) << "the pop-up's window did not show\n" << xv::read_text(errors);
  for (xv::Deadline by; zolt.running() && !xv::window_named("PopWin", env).empty() && !by.passed();) {
    xv::run({"xdotool", "key", "--delay", "100", "Down", "Right", "Return"}, env, xv::kWait);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ASSERT_TRUE(xv::window_named("PopWin", env).empty()) << "the pop-up's item was not chosen\n" << xv::read_text(errors);
  const std::string box = WaitScriptWindow("AskWin", zolt, env);
  ASSERT_FALSE(box.empty()) << "the message box did not show\n" << xv::read_text(errors);
  ASSERT_TRUE(KeyUntilGone("AskWin", box, "Return", env, zolt))
      << "Return did not answer the message box\n" << xv::read_text(errors);
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("\nMENU CHOSEN IN F\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nMENU 1 2 CHOSEN IN G\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nNESTED CHOSEN IN Q.A.X\nPOPUP MENU 0 101\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nANSWER 7\n"), std::string::npos) << session;
}

// The menus open (GTK shows each in a window named for the program): the
// position and height of each, left to right.
std::vector<std::pair<int, int>> OpenMenus(const std::vector<std::string>& env) {
  std::vector<std::pair<int, int>> menus;
  xv::Child search({"xdotool", "search", "--onlyvisible", "--name", "^zolt$"}, env, true);
  while (auto id = search.wait_line("", xv::kWait)) {
    xv::Child geometry({"xdotool", "getwindowgeometry", *id}, env, true);
    auto at = geometry.wait_line("  Position: ", xv::kWait);
    const int h = WindowHeight(*id, env);
    if (at && h > 0) menus.emplace_back(std::atoi(at->c_str() + 12), h);
  }
  std::sort(menus.begin(), menus.end());
  return menus;
}

// The form's first title clicked open, then the keys typed into its menu
// (after each group the menus open are waited for, `open` of them); the
// menus then open, left to right; empty when they did not open. A key that
// rests the selection on an item with a submenu (Down onto Sub) may have
// GTK open that submenu by itself a moment later, as the mouse resting
// there would: after such a group as many menus as before, or that one
// more, are open; Right opens it in any case.
std::vector<std::pair<int, int>> MenusAfter(const std::string& form, const std::vector<std::vector<std::string>>& keys,
                                            const std::vector<std::string>& env) {
  if (!xv::open_menu(form, 14, 12, env)) return {};
  std::size_t open = 1;
  for (const auto& group : keys) {
    std::vector<std::string> cmd = {"xdotool", "key", "--delay", "100"};
    cmd.insert(cmd.end(), group.begin(), group.end());
    xv::run(cmd, env, xv::kWait);
    if (group.back() == "Return") return {};
    const bool right = group.back() == "Right";
    if (right) ++open;
    if (!xv::wait_until([&] {
          const std::size_t n = OpenMenus(env).size();
          return right ? n == open : n == open || n == open + 1;
        }))
      return {};
  }
  // Read again until two readings agree (the menu may still be settling).
  std::vector<std::pair<int, int>> last, now;
  xv::wait_until([&] {
    last = now;
    now = OpenMenus(env);
    return now.size() == open && now == last;
  });
  return now;
}

// Closes the menus open, waiting until none is.
bool CloseMenus(const std::vector<std::string>& env) {
  for (xv::Deadline by; !by.passed();) {
    if (OpenMenus(env).empty()) return true;
    xv::run({"xdotool", "key", "Escape"}, env, xv::kWait);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  return false;
}

TEST(XvfbMenuMsgBox, ACaptionSetToADashIsASeparatorLineAndSetBackAnItem) {
  ScriptRun run;
  ZOLT_XVFB_RUN_SCRIPT(run, SEPARATOR_SCRIPT, "^SepWin 0$", Desktop::kWindowManager);
  const std::vector<std::string>& env = run.env;
  const std::string& errors = run.errors;
  std::string form = run.xid;
  xv::run({"xdotool", "windowactivate", "--sync", form}, env, xv::kWait);

  // Top holds Sub, whose menu holds Ex, Why and Zed: the heights of Top's
  // menu (one item) and of Sub's (three).
  const std::vector<std::vector<std::string>> toSub = {{"Down"}, {"Right"}};
  const auto shown = MenusAfter(form, toSub, env);
  ASSERT_EQ(shown.size(), 2u) << "the submenu did not open\n" << xv::read_text(errors);
  const int one = shown[0].second, three = shown[1].second, item = (three - one) / 2;
  ASSERT_GT(item, 10);
  ASSERT_TRUE(CloseMenus(env));
  // Ex sets Why's caption to "-", then back to "Why": told by the form's
  // title, and the submenu opened again each time.
  int heights[2] = {};
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    ASSERT_TRUE(xv::open_menu(form, 14, 12, env));
    xv::run({"xdotool", "key", "--delay", "100", "Down", "Right"}, env, xv::kWait);
    ASSERT_TRUE(xv::wait_until([&] { return OpenMenus(env).size() == 2; }));
    xv::run({"xdotool", "key", "Return"}, env, xv::kWait);
    form = xv::wait_window_named("^SepWin " + std::to_string(step) + "$", env);
    ASSERT_FALSE(form.empty()) << "Ex's click did not come\n" << xv::read_text(errors);
    ASSERT_TRUE(CloseMenus(env));
    const auto again = MenusAfter(form, toSub, env);
    ASSERT_EQ(again.size(), 2u) << "the submenu did not open again\n" << xv::read_text(errors);
    heights[step - 1] = again[1].second;
    ASSERT_TRUE(CloseMenus(env));
  }
  // A line takes less room than an item, and some: not the item gone.
  EXPECT_LT(heights[0], three);
  EXPECT_GT(heights[0], three - item);
  EXPECT_EQ(heights[1], three);
  // Zed, the third item again, ends the script.
  MenusAfter(form, {{"Down"}, {"Right"}, {"Down", "Down", "Return"}}, env);
  ASSERT_TRUE(run.ended()) << "the script did not end\n" << xv::read_text(errors);
  const std::string session = run.session();
  EXPECT_NE(session.find("\nWHY READS -\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nWHY READS Why\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nZED CHOSEN\n"), std::string::npos) << session;
}

}  // namespace
}  // namespace zolt::test
