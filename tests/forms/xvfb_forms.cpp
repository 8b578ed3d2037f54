// End to end on a real X server: forms-demo shows its form under Xvfb, its
// "Message" button is clicked through the X server (xdotool), the message
// box that comes up must show the same pixels as the off-screen rendering of
// the same box, and Return answers it; with its menu bar, an item chosen
// with the mouse and the keys runs its handler. Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure instead.
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

TEST(XvfbForms, TheDemoFormsButtonShowsAMessageBoxLikeTheOffscreenOne) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(have_program("xwd")) << "xwd is not installed";
  TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();

  // The box as the off-screen host draws it.
  std::string ppm = tmp.path() + "/box.ppm";
  ASSERT_EQ(run({FORMS_DEMO, "--offscreen", ppm}, {"ASAN_OPTIONS=detect_leaks=0"}, kWait), 0);
  auto want = read_ppm(ppm);
  ASSERT_TRUE(want);

  Child demo({FORMS_DEMO, "--seconds", "60"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its form; it said:\n" << demo.seen();
  std::string xid = ready->substr(6);
  // The "Message" button: 90 by 20 at 80, 150 of the form.
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "125", "160", "click", "1"}, env, kWait), 0);
  auto box = demo.wait_line("box ", kWait);
  ASSERT_TRUE(box) << "no message box came up; the demo said:\n" << demo.seen();
  std::string boxID = box->substr(4);
  EXPECT_EQ(DifferingPixels(boxID, *want, tmp.path() + "/box.xwd", env), 0)
      << "the message box on the screen differs from the off-screen one";

  ASSERT_EQ(run({"xdotool", "windowfocus", "--sync", boxID}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "key", "--delay", "20", "Return"}, env, kWait), 0);
  auto answer = demo.wait_line("answer ", kWait);
  ASSERT_TRUE(answer) << demo.seen();
  EXPECT_EQ(*answer, "answer 1");
  demo.stop();
}

TEST(XvfbForms, AMenuItemOfTheDemoFormChosenOnTheScreenRunsItsCommand) {
  ZOLT_XVFB_SKIP_IF(!have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(have_program("xdotool")) << "xdotool is not installed";
  Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = server.env();
  Child demo({FORMS_DEMO, "--seconds", "60", "--menu"}, env, true);
  auto ready = demo.wait_line("ready ", kWait);
  ASSERT_TRUE(ready) << "the demo did not show its form; it said:\n" << demo.seen();
  std::string xid = ready->substr(6);
  auto bar = demo.wait_line("bar ", kWait);
  ASSERT_TRUE(bar) << demo.seen();
  int height = std::atoi(bar->c_str() + 4);
  ASSERT_GT(height, 10) << "no menu bar above the content";
  // The title "Demo" at the bar's left end opens its menu; Down and Return
  // choose its first item.
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, "20", std::to_string(height / 2), "click", "1"}, env, kWait),
            0);
  ASSERT_TRUE(demo.wait_line("menu opening", kWait)) << demo.seen();
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Down", "Return"}, env, kWait), 0);
  auto chosen = demo.wait_line("menu Say", kWait);
  ASSERT_TRUE(chosen) << demo.seen();
  EXPECT_EQ(*chosen, "menu Say Hello");
  demo.stop();
}

}  // namespace
