// End to end on a real X server: a form deleted leaves its X window hidden
// for the next form, which must look and act as a new one. An APL script run
// by zolt shows a form; a click on its button deletes it, and the next form
// (other size, title and controls) comes in the same X window: as tall and
// wide as asked, the same pixels as its off-screen rendering, its button
// running its callback, the old title gone. Twenty forms are then made and
// deleted: once the program is idle, all but a few of the hidden windows are
// freed. Skipped only when Xvfb cannot start; in CI (CI set) that is a
// failure.
#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbReusedWindow = ControlFixture;

// The X windows of the process `pid` kept hidden for later forms: unmapped,
// their title cleared. (The count of all its windows would depend on when
// the session window and the program's other windows came, which load
// moves.)
int KeptWindowsOf(pid_t pid, const std::string& file, const std::vector<std::string>& env) {
  const std::string script = "for w in $(xdotool search --pid " + std::to_string(pid) +
                             "); do [ -z \"$(xdotool getwindowname $w)\" ] && "
                             "xwininfo -id $w | grep -q IsUnMapped && echo $w; done > '" + file + "'";
  if (xv::run({"sh", "-c", script}, env, xv::kWait) < 0) return -1;
  const std::string ids = xv::read_text(file);
  return int(std::count(ids.begin(), ids.end(), '\n'));
}

TEST_F(XvfbReusedWindow, AFormInTheWindowOfOneDeletedLooksAndActsAsANewOne) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The second form on the off-screen host.
  QwiWindow* f = open_form("F", 150, 260);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(make("F.B", "Button", {text("where"), V({10, 10, 24, 90}), text("caption"), text("&Press")}), 0);
  const Picture want = form_pixels(f);
  ASSERT_EQ(want.height, 150);
  ASSERT_EQ(want.width, 260);
  const Point button = CentreOf(find("F.B")->control->GetPaneObject());

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(REUSED_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  auto click = [&](const std::string& xid, Point at) {
    return xv::run({"xdotool", "mousemove", "--window", xid, std::to_string(at.h), std::to_string(at.v), "click", "1"},
                   env, xv::kWait);
  };

  const std::string first = WaitScriptWindow("FirstWin", zolt, env);
  ASSERT_FALSE(first.empty()) << "the first form did not show\n" << xv::read_text(errors);
  // (Away from the second form's button: a click there soon after would
  // be the second of a double click.)
  ASSERT_EQ(click(first, MakePoint(60, 72)), 0);
  const std::string second = WaitScriptWindow("SecondWin", zolt, env);
  ASSERT_FALSE(second.empty()) << "the second form did not show\n" << xv::read_text(errors);
  EXPECT_EQ(second, first) << "the deleted form's window was not used again";
  EXPECT_EQ(xv::window_named("FirstWin", env), "");
  EXPECT_EQ(DifferingBelowBar(second, want, tmp.path() + "/window.xwd", env), 0)
      << "the form in the window used again differs from the off-screen rendering";
  ASSERT_EQ(click(second, button), 0);

  // Twenty forms made and deleted: at most eight of their windows stay
  // once the program is idle.
  const std::string last = WaitScriptWindow("LastWin", zolt, env);
  ASSERT_FALSE(last.empty()) << "the last form did not show\n" << xv::read_text(errors);
  int kept = -1;
  xv::wait_until([&] { return (kept = KeptWindowsOf(zolt.pid(), tmp.path() + "/ids.txt", env)) >= 0 && kept <= 8; });
  EXPECT_GE(kept, 0);
  EXPECT_LE(kept, 8);
  ASSERT_EQ(click(last, MakePoint(30, 22)), 0);
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end after the clicks\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("\nPRESSED IN F.B\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

}  // namespace
}  // namespace zolt::test
