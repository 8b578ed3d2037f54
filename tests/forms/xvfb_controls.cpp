// End to end on a real X server: controls-demo shows a form holding one of
// each control under Xvfb; its window must show the same pixels as the
// off-screen rendering of the same form, and again after the check box, a
// speed button, the spin edit's arrow and the up-down's arrow have been
// clicked through the X server (xdotool). Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure instead.
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbControls, TheFormOfEveryControlLooksAsOffScreenBeforeAndAfterClicks) {
  if (!have_program("Xvfb")) {
    if (in_ci()) FAIL() << "Xvfb is not installed";
    GTEST_SKIP() << "Xvfb is not installed";
  }
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  if (server.display().empty()) {
    if (in_ci()) FAIL() << "Xvfb did not start";
    GTEST_SKIP() << "Xvfb did not start";
  }
  std::vector<std::string> env = server.env();

  // The form as the off-screen host draws it, before and after the clicks.
  std::string first = tmp.path() + "/first.ppm", second = tmp.path() + "/second.ppm";
  ASSERT_EQ(run({CONTROLS_DEMO, "--offscreen", first, second}, {"ASAN_OPTIONS=detect_leaks=0"}, 30), 0);
  auto before = read_ppm(first);
  auto after = read_ppm(second);
  ASSERT_TRUE(before && after);
  ASSERT_NE(before->px, after->px);

  Child demo({CONTROLS_DEMO, "--seconds", "60"}, env, true);
  auto ready = demo.wait_line("ready ", 30);
  ASSERT_TRUE(ready) << "the demo did not show its form; it said:\n" << demo.seen();
  std::string xid = ready->substr(6);
  EXPECT_EQ(DifferingPixels(xid, *before, tmp.path() + "/first.xwd", env), 0)
      << "the form on the screen differs from the off-screen one";

  // The same clicks as off screen, in the form's content coordinates: the
  // check box, the first speed button, the spin edit's upper arrow, the
  // up-down's upper arrow; each reported before the next.
  struct Step {
    const char* x;
    const char* y;
    const char* said;
  };
  const Step steps[] = {{"67", "53", "check 1"}, {"331", "115", "speed 1"}, {"80", "190", "spin 2"},
                        {"268", "190", "updown 1"}};
  for (const Step& s : steps) {
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, s.x, s.y, "click", "1"}, env, 10), 0);
    auto line = demo.wait_line(s.said, 10);
    ASSERT_TRUE(line) << "no \"" << s.said << "\"; the demo said:\n" << demo.seen();
  }
  EXPECT_EQ(DifferingPixels(xid, *after, tmp.path() + "/second.xwd", env), 0)
      << "after the clicks the form on the screen differs from the off-screen one";
  demo.stop();
}

}  // namespace
