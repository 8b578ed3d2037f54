// End to end on a real X server: an APL script run by zolt fills a ⎕WI
// Grid of 1,000 rows and 20 columns from one matrix. The window matches
// the off-screen rendering of the same grid; a cell clicked and edited
// through the X server (xdotool) reads back through ⎕WI in the grid's
// onChange callback (the click made again until the cell's editor shows).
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

}  // namespace
}  // namespace zolt::test
