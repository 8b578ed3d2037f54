// The windows that show values, on a user's desktop (Xvfb at 1600×1000
// with openbox), the user's steps replayed with xdotool and the windows read
// back by their pixels as xwd reads the screen: a watch window opened from
// the debugger of a stopped function, kept over the debugger, shows the
// value; the Preferences' sample session window shows its instructions;
// a display window of a 100×100 matrix has the session window's scroll
// bars, whose thumb takes the view to the end; the caret taken right across
// a display's scrolled line leaves no marks. Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure instead.
#include <algorithm>
#include <string>
#include <vector>

#include "ide/shell/desktop_kit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

int brightness(uint32_t p) { return int(p >> 16 & 0xFF) + int(p >> 8 & 0xFF) + int(p & 0xFF); }

// How many pixels of a picture (below its first `top` rows) satisfy `is`.
template <class Is>
int count(const Image& im, int top, Is is) {
  int n = 0;
  for (int y = std::max(top, 0); y < im.height; ++y)
    for (int x = 0; x < im.width; ++x) n += is(im.px[size_t(y) * im.width + x]);
  return n;
}

// The display pane's background, and where it starts below the menu bar
// (its first row at the window's left edge): -1 when it does not show.
constexpr uint32_t kDisplayPane = 0xE0EBFE;
int pane_top(const Image& im) {
  for (int y = 0; y < im.height; ++y)
    if (im.px[size_t(y) * im.width + 2] == kDisplayPane) return y;
  return -1;
}

// The part of a display window's picture that shows text: the pane less
// its scroll bars and the status line.
std::vector<uint32_t> text_area(const Image& im) {
  std::vector<uint32_t> out;
  for (int y = std::max(pane_top(im), 0); y < im.height - 16 - 16; ++y)
    for (int x = 0; x < im.width - 16; ++x) out.push_back(im.px[size_t(y) * im.width + x]);
  return out;
}

class XvfbViewers : public XvfbDesktop {
 protected:
  // A window's picture, once one could be had and `ok` holds for it (the
  // last one taken either way).
  template <class Ok>
  std::optional<Image> picture_when(const std::string& window, Ok ok) {
    std::optional<Image> im;
    wait_until([&] { return (im = picture(window)) && ok(*im); });
    return im;
  }
  // M←ROWS COLS⍴DATA typed as the user types it (⍳ with Alt+I), then Edit
  // › Display Variable and M chosen in its dialog with the keys: the
  // display window, "" when it did not open.
  std::string display(const std::string& shape, const std::string& data) {
    if (!apl(xid, "M\u2190" + shape) || keys_to(xid, {"alt+r"}, env) != 0) return {};
    if (data == "iota") {
      if (keys_to(xid, {"alt+i"}, env) != 0 || type_to(xid, "10000", env) != 0) return {};
    } else if (type_to(xid, data, env) != 0) {
      return {};
    }
    if (keys_to(xid, {"Return"}, env) != 0 || !caught_up()) return {};
    if (!activate(xid) || !open_menu(xid, 50, bar / 2, env)) return {};
    if (run({"xdotool", "key", "--delay", "100", "Up", "Up", "Return"}, env, kWait) != 0) return {};
    const std::string dialog = wait_window_named("^Display Variable$", env, true);
    if (dialog.empty() || keys_to(dialog, {"Tab", "Tab", "Tab", "Down", "Return"}, env) != 0) return {};
    return wait_window_named("^Display CLEAR WS:M$", env, true);
  }
};

// A function stopped by an error, the debugger opened from the question,
// its Debug › Watch…, X typed as the expression: the watch window, kept
// over the debugger as the user keeps it beside the code, shows X's value
// (its light yellow pane with the text drawn on it, not black), and the
// value is its text.
TEST_F(XvfbViewers, AWatchWindowOpenedFromTheStoppedDebuggerShowsTheValue) {
  ASSERT_TRUE(enter("\u2395FX 'Z\u2190AVG X' 'Z\u2190X+Y'"));
  ASSERT_TRUE(enter("V\u21901 2 3"));
  ASSERT_TRUE(enter("AVG V"));
  const std::string stopped = wait_window_named("^Function Stopped", env, true);
  ASSERT_FALSE(stopped.empty()) << "the error did not ask whether to debug";
  ASSERT_EQ(keys_to(stopped, {"Return"}, env), 0);
  const std::string debugger = wait_window_named("^Debug CLEAR WS:AVG$", env, true);
  ASSERT_FALSE(debugger.empty()) << "the debugger did not open";
  // Debug, the bar's fourth title; Watch… its last item.
  ASSERT_TRUE(activate(debugger) && open_menu(debugger, 173, bar / 2, env));
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Up", "Return"}, env, kWait), 0);
  const std::string watch = wait_window_named("^Watch Window$", env, true);
  ASSERT_FALSE(watch.empty()) << "Debug › Watch… opened no watch window";
  ASSERT_EQ(type_to(watch, "X", env), 0);
  ASSERT_EQ(keys_to(watch, {"Return"}, env), 0);
  ASSERT_FALSE(wait_window_named("^Watch Window: X$", env, true).empty()) << "the expression was not taken";
  ASSERT_EQ(run({"xdotool", "windowmove", "--sync", watch, "600", "300"}, env, kWait), 0);
  const auto yellow = [](uint32_t p) { return p == 0xFFFFE8; };
  const auto dark = [](uint32_t p) { return brightness(p) < 3 * 100; };
  const auto im = picture_when(watch, [&](const Image& now) {
    return count(now, bar, yellow) > now.width * (now.height - bar) / 3 && count(now, bar, dark) > 20;
  });
  ASSERT_TRUE(im) << "no picture of the watch window";
  EXPECT_LT(count(*im, 0, [](uint32_t p) { return p == 0; }), im->width * im->height / 10) << "drawn black";
  EXPECT_GT(count(*im, bar, yellow), im->width * (im->height - bar) / 3) << "no value pane shown";
  EXPECT_GT(count(*im, bar, dark), 20) << "no value drawn";
  ASSERT_TRUE(enter(")OFF"));
  ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("=== Watch Window: X\n1 2 3\n"), std::string::npos) << text;
}

// Options › Preferences, the Window sheet, Session window…: the sample
// opens over the dialog and the session with its instructions drawn (its
// white pane and grey text, not black).
TEST_F(XvfbViewers, TheSampleSessionWindowShowsItsInstructionsAtOnce) {
  const std::string dialog = open_preferences();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open";
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", dialog, "220", "18", "click", "1"}, env, kWait), 0);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", dialog, "113", "89", "click", "1"}, env, kWait), 0);
  const std::string sample = wait_window_named("^Sample APL session window$", env, true);
  ASSERT_FALSE(sample.empty()) << "the sample did not open";
  const auto white = [](uint32_t p) { return p == 0xFFFFFF; };
  const auto text = [](uint32_t p) { return brightness(p) < 3 * 200; };
  const auto im = picture_when(sample, [&](const Image& now) {
    return count(now, bar, white) > now.width * (now.height - bar) / 2 && count(now, bar, text) > 100;
  });
  ASSERT_TRUE(im) << "no picture of the sample";
  EXPECT_LT(count(*im, 0, [](uint32_t p) { return p == 0; }), im->width * im->height / 10) << "drawn black";
  EXPECT_GT(count(*im, bar, white), im->width * (im->height - bar) / 2) << "no pane shown";
  EXPECT_GT(count(*im, bar, text), 100) << "no instructions drawn";
  ASSERT_EQ(keys_to(sample, {"Escape"}, env), 0);
  ASSERT_TRUE(wait_until([&] { return window_named("^Sample APL", env, true).empty(); }));
  ASSERT_EQ(keys_to(dialog, {"Return"}, env), 0);
  EXPECT_TRUE(wait_until([&] { return window_named("^Preferences$", env, true).empty(); }));
}

// The display of a 100×100 matrix: scroll bars at the pane's right and
// bottom edges, each with its thumb (more lies beyond); the wheel moves the
// view; the vertical thumb dragged to the end of its track takes the view
// to the end, shown with the thumb, where the wheel finds nothing more.
TEST_F(XvfbViewers, TheDisplayOfALargeMatrixScrollsByItsBars) {
  const std::string window = display("100 100", "iota");
  ASSERT_FALSE(window.empty()) << "the display window did not open";
  constexpr uint32_t kTrack = 0xC8C8C8, kThumb = 0xE0E0E0;
  // The vertical bar: the column 8 pixels in from the window's right edge,
  // below the menu bar; its thumb (the run of the thumb's colour between
  // the arrows; a thumb held by the mouse is darker and not found) and the
  // track below and above it.
  struct Bar {
    int thumbTop = -1, thumbBottom = -1, trackBottom = -1;
  };
  const auto vertical = [&](const Image& im) {
    Bar b;
    const int x = im.width - 8, top = pane_top(im);
    if (top < 0) return b;
    // Below the top arrow and above the bottom one, each 15 pixels high
    // and 1 of frame; the horizontal bar and the status line below, 16 each.
    for (int y = top + 16; y < im.height - 16 - 16 - 15; ++y) {
      const uint32_t p = im.px[size_t(y) * im.width + x];
      if (p == kThumb && b.thumbTop < 0) b.thumbTop = y;
      if (p == kThumb && b.thumbTop >= 0 && b.thumbBottom < 0 && im.px[size_t(y + 1) * im.width + x] != kThumb)
        b.thumbBottom = y;
      if (p == kTrack) b.trackBottom = y;
    }
    return b;
  };
  // The horizontal bar's track, along the row 8 pixels above the status
  // line (16 pixels high) at the window's foot.
  const auto horizontal_track = [&](const Image& im) {
    const int y = im.height - 16 - 8;
    int n = 0;
    for (int x = 0; x < im.width; ++x) n += im.px[size_t(y) * im.width + x] == kTrack;
    return n;
  };
  auto im = picture_when(window, [&](const Image& now) {
    const Bar at = vertical(now);
    return at.thumbTop >= 0 && at.trackBottom > at.thumbBottom + 50 && horizontal_track(now) > 100;
  });
  ASSERT_TRUE(im) << "no picture of the display window";
  Bar b = vertical(*im);
  ASSERT_GE(b.thumbTop, 0) << "no vertical bar with a thumb";
  ASSERT_GT(b.trackBottom, b.thumbBottom + 50) << "the vertical thumb does not say more lies below";
  ASSERT_GT(horizontal_track(*im), 100) << "no horizontal bar";
  // The wheel, one notch down, moves the view.
  const std::string x = std::to_string(im->width / 2), y = std::to_string(pane_top(*im) + 100);
  ASSERT_TRUE(activate(window));
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, x, y, "click", "5"}, env, kWait), 0);
  const std::vector<uint32_t> top = text_area(*im);
  im = picture_when(window, [&](const Image& now) { return text_area(now) != top; });
  ASSERT_TRUE(im && text_area(*im) != top) << "the wheel did not move the view";
  // The thumb dragged to the foot of its track.
  const std::string barX = std::to_string(im->width - 8);
  im = picture(window);
  ASSERT_TRUE(im);
  b = vertical(*im);
  ASSERT_GE(b.thumbTop, 0);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, barX, std::to_string((b.thumbTop + b.thumbBottom) / 2),
                 "mousedown", "1", "mousemove", "--window", window, barX, std::to_string(im->height - 30),
                 "mousemove", "--window", window, barX, std::to_string(im->height - 25), "mouseup", "1"},
                env, kWait),
            0);
  im = picture_when(window, [&](const Image& now) {
    const Bar at = vertical(now);
    return at.thumbBottom >= 0 && at.trackBottom < at.thumbTop;
  });
  ASSERT_TRUE(im);
  b = vertical(*im);
  EXPECT_LT(b.trackBottom, b.thumbTop) << "the thumb did not stay at the end of its track";
  // The view is drawn with the thumb: where the thumb shows at the end, so
  // does the text, not a pane still to be drawn.
  const std::vector<uint32_t> shown = text_area(*im);
  EXPECT_GT(std::count_if(shown.begin(), shown.end(), [](uint32_t p) { return brightness(p) < 3 * 100; }), 1000)
      << "the thumb shows at the end of its track over a pane not drawn";
  // At the end the wheel finds nothing more below (the session's next line
  // runs once the wheel's turn has been taken).
  const std::vector<uint32_t> end = text_area(*im);
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, x, y, "click", "5"}, env, kWait), 0);
  ASSERT_TRUE(caught_up());
  im = picture(window);
  ASSERT_TRUE(im);
  EXPECT_TRUE(text_area(*im) == end) << "the view was not at the end";
}

// The display of a 4×100 matrix of x (no vertical strokes in its glyphs):
// the caret placed on its first row and taken right 70 times, scrolling the
// line sideways, then down a row. No mark is left where it passed: the pane
// shows no vertical stroke one line high but the caret's own.
TEST_F(XvfbViewers, TheCaretTakenAcrossAScrolledLineOfADisplayLeavesNoMarks) {
  const std::string window = display("4 100", "'x'");
  ASSERT_FALSE(window.empty()) << "the display window did not open";
  const auto dark = [](uint32_t p) { return brightness(p) < 3 * 100; };
  // The box's top line, then its first row of x: the first two bands of
  // rows with dark pixels across the middle half of the pane.
  std::vector<std::pair<int, int>> bands;
  auto im = picture_when(window, [&](const Image& now) {
    bands.clear();
    const int top = pane_top(now);
    if (top < 0) return false;
    for (int y = top; y < now.height - 32; ++y) {
      bool any = false;
      for (int x = now.width / 4; x < 3 * now.width / 4 && !any; ++x) any = dark(now.px[size_t(y) * now.width + x]);
      if (!any) continue;
      if (!bands.empty() && bands.back().second == y - 1)
        bands.back().second = y;
      else
        bands.emplace_back(y, y);
    }
    return bands.size() >= 3;
  });
  ASSERT_TRUE(im && bands.size() >= 3) << "no rows of x shown";
  const int firstRow = (bands[1].first + bands[1].second) / 2;
  ASSERT_TRUE(activate(window));
  ASSERT_EQ(run({"xdotool", "mousemove", "--window", window, "40", std::to_string(firstRow), "click", "1"}, env,
                kWait),
            0);
  ASSERT_EQ(keys_to(window, std::vector<std::string>(70, "Right"), env), 0);
  ASSERT_EQ(keys_to(window, {"Down"}, env), 0);
  // Once the keys are taken (the session's next line runs after them): the
  // view scrolled sideways, the window in the background, its caret gone.
  const std::vector<uint32_t> before = text_area(*im);
  ASSERT_TRUE(caught_up());
  im = picture(window);
  ASSERT_TRUE(im);
  ASSERT_NE(text_area(*im), before) << "the line did not scroll";
  // Vertical strokes between 8 and 20 pixels long in the text: a caret, or
  // a mark left by one (no glyph of x has one; the box's sides, out of
  // sight, run over all rows).
  int strokes = 0;
  for (int x = 0; x < im->width - 16; ++x) {
    int run = 0;
    for (int y = pane_top(*im); y < im->height - 32; ++y) {
      if (dark(im->px[size_t(y) * im->width + x])) {
        ++run;
        continue;
      }
      strokes += run >= 8 && run <= 20;
      run = 0;
    }
  }
  EXPECT_EQ(strokes, 0) << "caret marks left behind";
}

}  // namespace
