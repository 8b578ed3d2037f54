// End to end on a real X server: an APL script run by zolt fills a ⎕WI
// Grid of 1,000 rows and 20 columns from one matrix. The window matches
// the off-screen rendering of the same grid; a cell clicked and edited
// through the X server (xdotool) reads back through ⎕WI in the grid's
// onChange callback (the click made again until the cell's editor shows);
// Escape and Tab in a cell's editor beside an Edit and a Cancel button;
// Tab from an Edit into the grid, and the cell its editor opens on edited.
// Skipped only when Xvfb cannot start; in CI (CI set) that is a failure.
#include <fstream>

#include "support/xvfbkit.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/m_string_grid.h"
#include "wi/controls/qwi_grid.h"
#include "wi/xvfb_wikit.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbGrid = ControlFixture;

TEST_F(XvfbGrid, AGridFilledFromOneMatrixShowsAndACellEditedByTheUserReadsBack) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";

  // The script's grid on the off-screen host: its picture and the place of
  // data cell 2 2.
  QwiWindow* f = open_form("F", 260, 420);
  ASSERT_EQ(make("F.G", "Grid", {text("where"), V({10, 10, 240, 400}), text("rows"), I(1000), text("cols"), I(20)}),
            0);
  auto* g = dynamic_cast<QwiGrid*>(find("F.G"));
  ASSERT_NE(g, nullptr);
  std::vector<int32_t> rows(1000), cols(20), values(20000);
  for (int i = 0; i < 1000; ++i) rows[size_t(i)] = i + 1;
  for (int j = 0; j < 20; ++j) cols[size_t(j)] = j + 1;
  for (int k = 0; k < 20000; ++k) values[size_t(k)] = k + 1;
  const Image fill = List({integer_matrix_image(1, 1000, rows), integer_matrix_image(1, 20, cols),
                           integer_matrix_image(1000, 20, values)});
  ASSERT_EQ(set(g, "value", fill), 0);
  Rect frame;
  g->control->GetPaneObject()->CalcPortFrameRect(frame);
  // The form above the grid's scroll bars, which the screen draws as an
  // active window's and the off-screen form as an inactive one's.
  const Picture whole = form_pixels(f);
  Picture want;
  want.width = frame.right - 17;
  want.height = frame.bottom - 17;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) want.px.push_back(whole.at(y, x));
  int32_t l, t, r, b;
  g->grid()->GetImageCellBounds(STableCell(3, 3), l, t, r, b);
  const int cell_x = frame.left + (l + r) / 2, cell_y = frame.top + (t + b) / 2;

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(GRID_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());

  ASSERT_FALSE(WaitScriptWindow("GridWin", zolt, env).empty()) << xv::read_text(errors);
  // The window that shows (not another of the same name that does not).
  const std::string xid = xv::wait_window_named("^GridWin$", env, true);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(errors);
  int bar = 0;
  const int differing = DifferingBelowBar(xid, want, tmp.path() + "/window.xwd", env, &bar);
  EXPECT_EQ(differing, 0) << "the window on the screen differs from the off-screen rendering";
  // A first click, in the form's margin, makes the window active; a click
  // on the cell then opens its editor (with the full-precision value); the
  // text is replaced and Return ends the edit.
  ASSERT_EQ(xv::run({"xdotool", "windowraise", xid}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "windowfocus", "--sync", xid}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, "3", std::to_string(bar + 3), "click", "1"}, env, xv::kWait),
            0);
  // The cell as the screen shows it (empty when no picture could be had):
  // its editor, once open, changes a few hundred of its pixels.
  auto cell_pixels = [&] {
    std::vector<uint32_t> px;
    const std::string dump = tmp.path() + "/cell.xwd";
    auto got = xv::window_picture(xid, dump, env);
    if (!got || got->width < frame.left + r || got->height < bar + frame.top + b) return px;
    for (int py = frame.top + t; py < frame.top + b; ++py)
      for (int px_ = frame.left + l; px_ < frame.left + r; ++px_)
        px.push_back(got->px[size_t(py + bar) * size_t(got->width) + size_t(px_)]);
    return px;
  };
  const std::vector<uint32_t> closed = cell_pixels();
  ASSERT_FALSE(closed.empty()) << "no picture of the window";
  auto editor_open = [&] {
    const std::vector<uint32_t> now = cell_pixels();
    int differing = 0;
    for (size_t i = 0; i < std::min(now.size(), closed.size()); ++i) differing += now[i] != closed[i];
    return differing > 50;
  };
  // The click is made again while the editor has not shown (a loaded
  // machine can take the first as the one that brings the window forward);
  // once open, another click only places the caret.
  const std::string x = std::to_string(cell_x), y = std::to_string(cell_y + bar);
  bool open = false;
  for (xv::Deadline by; !open && !by.passed();) {
    ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, x, y, "click", "1"}, env, xv::kWait), 0);
    open = xv::wait_until(editor_open, 5);
  }
  ASSERT_TRUE(open) << "a click on the cell did not open its editor";
  ASSERT_EQ(xv::run({"xdotool", "windowfocus", "--sync", xid}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "key", "--delay", "60", "End", "BackSpace", "BackSpace", "BackSpace", "BackSpace"},
                    env, xv::kWait),
            0);
  ASSERT_EQ(xv::run({"xdotool", "type", "--delay", "60", "1e3"}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "key", "Return"}, env, xv::kWait), 0);
  xv::wait_until([&] { return !zolt.running(); });
  if (zolt.running())  // what the window showed, kept with the test's folder
    xv::window_picture(xid, tmp.path() + "/not-ended.xwd", env);
  ASSERT_FALSE(zolt.running()) << "the script did not end after the edit\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  EXPECT_NE(session.find("\nFILLED 1000 20\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nCELL 1000 1000\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nLAST 20000\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

// A form with a Grid whose style lacks 4 (Tab moving between cells), an
// Edit and a Cancel button, used with the keys under openbox: a cell clicked and typed
// into, then Escape, cancels the cell's edit and leaves the form open; the
// cell typed into again, Tab stores it and brings the keyboard to the Edit;
// text typed there lands in it, and Escape now presses Cancel, whose
// callback reads the cell and the Edit back.
TEST_F(XvfbGrid, EscapeCancelsTheCellsEditAndTabLeavesForTheNextControl) {
  ZOLT_XVFB_SKIP_IF(!xv::have_program("Xvfb"), "Xvfb is not installed");
  ASSERT_TRUE(xv::have_program("xdotool")) << "xdotool is not installed";
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";
  // Where data cell 2 2 lies, from the same grid on the off-screen host.
  open_form("F", 200, 300);
  ASSERT_EQ(make("F.G", "Grid", {text("where"), V({10, 10, 100, 280}), text("rows"), I(3), text("cols"), I(3)}), 0);
  auto* g = dynamic_cast<QwiGrid*>(find("F.G"));
  ASSERT_NE(g, nullptr);
  Rect frame;
  g->control->GetPaneObject()->CalcPortFrameRect(frame);
  int32_t l, t, r, b;
  g->grid()->GetImageCellBounds(STableCell(3, 3), l, t, r, b);

  xv::TempDir tmp;
  ASSERT_FALSE(tmp.path().empty());
  xv::Server server;
  ZOLT_XVFB_SKIP_IF(server.display().empty(), "Xvfb did not start");
  // On a desktop with a window manager, as the user has it.
  xv::WindowManager wm(server, tmp.path());
  ASSERT_TRUE(wm.running()) << "the window manager did not start";
  std::vector<std::string> env = ScriptEnv(server, tmp.path());
  const std::string errors = tmp.path() + "/stderr.txt";
  xv::Child zolt = StartScript(GRID_KEYS_SCRIPT, errors, env);
  ASSERT_TRUE(zolt.started());
  ASSERT_FALSE(WaitScriptWindow("GridKeys", zolt, env).empty()) << xv::read_text(errors);
  const std::string xid = xv::wait_window_named("^GridKeys$", env, true);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(errors);
  ASSERT_EQ(xv::run({"xdotool", "windowraise", xid}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "windowfocus", "--sync", xid}, env, xv::kWait), 0);
  // The height of the menu bar above the content: where the form's white
  // starts at the window's left edge (the form has no menu bar of its own).
  int bar = 0;
  {
    auto got = xv::window_picture(xid, tmp.path() + "/first.xwd", env);
    ASSERT_TRUE(got) << "no picture of the window";
    while (bar < got->height && (got->px[size_t(bar) * size_t(got->width) + 2] & 0xFFFFFF) != 0xFFFFFF) ++bar;
  }
  ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, "3", std::to_string(bar + 3), "click", "1"}, env, xv::kWait),
            0);
  auto cell_pixels = [&] {
    std::vector<uint32_t> px;
    auto got = xv::window_picture(xid, tmp.path() + "/cell.xwd", env);
    if (!got || got->width < frame.left + r || got->height < bar + frame.top + b) return px;
    for (int py = frame.top + t; py < frame.top + b; ++py)
      for (int px_ = frame.left + l; px_ < frame.left + r; ++px_)
        px.push_back(got->px[size_t(py + bar) * size_t(got->width) + size_t(px_)]);
    return px;
  };
  std::vector<uint32_t> closed = cell_pixels();
  ASSERT_FALSE(closed.empty()) << "no picture of the window";
  auto differs = [&](int atLeast) {
    const std::vector<uint32_t> now = cell_pixels();
    int d = 0;
    for (size_t i = 0; i < std::min(now.size(), closed.size()); ++i) d += now[i] != closed[i];
    return d > atLeast;
  };
  // The cell clicked (again while its editor has not shown) and typed into.
  const std::string x = std::to_string(frame.left + (l + r) / 2), y = std::to_string(bar + frame.top + (t + b) / 2);
  auto open_editor = [&] {
    for (xv::Deadline by; !by.passed();) {
      if (xv::run({"xdotool", "mousemove", "--window", xid, x, y, "click", "1"}, env, xv::kWait) != 0) return false;
      if (xv::wait_until([&] { return differs(50); }, 5)) return true;
    }
    return false;
  };
  auto keys = [&](std::vector<std::string> k) {
    std::vector<std::string> argv = {"xdotool", "key", "--delay", "60"};
    argv.insert(argv.end(), k.begin(), k.end());
    return xv::run(argv, env, xv::kWait) == 0;
  };
  // The cell as it shows once the screen has settled, other than `unlike`.
  auto settled = [&](const std::vector<uint32_t>& unlike) {
    std::vector<uint32_t> before;
    xv::wait_until([&] {
      std::vector<uint32_t> now = cell_pixels();
      const bool done = !now.empty() && now == before && now != unlike;
      before = std::move(now);
      return done;
    });
    return before;
  };
  ASSERT_TRUE(open_editor()) << "a click on the cell did not open its editor";
  ASSERT_TRUE(keys({"End", "BackSpace", "BackSpace", "7", "7"}));
  const std::vector<uint32_t> typed = settled(closed);
  ASSERT_TRUE(keys({"Escape"}));
  // The cell selected, its editor closed: the ground against which the
  // editor shows again.
  closed = settled(typed);
  ASSERT_TRUE(open_editor()) << "a second click on the cell did not open its editor";
  ASSERT_TRUE(keys({"End", "BackSpace", "BackSpace", "8", "8", "Tab"}));
  ASSERT_EQ(xv::run({"xdotool", "type", "--delay", "60", "hello"}, env, xv::kWait), 0);
  ASSERT_TRUE(keys({"Escape"}));
  xv::wait_until([&] { return !zolt.running(); });
  if (zolt.running()) xv::window_picture(xid, tmp.path() + "/not-ended.xwd", env);
  ASSERT_FALSE(zolt.running()) << "Escape in the Edit did not press Cancel\n" << xv::read_text(errors);
  const std::string session = xv::read_text(tmp.path() + "/dump.txt");
  // One change, the one Tab stored; Cancel pressed once, at the end.
  const size_t changed = session.find("\nCHANGED ");
  EXPECT_NE(changed, std::string::npos) << session;
  EXPECT_EQ(session.find("\nCHANGED ", changed + 1), std::string::npos) << session;
  EXPECT_NE(session.find("\nCHANGED 88\nCANCEL PRESSED\nCELL 88\nEDIT hello\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

// Tab from an Edit into a Grid, as the user types on: the grid takes the
// keyboard with its first data cell current and that cell's editor open
// (its text, the caret at its end), so that 42 and Return edit the cell:
// one change event, the cell then 142; the Edit keeps what was typed in it.
TEST(XvfbGridTab, TabIntoAGridGivesItACurrentCellThatTypingEdits) {
  ScriptRun run;
  ZOLT_XVFB_RUN_SCRIPT(run, GRID_TAB_SCRIPT, "GridTab", Desktop::kWindowManager);
  const std::vector<std::string>& env = run.env;
  const std::string xid = xv::wait_window_named("^GridTab$", env, true);
  ASSERT_FALSE(xid.empty()) << "the script's window did not show\n" << xv::read_text(run.errors);
  ASSERT_EQ(xv::run({"xdotool", "windowactivate", "--sync", xid}, env, xv::kWait), 0);
  // Into the Edit (its middle: the form has no menu bar), typed into, Tab,
  // then the cell's new digits and Return.
  ASSERT_EQ(xv::run({"xdotool", "mousemove", "--window", xid, "60", "22", "click", "1"}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "type", "--delay", "60", "ab"}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "key", "--delay", "60", "Tab"}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "type", "--delay", "60", "42"}, env, xv::kWait), 0);
  ASSERT_EQ(xv::run({"xdotool", "key", "--delay", "60", "Return"}, env, xv::kWait), 0);
  ASSERT_TRUE(run.ended()) << "no change ended the script\n" << xv::read_text(run.errors);
  const std::string session = run.session();
  const size_t changed = session.find("\nCHANGED ");
  EXPECT_NE(session.find("\nCHANGED 1 1 142\nEDIT ab\n"), std::string::npos) << session;
  EXPECT_EQ(session.find("\nCHANGED ", changed + 1), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

}  // namespace
}  // namespace zolt::test
