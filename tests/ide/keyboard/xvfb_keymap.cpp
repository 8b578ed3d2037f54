// The keyboard-map editor on a user's desktop (Xvfb at 1600×1000 with
// openbox), the user's own steps replayed with xdotool: Options ›
// Preferences, Keyboard, Customise… makes the user's copy of the built-in
// map, saved unedited as it was; edited again, `$` dragged from the palette
// onto Alt+Shift+W and saved changes that position of that key alone, and
// in the session Alt+Shift+W types `$` while Escape still clears the
// session line and closes Help › Search for Help On…. The palette and the
// keys are found in the editor's picture. Skipped only when Xvfb cannot
// start; in CI (CI set) that is a failure instead.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ide/shell/desktop_kit.h"
#include "support/xvfbkit.h"

namespace {

using namespace zolt::xvfb;

// The places in the editor's picture a drag needs: a palette cell's centre
// and the quadrants of the keys.
struct EditorLayout {
  int paletteLeft = 0, paletteTop = 0, cellWidth = 0, cellHeight = 0;
  // The M of the editor's font, from which the keys are measured: a cell
  // is 10 wider and 8 higher, a key 2M + 12 by 2M + 6, split into quadrants
  // M + 6 from its left and M + 3 from its top.
  int keyWidth = 0, keyHeight = 0, halfKeyWidth = 0, halfKeyHeight = 0;
  int secondRowTop = 0;
  std::vector<int> secondRowEdges;  // the keys' left and right sides, in turn
};

bool grey(const Image& im, int x, int y) { return im.px[size_t(y) * size_t(im.width) + size_t(x)] == 0x808080; }

// The longest run of `values` (sorted) with one step in [lo, hi]: its
// first value, step and length.
struct Progression {
  int first = 0, step = 0, count = 0;
};
Progression longest_progression(const std::vector<int>& v, int lo, int hi) {
  Progression best;
  for (size_t i = 0; i + 1 < v.size(); ++i) {
    const int step = v[i + 1] - v[i];
    if (step < lo || step > hi) continue;
    int count = 1;
    for (size_t j = i + 1; j < v.size() && v[j] == v[i] + count * step; ++j) ++count;
    if (count > best.count) best = {v[i], step, count};
  }
  return best;
}

// The palette: 25 columns and 9 rows of cells ruled in grey; the keys:
// rounded boxes outlined in the same grey below it (the glyphs on them are
// coloured or antialiased black, never that grey in the keys' upper half).
std::optional<EditorLayout> find_layout(const Image& im) {
  EditorLayout l;
  auto greys_in_row = [&](int y) {
    std::vector<int> xs;
    for (int x = 3; x < im.width - 3; ++x)
      if (grey(im, x, y)) xs.push_back(x);
    return xs;
  };
  for (int y = 0; y < im.height && l.cellWidth == 0; ++y) {
    const Progression p = longest_progression(greys_in_row(y), 12, 60);
    if (p.count >= 26) l.paletteLeft = p.first, l.cellWidth = p.step;
  }
  if (l.cellWidth == 0) return std::nullopt;
  std::vector<int> ys;
  for (int y = 0; y < im.height; ++y)
    if (grey(im, l.paletteLeft + 2, y)) ys.push_back(y);
  const Progression rows = longest_progression(ys, 12, 60);
  if (rows.count < 10) return std::nullopt;
  l.paletteTop = rows.first;
  l.cellHeight = rows.step;
  const int m = l.cellWidth - 10, mh = l.cellHeight - 8;
  l.keyWidth = 2 * m + 12;
  l.keyHeight = 2 * mh + 6;
  l.halfKeyWidth = m + 6;
  l.halfKeyHeight = mh + 3;
  // The first row of keys: the first line below the palette with a key's
  // top side (a grey run about a key wide, not the panel's long border).
  const int paletteBottom = l.paletteTop + 9 * l.cellHeight;
  int firstRowTop = -1;
  for (int y = paletteBottom + 2; y < im.height && firstRowTop < 0; ++y) {
    int run = 0;
    for (int x = 3; x < im.width - 3; ++x) {
      run = grey(im, x, y) ? run + 1 : 0;
      if (run >= l.keyWidth - 12 && (x + 1 >= im.width - 3 || !grey(im, x + 1, y)) && run <= 3 * l.keyWidth) {
        firstRowTop = y;
        break;
      }
    }
  }
  if (firstRowTop < 0) return std::nullopt;
  l.secondRowTop = firstRowTop + l.keyHeight + 3;
  l.secondRowEdges = greys_in_row(l.secondRowTop + l.halfKeyHeight / 2);
  if (l.secondRowEdges.size() < 6) return std::nullopt;
  return l;
}

class XvfbKeymap : public XvfbDesktop {
 protected:
  std::string keymap() const { return tmp.path() + "/config/zolt/zolt_keyboard_std.mkm"; }
  // Options › Preferences, its Keyboard sheet, and the standard keymap's
  // Customise… button: the dialog's window.
  std::string customise() {
    const std::string dialog = open_preferences();
    if (dialog.empty()) return {};
    if (run({"xdotool", "mousemove", "--window", dialog, "474", "18", "click", "1"}, env, kWait) != 0) return {};
    if (run({"xdotool", "mousemove", "--window", dialog, "475", "84", "click", "1"}, env, kWait) != 0) return {};
    return dialog;
  }
  // The editor of the user's copy, once shown.
  std::string editor() { return wait_window_named("zolt_keyboard_std\\.mkm$", env, true); }
  // Return in a window, and the wait for it to go.
  bool press_return(const std::string& window, const std::string& title) {
    return keys_to(window, {"Return"}, env) == 0 && wait_until([&] { return window_named(title, env, true).empty(); });
  }
};

TEST_F(XvfbKeymap, ADroppedSymbolChangesThatKeyAloneAndEscapeStillWorks) {
  // The first Customise… makes the user's copy: the save dialog proposes
  // it in the preference folder, Return saves it there.
  std::string dialog = customise();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open";
  const std::string save = wait_window_named("^zolt$", env, true);
  ASSERT_FALSE(save.empty()) << "Customise… did not offer to save a copy";
  // Keys that come before the dialog is ready for them are lost: Return
  // again while it stays.
  for (int attempt = 0; attempt < 5 && !std::filesystem::exists(keymap()); ++attempt) {
    if (window_named("^zolt$", env, true).empty()) break;
    ASSERT_EQ(keys_to(save, {"Return"}, env), 0);
    wait_until([&] { return std::filesystem::exists(keymap()) || window_named("^zolt$", env, true).empty(); });
  }
  // The copy is written once the dialog has gone.
  ASSERT_TRUE(wait_until([&] { return std::filesystem::exists(keymap()); })) << "no copy was made";
  std::string edit = editor();
  ASSERT_FALSE(edit.empty()) << "the keymap editor did not open";
  // OK unedited.
  ASSERT_TRUE(press_return(edit, "zolt_keyboard_std\\.mkm$"));
  const std::vector<uint8_t> unedited = read_file(keymap());
  ASSERT_EQ(unedited.size(), 474u);
  ASSERT_TRUE(press_return(dialog, "^Preferences$"));

  // Customise… again edits the copy in place.
  dialog = customise();
  ASSERT_FALSE(dialog.empty()) << "Preferences did not open again";
  edit = editor();
  ASSERT_FALSE(edit.empty()) << "the keymap editor did not open on the copy";
  std::optional<EditorLayout> l;
  ASSERT_TRUE(wait_until([&] {
    const std::optional<Image> im = picture(edit);
    return im && (l = find_layout(*im));
  })) << "the palette and the keys were not found in the editor";
  // `$` is the palette's record 90 (row 3, column 15); W the second key
  // after Tab in the second row, Alt+Shift its upper right quadrant.
  const int fromX = l->paletteLeft + 15 * l->cellWidth + l->cellWidth / 2;
  const int fromY = l->paletteTop + 3 * l->cellHeight + l->cellHeight / 2;
  const int wLeft = l->secondRowEdges[4];
  ASSERT_NEAR(l->secondRowEdges[3] - l->secondRowEdges[2], l->keyWidth - 2, 2) << "Q is not a key wide";
  const int toX = wLeft + l->halfKeyWidth + (l->keyWidth - l->halfKeyWidth) / 2;
  const int toY = l->secondRowTop + l->halfKeyHeight / 2;
  std::vector<std::string> drag = {"xdotool", "mousemove", "--window", edit, std::to_string(fromX),
                                   std::to_string(fromY), "mousedown", "1"};
  for (int i = 1; i <= 8; ++i)
    for (const std::string& a : {std::string("mousemove"), std::string("--window"), edit,
                                 std::to_string(fromX + (toX - fromX) * i / 8),
                                 std::to_string(fromY + (toY - fromY) * i / 8)})
      drag.push_back(a);
  drag.insert(drag.end(), {"mouseup", "1"});
  ASSERT_EQ(run(drag, env, kWait), 0);
  // OK, OK.
  ASSERT_TRUE(press_return(edit, "zolt_keyboard_std\\.mkm$"));
  ASSERT_TRUE(press_return(dialog, "^Preferences$"));

  // Exactly W's Option-with-Shift byte and its copy changed, to `$` (the
  // built-in map's Shift of key 21, the 4).
  const std::vector<uint8_t> edited = read_file(keymap());
  ASSERT_EQ(edited.size(), 474u);
  std::vector<uint8_t> want = unedited;
  want[13 * 6 + 4] = want[13 * 6 + 5] = unedited[21 * 6 + 1];
  std::vector<size_t> differing;
  for (size_t i = 0; i < edited.size(); ++i)
    if (edited[i] != want[i]) differing.push_back(i);
  EXPECT_TRUE(differing.empty()) << differing.size() << " bytes differ from the edit, the first at "
                                 << (differing.empty() ? 0 : differing[0]);

  // In the session: Alt+Shift+W types `$`; Escape clears the line.
  ASSERT_TRUE(activate(xid));
  ASSERT_EQ(keys_to(xid, {"apostrophe", "alt+shift+w", "apostrophe", "Return"}, env), 0);
  ASSERT_EQ(type_to(xid, "1+1", env), 0);
  ASSERT_EQ(keys_to(xid, {"Escape"}, env), 0);
  ASSERT_TRUE(enter("2+2"));
  ASSERT_TRUE(caught_up());
  // Help › Search for Help On…, closed by Escape.
  ASSERT_TRUE(activate(xid) && open_menu(xid, 295, bar / 2, env));
  ASSERT_EQ(run({"xdotool", "key", "--delay", "100", "Down", "Down", "Return"}, env, kWait), 0);
  const std::string search = wait_window_named("^Search Help$", env, true);
  ASSERT_FALSE(search.empty()) << "Search for Help On… did not open";
  ASSERT_EQ(keys_to(search, {"Escape"}, env), 0);
  EXPECT_TRUE(wait_until([&] { return window_named("^Search Help$", env, true).empty(); }))
      << "Escape did not close the help search";
  ASSERT_TRUE(enter(")OFF"));
  ASSERT_TRUE(wait_until([&] { return !zolt->running(); })) << "zolt did not end";
  const std::string text = read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(text.find("\n      '$'\n$\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n      2+2\n4\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("1+1"), std::string::npos) << text;
}

}  // namespace
