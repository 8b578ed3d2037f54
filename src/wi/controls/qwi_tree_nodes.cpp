// The Tree object's nodes: ids handed out and looked up, state bits set and
// read by name, the highlight lists, and the insertion of a table of node
// rows whose relative levels make the outline.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "forms/text_compare.h"
#include "forms/tree_view.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_tree.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_value_view.h"

namespace zolt {

namespace {

// The longest text taken from APL.
constexpr int32_t kTextMax = 1023;

// The first child of a node, or the first top-level node for none.
TTreeNode* first_child_of(TTreeView* view, TTreeNode* parent) {
  return parent ? parent->getFirstChild() : view->GetFirstNode();
}

}  // namespace

int read_tree_text(const uint8_t* value, std::string& out) {
  // Turns a null item into a domain error, so callers can pass on what `item` returns without
  // testing it.
  if (!value) return kQwiDomain;
  return read_utf8_text(value, out, kTextMax);
}

namespace {

// Calls `visit(node, level)` for the node and its descendants down to
// `depth` levels below it (all for a negative depth), in row order; levels
// from 1 at the top.
template <class Visit>
void visit_listed(TTreeView* view, TTreeNode* node, int32_t depth, Visit visit) {
  // Rows count from 1, so 0 means the node has no row and nothing is visited.
  const TableIndexT row = TableIndexT(view->GetWideOpenIndex(node));
  if (!row) return;
  const int32_t level = view->GetNestingLevel(row);
  // A node's descendants fill the rows right after it, so one run of rows covers the subtree.
  for (TableIndexT r = row, last = view->GetLastDescendent(row); r <= last; ++r) {
    const int32_t at = view->GetNestingLevel(r);
    // For a node at nesting level 2 and depth 1, rows at 2 and 3 are visited and reported as 3 and
    // 4. A row at 4 is skipped without ending the loop, since a shallower one may follow.
    if (depth < 0 || at - level <= depth) visit(view->NodeAt(r), at + 1);
  }
}

}  // namespace

// Adds to the totals without resetting them, so `GetInfo` can sum over several nodes and refuse
// too large an answer before building it. A node reached twice counts twice.
void count_descendants(TTreeView* view, TTreeNode* node, int32_t depth, uint64_t* count, uint64_t* bytes) {
  visit_listed(view, node, depth, [&](TTreeNode* n, int32_t) {
    ++*count;
    *bytes += uint64_t(n->Text.Length());
  });
}

void list_descendants(TTreeView* view, TTreeNode* node, int32_t depth,
                      std::vector<std::pair<TTreeNode*, int32_t>>& out) {
  // The same walk as the count, so the entries appended match the rows counted.
  visit_listed(view, node, depth, [&](TTreeNode* n, int32_t level) { out.emplace_back(n, level); });
}

// --- Ids ----------------------------------------------------------------------------

int32_t QwiTreeView::get_node_id(TTreeNode* node) { return node ? node->ID : 0; }

// An id of 0 asks for the next free number; another is taken as given, with no test for
// duplicates. With `last_id_` at 7, the ids 0, 20, 3, 0 give 8, 20, 3, 21, because a smaller id
// never lowers the mark.
void QwiTreeView::set_node_id(TTreeView*, TTreeNode* node, int32_t id) {
  // Handed out past the largest 32-bit id, the next wraps rather than
  // overflowing.
  node->ID = id != 0 ? id : int32_t(uint32_t(last_id_) + 1u);
  last_id_ = std::max(last_id_, node->ID);
}

// A linear search, so its cost grows with the tree for each id looked up. If two nodes share an
// id, the first in row order is found.
TTreeNode* QwiTreeView::find_node_by_id(TTreeView* view, int32_t id) {
  for (TableIndexT r = 1, n = view->GetWideOpenTableSize(); r <= n; ++r)
    if (TTreeNode* node = view->NodeAt(r); node->ID == id) return node;
  return nullptr;
}

// --- States --------------------------------------------------------------------------

int32_t QwiTreeView::get_node_state(TTreeView* view, TTreeNode* node) {
  // A failed read looks the same as a node with no state bits set.
  TV_ITEM item;
  item.item = node;
  return view->GetItem(&item) ? item.state : 0;
}

void QwiTreeView::set_node_state(TTreeView* view, TTreeNode* node, int32_t mask, int32_t value) {
  TV_ITEM item;
  item.item = node;
  // Bits outside the mask are dropped here and left alone in the node through `stateMask`; a value
  // of 0 clears the masked bits.
  item.state = value & mask;
  item.stateMask = mask;
  view->SetItem(&item);
}

// A leading minus clears the named state instead of setting it.
int QwiTreeView::set_node_state_from_string(TTreeView* view, TTreeNode* node, std::string_view text) {
  const bool clear = !text.empty() && text[0] == '-';
  const std::string_view name = clear ? text.substr(1) : text;
  for (const TreeStateName& s : state_masks)
    if (SameTextIgnoringCase(name, s.name)) {
      set_node_state(view, node, s.mask, clear ? 0 : s.mask);
      return kQwiOk;
    }
  // These words change nothing. They are accepted because `return_state_strings_for_node` produces
  // "haschildren" and "forceparent", so a list read from one node can be written to another.
  // "-forceparent" is still refused.
  if (SameTextIgnoringCase(name, "haschildren")) return kQwiOk;
  if (!clear && (SameTextIgnoringCase(name, "forceparent") || SameTextIgnoringCase(name, "?forceparent"))) return kQwiOk;
  return kQwiDomain;
}

// A simple value is one name, a nested vector a list of them. The first bad name ends the work,
// with the names before it already applied.
int QwiTreeView::set_node_state_from_strings(TTreeView* view, TTreeNode* node, const uint8_t* value) {
  const ValueView v(value);
  std::string name;
  if (!v.nested()) {
    if (int rc = read_tree_text(value, name)) return rc;
    return set_node_state_from_string(view, node, name);
  }
  if (v.rank() != 1) return kQwiDomain;
  for (uint64_t i = 0; i < v.count(); ++i) {
    if (int rc = read_tree_text(v.item(i), name)) return rc;
    if (int rc = set_node_state_from_string(view, node, name)) return rc;
  }
  return kQwiOk;
}

Image QwiTreeView::return_state_strings_for_node(TTreeView* view, TTreeNode* node) {
  std::vector<Image> names;
  const int32_t state = get_node_state(view, node);
  for (const TreeStateName& s : state_masks)
    if (state & s.mask) names.push_back(utf8_text_image(s.name));
  // These two words come from the node itself, not from the state bits.
  if (node->getFirstChild()) names.push_back(utf8_text_image("haschildren"));
  if (node->HasChildren) names.push_back(utf8_text_image("forceparent"));
  return nested_image(names, {uint32_t(names.size())});
}

// Makes the nodes named the only ones with the state: the bit is cleared on every row, then set
// for each id. A one-row matrix is taken like a vector.
int QwiTreeView::set_tree_nodes_state(const uint8_t* value, TTreeView* view, int32_t mask) {
  const ValueView v(value);
  if (v.rank() > 2 || (v.rank() == 2 && v.dim(0) != 1)) return kQwiRank;
  std::vector<int32_t> ids(size_t(v.count()));
  int32_t count = 0;
  // Reading all ids before the clearing loop means a bad value leaves the present states as they
  // were.
  if (int rc = get_n_integers(value, ids.data(), int32_t(ids.size()), count)) return rc;
  for (TableIndexT r = 1, n = view->GetWideOpenTableSize(); r <= n; ++r) set_node_state(view, view->NodeAt(r), mask, 0);
  for (int32_t i = 0; i < count; ++i)
    if (TTreeNode* node = find_node_by_id(view, ids[size_t(i)])) set_node_state(view, node, mask, mask);
  return kQwiOk;
}

// --- Removing ------------------------------------------------------------------------

void QwiTreeView::ClearNodes() {
  // Reset along with the nodes, so that `FindNode` can't be handed a pointer to a node that is
  // gone.
  drop_node_ = nullptr;
  view()->Items->Clear();
}

void QwiTreeView::DeleteNode(TTreeNode* node) {
  // Climbs from the drop node to the top: meeting `node` on the way means the drop node is in the
  // subtree about to go. This must run before `Delete`, while the parent links can still be
  // followed.
  for (TTreeNode* n = drop_node_; n; n = n->Parent)
    if (n == node) {
      drop_node_ = nullptr;
      break;
    }
  node->Delete();
}

// --- Inserting rows -------------------------------------------------------------------

int QwiTreeView::node_table_shape(const uint8_t* value, uint32_t& rows, uint32_t& columns) {
  // A vector counts as one row. The columns are id, level and text, then optionally image numbers
  // and state names.
  const ValueView table(value);
  if (!table.nested() || table.rank() < 1 || table.rank() > 2) return kQwiDomain;
  rows = table.rank() == 2 ? table.dim(0) : 1;
  columns = table.rank() == 2 ? table.dim(1) : table.dim(0);
  return columns >= 3 && columns <= 5 ? kQwiOk : kQwiDomain;
}

// Adds the rows in order, turning their levels into parents. Nothing is undone on an error: the
// rows added before it stay, and a bad image or state item is found only when its own node is
// already in the outline.
int QwiTreeView::insert_nodes(TTreeView* view, TTreeNode* parent, InsertWhere where, TTreeNode* after,
                              const uint8_t* value) {
  const ValueView table(value);
  uint32_t rows, columns;
  if (int rc = node_table_shape(value, rows, columns)) return rc;
  // Must come before the first level is read, as an empty table has no cell there.
  if (rows == 0) return kQwiOk;
  auto cell = [&](uint32_t row, uint32_t column) { return table.item(uint64_t(row) * columns + column); };
  auto read_integer = [](const uint8_t* item, int32_t& out) { return item ? get_one_integer(item, out) : kQwiDomain; };

  int32_t first_level;
  if (int rc = read_integer(cell(0, 1), first_level)) return rc;
  // Levels are compared in 64 bits: only their differences count.
  const int64_t base = int64_t(first_level) - 1;
  // Holds the chain of possible owners, levels rising towards the top. With levels 5, 6, 6, 5 the
  // base is 4: the first row goes under `parent`, both 6s under that row, and the last 5 pops them
  // all and goes under `parent` again.
  std::vector<std::pair<TTreeNode*, int64_t>> stack;
  stack.emplace_back(parent, base);

  for (uint32_t r = 0; r < rows; ++r) {
    int32_t id, level;
    std::string text;
    if (int rc = read_integer(cell(r, 0), id)) return rc;
    if (int rc = read_integer(cell(r, 1), level)) return rc;
    if (int rc = read_tree_text(cell(r, 2), text)) return rc;
    while (!stack.empty() && level <= stack.back().second) stack.pop_back();
    // A level at or below the base pops even the `parent` entry, and the row then lands at the top
    // level.
    TTreeNode* owner = stack.empty() ? nullptr : stack.back().first;
    const AnsiString label(text);
    TTreeNode* node = nullptr;
    // The position asked for applies only to rows at the first row's level; the others are
    // appended to their owner.
    if (level == base + 1) {
      switch (where) {
        case InsertWhere::First:
          node = view->Items->AddChildFirst(owner, label);
          // The next first-level rows follow this one in the order given.
          where = InsertWhere::After;
          after = node;
          break;
        case InsertWhere::Last: node = view->Items->AddChild(owner, label); break;
        case InsertWhere::Sorted: {
          // Stops at the first sibling whose text is not smaller, so a new node goes ahead of an
          // equal one. The siblings are taken to be in order already.
          TTreeNode* before = first_child_of(view, owner);
          while (before && before->Text.view().compare(label.view()) < 0) before = before->getNextSibling();
          node = before ? view->Items->Insert(before, label) : view->Items->AddChild(owner, label);
          break;
        }
        case InsertWhere::After: {
          // With no `after`, or none following it, the row is appended. Moving `after` on keeps
          // the rows in table order: A and B put after X, with Y next, give X, A, B, Y.
          TTreeNode* next = after ? after->getNextSibling() : nullptr;
          node = next ? view->Items->Insert(next, label) : view->Items->AddChild(owner, label);
          after = node;
          break;
        }
      }
    } else {
      node = view->Items->AddChild(owner, label);
    }
    if (!node) return kQwiNoMemory;
    // Pushed for rows of every level, so the next deeper row finds this node as its owner.
    stack.emplace_back(node, level);
    set_node_id(view, node, id);
    if (columns >= 4) {
      // The image numbers are read and checked, never kept: every node
      // shows the same images.
      int32_t images[4];
      int32_t count = 0;
      const uint8_t* item = cell(r, 3);
      if (!item) return kQwiDomain;
      if (int rc = get_n_integers(item, images, 4, count)) return rc;
    }
    if (columns == 5) {
      const uint8_t* item = cell(r, 4);
      if (!item) return kQwiDomain;
      if (int rc = set_node_state_from_strings(view, node, item)) return rc;
    }
  }
  return kQwiOk;
}

}  // namespace zolt
