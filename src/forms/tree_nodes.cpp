// Tree nodes and the tree's structure: making and placing nodes, deleting
// subtrees, clearing, expanding and collapsing, counting, walking, and
// sorting by text.
#include <algorithm>
#include <cstdlib>
#include <new>
#include <unordered_map>

#include "forms/text_compare.h"
#include "forms/tree_view.h"

namespace zolt {

// Nodes.

TTreeNode::TTreeNode(TTreeNode* parent, const AnsiString& text, TTreeView* owner)
    : Parent(parent), Text(text), mOwner(owner) {}

namespace {

// Gives 0 for a null node, a node without a view and a node that has no row. A nonzero result
// therefore also proves that mOwner is set, which the methods below rely on when they use it after
// testing the row.
TableIndexT row_of(const TTreeNode* node) {
  TTreeView* owner = node ? node->GetOwner() : nullptr;
  return owner ? TableIndexT(owner->GetWideOpenIndex(const_cast<TTreeNode*>(node))) : 0;
}

}  // namespace

// With A in row 1, its child B in row 2, B's child C in row 3 and A's child D in row 4, the walk
// for A covers rows 2 to 4 and counts B and D, giving 2.
int TTreeNode::GetProperty_Count() {
  // The children, counted along the node's subtree (a child that has
  // children of its own does not end the count).
  TableIndexT row = row_of(this);
  if (!row) return 0;
  TableIndexT last = mOwner->GetLastDescendent(row);
  int n = 0;
  for (TableIndexT r = row + 1; r <= last; ++r)
    if (mOwner->NodeAt(r)->Parent == this) ++n;
  return n;
}

// Follows the Parent links alone, so it works for a node without a row too; a top-level node has
// level 0.
int TTreeNode::GetProperty_Level() {
  int n = 0;
  for (TTreeNode* p = Parent; p; p = p->Parent) ++n;
  return n;
}

// Rows are in depth-first order, so a first child can only be in the very next row. For the last
// row NodeAt gives null, which means no children.
bool TTreeNode::GetProperty_HasChildren() {
  TableIndexT row = row_of(this);
  if (!row) return false;
  TTreeNode* next = mOwner->NodeAt(row + 1);
  return next && next->Parent == this;
}

bool TTreeNode::GetProperty_IsVisible() {
  TableIndexT row = row_of(this);
  return row && mOwner->IsRowExposed(row);
}

bool TTreeNode::GetProperty_Expanded() {
  TableIndexT row = row_of(this);
  return !row || mOwner->IsExpanded(row);
}

bool TTreeNode::SetProperty_Expanded(bool expanded) {
  if (expanded) {
    Expand(false);
  } else {
    Collapse(false);
  }
  return expanded;
}

// A nonzero count means the node has a row, so mOwner and row need no further test.
void TTreeNode::Expand(bool recurse) {
  if (GetProperty_Count() == 0) return;
  TableIndexT row = row_of(this);
  mOwner->ExpandRow(row);
  if (recurse) {
    // Row numbers here count hidden rows too, so expanding rows on the way does not shift them and
    // last stays right.
    TableIndexT last = mOwner->GetLastDescendent(row);
    for (TableIndexT r = row + 1; r <= last; ++r)
      if (mOwner->NodeAt(r)->GetProperty_Count() != 0) mOwner->ExpandRow(r);
  }
  // The row itself is repainted only if it is exposed; under a collapsed ancestor its exposed
  // index is 0.
  if (TableIndexT e = mOwner->GetExposedIndex(row)) mOwner->RefreshCell(STableCell(e, 1));
}

void TTreeNode::Collapse(bool recurse) {
  if (GetProperty_Count() == 0) return;
  TableIndexT row = row_of(this);
  mOwner->CollapseRow(row);
  // Descendants are collapsed as well, so expanding this node again later shows its children only.
  if (recurse) {
    TableIndexT last = mOwner->GetLastDescendent(row);
    for (TableIndexT r = row + 1; r <= last; ++r)
      if (mOwner->NodeAt(r)->GetProperty_Count() != 0) mOwner->CollapseRow(r);
  }
  if (TableIndexT e = mOwner->GetExposedIndex(row)) mOwner->RefreshCell(STableCell(e, 1));
}

// The node object is gone after this call, so the caller must not use the pointer again. A node
// without a view deletes itself and must have been made with new.
void TTreeNode::Delete() {
  if (mOwner) {
    mOwner->DeleteNode(this);
  } else {
    delete this;
  }
}

void TTreeNode::MakeVisible() {
  if (mOwner) mOwner->MakeNodeVisible(this);
}

TTreeNode* TTreeNode::GetNext() {
  TableIndexT row = row_of(this);
  return mOwner ? mOwner->NodeAt(row + 1) : nullptr;
}

TTreeNode* TTreeNode::getFirstChild() {
  TableIndexT row = row_of(this);
  if (!row) return nullptr;
  TTreeNode* next = mOwner->NodeAt(row + 1);
  return next && next->Parent == this ? next : nullptr;
}

TTreeNode* TTreeNode::getNextSibling() {
  if (!mOwner) return nullptr;
  TableIndexT row = row_of(this);
  if (!row) {
    // A node without a row has no place to continue from, so the first row with the same Parent is
    // taken.
    for (TableIndexT r = 1; r <= mOwner->GetWideOpenTableSize(); ++r)
      if (mOwner->NodeAt(r)->Parent == Parent) return mOwner->NodeAt(r);
    return nullptr;
  }
  // The row after the node's subtree holds its next sibling, if any.
  TTreeNode* next = mOwner->NodeAt(mOwner->GetLastDescendent(row) + 1);
  return next && next->Parent == Parent ? next : nullptr;
}

TTreeNode* TTreeNode::getPrevSibling() {
  TableIndexT row = row_of(this);
  if (!row) return nullptr;
  TableIndexT parentRow = mOwner->GetParentIndex(row);
  // Walking back passes over the descendants of the previous sibling, whose Parent differs, and
  // stops before the parent's own row.
  for (TableIndexT r = row - 1; r > parentRow; --r)
    if (mOwner->NodeAt(r)->Parent == Parent) return mOwner->NodeAt(r);
  return nullptr;
}

TTreeNode* TTreeNode::GetNextVisible() {
  TableIndexT row = row_of(this);
  if (!row) return nullptr;
  for (TableIndexT r = row + 1; r <= mOwner->GetWideOpenTableSize(); ++r)
    if (mOwner->IsRowExposed(r)) return mOwner->NodeAt(r);
  return nullptr;
}

TTreeNode* TTreeNode::GetPrevVisible() {
  TableIndexT row = row_of(this);
  // Testing r - 1 while r > 1 keeps the index at 1 or above, and a node without a row (0) skips
  // the loop.
  for (TableIndexT r = row; r > 1; --r)
    if (mOwner->IsRowExposed(r - 1)) return mOwner->NodeAt(r - 1);
  return nullptr;
}

// The collection.

TTreeNode* TTreeNodes::Add(TTreeNode* node, const AnsiString& text) { return mOwner->Add(node, text); }
TTreeNode* TTreeNodes::AddFirst(TTreeNode* node, const AnsiString& text) { return mOwner->AddFirst(node, text); }
TTreeNode* TTreeNodes::AddChild(TTreeNode* parent, const AnsiString& text) { return mOwner->AddChild(parent, text); }
TTreeNode* TTreeNodes::AddChildFirst(TTreeNode* parent, const AnsiString& text) {
  return mOwner->AddChildFirst(parent, text);
}
TTreeNode* TTreeNodes::Insert(TTreeNode* sibling, const AnsiString& text) { return mOwner->Insert(sibling, text); }
void TTreeNodes::Clear() { mOwner->ClearNodes(); }
TTreeNode* TTreeNodes::GetFirstNode() { return mOwner->GetFirstNode(); }
int TTreeNodes::GetProperty_Count() { return mOwner->Count(); }

// The view's structure.

TTreeNode* TTreeView::NodeAt(TableIndexT row) const {
  TTreeNode* node = nullptr;
  uint32_t size = sizeof node;
  // Rows outside the table, 0 and the one after the last included, give null. Callers that step to
  // row + 1 depend on this to end their walks.
  if (!IsValidWideOpenRow(row)) return nullptr;
  GetRowData(row, &node, size);
  return node;
}

int TTreeView::Count() { return int(GetWideOpenTableSize()); }

TTreeNode* TTreeView::GetNodeFromIndex(int row) { return row >= 1 ? NodeAt(TableIndexT(row)) : nullptr; }

int TTreeView::GetWideOpenIndex(TTreeNode* node) const {
  if (!node) return 0;
  // A node is held by one row only, so the row of its hint, when it still
  // holds it, is the row the search finds.
  if (node->mRowHint && NodeAt(node->mRowHint) == node) return int(node->mRowHint);
  // The search compares the stored pointer, not the node's contents. A result of 0 is kept as well
  // and makes the next call search again.
  node->mRowHint = FindRowData(&node, sizeof node);
  return int(node->mRowHint);
}

TTreeNode* TTreeView::GetFirstNode() { return NodeAt(1); }

TTreeNode* TTreeView::GetNextNode(TTreeNode* node) {
  if (!node) return nullptr;
  return NodeAt(TableIndexT(GetWideOpenIndex(node)) + 1);
}

TTreeNode* TTreeView::GetPreviousNode(TTreeNode* node) {
  int row = GetWideOpenIndex(node);
  return row > 1 ? NodeAt(TableIndexT(row - 1)) : nullptr;
}

bool TTreeView::IsExposedRow(int row) { return row >= 1 && IsRowExposed(TableIndexT(row)); }

// Gives null when the allocation fails, which callers must test. The node has no row yet; the
// caller has to insert one holding its pointer.
TTreeNode* TTreeView::new_node(TTreeNode* parent, const AnsiString& text) {
  return new (std::nothrow) TTreeNode(parent, text, this);
}

TTreeNode* TTreeView::AddChildFirst(TTreeNode* parent, const AnsiString& text) {
  TableIndexT parentRow = TableIndexT(GetWideOpenIndex(parent));
  // A parent that is not in this tree counts as none.
  TTreeNode* node = new_node(parentRow ? parent : nullptr, text);
  if (!node) return nullptr;
  // Parent row 0 puts the node before all others at top level. The returned row becomes the hint,
  // so the next lookup needs no search.
  node->mRowHint = InsertChildRows(1, parentRow, &node, sizeof node, false, true);
  return node;
}

TTreeNode* TTreeView::AddChild(TTreeNode* parent, const AnsiString& text) {
  TableIndexT parentRow = TableIndexT(GetWideOpenIndex(parent));
  // Passing null for a parent without a row keeps Parent in step with the row, which goes to top
  // level in that case.
  TTreeNode* node = new_node(parentRow ? parent : nullptr, text);
  if (!node) return nullptr;
  node->mRowHint = AddLastChildRow(parentRow, &node, sizeof node, false, true);
  return node;
}

TTreeNode* TTreeView::Add(TTreeNode* node, const AnsiString& text) {
  // Only the Parent of node matters here, so a null node and a top-level node both lead to the end
  // of the top level.
  return AddChild(node ? node->Parent : nullptr, text);
}

TTreeNode* TTreeView::AddFirst(TTreeNode* node, const AnsiString& text) {
  return AddChildFirst(node ? node->Parent : nullptr, text);
}

TTreeNode* TTreeView::Insert(TTreeNode* sibling, const AnsiString& text) {
  TableIndexT row = TableIndexT(GetWideOpenIndex(sibling));
  TTreeNode* node = new_node(row ? sibling->Parent : nullptr, text);
  if (!node) return nullptr;
  // Row 0 (no usable sibling) and row 1 both mean the top of the tree. Row 1 is always a top-level
  // node, so the new node's Parent is null in both cases.
  if (row <= 1) {
    node->mRowHint = InsertSiblingRows(1, 0, &node, sizeof node, false, true);
    return node;
  }
  // After the subtree of the previous sibling, or as the parent's first
  // child.
  TableIndexT parentRow = GetParentIndex(row);
  // With A in row 1, its children in rows 2 and 3 and B in row 4, inserting before B skips rows 3
  // and 2, whose Parent is A, and stops at A. The new node follows A's subtree and takes row 4,
  // moving B to row 5.
  for (TableIndexT r = row - 1; r > parentRow; --r)
    if (NodeAt(r)->Parent == sibling->Parent) {
      node->mRowHint = InsertSiblingRows(1, r, &node, sizeof node, false, true);
      return node;
    }
  // No earlier sibling was found, so the given sibling is its parent's first child and the new
  // node goes ahead of it.
  node->mRowHint = InsertChildRows(1, parentRow, &node, sizeof node, false, true);
  return node;
}

// Reads the nodes out of the rows, so it has to be called before those rows are removed.
std::vector<TTreeNode*> TTreeView::subtree_nodes(TableIndexT row) const {
  std::vector<TTreeNode*> nodes;
  for (TableIndexT r = row, last = GetLastDescendent(row); r <= last; ++r) nodes.push_back(NodeAt(r));
  return nodes;
}

void TTreeView::DeleteNode(TTreeNode* node) {
  if (!node) return;
  TableIndexT row = TableIndexT(GetWideOpenIndex(node));
  // A node without a row is only freed; no rows change.
  if (row == 0) {
    delete node;
    return;
  }
  // The rows go first (the change event may look at the tree), then the
  // node objects of the whole subtree.
  std::vector<TTreeNode*> gone = subtree_nodes(row);
  RemoveWideOpenRows(1, row, true);
  // Taking a node away can change the lines drawn for rows that stay, so the whole view is
  // repainted.
  if (mShowLines || mShowRoot) Refresh();
  for (TTreeNode* n : gone) delete n;
}

void TTreeView::ClearNodes() {
  std::vector<TTreeNode*> gone;
  // Collected from the last row up, so descendants are freed before their ancestors. The pointers
  // must be gathered first, since the rows are the only list of them.
  for (TableIndexT r = GetWideOpenTableSize(); r >= 1; --r) gone.push_back(NodeAt(r));
  RemoveAllRows(true);
  for (TTreeNode* n : gone) delete n;
  ScrollImageTo(0, 0, true);
  AdjustScrollBars();
}

void TTreeView::MakeNodeVisible(TTreeNode* node) {
  TableIndexT row = TableIndexT(GetWideOpenIndex(node));
  if (!row) return;
  // Revealing can expose more rows, so the exposed index is taken only afterwards.
  RevealRow(row);
  if (TableIndexT e = GetExposedIndex(row)) ScrollCellIntoFrame(STableCell(e, 1));
}

// Sorting.

int compare_nodes(const void* a, const void* b) {
  TTreeNode* x = *static_cast<TTreeNode* const*>(a);
  TTreeNode* y = *static_cast<TTreeNode* const*>(b);
  if (!x || !y) return 0;
  // Siblings by text, ignoring case; equal texts by their rows before the
  // sort, so that the order is a total one and subtrees do not mix.
  auto siblings = [](TTreeNode* p, TTreeNode* q) {
    // An empty text may give a null c_str, which stricmp could not read.
    int c = stricmp(p->Text.c_str() ? p->Text.c_str() : "", q->Text.c_str() ? q->Text.c_str() : "");
    if (c != 0) return c;
    return p->mSavedRow < q->mSavedRow ? -1 : p->mSavedRow > q->mSavedRow ? 1 : 0;
  };
  if (x->Parent == y->Parent) return siblings(x, y);
  int dx = x->GetProperty_Level() + 1, dy = y->GetProperty_Level() + 1;
  // The deeper node climbs to the level of the other. For a child of A against top-level B, x
  // becomes A, and A and B are then compared by text.
  while (dx > dy) {
    x = x->Parent;
    --dx;
    if (x == y) return 1;  // y is an ancestor of the first node
  }
  while (dy > dx) {
    y = y->Parent;
    --dy;
    if (y == x) return -1;
  }
  // Both are now at one level and climb together until they share a parent, at the latest the null
  // Parent of the top level.
  while (x->Parent != y->Parent) {
    x = x->Parent;
    y = y->Parent;
  }
  return siblings(x, y);
}

void TTreeView::SortByText() {
  // Read before the rows are removed, because the selection is found through a cell.
  TTreeNode* selected = GetProperty_Selected();
  TableIndexT n = GetWideOpenTableSize();
  std::vector<TTreeNode*> nodes(n);
  for (TableIndexT r = 1; r <= n; ++r) {
    TTreeNode* node = NodeAt(r);
    // The expansion belongs to the row, not the node, so it is saved here to outlast the removal
    // of all rows.
    node->mSavedExpansion = IsExpanded(r);
    node->mSavedRow = r;
    nodes[r - 1] = node;
  }
  if (n > 1) std::qsort(nodes.data(), nodes.size(), sizeof(TTreeNode*), &compare_nodes);
  // Only the rows go; the node objects stay alive, held by the nodes vector until they are added
  // again.
  RemoveAllRows(false);
  // Ancestors come first and siblings in order, so each node goes at the
  // end: a top-level node after the previous one's subtree, any other as
  // the last child of its parent.
  std::unordered_map<TTreeNode*, TableIndexT> rows;
  for (TTreeNode* node : nodes) {
    auto parent = node->Parent ? rows.find(node->Parent) : rows.end();
    TableIndexT parentRow = parent == rows.end() ? 0 : parent->second;
    // Each row is appended at the end of the table, so the row numbers already in the map stay
    // valid.
    rows[node] = AddLastChildRow(parentRow, &node, sizeof node, false, false);
  }
  // The flags are set once all rows are in place, and exposure is then worked out for the whole
  // table in one step.
  for (TableIndexT r = 1; r <= n; ++r) SetExpandedFlag(r, NodeAt(r)->mSavedExpansion != 0);
  ResetExposure(true);
  TableIndexT row = TableIndexT(GetWideOpenIndex(selected));
  TableIndexT e = row ? GetExposedIndex(row) : 0;
  if (e) {
    SelectCell(STableCell(e, 1));
  } else if (mRows > 0) {
    // Without a selected node, or with one hidden under a collapsed ancestor, the first visible
    // row is selected.
    SelectCell(STableCell(1, 1));
  }
}

}  // namespace zolt
