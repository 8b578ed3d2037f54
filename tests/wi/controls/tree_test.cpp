// The Tree object on the off-screen host: the view's settings and the style
// bits read back from it, ids handed out past any given (and past the
// largest), sorted insertion in byte order, the drop node forgotten with its
// subtree, results too large for their room, "setinfo" values that serve
// every node named, scaled indent and rectangles, and clicks on a node's
// button and row raising the object's events.
#include <climits>

#include "forms/tree_view.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_tree.h"

namespace zolt::test {
namespace {

// A node row (id, level, text) and a table of them.
struct NodeRow {
  int32_t id, level;
  std::string text;
};
Image Table(const std::vector<NodeRow>& rows) {
  std::vector<Image> items;
  for (const NodeRow& r : rows) items.insert(items.end(), {I(r.id), I(r.level), text(r.text)});
  return nested_image(items, {uint32_t(rows.size()), 3});
}

class Tree : public ControlFixture {
 protected:
  QwiWindow* f = nullptr;
  QwiTreeView* t = nullptr;

  void SetUp() override {
    ControlFixture::SetUp();
    f = open_form("F", 300, 400);
    ASSERT_EQ(make("F.T", "Tree", {text("where"), V({10, 10, 200, 300})}), 0);
    t = dynamic_cast<QwiTreeView*>(find("F.T"));
    ASSERT_NE(t, nullptr);
  }
  TTreeView* view() { return t->view(); }
  // A method with an argument; its answer is the task's pending result.
  int call(const std::string& method, const Image& argument) { return set(t, method, argument); }
  std::vector<int32_t> answer() { return ints(sys.pending_result.data()); }
  int32_t find_node(const Image& argument) {
    EXPECT_EQ(call("findnode", argument), 0);
    return answer().empty() ? -999 : answer()[0];
  }
  // The ids and texts of every node in row order.
  std::vector<std::pair<int32_t, std::string>> nodes() {
    std::vector<std::pair<int32_t, std::string>> out;
    for (TableIndexT r = 1; r <= view()->GetWideOpenTableSize(); ++r)
      out.emplace_back(view()->NodeAt(r)->ID, std::string(view()->NodeAt(r)->Text.view()));
    return out;
  }
  std::vector<std::string> labels(const std::vector<int32_t>& ids) {
    std::vector<std::string> out;
    for (int32_t id : ids) out.emplace_back(QwiTreeView::find_node_by_id(view(), id)->Text.view());
    return out;
  }
};

TEST_F(Tree, MadeWithButtonsAndLinesAndAnsweringItsOwnNumbers) {
  EXPECT_EQ(t->class_number, 34);
  EXPECT_TRUE(view()->ShowButtons);
  EXPECT_TRUE(view()->ShowLines);
  EXPECT_FALSE(view()->ShowRoot);
  EXPECT_EQ(view()->HideInactiveHighlight, 1);
  EXPECT_EQ(view()->SecondFlag, 1);
  EXPECT_NE(t->font, nullptr);
  const Validity v(t);
  for (int32_t n : {2, 11, 12, 13, 14, 21, 42, 43, 44, 45, 46, 47, 48, 49, 289, 290, 291, 292, 293, 294, 304, 306, 307})
    EXPECT_TRUE(v.props.count(n)) << n;
  for (int32_t n : {0, 131, 132, 310, 311, 312}) EXPECT_FALSE(v.props.count(n)) << n;
  EXPECT_TRUE(v.events.count(40));
}

TEST_F(Tree, StyleBitsSetTheViewAndReadBackFromIt) {
  struct Case {
    int32_t style, reads;
    bool buttons, lines, root;
    int32_t hide_inactive, spare;
    bool hide_bars;
  };
  const Case cases[] = {
      {0, 0, true, true, false, 1, 1, true},
      {1, 1, false, true, false, 1, 1, true},
      {2, 2, true, false, false, 1, 1, true},
      {4, 4, true, true, true, 1, 1, true},
      {8, 8, true, true, false, 0, 1, true},
      {16, 16, true, true, false, 1, 0, true},
      {128, 128, true, true, false, 1, 1, false},
      {135, 135, false, false, true, 1, 1, false},
      {32 | 64 | 256 | 7, 7, false, false, true, 1, 1, true},  // bits the view does not keep
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(t, "style", I(c.style)), 0);
    EXPECT_EQ(read_int(t, "style"), c.reads) << c.style;
    EXPECT_EQ(bool(view()->ShowButtons), c.buttons) << c.style;
    EXPECT_EQ(bool(view()->ShowLines), c.lines) << c.style;
    EXPECT_EQ(bool(view()->ShowRoot), c.root) << c.style;
    EXPECT_EQ(view()->HideInactiveHighlight, c.hide_inactive) << c.style;
    EXPECT_EQ(view()->SecondFlag, c.spare) << c.style;
    bool h = false, v = false;
    view()->GetHideScrollBars(h, v);
    EXPECT_EQ(h, c.hide_bars) << c.style;
    EXPECT_EQ(v, c.hide_bars) << c.style;
  }
  EXPECT_EQ(set(t, "style", text("x")), kQwiDomain);
}

TEST_F(Tree, HandedOutIdsPassEveryIdGivenAndWrapPastTheLargest) {
  ASSERT_EQ(set(t, "list", Table({{0, 1, "a"}, {-5, 1, "b"}, {40, 1, "c"}, {0, 1, "d"}, {3, 1, "e"}, {0, 1, "f"}})),
            0);
  EXPECT_EQ(nodes(), (std::vector<std::pair<int32_t, std::string>>{
                         {1, "a"}, {-5, "b"}, {40, "c"}, {41, "d"}, {3, "e"}, {42, "f"}}));
  EXPECT_EQ(t->last_id(), 42);
  ASSERT_EQ(set(t, "list", Table({{INT_MAX, 1, "max"}, {0, 1, "next"}})), 0);
  EXPECT_EQ(nodes(), (std::vector<std::pair<int32_t, std::string>>{{INT_MAX, "max"}, {INT_MIN, "next"}}));
  EXPECT_EQ(t->last_id(), INT_MAX);
}

TEST_F(Tree, SortedInsertionOrdersByTheBytesOfTheTexts) {
  ASSERT_EQ(set(t, "list", Table({{1, 1, "parent"}})), 0);
  ASSERT_EQ(call("insertnodes", List({I(1), text("SORT"), Table({{0, 1, "b"}, {0, 1, "B"}, {0, 1, "a"},
                                                                 {0, 2, "under a"}, {0, 1, "_"}, {0, 1, "b"}})})),
            0);
  ASSERT_EQ(call("findnode", List({text("children"), I(1)})), 0);
  // Upper case before "_" before lower case; an equal text goes before the
  // one there; a deeper row goes under the row before it.
  EXPECT_EQ(labels(answer()), (std::vector<std::string>{"B", "_", "a", "b", "b"}));
  EXPECT_EQ(view()->NodeAt(5)->Text.view(), "under a");
  EXPECT_EQ(QwiTreeView::find_node_by_id(view(), 5)->Text.view(), "under a");
}

TEST_F(Tree, TheDropNodeIsForgottenWhenItsSubtreeGoes) {
  auto drop = [&] { return find_node(text("drop")); };
  ASSERT_EQ(set(t, "list", Table({{1, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}, {4, 1, "d"}})), 0);
  ASSERT_EQ(call("shownode", List({text("drop"), I(3)})), 0);
  EXPECT_EQ(drop(), 3);
  ASSERT_EQ(call("deletenodes", I(4)), 0);  // another subtree
  EXPECT_EQ(drop(), 3);
  ASSERT_EQ(call("deletenodes", I(1)), 0);  // the grandparent
  EXPECT_EQ(drop(), 0);
  // New nodes (which may take the freed memory) never become the drop node.
  for (int i = 0; i < 8; ++i) ASSERT_EQ(call("insertnodes", List({text("root"), text("last"), Table({{3, 1, "x"}})})), 0);
  EXPECT_EQ(drop(), 0);
  ASSERT_EQ(call("shownode", List({text("drop"), I(3)})), 0);
  ASSERT_EQ(set(t, "list", Table({{3, 1, "new"}})), 0);
  EXPECT_EQ(drop(), 0);
  ASSERT_EQ(call("shownode", List({text("DROP"), I(3)})), 0);
  ASSERT_EQ(call("shownode", List({text("drop"), I(0)})), 0);
  EXPECT_EQ(drop(), 0);
}

TEST_F(Tree, ResultsLargerThanTheirRoomAnswer4) {
  ASSERT_EQ(set(t, "list", Table({{1, 1, "a"}, {2, 2, "b"}, {3, 1, "c"}})), 0);
  ASSERT_EQ(set(t, "highlightbold", V({1, 2, 3})), 0);
  for (const char* p : {"list", "highlightbold", "count"})
    EXPECT_EQ(t->GetProperty(number(p), buffer.data(), 20), kQwiTooSmall) << p;
  // The list's table is refused before it is built: 20 bytes a node at least.
  EXPECT_EQ(t->GetProperty(number("list"), buffer.data(), 20 + 20 * 3 - 1), kQwiTooSmall);
  EXPECT_EQ(t->GetProperty(number("highlightbold"), buffer.data(), 16 + 12), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{1, 2, 3}));
}

TEST_F(Tree, AGetinfoAnswerNoValueCanHoldIsRefusedBeforeItIsBuilt) {
  std::vector<NodeRow> rows{{1, 1, "root"}};
  for (int i = 0; i < 199; ++i) rows.push_back({0, 2, "child"});
  ASSERT_EQ(set(t, "list", Table(rows)), 0);
  // The root with its 199 children, named 30000 times: 6 million rows.
  const std::vector<int32_t> many(30000, 1);
  sys.SetQwiResult(V({7}));
  EXPECT_EQ(call("getinfo", List({text("label"), integer_vector_image(many), I(-1)})), kQwiNoMemory);
  EXPECT_EQ(answer(), std::vector<int32_t>{7});
  // A hundred times fewer fit.
  ASSERT_EQ(call("getinfo", List({text("label"), integer_vector_image(std::vector<int32_t>(300, 1)), I(-1)})), 0);
  EXPECT_EQ(shape(sys.pending_result.data()), (std::vector<uint32_t>{60000, 3}));
}

TEST_F(Tree, AWholeValueOfSetinfoServesEveryNodeNamed) {
  ASSERT_EQ(set(t, "list", Table({{1, 1, "a"}, {2, 1, "b"}, {3, 1, "c"}, {4, 1, "d"}})), 0);
  // A text shorter than the ids, one row of images, one list row: each
  // serves all four nodes.
  ASSERT_EQ(call("setinfo", List({text("label"), V({1, 2, 3, 4}), text("xy")})), 0);
  EXPECT_EQ(labels({1, 2, 3, 4}), (std::vector<std::string>{"xy", "xy", "xy", "xy"}));
  ASSERT_EQ(call("setinfo", List({text("list"), V({4, 3, 2, 1}), List({text("z"), V({1, 1, 0, 0}), text("highlightcut")})})),
            0);
  EXPECT_EQ(labels({1, 2, 3, 4}), (std::vector<std::string>{"z", "z", "z", "z"}));
  ASSERT_EQ(get(t, "highlightcut"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{1, 2, 3, 4}));
  // Element by element, a value too short leaves the nodes past its end.
  ASSERT_EQ(call("setinfo", List({text("highlightcut"), V({1, 2, 3, 4}), V({0, 0})})), 0);
  ASSERT_EQ(get(t, "highlightcut"), 0);
  EXPECT_EQ(got_ints(), (std::vector<int32_t>{3, 4}));
  ASSERT_EQ(call("setinfo", List({text("label"), V({1, 2, 3, 4}), List({text("p"), text("q")})})), 0);
  EXPECT_EQ(labels({1, 2, 3, 4}), (std::vector<std::string>{"p", "q", "z", "z"}));
}

TEST_F(Tree, IndentAndRectanglesInTheObjectsUnits) {
  ASSERT_EQ(set(t, "scale", I(1)), 0);  // character cells: 8 by 16 pixels
  ASSERT_EQ(set(t, "indent", F(2.5)), 0);
  EXPECT_EQ(int(view()->Indent), 20);
  ASSERT_EQ(get(t, "indent"), 0);
  EXPECT_EQ(got_floats(), std::vector<double>{2.5});
  EXPECT_EQ(set(t, "indent", V({1, 2})), kQwiLength);
  EXPECT_EQ(set(t, "indent", text("a")), kQwiDomain);
  EXPECT_EQ(set(t, "indent", F(4096)), kQwiDomain);  // 32768 pixels
  EXPECT_EQ(set(t, "indent", F(-4096)), kQwiDomain);
  EXPECT_EQ(set(t, "indent", F(1e12)), kQwiDomain);
  EXPECT_EQ(int(view()->Indent), 20);
  ASSERT_EQ(set(t, "list", Table({{1, 1, "a"}, {2, 2, "b"}})), 0);
  ASSERT_EQ(call("getinfo", List({text("whererow"), I(2), I(0)})), 0);
  const TRect r = QwiTreeView::find_node_by_id(view(), 2)->DisplayRect(false);
  const uint8_t* p = sys.pending_result.data();
  EXPECT_EQ(shape(p), (std::vector<uint32_t>{1, 6}));
  std::vector<double> got(6);
  std::memcpy(got.data(), p + 20, 48);
  EXPECT_EQ(got, (std::vector<double>{2, 2, r.top / 16.0, r.left / 8.0, (r.bottom - r.top) / 16.0,
                                      (r.right - r.left) / 8.0}));
  EXPECT_GT(got[4], 0);
}

TEST_F(Tree, AClickOnTheButtonExpandsAndOneOnARowSelectsRaisingTheEvents) {
  ASSERT_EQ(set(t, "list", Table({{1, 1, "parent"}, {2, 2, "child"}, {3, 1, "other"}})), 0);
  ASSERT_EQ(call("expand", List({text("collapse"), I(1)})), 0);
  for (int32_t e : {24, 40}) {
    ASSERT_EQ(t->AddCallback(e, text("X").data()), 0);
    t->HookCallback(e);
  }
  drain();
  Rect frame;
  view()->CalcPortFrameRect(frame);
  TTreeNode* parent = QwiTreeView::find_node_by_id(view(), 1);
  STableCell cell(1, 1);
  Rect button;
  view()->CalcCellFlagRect(cell, button);
  Point at = MakePoint(int16_t((button.left + button.right) / 2), int16_t((button.top + button.bottom) / 2));
  view()->LocalToPortPoint(at);
  host.Click(f->form()->GetMacWindow(), at);
  Run();
  EXPECT_TRUE(parent->Expanded);
  ASSERT_EQ(call("getinfo", List({text("expanded"), I(1)})), 0);
  EXPECT_EQ(answer(), std::vector<int32_t>{1});
  EXPECT_EQ(queued(), (std::vector<std::pair<int32_t, int32_t>>{{24, t->event_handle}}));
  drain();
  // The child's row, now shown, selected by a click on its text.
  const TRect row = QwiTreeView::find_node_by_id(view(), 2)->DisplayRect(true);
  host.Click(f->form()->GetMacWindow(),
             MakePoint(int16_t(frame.left + row.left + 10), int16_t(frame.top + (row.top + row.bottom) / 2)));
  Run();
  EXPECT_EQ(read_int(t, "value"), 2);
  const auto events = queued();
  EXPECT_NE(std::find(events.begin(), events.end(), std::make_pair(40, t->event_handle)), events.end());
}

TEST_F(Tree, ABoldNodeIsDrawnHeavier) {
  ASSERT_EQ(set(t, "list", Table({{1, 1, "Heavy text"}, {2, 1, "Heavy text"}})), 0);
  ASSERT_EQ(set(t, "highlightbold", I(1)), 0);
  const Picture p = form_pixels(f);
  Rect frame;
  view()->CalcPortFrameRect(frame);
  auto ink = [&](TTreeNode* node) {
    const TRect r = node->DisplayRect(true);
    int n = 0;
    for (int y = frame.top + r.top; y < frame.top + r.bottom; ++y)
      for (int x = frame.left + r.left; x < frame.left + r.right && x < p.width; ++x) n += p.at(y, x) == kBlack;
    return n;
  };
  const int bold = ink(QwiTreeView::find_node_by_id(view(), 1)), plain = ink(QwiTreeView::find_node_by_id(view(), 2));
  EXPECT_GT(plain, 0);
  EXPECT_GT(bold, plain);
}

}  // namespace
}  // namespace zolt::test
