// A user's session on a desktop (Xvfb at 1600×1000 with openbox), the
// user's own steps replayed with xdotool: the print width chosen in the
// Preferences (one radio button at a time, kept in the preference file and
// shown again, ⎕PW following the window as it narrows, and staying once
// Fixed is chosen again); the context menu on a function's name and on a
// variable in a session scrolled by its output (in the log, double-clicked,
// on the input line) and in an editor scrolled down a long function, each
// menu answered with the keyboard as a user picks its first entries; Tab
// in Find and Replace and in the quit question. Skipped only when Xvfb cannot start; in CI (CI set) that is a failure
// instead.
#include <filesystem>
#include <fstream>
#include <memory>

#include "ide/shell/desktop_kit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// Rows of a picture that hold pixels of a colour, in bands of touching rows
// (one band a line of text): top, bottom (inclusive), leftmost and rightmost
// column of such pixels.
struct Band {
  int top, bottom, left, right;
};
template <class Colour>
std::vector<Band> bands(const Image& im, Colour is) {
  std::vector<Band> found;
  for (int y = 0; y < im.height; ++y) {
    int left = -1, right = -1;
    for (int x = 0; x < im.width; ++x)
      if (is(im.px[size_t(y) * im.width + x])) {
        if (left < 0) left = x;
        right = x;
      }
    if (left < 0) continue;
    if (!found.empty() && found.back().bottom == y - 1) {
      Band& b = found.back();
      b.bottom = y;
      b.left = std::min(b.left, left);
      b.right = std::max(b.right, right);
    } else {
      found.push_back(Band{y, y, left, right});
    }
  }
  return found;
}
// The session's typed lines (blue, its input colour) and the editor's
// function names (dark red), as drawn.
bool input_blue(uint32_t p) { return (p & 0xFF) >= 200 && (p >> 16 & 0xFF) <= 80 && (p >> 8 & 0xFF) <= 80; }
bool function_red(uint32_t p) {
  const uint32_t r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
  return r >= 100 && r <= 160 && g <= 40 && b <= 40;
}

// Preferences › Print width: "Follows the window width" clicked is the one
// chosen, alone; OK keeps it in the preference file, and the dialog shows
// it again; ⎕PW then follows the session's width as the window narrows;
// Fixed chosen again puts ⎕PW back to the fixed width, where it stays.
TEST_F(XvfbDesktop, ThePrintWidthChosenIsKeptAndPWFollowsTheWindow) {
  // The dialog's layout: the display sheet, shown first, at (10, 40) in the
  // dialog's window; the print-width group at (12, 56) in it; its radio
  // buttons at (10, 22) and (10, 46) in the group, 18 pixels high, their
  // 12-pixel marks (a dot when chosen) at their left, centred on these.
  constexpr int kMarkX = 38, kFixedY = 127, kFollowsY = 151;
  // Which marks show a dot: "F" Fixed, "W" follows the window ("?" when
  // the dialog could not be pictured).
  auto chosen = [&](const std::string& dialog) -> std::string {
    auto im = picture(dialog);
    if (!im || im->width <= kMarkX || im->height <= kFollowsY) return "?";
    auto dot = [&](int y) {
      const uint32_t p = im->px[size_t(y) * im->width + kMarkX];
      return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 3 * 160;
    };
    return std::string(dot(kFixedY) ? "F" : "") + (dot(kFollowsY) ? "W" : "");
  };
  auto click = [&](const std::string& window, int x, int y) {
    return run({"xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"}, env,
               kWait) == 0;
  };
  const std::string file = tmp.path() + "/config/zolt/ZOLT Preferences";

  std::string dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open";
  EXPECT_TRUE(wait_until([&] { return chosen(dialog) == "F"; })) << "chosen: " << chosen(dialog);
  ASSERT_TRUE(click(dialog, kMarkX, kFollowsY));
  EXPECT_TRUE(wait_until([&] { return chosen(dialog) == "W"; })) << "chosen: " << chosen(dialog);
  ASSERT_EQ(keys_to(dialog, {"Return"}, env), 0);  // OK
  ASSERT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }));
  EXPECT_TRUE(wait_until([&] { return read_text(file).find("*fixed_print_width: False") != std::string::npos; }))
      << read_text(file);
  dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open again";
  EXPECT_TRUE(wait_until([&] { return chosen(dialog) == "W"; })) << "chosen: " << chosen(dialog);
  ASSERT_EQ(keys_to(dialog, {"Escape"}, env), 0);  // Cancel
  ASSERT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }));

  // ⎕PW at the session's width (its window is 560 pixels wide at first: its
  // pane shows text in 533 of them, less its margins and its scroll bar, 76
  // characters of 7 pixels, less one), and again 140 pixels (20 characters)
  // narrower (a line run after the narrowing, so that the window has taken
  // its new width before ⎕PW is asked).
  ASSERT_TRUE(enter("\u2395PW"));
  ASSERT_TRUE(caught_up());
  ASSERT_EQ(run({"xdotool", "windowsize", "--sync", xid, "420", "385"}, env, kWait), 0);
  ASSERT_TRUE(caught_up());
  ASSERT_TRUE(enter("\u2395PW"));
  ASSERT_TRUE(caught_up());
  // Fixed again: the fixed width, narrower still.
  dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open a third time";
  ASSERT_TRUE(click(dialog, kMarkX, kFixedY));
  EXPECT_TRUE(wait_until([&] { return chosen(dialog) == "F"; })) << "chosen: " << chosen(dialog);
  ASSERT_EQ(keys_to(dialog, {"Return"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }));
  ASSERT_EQ(run({"xdotool", "windowsize", "--sync", xid, "350", "385"}, env, kWait), 0);
  ASSERT_TRUE(caught_up());
  ASSERT_TRUE(enter("\u2395PW"));
  ASSERT_TRUE(enter(")OFF"));
  ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      \u2395PW\n75\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      \u2395PW\n55\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      \u2395PW\n80\n      )OFF"), std::string::npos) << text;
  EXPECT_NE(read_text(file).find("*fixed_print_width: True"), std::string::npos) << read_text(file);
}

// The context menu, the task awaiting input, in a session scrolled down by
// its output: on STATS in the log its first entry edits STATS; on VAR it
// displays VAR (editing greyed); on STATS double-clicked Properties comes
// right after Edit; on LONG typed on the input line Edit opens LONG's
// editor, where, scrolled to its end, Edit on STATS brings STATS's editor
// to the front.
TEST_F(XvfbDesktop, TheContextMenuKnowsTheNameClicked) {
  ASSERT_TRUE(enter("\u2395FX 'R\u2190STATS X' 'R\u2190+/X'"));
  // LONG: its header, 58 lines R←X, and R←STATS X last.
  ASSERT_TRUE(enter("\u2395FX 60 9\u2374'R\u2190LONG X ',(522\u2374'R\u2190X      '),'R\u2190STATS X'"));
  ASSERT_TRUE(enter("VAR\u21901 2 3"));
  ASSERT_TRUE(enter("60 1\u23741"));
  ASSERT_TRUE(enter("STATS VAR"));
  ASSERT_TRUE(caught_up());
  ASSERT_TRUE(apl(xid, "LONG"));
  // The typed lines as drawn, from the bottom: LONG on the input line, the
  // mark's line, then STATS VAR.
  std::vector<Band> typed;
  ASSERT_TRUE(wait_until([&] {
    auto im = picture(xid);
    if (im) typed = bands(*im, input_blue);
    return typed.size() >= 3 && typed.back().right - typed.back().left > 20;
  })) << "the typed lines are not shown";
  const Band input = typed.back(), log = typed[typed.size() - 3];
  ASSERT_LT(log.bottom, input.top);
  const int logY = (log.top + log.bottom) / 2;

  // STATS in the log: Edit Function 'STATS' first.
  ASSERT_TRUE(right_click(xid, log.left + 10, logY)) << "no menu on STATS";
  ASSERT_TRUE(choose(1));
  EXPECT_FALSE(wait_window_named("^Edit CLEAR WS:STATS$", env, true).empty()) << "Edit did not open STATS";
  // VAR in the log: its first entry that can be chosen displays it.
  ASSERT_TRUE(right_click(xid, log.right - 8, logY)) << "no menu on VAR";
  ASSERT_TRUE(choose(1));
  EXPECT_FALSE(wait_window_named("^Display CLEAR WS:VAR$", env, true).empty()) << "VAR was not displayed";
  // STATS double-clicked: Edit, then Properties (no display, chart or watch).
  ASSERT_TRUE(activate(xid));
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", xid, std::to_string(log.left + 10), std::to_string(logY),
                 "click", "--repeat", "2", "--delay", "80", "1"},
                env, kWait),
            0);
  // Selected: no white left behind the name.
  EXPECT_TRUE(wait_until([&] {
    auto im = picture(xid);
    if (!im || im->width <= log.left + 30) return false;
    for (int x = log.left; x <= log.left + 30; ++x)
      if ((im->px[size_t(logY) * im->width + x] & 0xFFFFFF) == 0xFFFFFF) return false;
    return true;
  })) << "the double click did not select STATS";
  ASSERT_TRUE(right_click(xid, log.left + 10, logY)) << "no menu on STATS double-clicked";
  ASSERT_TRUE(choose(2));
  const std::string properties = wait_window_named("^Properties$", env, true);
  EXPECT_FALSE(properties.empty()) << "Properties did not show";
  if (!properties.empty()) {
    ASSERT_EQ(run({"xdotool", "key", "Escape"}, env, kWait), 0);  // it has the keys; it closes at one
    ASSERT_TRUE(wait_until([&] { return window_named("^Properties$", env, true).empty(); }));
  }
  // LONG on the input line: Edit opens LONG's editor.
  ASSERT_TRUE(right_click(xid, input.left + 10, (input.top + input.bottom) / 2)) << "no menu on the input line";
  ASSERT_TRUE(choose(1));
  const std::string editor = wait_window_named("^Edit CLEAR WS:LONG$", env, true);
  ASSERT_FALSE(editor.empty()) << "Edit did not open LONG";
  // Its last line, R←STATS X, once scrolled to the end: STATS there.
  ASSERT_TRUE(activate(editor));
  ASSERT_EQ(keys_to(editor, {"ctrl+End"}, env), 0);
  // Its names: LONG in the header at the top, STATS at the bottom once
  // scrolled down.
  std::vector<Band> names;
  ASSERT_TRUE(wait_until([&] {
    auto im = picture(editor);
    if (!im) return false;
    names = bands(*im, function_red);
    return !names.empty() && names.back().top > im->height / 2;
  })) << "the editor did not scroll to its end";
  const Band last = names.back();
  ASSERT_TRUE(right_click(editor, last.left + 10, (last.top + last.bottom) / 2)) << "no menu in the editor";
  ASSERT_TRUE(choose(1));
  EXPECT_TRUE(wait_until([&] { return active_window_name() == "Edit CLEAR WS:STATS"; }))
      << "STATS's editor did not come to the front: " << active_window_name();
}

// Tab moves the keyboard between a dialog's controls: in Find and Replace
// (Ctrl+F) the search text is typed, Tab, and the replacement typed goes
// into "Replace with"; Tab and Space choose "Wrap around" and press Replace
// All, which puts it in place of every match in the session. In the quit
// question (File › Quit with work at stake, Cancel its default) Tab brings
// the keyboard to OK, which Return presses: zolt ends.
TEST_F(XvfbDesktop, TabMovesTheKeyboardInFindAndReplaceAndInTheQuitQuestion) {
  ASSERT_TRUE(enter("T\u2190'abc abc'"));
  ASSERT_TRUE(caught_up());
  std::string dialog;
  for (Deadline by; dialog.empty() && !by.passed();) {
    ASSERT_EQ(keys_to(xid, {"ctrl+f"}, env), 0);
    // (A retry interval, not the bound.)
    dialog = wait_window_named("^Find and Replace$", env, true, 10);
  }
  ASSERT_FALSE(dialog.empty()) << "Find and Replace did not open";
  ASSERT_TRUE(activate(dialog));
  ASSERT_EQ(type_to(dialog, "abc", env), 0);
  ASSERT_EQ(keys_to(dialog, {"Tab"}, env), 0);
  ASSERT_EQ(type_to(dialog, "xyz", env), 0);
  // On through Up and Down to "Wrap around" (the whole text), chosen with
  // Space; on through Stop, the two check boxes and Help to Replace All,
  // pressed with Space.
  ASSERT_EQ(keys_to(dialog, {"Tab", "Tab", "Tab", "space"}, env), 0);
  ASSERT_EQ(keys_to(dialog, {"Tab", "Tab", "Tab", "Tab", "Tab", "space"}, env), 0);
  ASSERT_EQ(keys_to(dialog, {"Escape"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Find and Replace$", env, true).empty(); }));
  ASSERT_TRUE(activate(xid));
  const std::string box = quit_from_menu(xid, bar, env);
  ASSERT_FALSE(box.empty()) << "no quit question";
  ASSERT_EQ(keys_to(box, {"Tab", "Return"}, env), 0);
  EXPECT_TRUE(wait_until([&] { return !zolt->running(); })) << "Tab and Return did not press OK";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("      T\u2190'xyz xyz'\n"), std::string::npos) << text;
}

}  // namespace
