// End to end on a real X server: a form without a menu of its own has no
// menu bar (its window is as tall as its content); an APL script run by
// zolt gives a form a menu bar whose item has the shortcut K; Ctrl+K typed through the X server
// (xdotool) chooses it, and its onMenu callback runs in APL. A Dialog's menu
// bar then does the same with Ctrl+J on the second item of its title. A
// pop-up menu's nested item is chosen with the keys (Down, Right, Return):
// its onClick and the system object's onMenu with the path 101 run in APL.
// The script then shows a message box with "No" as its default button;
// Return typed into it gives APL that button's number, 7. Skipped only when
// Xvfb cannot start; in CI (CI set) that is a failure.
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

}  // namespace
}  // namespace zolt::test
