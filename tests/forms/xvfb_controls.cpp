// End to end on a real X server: controls-demo shows a form holding one of
// each control under Xvfb; its window must show the same pixels as the
// off-screen rendering of the same form, and again after the check box, a
// speed button, the spin edit's arrow and the up-down's arrow have been
// clicked through the X server (xdotool). Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure instead.
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbFormControls, TheFormOfEveryControlLooksAsOffScreenBeforeAndAfterClicks) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();

  // The form as the off-screen host draws it, before and after the clicks.
  std::string first = tmp.path() + "/first.ppm", second = tmp.path() + "/second.ppm";
  ASSERT_EQ(run({CONTROLS_DEMO, "--offscreen", first, second}, {"ASAN_OPTIONS=detect_leaks=0"}, kWait), 0);
  auto before = read_ppm(first);
  auto after = read_ppm(second);
  ASSERT_TRUE(before && after);
  ASSERT_NE(before->px, after->px);

  Child demo({CONTROLS_DEMO, "--seconds", "60"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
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
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, s.x, s.y, "click", "1"}, env, kWait), 0);
    auto line = demo.wait_line(s.said, kWait);
    ASSERT_TRUE(line) << "no \"" << s.said << "\"; the demo said:\n" << demo.seen();
  }
  EXPECT_EQ(DifferingPixels(xid, *after, tmp.path() + "/second.xwd", env), 0)
      << "after the clicks the form on the screen differs from the off-screen one";
  demo.stop();
}

// Text copied in one program is pasted in another through the X server's
// clipboard: typed into the first demo's name field, selected and copied
// with Ctrl-A and Ctrl-C, pasted over the second one's with Ctrl-A and
// Ctrl-V.
TEST(XvfbFormControls, TheEditBoxCopiesAndPastesThroughTheSystemClipboard) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  Child from({CONTROLS_DEMO, "--seconds", "60"}, env, true);
  auto fromReady = from.wait_line("ready ", kWait);
  ASSERT_TRUE(fromReady) << from.seen();
  Child to({CONTROLS_DEMO, "--seconds", "60"}, env, true);
  auto toReady = to.wait_line("ready ", kWait);
  ASSERT_TRUE(toReady) << to.seen();
  // Into a window's name field: the window raised (the two lie one over the
  // other) and focused, a click at the text's end, keys.
  auto keys = [&](const std::string& xid, std::vector<std::string> typed) {
    ASSERT_EQ(run({"xdotool", "windowraise", xid}, env, kWait), 0);
    ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
    ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "200", "21", "click", "1"}, env, kWait), 0);
    std::vector<std::string> argv{"xdotool", "key", "--delay", "30"};
    argv.insert(argv.end(), typed.begin(), typed.end());
    ASSERT_EQ(run(argv, env, kWait), 0);
  };
  keys(fromReady->substr(6), {"x", "y"});
  ASSERT_TRUE(from.wait_line("edit ZOLTxy", kWait)) << from.seen();
  keys(fromReady->substr(6), {"ctrl+a", "ctrl+c"});
  keys(toReady->substr(6), {"ctrl+a", "ctrl+v"});
  auto pasted = to.wait_line("edit ", kWait);
  ASSERT_TRUE(pasted) << to.seen();
  EXPECT_EQ(*pasted, "edit ZOLTxy");
  to.stop();
  from.stop();
}

}  // namespace
