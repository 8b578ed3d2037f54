// The Tree object: its view, properties (selection by id, the node list,
// border, style bits, colours, counts, indent, the highlighted ids) and the
// dispatch of its node methods.
#include "wi/controls/qwi_tree.h"

#include <algorithm>
#include <vector>

#include "forms/tree_view.h"
#include "host/arg_helpers.h"
#include "wi/controls/qwi_control_kit.h"
#include "wi/core/qwi_utf8_text.h"
#include "wi/core/qwi_validity.h"

namespace zolt {

namespace {

// The style bits the object reports.
enum TreeStyle : int32_t {
  // Bits 1, 2 and 16 say that something is off, so their tests are inverted in both Style and
  // SetStyle. Bits 32 and 64 have no meaning here: they are ignored when written and not reported.
  kNoButtons = 1, kNoLines = 2, kRootLines = 4, kInactiveHighlight = 8, kNoSpareFlag = 16, kKeepScrollBars = 128
};

// The largest indent in pixels, either way.
constexpr int32_t kMaxIndent = 32767;

// The highlight property numbers ("highlightbold" ...) and their state bits.
int32_t highlight_mask(_QwiProperty number) {
  // The masks are those of the highlight entries in state_masks; 8 and 16 are skipped there
  // because they belong to the expanded states. The 0 for other numbers matches no node in
  // GetHighlighted.
  switch (number) {
    case 46: return 1;
    case 47: return 2;
    case 48: return 4;
    case 49: return 32;
    default: return 0;
  }
}

}  // namespace

QwiTreeView::QwiTreeView(APLTask* t, const Text& n, QwiObj* p) : QwiVisctrl(t, n, p) {
  class_number = 34;
  TTreeView* v = MakeQwiControl<TTreeView>(this, p, true);
  // These five settings are the ones SetStyle(0) would make, so none of their bits shows in the
  // style of a new tree.
  v->ShowButtons = true;
  v->ShowLines = true;
  v->ShowRoot = false;
  v->HideInactiveHighlight = 1;
  v->SecondFlag = 1;
}

void QwiTreeView::ValidAtThisLevel(bool* props, bool* events) { QwiValidAtLevel(QwiLevel::TreeView, props, events); }

TTreeView* QwiTreeView::view() const { return static_cast<TTreeView*>(control); }

void QwiTreeView::HookCallback(int32_t event) {
  if (event == 40) {
    view()->OnChange = TTVChangedEventHandler(this, &QwiTreeView::OurOnChangeHandler);
  } else {
    QwiVisctrl::HookCallback(event);
  }
}

void QwiTreeView::OurOnChangeHandler(TObject*, TTreeNode*) { CheckUserEvent(40, 0, 0, 0, 0); }

int QwiTreeView::GetProperty(_QwiProperty number, uint8_t* result, int32_t space) {
  TTreeView* v = view();
  switch (number) {
    case 2: return put_integer(result, space, get_node_id(v->Selected));
    case 11: return GetList(result, space);
    case 12: return put_boolean(result, space, v->BorderStyle != 0);
    case 13: return put_integer(result, space, Style());
    case 42: {
      const int32_t nodes = v->Items->Count;
      // The minimum keeps the second number from exceeding the first: if the view counts 10
      // visible rows but holds 3 nodes, the answer is 3 3.
      return put_integers(result, space, {nodes, std::min(nodes, int32_t(v->CountNodesFullyVisible()))});
    }
    case 43: {
      double xscale, yscale;
      GetObjectScale(&xscale, &yscale, false);
      return put_float(result, space, double(v->Indent) / xscale);
    }
    // These numbers are refused here rather than passed on to the base class.
    case 44:
    case 45:
    case 131:
    case 132: return kQwiDomain;
    case 46:
    case 47:
    case 48:
    case 49: return GetHighlighted(highlight_mask(number), result, space);
    default: return QwiVisctrl::GetProperty(number, result, space);
  }
}

int QwiTreeView::SetProperty(_QwiProperty number, const uint8_t* value) {
  TTreeView* v = view();
  switch (number) {
    case 2: {
      int32_t id;
      if (int rc = get_one_integer(value, id)) return rc;
      // An id that no node has is not an error: it clears the selection and still answers success.
      // Where ids repeat, the first node in row order is selected.
      if (TTreeNode* node = find_node_by_id(v, id)) {
        v->Selected = node;
      } else {
        v->UnselectAllCells();
      }
      return kQwiOk;
    }
    case 11: {
      // A table of the wrong kind or width leaves the nodes as they are.
      uint32_t rows, columns;
      if (int rc = node_table_shape(value, rows, columns)) return rc;
      // From here the old nodes are gone. If a later row fails in insert_nodes, the tree is left
      // with just the new rows before it.
      ClearNodes();
      return insert_nodes(v, nullptr, InsertWhere::Last, nullptr, value);
    }
    case 12: {
      int32_t border;
      if (int rc = get_one_boolean(value, border)) return rc;
      v->BorderStyle = border;
      return kQwiOk;
    }
    case 13: {
      int32_t style;
      if (int rc = get_one_integer(value, style)) return rc;
      SetStyle(style);
      return kQwiOk;
    }
    case 14: return set_decoded_colours(this, v, value);
    case 43: {
      double units;
      if (int rc = get_exact_floats(value, &units, 1)) return rc;
      double xscale, yscale;
      GetObjectScale(&xscale, &yscale, false);
      int32_t pixels;
      if (int rc = scale_to_pixels(units, xscale, pixels)) return rc;
      // The view multiplies the indent by the nesting level (up to 65535):
      // a larger one would overflow its coordinates.
      if (pixels < -kMaxIndent || pixels > kMaxIndent) return kQwiDomain;
      // At the limit the product is 32767 * 65535 = 2147385345, still below the 32-bit maximum of
      // 2147483647.
      v->Indent = pixels;
      return kQwiOk;
    }
    case 46:
    case 47:
    case 48:
    case 49: return set_tree_nodes_state(value, v, highlight_mask(number));
    case 131:
    case 132: return kQwiDomain;
    // Methods that take an argument arrive as property writes, with the argument as the value.
    case 289: return FindNode(value);
    case 290: return ShowNode(value);
    case 291: return Expand(value);
    case 292: return kQwiDomain;  // sortchildren
    case 293: return GetInfo(value);
    case 294: return SetInfo(value);
    case 304: return DeleteNodes(value);
    case 306: return EnsureVisible(value);
    case 307: return InsertNodes(value);
    case 310:
    case 311:
    case 312: return kQwiDomain;  // hittest, beginlabeledit, cancellabeledit
    default: return QwiVisctrl::SetProperty(number, value);
  }
}

int QwiTreeView::GetList(uint8_t* result, int32_t space) {
  TTreeView* v = view();
  const int32_t n = v->Count();
  // The row table's least size first, so that a large tree that cannot fit
  // is not built.
  if (20 + 20 * int64_t(n) > int64_t(space)) return kQwiTooSmall;
  std::vector<Image> items;
  items.reserve(size_t(n) * 5);
  for (int32_t r = 1; r <= n; ++r) {
    TTreeNode* node = v->NodeAt(TableIndexT(r));
    // Each pass must add exactly five items, in column order, because the list is shaped as n rows
    // by 5 at the end.
    items.push_back(integer_image({get_node_id(node)}, true));
    // The view counts nesting from 0, while a node row has level 1 at the top.
    items.push_back(integer_image({int32_t(v->GetNestingLevel(TableIndexT(r))) + 1}, true));
    items.push_back(utf8_text_image(node->Text.view()));
    items.push_back(integer_image({1, 1, 0, 0}));
    items.push_back(return_state_strings_for_node(v, node));
  }
  return put_image(nested_image(items, {uint32_t(n), 5}), result, space);
}

int QwiTreeView::GetHighlighted(int32_t mask, uint8_t* result, int32_t space) {
  TTreeView* v = view();
  std::vector<int32_t> ids;
  for (TableIndexT r = 1, n = v->GetWideOpenTableSize(); r <= n; ++r) {
    TTreeNode* node = v->NodeAt(r);
    // A node is listed under each highlight it has: a state word of 33 (32 + 1) appears for
    // property 49 and for 46, but not for 47. The ids come in row order, and the vector is empty
    // when no node matches.
    if (get_node_state(v, node) & mask) ids.push_back(get_node_id(node));
  }
  return put_integer_vector(result, space, ids);
}

int32_t QwiTreeView::Style() {
  TTreeView* v = view();
  int32_t style = 0;
  if (!v->ShowButtons) style |= kNoButtons;
  if (!v->ShowLines) style |= kNoLines;
  if (v->ShowRoot) style |= kRootLines;
  if (!v->HideInactiveHighlight) style |= kInactiveHighlight;
  if (!v->SecondFlag) style |= kNoSpareFlag;
  bool hide_horizontal = true, hide_vertical = true;
  v->GetHideScrollBars(hide_horizontal, hide_vertical);
  // Set only when neither bar hides; if just one of them does, the bit reads as 0.
  if (!hide_horizontal && !hide_vertical) style |= kKeepScrollBars;
  return style;
}

void QwiTreeView::SetStyle(int32_t style) {
  // A style replaces the whole set, so bits left out return to their default. A style of 5 (4 + 1)
  // turns the buttons off and the root lines on, but also brings the connecting lines back and
  // lets both scroll bars hide.
  TTreeView* v = view();
  v->ShowButtons = (style & kNoButtons) == 0;
  v->ShowLines = (style & kNoLines) == 0;
  v->ShowRoot = (style & kRootLines) != 0;
  v->HideInactiveHighlight = (style & kInactiveHighlight) == 0 ? 1 : 0;
  v->SecondFlag = (style & kNoSpareFlag) == 0 ? 1 : 0;
  const bool hide = (style & kKeepScrollBars) == 0;
  v->SetHideScrollBars(hide, hide);
  // Refreshed once, after all the settings are in place.
  v->Refresh();
}

}  // namespace zolt
