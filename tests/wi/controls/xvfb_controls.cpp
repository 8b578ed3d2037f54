// End to end on a real X server: an APL script run by zolt makes a form with
// a button, a check box, a radio pair, a label and a filled rectangle; the
// window must show the same pixels as the off-screen rendering of the same
// objects, and a click on the button through the X server (xdotool) runs
// the button's APL callback, whose output appears in the session. Skipped
// only when Xvfb cannot start; in CI (CI set) that is a failure.
#include <fstream>

#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbControls = ControlFixture;

TEST_F(XvfbControls, AFormOfControlsLooksAsOffScreenAndItsButtonRunsItsCallback) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The script's objects on the off-screen host.
  QwiWindow* f = open_form("F", 150, 240);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(make("F.B", "Button", {text("where"), V({10, 10, 24, 90}), text("caption"), text("&Press")}), 0);
  ASSERT_EQ(make("F.C", "Check", {text("where"), V({44, 10}), text("caption"), text("Check"), text("value"), I(1)}), 0);
  ASSERT_EQ(make("F.R1", "Radio", {text("where"), V({70, 10}), text("caption"), text("One")}), 0);
  ASSERT_EQ(make("F.R2", "Radio", {text("where"), V({92, 10}), text("caption"), text("Two")}), 0);
  ASSERT_EQ(make("F.L", "Label", {text("where"), V({120, 10}), text("caption"), text("A label")}), 0);
  ASSERT_EQ(make("F.Rc", "Rectangle",
                 {text("where"), V({10, 130, 60, 90}), text("colour"), V({255, 0, 0}), text("filled"), I(1)}),
            0);
  const Picture want = form_pixels(f);
  ASSERT_EQ(want.height, 150);
  ASSERT_EQ(want.width, 240);
  ASSERT_EQ(want.at(40, 175), kRed);
  const Point button = CentreOf(find("F.B")->control->GetPaneObject());

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(CONTROLS_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());

  // The window, once it is on the screen.
  const std::string xid = WaitScriptWindow("ControlsWin", zolt, env);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(errors);

  // Its content (below a menu bar, if any) against the off-screen picture.
  int best_bar = 0;
  const int best = DifferingBelowBar(xid, want, tmp.path() + "/window.xwd", env, &best_bar);
  EXPECT_EQ(best, 0) << "the window on the screen differs from the off-screen rendering";

  // A click on the button: its callback prints, deletes the form, and the
  // script ends.
  ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, std::to_string(button.h),
                     std::to_string(button.v + best_bar), "click", "1"},
                    env, xv::kWait),
            0);
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end after the click\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("\nBUTTON PRESSED BY F.B\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

}  // namespace
}  // namespace zolt::test
