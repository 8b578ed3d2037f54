// End to end on a real X server: an APL script run by zolt makes a form with
// a Tree whose first node is collapsed. A click (xdotool) on that node's
// button expands it: the window then shows what the off-screen rendering of
// the expanded tree shows, and the onClick callback prints the node's
// expanded state read back through ⎕WI. A click on the child's row then
// selects it, and the onSelChange callback prints the id and ends the
// script. A List and a Tree each give one selection event for a click and
// one for an arrow key. Skipped only when Xvfb cannot start; in CI (CI set)
// that is a failure.
#include "forms/list_box.h"
#include "forms/tree_view.h"
#include "support/xvfbkit.h"
#include "wi/xvfb_wikit.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_list_box.h"
#include "wi/controls/qwi_tree.h"

namespace zolt::test {
namespace {

namespace xv = zolt::xvfb;

using XvfbTree = ControlFixture;

Image Rows(std::initializer_list<std::tuple<int32_t, int32_t, const char*>> rows) {
  std::vector<Image> items;
  for (const auto& [id, level, label] : rows) items.insert(items.end(), {I(id), I(level), text(label)});
  return nested_image(items, {uint32_t(rows.size()), 3});
}

TEST_F(XvfbTree, ANodeExpandedByAClickRaisesItsEventsInAPL) {
  // The script's tree on the off-screen host, collapsed and expanded, and
  // where its first node's button and its child's row are.
  QwiWindow* f = open_form("F", 200, 240);
  ASSERT_EQ(make("F.T", "Tree", {text("where"), V({10, 10, 150, 200})}), 0);
  auto* t = dynamic_cast<QwiTreeView*>(find("F.T"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(set(t, "list", Rows({{1, 1, "parent"}, {2, 2, "child"}, {3, 1, "other"}})), 0);
  ASSERT_EQ(set(t, "expand", List({text("collapse"), I(1)})), 0);
  const Picture collapsed = form_pixels(f);
  Rect button;
  t->view()->CalcCellFlagRect(STableCell(1, 1), button);
  Point flag = MakePoint(int16_t((button.left + button.right) / 2), int16_t((button.top + button.bottom) / 2));
  t->view()->LocalToPortPoint(flag);
  ASSERT_EQ(set(t, "expand", List({text("expand"), I(1)})), 0);
  const Picture expanded = form_pixels(f);
  Rect frame;
  t->view()->CalcPortFrameRect(frame);
  const TRect child = QwiTreeView::find_node_by_id(t->view(), 2)->DisplayRect(true);
  const Point row = MakePoint(int16_t(frame.left + child.left + 12), int16_t(frame.top + (child.top + child.bottom) / 2));
  ASSERT_NE(collapsed.px, expanded.px);

  ScriptRun run;
  ZOLT_XVFB_RUN_SCRIPT(run, TREE_SCRIPT, "TreeWin");
  ASSERT_TRUE(xv::have_program("xwd")) << "xwd is not installed";
  int bar = 0;
  EXPECT_EQ(DifferingBelowBar(run.xid, collapsed, run.tmp.path() + "/window.xwd", run.env, &bar), 0)
      << "the collapsed tree on the screen differs from the off-screen rendering";
  ASSERT_EQ(run.click(flag, bar), 0);
  // The screen catches up with the expanded tree (the comparison waits).
  EXPECT_EQ(DifferingBelowBar(run.xid, expanded, run.tmp.path() + "/window.xwd", run.env), 0)
      << "the tree on the screen did not expand as the off-screen one";
  ASSERT_EQ(run.click(row, bar), 0);
  ASSERT_TRUE(run.ended()) << "the script did not end after the clicks\n" << xv::read_text(run.errors);
  const std::string session = run.session();
  EXPECT_NE(session.find("\nEXPANDED 1\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSELECTED 2\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

// One change of the selection is one event, by key as by mouse: a click on
// a List's first item, then Down; a click on a Tree's first node, then
// Down (each arrow gave its event twice). The callbacks print what was
// chosen; Done ends the script.
TEST_F(XvfbTree, OneArrowKeyIsOneSelectionEventInAListAndATree) {
  // Where the script's first item, first node and button are, found on the
  // off-screen host (the form has no menu bar: its content starts at 0, 0).
  open_form("F", 200, 300);
  ASSERT_EQ(make("F.L", "List", {text("where"), V({10, 10, 80, 120})}), 0);
  ASSERT_EQ(set(find("F.L"), "list", text("Apple\rPears\rPlums")), 0);
  ASSERT_EQ(make("F.T", "Tree", {text("where"), V({10, 150, 80, 120})}), 0);
  auto* t = dynamic_cast<QwiTreeView*>(find("F.T"));
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(set(t, "list", Rows({{3, 1, "three"}, {4, 1, "four"}, {5, 1, "five"}})), 0);
  TListBox* l = dynamic_cast<QwiListBox*>(find("F.L"))->list();
  Rect cell;
  ASSERT_TRUE(l->GetLocalCellRect(STableCell(1, 1), cell));
  Point item = MakePoint(int16_t(cell.left + 20), int16_t((cell.top + cell.bottom) / 2));
  l->LocalToPortPoint(item);
  Rect frame;
  t->view()->CalcPortFrameRect(frame);
  const TRect first = QwiTreeView::find_node_by_id(t->view(), 3)->DisplayRect(true);
  const Point node = MakePoint(int16_t(frame.left + first.left + 12), int16_t(frame.top + (first.top + first.bottom) / 2));
  const Point done = MakePoint(40, 130);

  ScriptRun run;
  ZOLT_XVFB_RUN_SCRIPT(run, SELECTION_SCRIPT, "SelWin");
  // Each event names the form for what it saw: the next key or click waits
  // for it, so that each callback reads the value its own event left.
  const auto seen = [&](const std::string& said) {
    return !xv::wait_window_named("^" + said + "$", run.env).empty();
  };
  ASSERT_EQ(run.click(item), 0);
  ASSERT_TRUE(seen("chosen: Apple")) << xv::read_text(run.errors);
  ASSERT_EQ(xv::keys_to(run.xid, {"Down"}, run.env), 0);
  ASSERT_TRUE(seen("chosen: Pears")) << xv::read_text(run.errors);
  ASSERT_EQ(run.click(node), 0);
  ASSERT_TRUE(seen("tree: 3")) << xv::read_text(run.errors);
  ASSERT_EQ(xv::keys_to(run.xid, {"Down"}, run.env), 0);
  ASSERT_TRUE(seen("tree: 4")) << xv::read_text(run.errors);
  ASSERT_EQ(run.click(done), 0);
  ASSERT_TRUE(run.ended()) << "the script did not end after the clicks\n" << xv::read_text(run.errors);
  const std::string session = run.session();
  EXPECT_NE(session.find("\nchosen: Apple\nchosen: Pears\ntree: 3\ntree: 4\n"), std::string::npos) << session;
  EXPECT_NE(session.find("\nSCRIPT DONE\n"), std::string::npos) << session;
}

}  // namespace
}  // namespace zolt::test
