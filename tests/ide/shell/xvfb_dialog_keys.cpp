// The keyboard in the environment's boxes, dialogs and session line on a
// desktop (Xvfb at 1600×1000 with openbox), the user's own steps replayed
// with xdotool: a session line too long to run is named in the status line
// and stays for editing. Skipped only when Xvfb cannot start; in CI (CI
// set) that is a failure instead.
#include <filesystem>
#include <string>
#include <vector>

#include "ide/shell/desktop_kit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// The rightmost column of dark pixels (text) in the bottom `rows` rows of
// a picture: where the status line's text ends; -1 for none.
int text_end_in_bottom(const Image& im, int rows) {
  int right = -1;
  for (int y = std::max(0, im.height - rows); y < im.height; ++y)
    for (int x = 0; x + 20 < im.width; ++x) {  // the resize corner left out
      const uint32_t p = im.px[size_t(y) * im.width + x];
      if ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 100) right = std::max(right, x);
    }
  return right;
}

// A line longer than the session window runs (511 characters with the
// prompt) is not run: Return names it as too long in the status line below
// the session, and its text stays on the line, where the user shortens it;
// it then runs, and the status line shows the keyboard again.
TEST_F(XvfbDesktop, AnOverLongLineIsNamedInTheStatusLineAndStaysForEditing) {
  // ⍴'xxx…' of 505 x: 514 characters with the prompt.
  ASSERT_TRUE(activate(xid));
  ASSERT_EQ(keys_to(xid, {"alt+r"}, env), 0);
  ASSERT_EQ(run({"xdotool", "type", "--delay", "5", "--", "'" + std::string(505, 'x') + "'"}, env, kWait), 0);
  int status = -1;
  ASSERT_TRUE(wait_until([&] {
    auto im = picture(xid);
    return im && (status = text_end_in_bottom(*im, 16)) > 0;
  }));
  ASSERT_EQ(keys_to(xid, {"Return"}, env), 0);
  // The status line's text grows from "KB: Std APL" to the long message.
  int named = -1;
  EXPECT_TRUE(wait_until([&] {
    auto im = picture(xid);
    return im && (named = text_end_in_bottom(*im, 16)) > status + 150;
  })) << "the status line did not name the line: its text ends at " << named << ", was " << status;
  // Four characters less (the quote and three x, then the quote again):
  // 511 with the prompt, which runs.
  ASSERT_EQ(keys_to(xid, {"BackSpace", "BackSpace", "BackSpace", "BackSpace", "apostrophe", "Return"}, env), 0);
  ASSERT_TRUE(caught_up());
  EXPECT_TRUE(wait_until([&] {
    auto im = picture(xid);
    return im && text_end_in_bottom(*im, 16) <= status + 5;
  })) << "the status line did not show the keyboard again";
  ASSERT_TRUE(enter(")OFF"));
  ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      \u2374'" + std::string(502, 'x') + "'\n502\n"), std::string::npos) << text;
  // Nothing of the refused line ran.
  EXPECT_EQ(text.find("505"), std::string::npos) << text;
}

}  // namespace
