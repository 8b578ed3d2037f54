// End to end on a real X server: platform-demo runs under Xvfb, a click and
// a key go in through the X server (xdotool), the window's pixels come out
// through it (xwd) and must equal the off-screen rendering of the same
// window given the same events. Skipped only when Xvfb cannot start; in CI
// (CI set) that is a failure instead.
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(Xvfb, DemoWindowAnswersClicksKeysAndMenusAndMatchesTheOffscreenRendering) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());

  // A display of our own; the server says when it is ready.
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();

  Child demo({PLATFORM_DEMO, "--seconds", "60"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its window; it said:\n" << demo.seen();
  std::string xid = ready->substr(6);

  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "100", "80", "click", "1"}, env, kWait), 0);
  auto down = demo.wait_line("mouseDown", kWait);
  ASSERT_TRUE(down) << demo.seen();
  EXPECT_EQ(*down, "mouseDown 100 80");
  EXPECT_TRUE(demo.wait_line("mouseUp 100 80", kWait)) << demo.seen();

  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", xid}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "--delay", "20", "a"}, env, kWait), 0);
  auto key = demo.wait_line("keyDown", kWait);
  ASSERT_TRUE(key) << demo.seen();
  EXPECT_EQ(*key, "keyDown vk=00 code=97 char=97");

  std::string ppm = tmp.path() + "/offscreen.ppm";
  // Fontconfig keeps its caches to the end; leak checks of the demo would
  // only report those.
  ASSERT_EQ(run({PLATFORM_DEMO, "--offscreen", ppm, "--click", "100,80", "--key", "a"},
                {"ASAN_OPTIONS=detect_leaks=0"}, kWait),
            0);
  auto want = read_ppm(ppm);
  ASSERT_TRUE(want);

  // The screen catches up with the drawing within a few frames.
  int differing = DifferingPixels(xid, *want, tmp.path() + "/window.xwd", env);
  EXPECT_EQ(differing, 0) << "pixels differ between the screen and the off-screen rendering";
  demo.stop();

  // With a menu bar: the content keeps its size below the bar, clicks in it
  // are in content coordinates, and an item chosen with the mouse and the
  // keys comes back as its menu and item.
  Child menus({PLATFORM_DEMO, "--seconds", "60", "--menus"}, env, true);
  ready = menus.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its window; it said:\n" << menus.seen();
  xid = ready->substr(6);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "100", "120", "click", "1"}, env, kWait), 0);
  down = menus.wait_line("mouseDown", kWait);
  ASSERT_TRUE(down) << menus.seen();
  int h = 0, v = 0;
  ASSERT_EQ(std::sscanf(down->c_str(), "mouseDown %d %d", &h, &v), 2);
  EXPECT_EQ(h, 100);
  EXPECT_TRUE(v > 80 && v < 110) << "the bar is " << 120 - v << " pixels high";
  ASSERT_TRUE(open_menu(xid, 15, (120 - v) / 2, env, "platform-demo")) << "the menu did not open";
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Down", "Return"}, env, kWait), 0);
  EXPECT_TRUE(menus.wait_line("menu 129 1", kWait)) << menus.seen();
  menus.stop();
}

}  // namespace
