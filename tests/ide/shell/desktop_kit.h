// The end-to-end tests of zolt on a user's desktop: Xvfb at 1600x1000 with
// openbox, zolt started in a home of its own with its window's id and menu
// bar's height, and the user's steps replayed with xdotool (APL typed with
// the keys of the standard APL keyboard, lines entered, menus and windows
// used as a user uses them).
#pragma once

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "support/xvfbkit.h"

namespace zolt::xvfb {

// A window's place and size as the X server has them (its own window,
// without the desktop's frame), and the frame's sides.
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  int left = 0, right = 0, top = 0, bottom = 0;  // the frame around it
  bool operator==(const Geometry& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};
inline std::ostream& operator<<(std::ostream& os, const Geometry& g) {
  return os << g.width << "x" << g.height << "+" << g.x << "+" << g.y;
}

inline std::optional<Geometry> geometry(const std::string& window, const std::vector<std::string>& env) {
  const std::string info = output_of({"xwininfo", "-id", window}, env);
  Geometry g;
  auto value = [&](const char* label, int& out) {
    const size_t at = info.find(label);
    if (at == std::string::npos) return false;
    std::istringstream(info.substr(at + std::strlen(label))) >> out;
    return true;
  };
  if (!value("Absolute upper-left X:", g.x) || !value("Absolute upper-left Y:", g.y) ||
      !value("Width:", g.width) || !value("Height:", g.height))
    return std::nullopt;
  const std::string frame = output_of({"xprop", "-id", window, "_NET_FRAME_EXTENTS"}, env);
  const size_t eq = frame.find('=');
  if (eq != std::string::npos) {
    std::string sides = frame.substr(eq + 1);
    std::replace(sides.begin(), sides.end(), ',', ' ');
    std::istringstream(sides) >> g.left >> g.right >> g.top >> g.bottom;
  }
  return g;
}

// The desktop with zolt on it, for a test fixture to hold beside its own
// (XvfbDesktop below, or one with an off-screen host too).
class DesktopSession {
 protected:
  // Xvfb, openbox and zolt started (the test skipped where Xvfb cannot be
  // had, failed in CI); the caller goes on only without a fatal failure
  // and unskipped.
  void StartDesktop() {
    ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
    ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
    ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
    ASSERT_FALSE(tmp.path().empty());
    server = std::make_unique<Server>("1600x1000x24");
    ZOLT_XVFB_SKIP_IF(server->display().empty(), "Xvfb did not start");
    wm = std::make_unique<WindowManager>(*server, tmp.path());
    ASSERT_TRUE(wm->running()) << "openbox did not start";
    env = server->env();
    for (const std::string& e : private_home(tmp.path())) env.push_back(e);
    start();
  }
  // zolt started in the home, as the user starts it (again, after it ended:
  // the same files), once its session window shows.
  void start() {
    std::filesystem::remove(tmp.path() + "/gui.xid");
    std::vector<std::string> guiEnv = env;
    // zolt's own variables in place of those of the same names.
    for (const std::string& e : zolt_env) {
      const std::string name = e.substr(0, e.find('=') + 1);
      std::erase_if(guiEnv, [&](const std::string& x) { return x.starts_with(name); });
      guiEnv.push_back(e);
    }
    guiEnv.push_back("ZOLT_TEST_SNAPSHOT=" + tmp.path() + "/gui");
    guiEnv.push_back("ZOLT_TEST_DUMP=" + tmp.path() + "/dump.txt");
    zolt = std::make_unique<Child>(std::vector<std::string>{ZOLT_APP}, guiEnv, false);
    ASSERT_TRUE(zolt->started());
    xid = wait_window_id(tmp.path() + "/gui.xid", env, &bar);
    ASSERT_FALSE(xid.empty()) << "zolt did not show its session window";
  }
  void StopDesktop() {
    zolt.reset();
    wm.reset();
    server.reset();
  }

  // Text typed into a window as the user types it: the APL characters below
  // with Alt on the standard APL keyboard, the rest as it stands. Without a
  // window, the keys go where the keyboard is, as the user types on without
  // looking.
  bool apl(const std::string& window, const std::string& text) {
    static const struct {
      const char* character;  // UTF-8, three bytes
      const char* key;
    } kAltKeys[] = {{"\u2395", "alt+l"},         {"\u2190", "alt+bracketleft"}, {"\u2374", "alt+r"},
                    {"\u22C4", "alt+grave"},     {"\u2355", "alt+apostrophe"},  {"\u2261", "alt+colon"},
                    {"\u2373", "alt+i"},         {"\u235D", "alt+comma"}};
    std::string plain;
    auto flush = [&] {
      const bool ok = plain.empty() || (window.empty() ? run({"xdotool", "type", "--delay", "40", "--", plain}, env,
                                                               kWait) == 0
                                                         : type_to(window, plain, env) == 0);
      plain.clear();
      return ok;
    };
    auto key = [&](const char* name) {
      return window.empty() ? run({"xdotool", "key", name}, env, kWait) == 0 : keys_to(window, {name}, env) == 0;
    };
    for (size_t i = 0; i < text.size();) {
      const char* name = nullptr;
      for (const auto& k : kAltKeys)
        if (text.compare(i, 3, k.character) == 0) name = k.key;
      if (!name) {
        plain += text[i++];
        continue;
      }
      if (!flush() || !key(name)) return false;
      i += 3;
    }
    return flush();
  }
  // A line entered in the session.
  bool enter(const std::string& line) { return apl(xid, line) && keys_to(xid, {"Return"}, env) == 0; }
  // A line typed and entered where the keyboard is.
  bool enter_here(const std::string& line) {
    return apl("", line) && run({"xdotool", "key", "Return"}, env, kWait) == 0;
  }
  // The window that has the keyboard (the one the window manager made
  // active), "" when none.
  std::string active() {
    Child c({"xdotool", "getactivewindow"}, env, true);
    auto line = c.wait_line("", kWait);
    return line ? *line : std::string();
  }
  // Once the task has run every line before it: a line that makes a file.
  bool caught_up() {
    const std::string mark = tmp.path() + "/mark" + std::to_string(++marks);
    return enter("\u2395HOST 'touch " + mark + "'") &&
           wait_until([&] { return std::filesystem::exists(mark); });
  }
  std::optional<Image> picture(const std::string& window) {
    return window_picture(window, tmp.path() + "/window.xwd", env);
  }
  // The name of the window in front (the one the window manager made active).
  std::string active_window_name() {
    Child c({"xdotool", "getactivewindow", "getwindowname"}, env, true);
    auto line = c.wait_line("", kWait);
    return line ? *line : std::string();
  }
  // The window made active, as the user's click on it does.
  bool activate(const std::string& window) {
    return run({"xdotool", "windowactivate", "--sync", window}, env, kWait) == 0;
  }
  // The window's place once the desktop has it (the frame's sides known).
  Geometry placed(const std::string& window) {
    std::optional<Geometry> g;
    wait_until([&] { return (g = geometry(window, env)) && g->top > 0; });
    return g.value_or(Geometry{});
  }
  // A click on the close box of the window's frame (at its right end).
  bool click_close_box(const std::string& window) {
    const Geometry g = placed(window);
    return run({"xdotool", "mousemove", std::to_string(g.x + g.width + g.right - 10),
                std::to_string(g.y - g.top / 2), "click", "1"},
               env, kWait) == 0;
  }
  // Options › Preferences… (the bar's third title, its last item): the
  // dialog's window, "" when it did not open.
  std::string open_preferences() {
    if (!activate(xid) || !open_menu(xid, 110, bar / 2, env)) return {};
    if (run({"xdotool", "key", "--delay", "100", "Up", "Return"}, env, kWait) != 0) return {};
    return wait_window_named("^Preferences$", env, true);
  }
  // A right click at (x, y) in the window and the wait for the menu.
  bool right_click(const std::string& window, int x, int y) {
    if (!activate(window)) return false;
    if (run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "3"}, env,
            kWait) != 0)
      return false;
    return wait_until([&] { return menu_open(env); });
  }
  // The open menu's n-th entry that can be chosen, chosen with the keys
  // (the arrows skip the greyed entries), and the wait for the menu to go.
  bool choose(int n) {
    std::vector<std::string> cmd = {"xdotool", "key", "--delay", "100"};
    for (int i = 0; i < n; ++i) cmd.push_back("Down");
    cmd.push_back("Return");
    return run(cmd, env, kWait) == 0 && wait_until([&] { return !menu_open(env); });
  }

  TempDir tmp;
  std::unique_ptr<Server> server;
  std::unique_ptr<WindowManager> wm;
  std::vector<std::string> env;
  // Variables zolt alone is started with (NAME=value), over env's.
  std::vector<std::string> zolt_env;
  std::unique_ptr<Child> zolt;
  std::string xid;
  int bar = 0;
  int marks = 0;
};

class XvfbDesktop : public ::testing::Test, public DesktopSession {
 protected:
  void SetUp() override { StartDesktop(); }
  void TearDown() override { StopDesktop(); }
};

}  // namespace zolt::xvfb
