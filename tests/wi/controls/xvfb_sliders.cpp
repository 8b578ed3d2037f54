// End to end on a real X server: an APL script run by zolt makes a form
// with a spinner and a track bar. A click on the spinner's up arrow and a
// drag of the track bar's thumb through the X server (xdotool) raise their
// onChange callbacks in APL, which print the new values. Skipped only when
// Xvfb cannot start; in CI (CI set) that is a failure.
#include <fstream>

#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"
#include "wi/controls/controls_kit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbSliders = ControlFixture;

TEST_F(XvfbSliders, SpinnerArrowAndTrackbarDragRunTheirCallbacksWithNewValues) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The script's objects on the off-screen host: where to click and drag.
  QwiWindow* f = open_form("F", 120, 240);
  ASSERT_EQ(make("F.S", "Spinner", {text("where"), V({10, 10}), text("range"), V({0, 10}), text("value"), I(5)}), 0);
  ASSERT_EQ(make("F.T", "Trackbar", {text("where"), V({60, 10, 30, 200})}), 0);
  const Picture want = form_pixels(f);
  Rect spin, track;
  find("F.S")->control->GetPaneObject()->CalcPortFrameRect(spin);
  find("F.T")->control->GetPaneObject()->CalcPortFrameRect(track);
  const int spin_x = (spin.left + spin.right) / 2, spin_up = spin.top + 4;
  const int track_y = (track.top + track.bottom) / 2;

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(SLIDERS_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());

  const std::string xid = WaitScriptWindow("SlidersWin", zolt, env);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(errors);

  // The content's offset below a menu bar, if any: where the window matches
  // the off-screen picture best.
  int best_bar = 0;
  const int best = DifferingBelowBar(xid, want, tmp.path() + "/window.xwd", env, &best_bar);
  EXPECT_EQ(best, 0) << "the window on the screen differs from the off-screen rendering";

  auto at = [&](int x, int y) { return std::vector<std::string>{std::to_string(x), std::to_string(y + best_bar)}; };
  auto xdo = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "xdotool");
    return xv::run(args, env, xv::kWait);
  };
  // The up arrow, then the thumb dragged from the left end to the right.
  auto up = at(spin_x, spin_up);
  ASSERT_EQ(xdo({"mousemove", "--window", xid, up[0], up[1], "click", "1"}), 0);
  auto from = at(track.left + 6, track_y), mid = at((track.left + track.right) / 2, track_y),
       to = at(track.right - 6, track_y);
  ASSERT_EQ(xdo({"mousemove", "--window", xid, from[0], from[1], "mousedown", "1"}), 0);
  ASSERT_EQ(xdo({"mousemove", "--window", xid, mid[0], mid[1]}), 0);
  ASSERT_EQ(xdo({"mousemove", "--window", xid, to[0], to[1], "mouseup", "1"}), 0);
  xv::wait_until([&] { return !zolt.running(); });
  ASSERT_FALSE(zolt.running()) << "the script did not end after the drag\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("\nSPINNER 6\n"), std::string::npos) << session;
  const size_t t = session.find("\nTRACKBAR ");
  ASSERT_NE(t, std::string::npos) << session;
  EXPECT_GT(std::atoi(session.c_str() + t + 10), 80) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

}  // namespace
}  // namespace zolt::test
