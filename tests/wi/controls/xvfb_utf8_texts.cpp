// End to end on a real X server: an APL script run by zolt makes a form
// whose title and controls hold APL symbols and accented letters. The X
// window's title, read with xprop, is that text in UTF-8, and the window
// shows the same pixels as the off-screen rendering of the same objects
// (whose texts reach the form layer in UTF-8, tests/wi/controls/
// utf8_texts_test.cpp). Skipped only when Xvfb cannot start; in CI (CI set)
// that is a failure.
#include "support/xvfbkit.h"
#include "wi/controls/controls_kit.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbUtf8Texts = ControlFixture;

TEST_F(XvfbUtf8Texts, TheTitleIsUtf8AndTheControlsLookAsOffScreen) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xprop")) << "xprop is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The script's objects on the off-screen host.
  const std::string title = "Looks \u2373\u2374\u2395 caf\u00e9 Stra\u00dfe \u237a";
  QwiWindow* f = open_form("F", 200, 300);
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(set(f, "caption", text(title)), 0);
  ASSERT_EQ(make("F.B", "Button", {text("where"), V({10, 10, 24, 130}), text("caption"), text("Stra\u00dfe \u2373\u2374")}), 0);
  ASSERT_EQ(make("F.C", "Check", {text("where"), V({44, 10}), text("caption"), text("Ch\u00e9ck \u2395")}), 0);
  ASSERT_EQ(make("F.R", "Radio", {text("where"), V({68, 10}), text("caption"), text("R\u00e0dio \u237a")}), 0);
  ASSERT_EQ(make("F.L", "Label", {text("where"), V({92, 10}), text("caption"), text("Label in red \u2373\u2374")}), 0);
  ASSERT_EQ(make("F.Li", "List", {text("where"), V({116, 10, 60, 130}), text("list"),
                                  List({text("caf\u00e9"), text("\u2373\u2374\u2395")})}),
            0);
  ASSERT_EQ(make("F.Fr", "Frame", {text("where"), V({10, 150, 60, 140}), text("caption"), text("Fr\u00e0me \u2374")}), 0);
  ASSERT_EQ(make("F.Co", "Combo", {text("where"), V({80, 150}), text("list"), text("\u00dcn\u00efcode \u2373\rtwo")}), 0);
  ASSERT_EQ(set(find("F.Co"), "value", I(1)), 0);
  const Picture want = form_pixels(f);
  ASSERT_EQ(want.height, 200);
  ASSERT_EQ(want.width, 300);

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path(), false);
  env.push_back("LC_ALL=C.UTF-8");
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(UTF8_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  const std::string xid = WaitScriptWindow("^Looks", zolt, env);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(errors);

  // The title as the window manager reads it: UTF-8 text.
  xv::Child name({"xprop", "-id", xid, "_NET_WM_NAME"}, env, true);
  const auto line = name.wait_line("_NET_WM_NAME", xv::kWait);
  ASSERT_TRUE(line.has_value());
  EXPECT_EQ(*line, "_NET_WM_NAME(UTF8_STRING) = \"" + title + "\"");

  // Its content against the off-screen picture.
  EXPECT_EQ(DifferingBelowBar(xid, want, tmp.path() + "/window.xwd", env), 0)
      << "the window on the screen differs from the off-screen rendering";
  zolt.stop();
}

}  // namespace
}  // namespace zolt::test
