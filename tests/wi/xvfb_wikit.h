// Window-interface windows under Xvfb: the window a script opens, waited for
// by name, and its content compared with the off-screen drawing; the start
// of such a test.
#pragma once

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/xvfbkit.h"
#include "wi/wikit.h"

namespace zolt::test {

// The environment of a zolt run under `server` with its home in `dir`, its
// windows' text dumped to dir/dump.txt when `dump`.
inline std::vector<std::string> ScriptEnv(const xvfb::Server& server, const std::string& dir, bool dump = true) {
  std::vector<std::string> env = server.env();
  for (const std::string& e : xvfb::private_home(dir)) env.push_back(e);
  if (dump) env.push_back("ZOLT_TEST_DUMP=" + dir + "/dump.txt");
  return env;
}

// zolt started on `script`, its standard error kept in `errors` (to be shown
// should it end early). On a display the session outlives its input file, so
// the script is run from a copy beside `errors` that ends with )OFF.
// (ScriptCommand: the command that does it, for a child made in place.)
inline std::vector<std::string> ScriptCommand(const std::string& script, const std::string& errors) {
  const std::string copy = errors + ".apl";
  {
    std::string text = xvfb::read_text(script);
    if (!text.empty() && text.back() != '\n') text += '\n';
    std::ofstream(copy, std::ios::binary) << text << ")OFF\n";
  }
  return {"sh", "-c", "exec \"$0\" \"$1\" 2>\"$2\"", ZOLT_APP, copy, errors};
}
inline xvfb::Child StartScript(const std::string& script, const std::string& errors,
                               const std::vector<std::string>& env) {
  return xvfb::Child(ScriptCommand(script, errors), env, false);
}

// The id of the window named `name`, waited for (bounded) while `zolt`
// runs: "" when it never came. The session's window is waited for too: it
// shows (behind the script's windows) once zolt's opening window goes, and
// a click sent while it comes up could land on it.
inline std::string WaitScriptWindow(const std::string& name, xvfb::Child& zolt, const std::vector<std::string>& env) {
  std::string xid;
  bool session = false;
  for (xvfb::Deadline by; (xid.empty() || !session) && zolt.running() && !by.passed();) {
    if (xid.empty()) xid = xvfb::window_named(name, env);
    if (!session) session = !xvfb::window_named("^ZOLT Session ", env, true).empty();
    if (xid.empty() || !session) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return xid;
}

// The window's content, below a menu bar of up to 60 pixels, against the
// off-screen picture over its first `width` columns (all when 0): the fewest
// pixels differing at any bar height, once the screen has caught up (-1 when
// no dump could be had), with that height in `bar`.
inline int DifferingBelowBar(const std::string& xid, const Picture& want, const std::string& dumpPath,
                             const std::vector<std::string>& env, int* bar = nullptr, int width = 0) {
  const int compared = width > 0 ? width : want.width;
  int best = -1;
  for (xvfb::Deadline by; best != 0 && !by.passed();) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto got = xvfb::window_picture(xid, dumpPath, env);
    if (!got || got->width < want.width) continue;
    for (int b = 0; b <= 60 && best != 0 && b + want.height <= got->height; ++b) {
      int differing = 0;
      for (int y = 0; y < want.height; ++y)
        for (int x = 0; x < compared; ++x) {
          const int32_t w = want.at(y, x);
          differing += int(got->px[size_t(y + b) * size_t(got->width) + size_t(x)] & 0xFFFFFF) !=
                       ((w & 0xFF) << 16 | (w & 0xFF00) | (w >> 16 & 0xFF));
        }
      if (best < 0 || differing < best) {
        best = differing;
        if (bar) *bar = b;
      }
    }
  }
  return best;
}

// A script's run by zolt on a private X server, as a test of the script's
// window starts it (StartScriptRun): its folder (kept when the test fails),
// server, window manager (on a desktop), environment, standard error,
// program and window.
struct ScriptRun {
  xvfb::TempDir tmp;
  std::optional<xvfb::Server> server;
  std::optional<xvfb::WindowManager> wm;
  std::vector<std::string> env;
  std::string errors;
  std::optional<xvfb::Child> zolt;
  std::string xid;
  // A click at (x, y) of the window's content (below a menu bar `bar` high).
  int click(Point p, int bar = 0) const {
    return xvfb::run({"xdotool", "mousemove", "--window", xid, std::to_string(p.h), std::to_string(p.v + bar),
                      "click", "1"},
                     env, xvfb::kWait);
  }
  // Waits (bounded) for the script's end: whether it ended.
  bool ended() {
    xvfb::wait_until([&] { return !zolt->running(); });
    return !zolt->running();
  }
  // The session's text as zolt dumped it at its end.
  std::string session() const { return xvfb::read_text(tmp.path() + "/dump.txt"); }
};

// Starts `script` in zolt under a server of its own (on a desktop: with
// a window manager, as the user has it) and waits for its window `name`;
// skips the test where Xvfb cannot start (fails in CI). Called through
// ZOLT_XVFB_RUN_SCRIPT, which returns from the test then.
enum class Desktop { kBare, kWindowManager };
inline void StartScriptRun(ScriptRun& run, const std::string& script, const std::string& name,
                           Desktop desktop = Desktop::kBare) {
  ZOLT_XVFB_SKIP_IF(!xvfb::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xvfb::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_FALSE(run.tmp.path().empty());
  run.server.emplace();
  ZOLT_XVFB_SKIP_IF(run.server->display().empty(), "Xvfb did not start");
  if (desktop == Desktop::kWindowManager) {
    run.wm.emplace(*run.server, run.tmp.path());
    ASSERT_TRUE(run.wm->running()) << "the window manager did not start";
  }
  run.env = ScriptEnv(*run.server, run.tmp.path());
  run.errors = run.tmp.path() + "/stderr.txt";
  run.zolt.emplace(ScriptCommand(script, run.errors), run.env, false);
  ASSERT_TRUE(run.zolt->started());
  run.xid = WaitScriptWindow(name, *run.zolt, run.env);
  ASSERT_FALSE(run.xid.empty()) << "the script's window did not show\n" << xvfb::read_text(run.errors);
}
#define ZOLT_XVFB_RUN_SCRIPT(run, script, ...)                                                      \
  do {                                                                                              \
    ::zolt::test::StartScriptRun(run, script, __VA_ARGS__);                                         \
    if (::testing::Test::IsSkipped() || ::testing::Test::HasFatalFailure()) return;                 \
  } while (0)

}  // namespace zolt::test
