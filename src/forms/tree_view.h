// The tree control of the form layer: its nodes (TTreeNode), the node
// collection a tree view exposes as Items (TTreeNodes) and the view itself
// (TTreeView), a hierarchy table of one column whose rows hold node pointers
// in depth-first order. Each row can carry an expand/collapse button,
// connecting lines and root lines; the view has single selection, keys,
// type-ahead, a change event and an item-state interface.
//
// Rows count from 1. The row index counts every row (the table's wide-open
// index), which node operations use; the visible index counts rows whose
// ancestors are all expanded, which cells, selection and drawing use.
// Invariant: a node's Parent is the node of its parent row.
//
// The structure (adding, deleting, walking, counting, sorting) is in
// tree_nodes.cpp, the control in tree_view.cpp, its drawing in
// tree_view_draw.cpp.
#pragma once

#include <cstdint>

#include "forms/ansi_string.h"
#include "forms/property.h"
#include "forms/rect.h"
#include "forms/scroll_bars.h"
#include "forms/win_control.h"
#include "platform/commander.h"
#include "platform/hierarchy_table.h"

namespace zolt {

class TTreeView;

class TTreeNode : public TPersistent {
 public:
  TTreeNode(TTreeNode* parent, const AnsiString& text, TTreeView* owner);
  ~TTreeNode() override = default;

  virtual bool GetProperty_HasChildren();
  virtual bool GetProperty_IsVisible();
  // The number of children.
  virtual int GetProperty_Count();
  // The number of ancestors.
  virtual int GetProperty_Level();
  // The row's expanded flag; true for a node without a row.
  virtual bool GetProperty_Expanded();
  virtual bool SetProperty_Expanded(bool expanded);
  // The node's row, and with recurse every descendant row that has
  // children; nothing for a node without children.
  virtual void Expand(bool recurse);
  virtual void Collapse(bool recurse);
  // The row's rectangle relative to the view's frame (from the button's
  // right edge when textOnly); zeros when the node is not visible.
  virtual TRect DisplayRect(bool textOnly);

  // Deletes the node with its subtree (the node object too).
  void Delete();
  // Expands its ancestors and scrolls its row into the frame.
  void MakeVisible();
  TTreeNode* getFirstChild();
  TTreeNode* getNextSibling();
  TTreeNode* getPrevSibling();
  TTreeNode* GetNext();
  TTreeNode* GetNextVisible();
  TTreeNode* GetPrevVisible();
  TTreeView* GetOwner() const { return mOwner; }

  using PropertyTTNodeCount = Property<TTreeNode, int, &TTreeNode::GetProperty_Count>;
  using PropertyTTNodeExpanded =
      Property<TTreeNode, bool, &TTreeNode::GetProperty_Expanded, &TTreeNode::SetProperty_Expanded>;
  using PropertyTTNodeLevel = Property<TTreeNode, int, &TTreeNode::GetProperty_Level>;
  using PropertyTTNodeHasChildren = Property<TTreeNode, bool, &TTreeNode::GetProperty_HasChildren>;
  using PropertyTTNodeIsVisible = Property<TTreeNode, bool, &TTreeNode::GetProperty_IsVisible>;

  PropertyTTNodeCount Count{this};
  PropertyTTNodeExpanded Expanded{this};
  PropertyTTNodeLevel Level{this};
  PropertyTTNodeHasChildren HasChildren{this};
  PropertyTTNodeIsVisible IsVisible{this};
  TTreeNode* Parent;
  // The window interface's identifier of the node; 0 at creation.
  int32_t ID = 0;
  AnsiString Text;

 private:
  friend class TTreeView;
  friend int compare_nodes(const void* a, const void* b);
  TTreeView* mOwner;
  // Scratch of SortByText: the row's expansion and the row itself.
  int32_t mSavedExpansion = 0;
  uint32_t mSavedRow = 0;
  int32_t mBold = 0;
  int32_t mCut = 0;
  int32_t mDropHighlighted = 0;
  // The row the node was last found at; checked first by the view's row
  // lookup, which searches only when the row has moved.
  uint32_t mRowHint = 0;
};

using PropertyTTNodeCount = TTreeNode::PropertyTTNodeCount;
using PropertyTTNodeExpanded = TTreeNode::PropertyTTNodeExpanded;
using PropertyTTNodeLevel = TTreeNode::PropertyTTNodeLevel;
using PropertyTTNodeHasChildren = TTreeNode::PropertyTTNodeHasChildren;
using PropertyTTNodeIsVisible = TTreeNode::PropertyTTNodeIsVisible;

class TTreeNodes : public TPersistent {
 public:
  explicit TTreeNodes(TTreeView* owner) : mOwner(owner) {}
  ~TTreeNodes() override = default;

  // Each add returns the new node, or null when it was not made.
  TTreeNode* Add(TTreeNode* node, const AnsiString& text);
  TTreeNode* AddFirst(TTreeNode* node, const AnsiString& text);
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
  TTreeNode* AddChildFirst(TTreeNode* parent, const AnsiString& text);
  TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text);
  void Clear();
  TTreeNode* GetFirstNode();
  virtual int GetProperty_Count();

  using PropertyTTNodesCount = Property<TTreeNodes, int, &TTreeNodes::GetProperty_Count>;
  PropertyTTNodesCount Count{this};

 private:
  TTreeView* mOwner;
};

using PropertyTTNodesCount = TTreeNodes::PropertyTTNodesCount;

// The item-state record of SetItem and GetItem.
struct TV_ITEM {
  TTreeNode* item = nullptr;
  int32_t kind = 0;  // must be 0
  int32_t state = 0;
  int32_t stateMask = 0;
};

// State bits.
enum TTreeItemState : int32_t {
  tvisBold = 0x01,
  tvisCut = 0x02,
  tvisDropHilited = 0x04,
  tvisExpanded = 0x08,
  tvisExpandedOnce = 0x10,
  tvisSelected = 0x20,
};

int compare_nodes(const void* a, const void* b);

class TTreeView : public LHierarchyTable, public LCommander, public TWinControl, public CScrollBars,
                  public BorderStyleOwner {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TTRE");
  // The size of a button box.
  static constexpr int kButtonSize = 16;

  // 200 by 200, bound to the left and top; a vertical scroll bar that hides
  // while there is nothing to scroll.
  explicit TTreeView(TComponent* owner);
  // The view's data, then the Name. No scroll bars of its own.
  explicit TTreeView(LStream* stream);
  ~TTreeView() override;

  // The control's own virtual operations.
  void SetFocus() override;
  bool HandleKeyPress(const EventRecord& e) override;
  virtual void DoTypeSelection(const EventRecord& e);
  // Selects the visible cell of a row (an index over all rows) alone,
  // scrolls it into the frame and raises the click event.
  virtual void KeyboardSelectRow(TableIndexT row, const EventRecord& e);
  // The number of rows, visible or not.
  virtual int Count();
  virtual void MakeNodeVisible(TTreeNode* node);
  // The rows wholly inside the frame.
  virtual int CountNodesFullyVisible();
  // 1 on success, 0 for a bad record or a node without a visible cell.
  virtual int SetItem(TV_ITEM* item);
  virtual int GetItem(TV_ITEM* item);
  // Rows become ascent + descent + leading + 2 of the font high.
  void FontChanged() override;
  int GetProperty_BorderStyle() override { return mBorderStyle; }
  int SetProperty_BorderStyle(int style) override;
  virtual int GetProperty_Indent() { return mIndent; }
  virtual int SetProperty_Indent(int indent);
  virtual TTreeNode* GetProperty_Selected();
  virtual TTreeNode* SetProperty_Selected(TTreeNode* node);
  virtual bool GetProperty_ShowButtons() { return mShowButtons != 0; }
  virtual bool SetProperty_ShowButtons(bool on);
  virtual bool GetProperty_ShowLines() { return mShowLines != 0; }
  virtual bool SetProperty_ShowLines(bool on);
  virtual bool GetProperty_ShowRoot() { return mShowRoot != 0; }
  virtual bool SetProperty_ShowRoot(bool on);
  virtual TTreeNode* GetProperty_TopItem();
  virtual TTreeNode* SetProperty_TopItem(TTreeNode* node);

  // The structure.
  TTreeNode* GetNodeFromIndex(int row);
  using LHierarchyTable::GetWideOpenIndex;
  // The node's row; 0 for null or a node without a row.
  int GetWideOpenIndex(TTreeNode* node) const;
  TTreeNode* GetFirstNode();
  TTreeNode* GetNextNode(TTreeNode* node);
  TTreeNode* GetPreviousNode(TTreeNode* node);
  bool IsExposedRow(int row);
  // Add and AddFirst with a node make a last or first sibling of it.
  TTreeNode* Add(TTreeNode* node, const AnsiString& text);
  TTreeNode* AddFirst(TTreeNode* node, const AnsiString& text);
  TTreeNode* AddChild(TTreeNode* parent, const AnsiString& text);
  TTreeNode* AddChildFirst(TTreeNode* parent, const AnsiString& text);
  TTreeNode* Insert(TTreeNode* sibling, const AnsiString& text);
  void DeleteNode(TTreeNode* node);
  void ClearNodes();
  // Sorts the whole tree, siblings by their texts ignoring case, keeping
  // each row's expansion and the selected node.
  void SortByText();
  // The node held in a row (0: none).
  TTreeNode* NodeAt(TableIndexT row) const;

  // The framework's operations the control takes over.
  void ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) override;
  void ClickSelf(const SMouseDownEvent& e) override;
  void Draw(RgnHandle region) override;
  void DrawSelf() override;
  void ScrollImageBy(int32_t dh, int32_t dv, bool refresh) override;
  void ScrollBits(int32_t dh, int32_t dv) override;
  void AdjustImageSize(bool refresh) override;
  void SelectionChanged() override;
  void HiliteCellActively(const STableCell& cell, bool hilite) override;
  void HiliteCellInactively(const STableCell& cell, bool hilite) override;
  void DrawCell(const STableCell& cell, const Rect& cellRect) override;
  void CalcCellFlagRect(const STableCell& cell, Rect& box) override;
  virtual void DrawBackground();
  virtual void DrawBorder();
  // The frame less the shown bars, inset by the border.
  Rect DrawingArea() const;

  using PropertyTTViewIndent =
      Property<TTreeView, int, &TTreeView::GetProperty_Indent, &TTreeView::SetProperty_Indent>;
  using PropertyTTViewSelected =
      Property<TTreeView, TTreeNode*, &TTreeView::GetProperty_Selected, &TTreeView::SetProperty_Selected>;
  using PropertyTTViewTopItem =
      Property<TTreeView, TTreeNode*, &TTreeView::GetProperty_TopItem, &TTreeView::SetProperty_TopItem>;
  using PropertyTTViewShowButtons =
      Property<TTreeView, bool, &TTreeView::GetProperty_ShowButtons, &TTreeView::SetProperty_ShowButtons>;
  using PropertyTTViewShowLines =
      Property<TTreeView, bool, &TTreeView::GetProperty_ShowLines, &TTreeView::SetProperty_ShowLines>;
  using PropertyTTViewShowRoot =
      Property<TTreeView, bool, &TTreeView::GetProperty_ShowRoot, &TTreeView::SetProperty_ShowRoot>;

  TTreeNodes* Items = nullptr;
  // When set (the window interface sets it), the selected row shows no
  // highlight while the control is inactive.
  int32_t HideInactiveHighlight = 0;
  PropertyTTViewIndent Indent{this};
  PropertyTTViewSelected Selected{this};
  PropertyTTViewTopItem TopItem{this};
  PropertyTTViewShowButtons ShowButtons{this};
  PropertyTTViewShowLines ShowLines{this};
  PropertyTTViewShowRoot ShowRoot{this};
  // Kept for the window interface; the control never reads it.
  int32_t SecondFlag = 1;
  TTVChangedEventHandler OnChange;
  PropertyBorderStyle BorderStyle{this};

 protected:
  void EnableSelf() override;
  void DisableSelf() override;

 private:
  friend class TTreeNode;
  void init_tree();
  // A new node placed at a row the caller chose.
  TTreeNode* new_node(TTreeNode* parent, const AnsiString& text);
  // Rows of the node's subtree, the node first.
  std::vector<TTreeNode*> subtree_nodes(TableIndexT row) const;

  char mTypeAhead[52] = {};
  uint32_t mLastTypeAhead = 0;
  int32_t mShowButtons = 1;
  int32_t mShowLines = 0;
  int32_t mShowRoot = 0;
  int32_t mBorderStyle = 0;
  int32_t mIndent = 20;
  int32_t mInClick = 0;
};

using PropertyTTViewIndent = TTreeView::PropertyTTViewIndent;
using PropertyTTViewSelected = TTreeView::PropertyTTViewSelected;
using PropertyTTViewTopItem = TTreeView::PropertyTTViewTopItem;
using PropertyTTViewShowButtons = TTreeView::PropertyTTViewShowButtons;
using PropertyTTViewShowLines = TTreeView::PropertyTTViewShowLines;
using PropertyTTViewShowRoot = TTreeView::PropertyTTViewShowRoot;

}  // namespace zolt
