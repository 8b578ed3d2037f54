// End to end on a real X server: panes-demo shows a scroll bar, a track
// bar, a splitter beside a paint box and a scroll box holding a larger image
// under Xvfb; its window must show the same pixels as the off-screen
// rendering of the same form, and again after a click on the scroll bar's
// right arrow, a click in the track bar right of its thumb and a drag of the
// splitter, all through the X server (xdotool), each reported by the demo.
// Skipped only when Xvfb cannot start; in CI (CI set) that is a failure.
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbPanes, ScrollBarTrackBarAndSplitterLookAsOffScreenBeforeAndAfterUse) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();

  std::string first = tmp.path() + "/first.ppm", second = tmp.path() + "/second.ppm";
  ASSERT_EQ(run({PANES_DEMO, "--offscreen", first, second}, {"ASAN_OPTIONS=detect_leaks=0"}, kWait), 0);
  auto before = read_ppm(first);
  auto after = read_ppm(second);
  ASSERT_TRUE(before && after);
  ASSERT_NE(before->px, after->px);

  Child demo({PANES_DEMO, "--seconds", "60"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its form; it said:\n" << demo.seen();
  std::string xid = ready->substr(6);
  EXPECT_EQ(DifferingPixels(xid, *before, tmp.path() + "/first.xwd", env), 0)
      << "the form on the screen differs from the off-screen one";

  // The same points as off screen, in the form's content coordinates.
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "242", "18", "click", "1"}, env, kWait), 0);
  ASSERT_TRUE(demo.wait_line("scroll 1", kWait)) << demo.seen();
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "240", "50", "click", "1"}, env, kWait), 0);
  ASSERT_TRUE(demo.wait_line("track 2", kWait)) << demo.seen();
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "82", "100", "mousedown", "1", "sleep", "0.2", "mousemove",
                 "--window", xid, "122", "100", "sleep", "0.2", "mouseup", "1"},
                env, kWait),
            0);
  ASSERT_TRUE(demo.wait_line("split 120", kWait)) << demo.seen();
  EXPECT_EQ(DifferingPixels(xid, *after, tmp.path() + "/second.xwd", env), 0)
      << "after the clicks and the drag the form on the screen differs from the off-screen one";
  demo.stop();
}

}  // namespace
