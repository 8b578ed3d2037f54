// The Tree object's node methods that walk and change the outline: finding a
// node from another by a selector, showing (selecting, dropping, scrolling
// to) a node, expanding and collapsing, deleting, making visible and
// inserting rows under a node.
#include <string>
#include <vector>

#include "forms/text_compare.h"
#include "forms/tree_view.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/controls/qwi_tree.h"
#include "wi/core/qwi_system.h"
#include "wi/core/qwi_value_view.h"

namespace zolt {

namespace {

// A nested vector of exactly `n` items: 0, 12 when it is no nested vector,
// 20 for another count.
int nested_items(const ValueView& v, uint64_t n) {
  // Callers can read items 0 to n - 1 without a bounds check once this returns 0; the items
  // themselves may still be null.
  if (!v.nested() || v.rank() != 1) return kQwiDomain;
  return v.count() == n ? kQwiOk : kQwiLength;
}

// An item that names a node by its id: 0, the reader's code, or 12 when no
// node has the id.
int node_of_item(const uint8_t* item, TTreeView* view, TTreeNode*& node) {
  // The null test comes before the reader, so callers can pass the result of `item` straight in.
  // The node is set from the lookup before it is judged, so an id with no node leaves it null.
  int32_t id;
  if (!item) return kQwiDomain;
  if (int rc = get_one_integer(item, id)) return rc;
  node = QwiTreeView::find_node_by_id(view, id);
  return node ? kQwiOk : kQwiDomain;
}

// A word of a table (a selector, command or position), matched without
// regard to case: its place, or -1.
template <size_t N>
int word_of(const uint8_t* item, const std::string_view (&words)[N]) {
  // The place found is cast by the callers to the enum that goes with the table, so -1 has to be
  // ruled out first. An item that is null or no readable text also gives -1. With `kSelectors`,
  // "PREV" gives 7, which is `Selector::Prev`.
  std::string text;
  if (read_tree_text(item, text)) return -1;
  for (size_t i = 0; i < N; ++i)
    if (SameTextIgnoringCase(text, words[i])) return int(i);
  return -1;
}

// "findnode": the selectors that need no node, then those that do.
enum class Selector { Root, FirstVisible, Drop, Select, Parent, Child, Next, Prev, NextVisible, PrevVisible, Children };
// The order must match `Selector` word for word, since `FindNode` casts the place to it.
constexpr std::string_view kSelectors[] = {"root",  "firstvisible", "drop", "select",      "parent",     "child",
                                           "next",  "prev",         "nextvisible", "prevvisible", "children"};
// Rests on the enum's order: a new selector that works without a node must go before `Parent`.
constexpr bool needs_node(Selector s) { return s >= Selector::Parent; }

// "expand".
enum class Command { Expand, Collapse, Toggle, ExpandBranch, CollapseBranch, CollapseReset };
constexpr std::string_view kCommands[] = {"expand",       "collapse",       "toggle",
                                          "expandbranch", "collapsebranch", "collapsereset"};

// "shownode".
enum class ShowWhat { Select, Drop, FirstVisible };
constexpr std::string_view kShows[] = {"select", "drop", "firstvisible"};

// "insertnodes" positions.
constexpr std::string_view kPositions[] = {"first", "last", "sort"};
constexpr std::string_view kRoot[] = {"root"};
constexpr std::string_view kNone[] = {"none"};

}  // namespace

// Takes either a bare selector word or a pair of selector and node id. A nested value that is no
// pair is a domain error whatever its count, and an empty outcome such as a missing parent is
// answered as id 0, not as an error.
int QwiTreeView::FindNode(const uint8_t* value) {
  TTreeView* v = view();
  const ValueView arg(value);
  TTreeNode* node = nullptr;
  int which;
  if (arg.nested()) {
    if (nested_items(arg, 2)) return kQwiDomain;
    if (int rc = node_of_item(arg.item(1), v, node)) return rc;
    which = word_of(arg.item(0), kSelectors);
  } else {
    which = word_of(value, kSelectors);
  }
  // The word and the form must agree: "root" with an id fails, and so does "parent" without one.
  // Past this line the selectors from `Parent` on can use `node` without a null test.
  if (which < 0 || needs_node(Selector(which)) != (node != nullptr)) return kQwiDomain;
  TTreeNode* found = nullptr;
  switch (Selector(which)) {
    case Selector::Root: found = v->GetFirstNode(); break;
    case Selector::FirstVisible: found = v->TopItem; break;
    // The drop node is kept by this object, not asked of the control; `ShowNode` sets it.
    case Selector::Drop: found = drop_node_; break;
    case Selector::Select: found = v->Selected; break;
    case Selector::Parent: found = node->Parent; break;
    case Selector::Child: found = node->getFirstChild(); break;
    case Selector::Next: found = node->getNextSibling(); break;
    case Selector::Prev: found = node->getPrevSibling(); break;
    case Selector::NextVisible: found = node->GetNextVisible(); break;
    case Selector::PrevVisible: found = node->GetPrevVisible(); break;
    case Selector::Children: {
      std::vector<int32_t> ids;
      // Direct children only, in sibling order; a node with none answers an empty vector.
      for (TTreeNode* c = node->getFirstChild(); c; c = c->getNextSibling()) ids.push_back(get_node_id(c));
      if (QwiSystem* s = System()) s->SetQwiResult(integer_vector_image(ids));
      return kQwiOk;
    }
  }
  if (QwiSystem* s = System()) s->SetQwiResult(integer_image({get_node_id(found)}, true));
  return kQwiOk;
}

// Takes a pair of command word and target. The target is a node id, or 0 or the text "none" for no
// node.
int QwiTreeView::ShowNode(const uint8_t* value) {
  TTreeView* v = view();
  const ValueView arg(value);
  if (int rc = nested_items(arg, 2)) return rc;
  const int what = word_of(arg.item(0), kShows);
  if (what < 0) return kQwiDomain;
  const uint8_t* target = arg.item(1);
  if (!target) return kQwiDomain;
  TTreeNode* node = nullptr;
  if (ValueView(target).chars()) {
    if (word_of(target, kNone) < 0) return kQwiDomain;
  } else {
    int32_t id;
    if (int rc = get_one_integer(target, id)) return rc;
    // Id 0 skips the lookup and leaves `node` null, just as "none" does; another id must exist.
    if (id != 0 && !(node = find_node_by_id(v, id))) return kQwiDomain;
  }
  switch (ShowWhat(what)) {
    case ShowWhat::Select:
      if (node) {
        v->Selected = node;
      } else {
        v->UnselectAllCells();
      }
      return kQwiOk;
    case ShowWhat::Drop: drop_node_ = node; return kQwiOk;
    case ShowWhat::FirstVisible:
      // Selection and drop highlight can be taken away, but the top row has to be some node.
      if (!node) return kQwiDomain;
      v->TopItem = node;
      return kQwiOk;
  }
  return kQwiDomain;
}

// Both the word and the node are checked before anything changes. The branch commands differ from
// the plain ones only in the flag passed on.
int QwiTreeView::Expand(const uint8_t* value) {
  const ValueView arg(value);
  if (int rc = nested_items(arg, 2)) return rc;
  const int command = word_of(arg.item(0), kCommands);
  if (command < 0) return kQwiDomain;
  TTreeNode* node;
  if (int rc = node_of_item(arg.item(1), view(), node)) return rc;
  switch (Command(command)) {
    case Command::Expand: node->Expand(false); break;
    case Command::Collapse: node->Collapse(false); break;
    case Command::Toggle:
      if (node->Expanded) {
        node->Collapse(false);
      } else {
        node->Expand(false);
      }
      break;
    case Command::ExpandBranch: node->Expand(true); break;
    case Command::CollapseBranch: node->Collapse(true); break;
    case Command::CollapseReset: break;
  }
  return kQwiOk;
}

// Ids are read one by one until the reader answers a length error, which here marks the end of the
// list. Another error stops the loop, and the nodes deleted by then stay deleted.
int QwiTreeView::DeleteNodes(const uint8_t* value) {
  TTreeView* v = view();
  for (int32_t i = 0;; ++i) {
    int32_t id;
    const int rc = get_indexed_integer(value, id, i);
    if (rc == kQwiLength) return kQwiOk;
    if (rc) return rc;
    // Each id is looked up afresh, because an earlier deletion may have taken this node with it:
    // for a parent 5 and its child 6, deleting 5 removes both, and 6 is then passed over.
    if (TTreeNode* node = find_node_by_id(v, id)) DeleteNode(node);
  }
}

int QwiTreeView::EnsureVisible(const uint8_t* value) {
  TTreeNode* node;
  if (int rc = node_of_item(value, view(), node)) return rc;
  node->MakeVisible();
  return kQwiOk;
}

// Takes three items: the parent (an id or "root"), the position (a word or the id of the node to
// follow) and the table of rows, which `insert_nodes` checks itself.
int QwiTreeView::InsertNodes(const uint8_t* value) {
  TTreeView* v = view();
  const ValueView arg(value);
  if (int rc = nested_items(arg, 3)) return rc;
  const uint8_t* parent_item = arg.item(0);
  const uint8_t* position_item = arg.item(1);
  if (!parent_item || !position_item || !arg.item(2)) return kQwiDomain;
  // Stays null for "root", which stands for the top level.
  TTreeNode* parent = nullptr;
  if (ValueView(parent_item).chars()) {
    if (word_of(parent_item, kRoot) < 0) return kQwiDomain;
  } else if (int rc = node_of_item(parent_item, v, parent)) {
    return rc;
  }
  InsertWhere where = InsertWhere::After;
  TTreeNode* after = nullptr;
  if (ValueView(position_item).chars()) {
    // The place is cast straight to `InsertWhere`, so `kPositions` must keep the order of that
    // enum's values.
    const int position = word_of(position_item, kPositions);
    if (position < 0) return kQwiDomain;
    where = InsertWhere(position);
  } else if (int rc = node_of_item(position_item, v, after)) {
    return rc;
  }
  return insert_nodes(v, parent, where, after, arg.item(2));
}

}  // namespace zolt
