// The keyboard in the environment's boxes, dialogs and session line on a
// desktop (Xvfb at 1600×1000 with openbox), the user's own steps replayed
// with xdotool: a message box opened by a line run with Return has the
// keyboard on its default button (Space presses it, Tab moves on); the
// Preferences and Display Variable dialogs are used with the keyboard
// alone; a session line too long to run is named in the status line and
// stays for editing. Skipped only when Xvfb cannot start; in CI (CI set)
// that is a failure instead.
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

// The desktop's fixture under this file's own name: each end-to-end test
// runs the suites of its file.
using XvfbDialogKeys = XvfbDesktop;

// A message box opened by a line run with Return takes the keyboard as one
// opened later does: on its default button, so that Space presses it and
// Tab moves on. )EDIT V of a vector brings the error box (OK alone); a
// MsgBox of Yes and No with No the default answers No to Space, and Yes to
// Tab and Space; ⎕EDIT 'V' as )EDIT.
TEST_F(XvfbDialogKeys, AMessageBoxOpenedByReturnHasTheKeyboardOnItsDefaultButton) {
  ASSERT_TRUE(enter("V\u21901 2 3"));
  ASSERT_TRUE(caught_up());
  // Each box, as the line that opens it is entered, answered with keys
  // alone; false when it did not come or did not go.
  auto answer = [&](const std::string& line, const std::string& title, const std::vector<std::string>& keys) {
    if (!enter(line)) return false;
    const std::string box = wait_window_named(title, env, true);
    if (box.empty() || keys_to(box, keys, env) != 0) return false;
    return wait_until([&] { return window_named(title, env, true).empty(); });
  };
  EXPECT_TRUE(answer(")EDIT V", "^ZOLT Error$", {"space"})) << "Space did not press OK";
  ASSERT_TRUE(enter("'M' \u2395WI 'New' 'MsgBox' ('caption' 'Ask') ('text' 'Go on?') ('style' 3) ('default' 2)"));
  EXPECT_TRUE(answer("'M' \u2395WI 'Show'", "^Ask$", {"space"})) << "Space did not press No";
  EXPECT_TRUE(answer("'M' \u2395WI 'Show'", "^Ask$", {"Tab", "space"})) << "Tab and Space did not press Yes";
  EXPECT_TRUE(answer("\u2395EDIT 'V'", "^ZOLT Error$", {"space"})) << "Space did not press OK";
  ASSERT_TRUE(enter(")OFF"));
  ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      'M' \u2395WI 'Show'\n7\n      'M' \u2395WI 'Show'\n6\n"), std::string::npos) << text;
}

// A line longer than the session window runs (511 characters with the
// prompt) is not run: Return names it as too long in the status line below
// the session, and its text stays on the line, where the user shortens it;
// it then runs, and the status line shows the keyboard again.
TEST_F(XvfbDialogKeys, AnOverLongLineIsNamedInTheStatusLineAndStaysForEditing) {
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

// Options › Preferences with the keyboard alone: Tab from the sheet tabs
// into the Display sheet's controls (Down on the font size makes it 14;
// Space on "Follows the window width"), Shift-Tab back to the tabs, Right
// to the Syntax colouring sheet and Tab to its check box (Space turns
// colouring off), Return for OK: the preference file keeps all three.
TEST_F(XvfbDialogKeys, PreferencesAreSetWithTheKeyboardAlone) {
  const std::string dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open";
  // The keyboard starts on the tabs: into the sheet, the font size, Fixed,
  // its width, Follows; back (past the width, off once Fixed is) to the
  // tabs.
  ASSERT_EQ(keys_to(dialog, {"Tab", "Down", "Tab", "Tab", "Tab", "space"}, env), 0);
  ASSERT_EQ(keys_to(dialog, {"shift+Tab", "shift+Tab", "shift+Tab", "Right", "Tab", "space"}, env), 0);
  ASSERT_EQ(keys_to(dialog, {"Return"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }));
  const std::string file = tmp.path() + "/config/zolt/ZOLT Preferences";
  EXPECT_TRUE(wait_until([&] {
    const std::string p = read_text(file);
    return p.find("*text_font_size: 14") != std::string::npos &&
           p.find("*fixed_print_width: False") != std::string::npos &&
           p.find("*syntax_color_on: False") != std::string::npos;
  })) << read_text(file);
}

// Edit › Display Variable with the keyboard alone: Tab goes round the
// dialog to the list of names (Help, Cancel, the list: OK is off while no
// name is chosen), Down chooses the first name and Down the next, which
// turns OK on; Return opens that variable's window.
TEST_F(XvfbDialogKeys, AVariableIsDisplayedWithTheKeyboardAlone) {
  ASSERT_TRUE(enter("V\u21901 2 3"));
  ASSERT_TRUE(enter("W\u21904 5 6"));
  ASSERT_TRUE(caught_up());
  // Edit, the bar's second title; Display Variable… next to last.
  ASSERT_TRUE(activate(xid) && open_menu(xid, 50, bar / 2, env));
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Up", "Up", "Return"}, env, kWait), 0);
  const std::string dialog = wait_window_named("^Display Variable$", env, true);
  ASSERT_FALSE(dialog.empty()) << "Display Variable did not open";
  ASSERT_EQ(keys_to(dialog, {"Tab", "Tab", "Tab", "Down", "Down", "Return"}, env), 0);
  EXPECT_FALSE(wait_window_named("^Display CLEAR WS:W$", env, true).empty()) << "W was not displayed";
  EXPECT_TRUE(window_named("^Display Variable$", env, true).empty());
}

}  // namespace
