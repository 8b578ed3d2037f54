// The Tree object's properties and methods driven at random, in a bounded
// loop: node tables of random levels, ids that collide, state names good
// and bad, every method with arguments of every kind, reads into too little
// room, clicks, keys and drawing. After each step the outline holds
// together, the last id has not gone down and the drop node is a node of
// the tree; now and then the list read back and written again gives the
// same outline. Trees stay below a few hundred nodes and values below a few
// kilobytes, so the loop's memory is bounded; the seeds are fixed.
#include <map>
#include <random>

#include "forms/tree_view.h"
#include "platform/keys.h"
#include "wi/controls/controls_kit.h"
#include "wi/controls/qwi_tree.h"

namespace zolt::test {
namespace {

// The words each argument takes, with a few it does not.
using Words = std::vector<const char*>;
const Words kSelectors = {"root", "firstvisible", "drop", "select", "parent", "child", "next", "prev",
                          "nextvisible", "prevvisible", "children", "Root", "uncle"};
const Words kShows = {"select", "drop", "firstvisible", "DROP", "top"};
const Words kCommands = {"expand", "collapse", "toggle", "expandbranch", "collapsebranch", "collapsereset", "open"};
const Words kPositions = {"first", "last", "sort", "Sort", "middle"};
const Words kAttributes = {"list", "label", "images", "forceparent", "highlightbold", "highlightcut",
                           "highlightdrop", "highlightselect", "expanded", "expandedonce", "haschildren",
                           "wherelabel", "whererow", "handle", "Label", "colour"};
const Words kStates = {"highlightbold", "highlightcut", "highlightdrop", "highlightselect", "expanded",
                       "expandedonce", "haschildren", "-expanded", "-HighlightBold", "?forceparent",
                       "forceparent", "-forceparent", "bogus", ""};
constexpr const char* kMethods[] = {"findnode", "shownode", "expand",      "sortchildren", "getinfo",
                                    "setinfo",  "deletenodes", "ensurevisible", "insertnodes", "hittest"};
constexpr const char* kProperties[] = {"value", "list", "border", "style", "colour", "font", "count", "indent",
                                       "searchstring", "highlightbold", "highlightcut", "highlightdrop",
                                       "highlightselect", "imagelist", "where", "visible", "enabled"};

class TreeRandom : public ControlFixture {
 protected:
  std::mt19937 rng;
  QwiWindow* form = nullptr;
  QwiTreeView* tree = nullptr;
  // How often each method answered 0, and the largest tree seen.
  std::map<std::string, int> served;
  size_t largest = 0;

  int below(int n) { return int(rng() % uint32_t(n)); }
  // Mostly the id of a node of the tree; else one from a small range, so
  // that ids collide.
  int32_t id() {
    TTreeView* v = tree->view();
    const int n = int(v->GetWideOpenTableSize());
    if (n > 0 && below(10) < 7) return v->NodeAt(TableIndexT(1 + below(n)))->ID;
    return below(8) == 0 ? below(3) - 1 : below(60);
  }
  Image word(const Words& words) { return text(words[size_t(below(int(words.size())))]); }
  Image ids() {
    switch (below(4)) {
      case 0: return I(id());
      case 1: return V({id(), id()});
      case 2: return V({id(), id(), id(), id()});
      default: return below(2) ? V({}) : text("x");
    }
  }
  Image states() {
    switch (below(4)) {
      case 0: return word(kStates);
      case 1: return List({word(kStates), word(kStates)});
      case 2: return List({});
      default: return V({1});
    }
  }
  Image images() { return below(12) ? V({1, 1, 0, 0}) : below(2) ? V({1, 2}) : text("i"); }
  // A node table: rows of 3, 4 or 5 columns with levels that wander.
  Image table() {
    const int rows = below(9), columns = below(12) ? 3 + below(3) : 1 + below(6);
    std::vector<Image> items;
    int level = 1 + below(3);
    for (int r = 0; r < rows; ++r) {
      level = std::max(-1, level + below(4) - 1);
      for (int c = 0; c < columns; ++c) switch (c) {
          case 0: items.push_back(below(10) ? I(below(3) ? 0 : id()) : text("n")); break;
          case 1: items.push_back(below(12) ? I(level) : F(0.5)); break;
          case 2: items.push_back(text(std::string(size_t(below(6)), "abAB_ z"[below(7)]))); break;
          case 3: items.push_back(images()); break;
          case 4: items.push_back(states()); break;
          default: items.push_back(I(0));
        }
    }
    if (below(10) == 0) return List(items);
    return nested_image(items, {uint32_t(rows), uint32_t(columns)});
  }
  // Any small value at all.
  Image junk() {
    switch (below(6)) {
      case 0: return I(int32_t(rng()));
      case 1: return text(std::string(size_t(below(1100) + 1), 'q'));  // past the longest text
      case 2: return M(2, 2, {id(), 1, id(), 0});
      case 3: return F(below(2) ? 1.5 : 1e12);
      case 4: return List({junk_leaf(), junk_leaf(), junk_leaf()});
      default: return V({});
    }
  }
  Image junk_leaf() { return below(2) ? I(id()) : word(kStates); }

  Image argument(const std::string& method) {
    if (below(8) == 0) return junk();
    if (method == "findnode") return below(3) ? List({word(kSelectors), I(id())}) : word(kSelectors);
    if (method == "shownode") return List({word(kShows), below(5) ? I(id()) : text("none")});
    if (method == "expand") return List({word(kCommands), I(id())});
    if (method == "getinfo") {
      if (below(2)) return List({word(kAttributes), ids()});
      return List({word(kAttributes), ids(), I(below(4) - 1)});
    }
    if (method == "setinfo") {
      switch (below(4)) {
        case 0:
          return List({word(kAttributes), ids(), below(2) ? V({below(3), below(2)}) : List({text("t"), text("u")})});
        case 1: return List({word(kAttributes), M(2, 2, {id(), below(3), id(), below(2)})});
        case 2: return List({word(kAttributes), List({I(id()), text("w"), images(), states()})});
        default: return List({word(kAttributes), ids(), List({text("v"), images(), states()})});
      }
    }
    if (method == "deletenodes") return below(3) ? I(id()) : ids();
    if (method == "ensurevisible") return ids();
    if (method == "insertnodes")
      return List({below(3) ? I(id()) : text("root"), below(2) ? I(id()) : word(kPositions), table()});
    return junk();
  }

  void step() {
    const int what = below(100);
    if (what < 3) {
      tree->SetProperty(find_property_id("list"), table().data());
    } else if (what < 55) {
      // Insertions more often than the rest, so that the tree grows.
      const std::string m = below(3) == 0 ? "insertnodes" : kMethods[below(int(std::size(kMethods)))];
      const Image a = argument(m);
      if (tree->SetProperty(find_property_id(m), a.data()) == 0) ++served[m];
    } else if (what < 70) {
      const char* p = kProperties[below(int(std::size(kProperties)))];
      const Image v = below(2) ? ids() : junk();
      tree->SetProperty(find_property_id(p), v.data());
    } else if (what < 85) {
      const char* p = kProperties[below(int(std::size(kProperties)))];
      tree->GetProperty(find_property_id(p), buffer.data(), below(6) ? int32_t(buffer.size()) : 12 + below(80));
    } else if (what < 92) {
      Rect frame;
      tree->view()->CalcPortFrameRect(frame);
      host.Click(form->form()->GetMacWindow(), MakePoint(int16_t(frame.left + below(60)), int16_t(frame.top + below(120))));
      Run();
    } else if (what < 96) {
      static constexpr char32_t kKeys[] = {U'a', U'b', U'z', kUpArrowCharCode, kDownArrowCharCode};
      host.KeyDown(0, kKeys[below(int(std::size(kKeys)))]);
      Run();
    } else if (what < 98) {
      form_pixels(form);
    } else {
      drain();
    }
    largest = std::max<size_t>(largest, tree->view()->GetWideOpenTableSize());
    // Keep the tree small.
    if (tree->view()->GetWideOpenTableSize() > 300) tree->ClearNodes();
  }

  // The outline holds together: each row's node has the parent of its
  // parent row, and its level.
  void check_outline() {
    TTreeView* v = tree->view();
    for (TableIndexT r = 1; r <= v->GetWideOpenTableSize(); ++r) {
      TTreeNode* node = v->NodeAt(r);
      ASSERT_NE(node, nullptr);
      const TableIndexT parent_row = v->GetParentIndex(r);
      ASSERT_EQ(node->Parent, parent_row ? v->NodeAt(parent_row) : nullptr) << "row " << r;
      ASSERT_EQ(int(node->Level), int(v->GetNestingLevel(r))) << "row " << r;
    }
  }
  // The outline as ids, levels and texts.
  std::vector<std::tuple<int32_t, int, std::string>> outline() {
    std::vector<std::tuple<int32_t, int, std::string>> out;
    TTreeView* v = tree->view();
    for (TableIndexT r = 1; r <= v->GetWideOpenTableSize(); ++r)
      out.emplace_back(v->NodeAt(r)->ID, int(v->GetNestingLevel(r)), std::string(v->NodeAt(r)->Text.view()));
    return out;
  }
};

TEST_F(TreeRandom, PropertiesAndMethodsAtRandomKeepTheOutlineWhole) {
  for (uint32_t seed : {11u, 12u, 13u, 14u}) {
    rng.seed(seed);
    form = open_form("F", 300, 400);
    ASSERT_NE(form, nullptr);
    ASSERT_EQ(make("F.T", "Tree", {text("where"), V({10, 10, 200, 300})}), 0);
    tree = dynamic_cast<QwiTreeView*>(find("F.T"));
    ASSERT_NE(tree, nullptr);
    for (int32_t e : {24, 40}) {
      ASSERT_EQ(tree->AddCallback(e, text("X").data()), 0);
      tree->HookCallback(e);
    }
    int32_t last = 0;
    for (int i = 0; i < 3000; ++i) {
      step();
      check_outline();
      ASSERT_GE(tree->last_id(), last) << "seed " << seed << " step " << i;
      last = tree->last_id();
      ASSERT_EQ(tree->SetProperty(find_property_id("findnode"), text("drop").data()), 0);
      const int32_t drop = ints(sys.pending_result.data())[0];
      if (drop != 0) {
        ASSERT_NE(QwiTreeView::find_node_by_id(tree->view(), drop), nullptr) << "seed " << seed;
      }
      if (i % 50 == 0) {
        // The list read back, written again: the same outline.
        const auto before = outline();
        ASSERT_EQ(tree->GetProperty(find_property_id("list"), buffer.data(), int32_t(buffer.size())), 0);
        const Image list(buffer.begin(), buffer.begin() + image_total(buffer.data()));
        ASSERT_EQ(tree->SetProperty(find_property_id("list"), list.data()), 0) << "seed " << seed << " step " << i;
        ASSERT_EQ(outline(), before) << "seed " << seed << " step " << i;
      }
    }
    drain();
    form->DeleteYourself();
  }
  // The loop reaches every method's work, on trees of some size.
  for (const std::string m : kMethods) {
    if (m != "sortchildren" && m != "hittest") {
      EXPECT_GT(served[m], 20) << m;
    }
  }
  EXPECT_GT(largest, 40u);
}

}  // namespace
}  // namespace zolt::test
