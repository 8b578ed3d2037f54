// TTreeView: construction, the button box, properties, item states, the
// display rectangle, clicks, focus, keys and type-ahead.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "forms/font_style.h"
#include "forms/tree_view.h"
#include "platform/keys.h"
#include "platform/stream.h"

namespace zolt {

namespace {

SPaneInfo tree_pane() {
  SPaneInfo p;
  p.width = 200;
  p.height = 200;
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

LView::SViewInfo tree_view_info() {
  LView::SViewInfo v;
  v.imageSize = SDimension32{200, 200};
  v.scrollUnit = SPoint32{1, 1};
  return v;
}

// One second, since 60 ticks make a second.
constexpr uint32_t kTypeAheadTicks = 60;
// With the closing NUL this needs 50 characters, which fit in the 52 of mTypeAhead.
constexpr std::size_t kTypeAheadMax = 49;
constexpr uint16_t kRowHeight = 16;

// Bytes from 128 up count as printing, so accented letters reach type-ahead. The arrow keys have
// codes below 32 and do not.
bool is_printing(uint8_t c) { return c >= 32 && c != 127; }

}  // namespace

// Each row stores just a node pointer, so the table never frees the nodes; DeleteNode and
// ClearNodes do.
TTreeView::TTreeView(TComponent* owner)
    : LHierarchyTable(tree_pane(), tree_view_info(), sizeof(TTreeNode*)),
      LCommander(static_cast<LCommander*>(nullptr)),
      TWinControl(this, owner),
      CScrollBars(this) {
  init_tree();
  MakeScrollBars(-1, -1, true, 0, -1, true, true);
}

TTreeView::TTreeView(LStream* stream)
    : LHierarchyTable(stream, sizeof(TTreeNode*)),
      LCommander(LCommander::GetDefaultCommander()),
      TWinControl(stream, this),
      CScrollBars(this) {
  init_tree();
}

// Shared by both constructors. The cells are addressed as (row, 1), so the single column is
// inserted here, as wide as the frame; a negative frame width counts as 0.
void TTreeView::init_tree() {
  mMacObject = static_cast<LPane*>(this);
  SetTableGeometry(new LTableSingleRowGeometry(this, uint16_t(std::max<int16_t>(mFrameSize.width, 0)), kRowHeight));
  SetTableSelector(new LTableSingleSelector(this));
  InsertCols(1, 0, nullptr, 0, false);
  Items = new TTreeNodes(this);
}

TTreeView::~TTreeView() {
  // The handler is dropped first so that a selection change raised while the rows go cannot call
  // out from a view being destroyed.
  OnChange = TTVChangedEventHandler();
  ClearNodes();
  delete Items;
  Items = nullptr;
}

void TTreeView::CalcCellFlagRect(const STableCell& cell, Rect& box) {
  // During a click with the buttons hidden the box is empty, so no part of the row can be hit as a
  // button.
  if (mInClick && !mShowButtons) {
    box = Rect{};
    return;
  }
  Rect r;
  GetLocalCellRect(cell, r);
  // Each level moves the box one indent to the right, and root lines add one more. With an indent
  // of 20, level 2 starts 40 from the cell's left edge, or 60 with ShowRoot.
  int left = r.left + (mShowRoot ? mIndent : 0) + GetNestingLevel(GetWideOpenIndex(cell.row)) * mIndent;
  box = MakeRect(left, r.top, left + kButtonSize, r.top + kButtonSize);
}

// Properties.

bool TTreeView::SetProperty_ShowButtons(bool on) {
  if (on != (mShowButtons != 0)) {
    mShowButtons = on;
    Refresh();
  }
  return on;
}

bool TTreeView::SetProperty_ShowLines(bool on) {
  if (on != (mShowLines != 0)) {
    mShowLines = on;
    Refresh();
  }
  return on;
}

bool TTreeView::SetProperty_ShowRoot(bool on) {
  if (on != (mShowRoot != 0)) {
    mShowRoot = on;
    Refresh();
  }
  return on;
}

int TTreeView::SetProperty_Indent(int indent) {
  if (indent != mIndent) {
    mIndent = indent;
    Refresh();
  }
  return mIndent;
}

// Any nonzero style counts as 1. Going from 0 to 1 gives d = 1: the horizontal bar moves right and
// up by 1 and gets 2 narrower, the vertical bar moves left and down by 1 and gets 2 shorter. Going
// back gives d = -1 and undoes both.
int TTreeView::SetProperty_BorderStyle(int style) {
  int32_t flag = style != 0 ? 1 : 0;
  if (flag == mBorderStyle) return flag;
  int d = flag - mBorderStyle;
  if (mHorizBar) {
    mHorizBar->MoveBy(d, -d, true);
    mHorizBar->ResizeFrameBy(int16_t(-2 * d), 0, true);
  }
  if (mVertBar) {
    mVertBar->MoveBy(-d, d, true);
    mVertBar->ResizeFrameBy(0, int16_t(-2 * d), true);
  }
  mBorderStyle = flag;
  Refresh();
  return flag;
}

TTreeNode* TTreeView::GetProperty_Selected() {
  STableCell cell = GetFirstSelectedCell();
  // Cells count visible rows only, so the cell's row is turned into the index over all rows before
  // the node is read.
  return cell.IsNullCell() ? nullptr : NodeAt(GetWideOpenIndex(cell.row));
}

TTreeNode* TTreeView::SetProperty_Selected(TTreeNode* node) {
  TableIndexT row = TableIndexT(GetWideOpenIndex(node));
  // A node without a row leaves the selection as it is; null does not clear it.
  if (!row) return node;
  RevealRow(row);
  // Taken after RevealRow, since expanding ancestors changes the visible indexes.
  if (TableIndexT e = GetExposedIndex(row)) {
    UnselectAllCells();
    SelectCell(STableCell(e, 1));
    ScrollCellIntoFrame(STableCell(e, 1));
  }
  return node;
}

// The frame's top left corner is converted to image coordinates and the cell under it looked up;
// null when no cell lies there.
TTreeNode* TTreeView::GetProperty_TopItem() {
  Rect frame;
  CalcLocalFrameRect(frame);
  SPoint32 corner;
  LocalToImagePoint(MakePoint(frame.left, frame.top), corner);
  STableCell cell;
  return GetCellHitBy(corner, cell) ? NodeAt(GetWideOpenIndex(cell.row)) : nullptr;
}

TTreeNode* TTreeView::SetProperty_TopItem(TTreeNode* node) {
  TableIndexT row = TableIndexT(GetWideOpenIndex(node));
  if (!row) return node;
  RevealRow(row);
  if (TableIndexT e = GetExposedIndex(row)) {
    int32_t l, t, r, b;
    GetImageCellBounds(STableCell(e, 1), l, t, r, b);
    SPoint32 pos;
    GetScrollPosition(pos);
    // Scrolls by the distance from the present position to the cell: a row at 320 with the image
    // scrolled to 100 asks for 220.
    ScrollPinnedImageBy(l - pos.h, t - pos.v, true);
  }
  return node;
}

void TTreeView::SelectionChanged() {
  if (OnChange) OnChange(this, GetProperty_Selected());
}

int TTreeView::SetItem(TV_ITEM* item) {
  if (!item || item->kind != 0 || !item->item) return 0;
  TableIndexT row = TableIndexT(GetWideOpenIndex(item->item));
  TableIndexT e = row ? GetExposedIndex(row) : 0;
  if (!e) return 0;
  TTreeNode* node = item->item;
  // Only the bits set in the mask are changed; the rest of the state keeps its value.
  int32_t mask = item->stateMask, state = item->state;
  if (mask & tvisBold) node->mBold = (state & tvisBold) != 0;
  if (mask & tvisCut) node->mCut = (state & tvisCut) != 0;
  if (mask & tvisDropHilited) node->mDropHighlighted = (state & tvisDropHilited) != 0;
  if (mask & tvisSelected) {
    if (state & tvisSelected) {
      SelectCell(STableCell(e, 1));
    } else {
      UnselectCell(STableCell(e, 1));
    }
  }
  if (mask & tvisExpanded) {
    if (state & tvisExpanded) {
      // Has no effect on a node without children, though the call still returns 1.
      node->Expand(false);
    } else {
      node->Collapse(false);
    }
  }
  return 1;
}

int TTreeView::GetItem(TV_ITEM* item) {
  if (!item || item->kind != 0 || !item->item) return 0;
  TableIndexT row = TableIndexT(GetWideOpenIndex(item->item));
  TableIndexT e = row ? GetExposedIndex(row) : 0;
  if (!e) return 0;
  TTreeNode* node = item->item;
  // The whole state is built anew; stateMask is not consulted.
  int32_t state = 0;
  if (node->mBold) state |= tvisBold;
  if (node->mCut) state |= tvisCut;
  if (node->mDropHighlighted) state |= tvisDropHilited;
  if (CellIsSelected(STableCell(e, 1))) state |= tvisSelected;
  // Expansion is reported only for a row that can be collapsed, so a childless node does not show
  // as expanded whatever its flag.
  if (IsCollapsable(row) && IsExpanded(row)) state |= tvisExpanded;
  item->state = state;
  return 1;
}

TRect TTreeNode::DisplayRect(bool textOnly) {
  TRect out;
  TableIndexT row = mOwner ? TableIndexT(mOwner->GetWideOpenIndex(this)) : 0;
  TableIndexT e = row ? mOwner->GetExposedIndex(row) : 0;
  if (!e) return out;
  STableCell cell(e, 1);
  int32_t l, t, r, b;
  mOwner->GetImageCellBounds(cell, l, t, r, b);
  Point tl, br;
  // The corners go from image to local coordinates, and the frame's origin is taken off at the
  // end.
  mOwner->ImageToLocalPoint(SPoint32{l, t}, tl);
  mOwner->ImageToLocalPoint(SPoint32{r, b}, br);
  out = TRect{tl.v, tl.h, br.v, br.h};
  if (mOwner->mShowRoot) out.left += mOwner->mIndent;
  if (textOnly) {
    Rect box;
    mOwner->CalcCellFlagRect(cell, box);
    // The box already includes the root indent and the nesting, so it replaces the left edge. For
    // level 1 with an indent of 20 and no root lines that is 20 + 16 = 36 from the cell's left.
    out.left = box.right;
  }
  Rect frame;
  mOwner->CalcLocalFrameRect(frame);
  out.top -= frame.top;
  out.bottom -= frame.top;
  out.left -= frame.left;
  out.right -= frame.left;
  return out;
}

int TTreeView::CountNodesFullyVisible() {
  Rect frame;
  CalcLocalFrameRect(frame);
  SPoint32 top, bottom;
  LocalToImagePoint(MakePoint(frame.left, frame.top), top);
  LocalToImagePoint(MakePoint(frame.right, frame.bottom), bottom);
  STableCell cell;
  if (!GetCellHitBy(top, cell)) return 0;
  int32_t l, t, r, b;
  GetImageCellBounds(cell, l, t, r, b);
  // A first row cut off by the top edge is not counted. With 16-high rows from image 0, a frame
  // 200 high and a scroll of 8, counting starts at row 2 and ends with row 13, whose bottom is
  // 208, giving 12 if there are that many rows.
  if (t < top.v) ++cell.row;
  int n = 0;
  for (; IsValidCell(cell); ++cell.row) {
    GetImageCellBounds(cell, l, t, r, b);
    if (b > bottom.v) break;
    ++n;
  }
  return n;
}

// Resizing, fonts, scrolling.

void TTreeView::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LHierarchyTable::ResizeFrameBy(dw, dh, refresh);
  // The column follows the frame's change in width and stops at 0.
  if (dw != 0 && mCols > 0) SetColWidth(uint16_t(std::max(0, GetColWidth(1) + dw)), 1, 1);
  FitScrollBarsToWindow(mBorderStyle != 0, GetSuperView());
  if (mBorderStyle) Refresh();
}

void TTreeView::FontChanged() {
  FontInfo fi = FontMetricsOf(mFont);
  // The height is held within what uint16_t can carry, and the row range is at least 1 to 1 even
  // when the table is empty.
  SetRowHeight(uint16_t(std::clamp(fi.ascent + fi.descent + fi.leading + 2, 0, int(UINT16_MAX))), 1,
               std::max<TableIndexT>(mRows, 1));
  Refresh();
}

void TTreeView::ScrollImageBy(int32_t dh, int32_t dv, bool refresh) {
  LHierarchyTable::ScrollImageBy(dh, dv, refresh);
  // The bars are set after the base class has moved the image, so they show the new position.
  AdjustScrollBars();
}

void TTreeView::AdjustImageSize(bool refresh) {
  LHierarchyTable::AdjustImageSize(refresh);
  AdjustScrollBars();
}

void TTreeView::EnableSelf() {
  LHierarchyTable::EnableSelf();
  Refresh();
}

void TTreeView::DisableSelf() {
  LHierarchyTable::DisableSelf();
  Refresh();
}

// Mouse and keyboard.

void TTreeView::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled()) return;
  SwitchTarget(this);
  // CalcCellFlagRect reads this flag while the base class handles the click. It is cleared on the
  // exception path too, or the boxes would stay empty with the buttons hidden.
  mInClick = 1;
  try {
    LHierarchyTable::ClickSelf(e);
  } catch (...) {
    mInClick = 0;
    throw;
  }
  mInClick = 0;
  if (FocusDraw()) DrawBorder();
}

void TTreeView::SetFocus() {
  LCommander* super = GetSuperCommander();
  if (!super) return;
  // While the super commander is off duty the view is only noted as its latent sub, and the
  // current target keeps the keyboard.
  if (!super->IsOnDuty()) {
    super->SetLatentSub(this);
    return;
  }
  TComponent::SetActiveControl(this);
  SwitchTarget(this);
}

void TTreeView::KeyboardSelectRow(TableIndexT row, const EventRecord& e) {
  TableIndexT exposed = GetExposedIndex(row);
  if (!exposed) return;
  STableCell cell(exposed, 1);
  // One change of the selection: one change event (none when the row was
  // the one selected already).
  if (!CellIsSelected(cell) || CountSelectedCells() != 1) {
    // Groups the unselecting and the selecting below into one change.
    StSelectionChange change(*this);
    UnselectAllCells();
    SelectCell(cell);
  }
  ScrollCellIntoFrame(cell);
  if (IsEnabled()) {
    // The click event needs a position, so a copy of the key event gets the cell's top left corner
    // in port coordinates.
    EventRecord copy = e;
    Rect r;
    GetLocalCellRect(cell, r);
    Point at = MakePoint(r.left, r.top);
    LocalToPortPoint(at);
    copy.where = at;
    EvtClick(copy);
  }
}

bool TTreeView::HandleKeyPress(const EventRecord& e) {
  // With no rows, or with Command, Option or Control held, the key goes on to the commander.
  if (mRows == 0 || mCols == 0 || (e.modifiers & (cmdKey | optionKey | controlKey)))
    return LCommander::HandleKeyPress(e);
  uint8_t code = uint8_t(e.message & charCodeMask);
  if (is_printing(code)) {
    DoTypeSelection(e);
    return true;
  }
  STableCell selected = GetFirstSelectedCell();
  TableIndexT from = selected.IsNullCell() ? 0 : GetWideOpenIndex(selected.row);
  switch (code) {
    case kUpArrowCharCode:
      // With nothing selected the up arrow does nothing but still counts as handled. The down
      // arrow then starts at row 1.
      if (from)
        for (TableIndexT r = from - 1; r >= 1; --r)
          if (IsRowExposed(r)) {
            KeyboardSelectRow(r, e);
            break;
          }
      return true;
    case kDownArrowCharCode:
      for (TableIndexT r = from + 1; r <= GetWideOpenTableSize(); ++r)
        if (IsRowExposed(r)) {
          KeyboardSelectRow(r, e);
          break;
        }
      return true;
    default: return LCommander::HandleKeyPress(e);
  }
}

void TTreeView::DoTypeSelection(const EventRecord& e) {
  // The unsigned difference stays right when the tick count wraps. After a longer pause the typed
  // text starts afresh.
  if (uint32_t(e.when - mLastTypeAhead) > kTypeAheadTicks) mTypeAhead[0] = '\0';
  mLastTypeAhead = e.when;
  std::size_t length = std::strlen(mTypeAhead);
  // Once the buffer is full, further characters are dropped and the search runs with the text
  // typed so far.
  if (length < kTypeAheadMax) {
    mTypeAhead[length] = char(std::tolower(int(e.message & charCodeMask)));
    mTypeAhead[++length] = '\0';
  }
  TableIndexT best = 0;
  std::size_t bestMatched = 0;
  int bestDifference = 9999999;
  for (TableIndexT r = 1; r <= GetWideOpenTableSize(); ++r) {
    if (!IsRowExposed(r)) continue;
    const char* text = NodeAt(r)->Text.c_str();
    if (!text) text = "";
    std::size_t matched = length;
    int difference = 0;
    for (std::size_t k = 0; k < length; ++k) {
      // A text shorter than the typed one differs at its closing NUL, so the loop stops there and
      // does not read beyond it.
      int d = std::abs(static_cast<unsigned char>(mTypeAhead[k]) - std::tolower(static_cast<unsigned char>(text[k])));
      if (d != 0) {
        matched = k;
        difference = d;
        break;
      }
    }
    // A full match has difference 0, which no later row can beat, so the first of several full
    // matches is kept.
    if (matched >= bestMatched && difference < bestDifference) {
      best = r;
      bestMatched = matched;
      bestDifference = difference;
    }
  }
  if (best) KeyboardSelectRow(best, e);
}

}  // namespace zolt
