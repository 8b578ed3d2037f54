// How a tree view paints itself: the background, the border, each row with
// its caption, expand/collapse button, connecting lines and root lines, the
// highlight of the selected row, and the scrolling of drawn pixels.
#include "forms/font_style.h"
#include "forms/tree_view.h"
#include "platform/appearance.h"
#include "platform/drawing.h"

namespace zolt {

namespace {

constexpr RGBColor kGrey{32768, 32768, 32768};

void line(int h0, int v0, int h1, int v1) {
  MoveTo(h0, v0);
  LineTo(h1, v1);
}

}  // namespace

// The background, the clip of each row and both highlights take their limits from here, so a
// change moves them together. A hidden scroll bar takes no room.
Rect TTreeView::DrawingArea() const {
  Rect r;
  CalcLocalFrameRect(r);
  if (mHorizBar && mHorizShown && mHorizBar->IsVisible()) r.bottom = int16_t(r.bottom - mBarWidth);
  if (mVertBar && mVertShown && mVertBar->IsVisible()) r.right = int16_t(r.right - mBarWidth);
  if (mBorderStyle) InsetRect(&r, 1, 1);
  return r;
}

void TTreeView::Draw(RgnHandle region) {
  LHierarchyTable::Draw(region);
  EvtPaint();
}

void TTreeView::DrawSelf() {
  RGBBackColor(mColour);
  RGBForeColor(kBlackColor);
  DrawBackground();
  LHierarchyTable::DrawSelf();
  DrawBorder();
}

void TTreeView::DrawBackground() {
  PenNormal();
  RGBColor saved;
  GetForeColor(&saved);
  RGBForeColor(mColour);
  PaintRect(DrawingArea());
  RGBForeColor(saved);
}

void TTreeView::DrawBorder() {
  if (!mBorderStyle) return;
  Rect r;
  CalcLocalFrameRect(r);
  PenNormal();
  RGBColor saved;
  GetForeColor(&saved);
  RGBForeColor(kGrey);
  FrameRect(r);
  RGBForeColor(saved);
}

// The visible row is first translated to its index in the fully expanded tree, which the node
// lookup and the button tests take.
void TTreeView::DrawCell(const STableCell& cell, const Rect& cellRect) {
  TableIndexT row = GetWideOpenIndex(cell.row);
  TTreeNode* node = NodeAt(row);
  if (!node) return;
  RgnHandle saved = NewRgn();
  GetClip(saved);
  RgnHandle clip = NewRgn();
  RectRgn(clip, DrawingArea());
  // Intersecting with the clip found on entry keeps a partly scrolled row off the border and the
  // scroll bars, and still inside what the caller allowed.
  SectRgn(clip, saved, clip);
  SetClip(clip);
  bool enabled = IsEnabled();
  RGBBackColor(mColour);

  // The caption.
  UseFontInPort(mFont);
  if (node->mBold) TextFace(bold);
  if (!enabled) {
    RGBColor c;
    GetForeColor(&c);
    DimTextColor(c);
    RGBForeColor(c);
  }
  Rect box;
  CalcCellFlagRect(cell, box);
  const int L = box.left, R = box.right, M = L + (R - L) / 2;
  MoveTo(R + 5, cellRect.bottom - 4);
  DrawText(node->Text.view());

  // The button.
  int x = R;
  if (mShowButtons && IsCollapsable(row)) {
    RGBForeColor(enabled ? kBlackColor : look::kDisabled);
    LDropFlag::Draw(box, IsExpanded(row));
    x = L - 3;
  }

  // The lines.
  if (mShowLines) {
    RGBColor grey = kGrey;
    if (!enabled) DimTextColor(grey);
    RGBForeColor(grey);
    PenNormal();
    const int top = cellRect.top, bottom = cellRect.bottom, mid = top + (bottom - top) / 2;
    if (node->Parent) {
      // Must land on the column that the first step of the loop below reaches. With buttons, M =
      // 40 and an indent of 16 give 24 for both; without, x = 46 gives 46 - 8 = 38 here and 46 + 8
      // - 16 = 38 there.
      int h = mShowButtons ? M - mIndent : x - mIndent / 2;
      MoveTo(x, mid);
      LineTo(h, mid);
      LineTo(h, top);
    }
    int c = mShowButtons ? M : x + mIndent / 2;
    // Climbs to the top-level ancestor, one indent to the left per level. A level with a later
    // sibling gets a full-height line; a last child has only the upper half drawn above.
    for (TTreeNode* n = node; n; n = n->Parent) {
      if (!n->Parent) continue;
      c -= mIndent;
      if (n->getNextSibling()) line(c, bottom, c, top);
    }
    if (mShowRoot) {
      int r = c - mIndent;
      bool first = row == 1;
      if (!node->Parent) {
        bool later = node->getNextSibling() != nullptr;
        // Rows count from 1. The first row gets the lower half of the root line, a middle one the
        // full height, the last one the upper half, and a lone first row none.
        if (first) {
          if (later) line(r, mid, r, bottom);
        } else if (later) {
          line(r, top, r, bottom);
        } else {
          line(r, mid, r, top);
        }
        if (!first || later) line(r, mid, r + mIndent - 3, mid);
      } else {
        TTreeNode* top_level = node;
        while (top_level->Parent) top_level = top_level->Parent;
        if (top_level->getNextSibling()) line(r, top, r, bottom);
      }
    }
  }
  // The next enabled caption relies on black being the fore colour again, as DrawCell sets none
  // for it.
  RGBForeColor(kBlackColor);
  SetClip(saved);
  DisposeRgn(clip);
  DisposeRgn(saved);
}

void TTreeView::HiliteCellActively(const STableCell& cell, bool) {
  Rect r;
  if (!GetLocalCellRect(cell, r) || !FocusDraw()) return;
  if (!SectRect(r, DrawingArea(), &r)) return;
  Rect box;
  CalcCellFlagRect(cell, box);
  // Starts 2 pixels before the caption, which DrawCell puts at R + 5, so the button and the lines
  // stay unhighlighted. In a narrow view the left edge can pass the right one, hence the test that
  // follows.
  r.left = int16_t(box.right + 3);
  if (EmptyRect(r)) return;
  PenNormal();
  RGBBackColor(kWhiteColor);
  RGBForeColor(kBlackColor);
  SetHiliteModeOn();
  InvertRect(r);
}

void TTreeView::HiliteCellInactively(const STableCell& cell, bool) {
  if (HideInactiveHighlight) return;
  Rect r;
  if (!GetLocalCellRect(cell, r) || !FocusDraw()) return;
  if (!SectRect(r, DrawingArea(), &r)) return;
  Rect box;
  CalcCellFlagRect(cell, box);
  r.left = int16_t(box.right + 3);
  if (EmptyRect(r)) return;
  PenNormal();
  RGBBackColor(kWhiteColor);
  RGBForeColor(kBlackColor);
  PenMode(patXor);
  SetHiliteModeOn();
  InvertRect(r);
  PenNormal();
}

void TTreeView::ScrollBits(int32_t dh, int32_t dv) {
  if (!FocusDraw()) return;
  Rect area;
  // Leaves out one pixel more than DrawingArea beside a visible bar: a frame bottom of 200 with a
  // border and a 15-pixel bar gives 183 here and 184 there.
  CalcLocalFrameRect(area);
  if (mBorderStyle) InsetRect(&area, 1, 1);
  if (mHorizBar && mHorizShown && mHorizBar->IsVisible()) area.bottom = int16_t(area.bottom - (mBarWidth + 1));
  if (mVertBar && mVertShown && mVertBar->IsVisible()) area.right = int16_t(area.right - (mBarWidth + 1));
  RGBColor back;
  GetBackColor(&back);
  RGBBackColor(mColour);
  ScrollFrameBits(area, dh, dv);
  RGBBackColor(back);
}

}  // namespace zolt
