// The line-numbered gutter: its width rule, drawing the numbers, the
// execution mark and breakpoints (scrolling the pixels already drawn when
// the text moves by whole lines), breakpoint clicks and the mark's drag.
#include "forms/line_numbers.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "forms/font_style.h"
#include "platform/appearance.h"
#include "platform/copybits.h"
#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/window.h"

namespace zolt {

namespace {

constexpr RGBColor kRed{65535, 0, 0};
// The gutter's grey: the ramp's colour 1.
RGBColor gutter_grey() { return UGAColorRamp::GetColor(1); }
// Pixels of the strip's bottom kept clear of the text's horizontal bar.
constexpr int kBarRoom = 15;
// The breakpoint column and the room the mark adds.
constexpr int kBreakColumn = 14;
constexpr int kMarkRoom = 16;

// The execution mark: a green arrow pointing right, outlined in black,
// 16 by 16, as a colour icon of our own.
CIconHandle make_mark_icon() {
  // The caller owns the new icon: plot_mark keeps it in mMarkIcon and the destructor disposes of
  // it. The indexes pick from colours, 0 white, 1 green, 2 black.
  auto* icon = new CIcon;
  constexpr int n = CScrollerWithLinenums::kMarkSize;
  icon->bounds = MakeRect(0, 0, n, n);
  icon->pixelSize = 8;
  icon->rowBytes = n;
  icon->maskRowBytes = n / 8;
  icon->indexes.assign(std::size_t(n) * n, 0);
  icon->mask.assign(std::size_t(n / 8) * n, 0);
  icon->bitmap.assign(std::size_t(n / 8) * n, 0);
  icon->colours = {kWhiteColor, RGBColor{0x0000, 0xA0A0, 0x0000}, kBlackColor};
  // The head narrows from rows 1 to 14 at column 8 down to rows 7 and 8 at column 14. Points off
  // the icon count as outside, so the edge test below may probe past the border.
  auto inside = [](int x, int y) {
    if (x < 0 || y < 0 || x >= n || y >= n) return false;
    if (x >= 1 && x <= 7 && y >= 5 && y <= 10) return true;  // the shaft
    return x >= 8 && x <= 14 && y >= x - 7 && y <= 22 - x;   // the head
  };
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      if (!inside(x, y)) continue;
      bool edge = !inside(x - 1, y) || !inside(x + 1, y) || !inside(x, y - 1) || !inside(x, y + 1);
      icon->indexes[std::size_t(y) * n + x] = edge ? 2 : 1;
      // Mask bits run from the high bit down: x = 10 is bit 0x20 of the row's second byte. Pixels
      // outside the arrow keep a clear bit.
      icon->mask[std::size_t(y) * (n / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
    }
  return icon;
}

std::string label_of(int line, int flag) {
  char buf[24];
  if (flag == 0) {
    std::snprintf(buf, sizeof buf, "[%d]", line);
  } else {
    std::snprintf(buf, sizeof buf, "%d:", line + 1);
  }
  return buf;
}

void dim_if(bool dim, RGBColor& c) {
  if (dim) DimTextColor(c);
}

}  // namespace

CScrollerWithLinenums::CScrollerWithLinenums(const SPaneInfo& pane, const SViewInfo& view,
                                             const SScrollerViewInfo& scroller)
    : CScrollerView(pane, view, scroller) {}

CScrollerWithLinenums::CScrollerWithLinenums(LStream* stream) : CScrollerView(stream) {}

CScrollerWithLinenums::~CScrollerWithLinenums() { DisposeCIcon(mMarkIcon); }

Rect CScrollerWithLinenums::gutter_frame() const {
  Rect g;
  CalcLocalFrameRect(g);
  return g;
}

// The pane and the gutter have different local origins, so the corners go through port
// coordinates. Neither pointer is tested here; the caller must have a text pane with a view.
Rect CScrollerWithLinenums::pane_frame() const {
  Rect p;
  mTextPane->GetTextView()->CalcPortFrameRect(p);
  Point tl = MakePoint(p.left, p.top), br = MakePoint(p.right, p.bottom);
  PortToLocalPoint(tl);
  PortToLocalPoint(br);
  return MakeRect(tl.h, tl.v, br.h, br.v);
}

Point CScrollerWithLinenums::to_pane(Point local) const {
  LocalToPortPoint(local);
  mTextPane->GetTextView()->PortToLocalPoint(local);
  return local;
}

int CScrollerWithLinenums::numbering_flag() const { return mEditWindow ? mEditWindow->GetNumberingFlag() : 0; }

bool CScrollerWithLinenums::dimmed() const { return !IsActive() || !IsEnabled(); }

void CScrollerWithLinenums::ShowLineNumbers(bool on) {
  if (on == (mShowNumbers != 0)) return;
  mShowNumbers = on;
  Refresh();
}

void CScrollerWithLinenums::SetRedraw(bool on) {
  mSuspended = !on;
  // mSuspended is already clear here; otherwise DrawLineNumbers would just note the request again.
  // However many requests came in meanwhile, one redraw answers them.
  if (on && mRedrawPending) {
    AdjustScrollBars();
    Draw(nullptr);
    mRedrawPending = 0;
  }
}

void CScrollerWithLinenums::SetDebugLine(int line) {
  if (line == mDebugLine) return;
  mDebugLine = line;
  // Forced, because the visible lines have not changed and an unforced call could return before
  // painting the mark.
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::SetHighlightLine(int line) {
  if (line == mHighlightLine) return;
  mHighlightLine = line;
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::plot_mark(const Rect& r) {
  if (!mMarkIcon) mMarkIcon = make_mark_icon();
  if (!dimmed()) {
    PlotCIcon(r, mMarkIcon);
    return;
  }
  // A copy is dimmed, so the kept icon still has its full colours when the gutter is active again.
  CIcon dim = *mMarkIcon;
  RGBBackColor(gutter_grey());
  for (RGBColor& c : dim.colours) DimTextColor(c);
  PlotCIcon(r, &dim);
}

void CScrollerWithLinenums::DrawLineNumbers(bool force) {
  if (!IsVisible() || !mTextPane || !mTextPane->GetTextView()) return;
  if (mSuspended) {
    mRedrawPending = 1;
    return;
  }
  if (!FocusDraw()) return;
  TFont& font = mTextPane->GetTextFont();
  // The font goes into the port before TextWidth measures with it.
  UseFontInPort(font);
  Rect G = gutter_frame(), P = pane_frame();

  // The band's width: the widest label, room for breakpoints, and for the
  // mark when a line has it.
  const int count = mTextPane->GetLineCount();
  int w = TextWidth(label_of(count, 0));
  // Labels start 8 pixels in and the breakpoint column takes 14, which makes the 22. With G.left 0
  // and w 30 the pane starts at 52, or at 68 when there is a mark.
  int N = G.left + w + 22 + (mDebugLine != -1 ? kMarkRoom : 0);
  if (P.left != N) {
    LView* pane = mTextPane->GetTextView();
    // Moving by the difference and resizing by its opposite keeps the pane's right edge in place:
    // from 52 to 68 it moves 16 right and loses 16 of width. This pass then stops, and the refresh
    // draws the band at its new width.
    pane->MoveBy(N - P.left, 0, true);
    pane->ResizeFrameBy(int16_t(P.left - N), 0, true);
    Refresh();
    return;
  }

  int first = mTextPane->GetFirstVisibleLine(), last = mTextPane->GetLastVisibleLine();
  if (last == count - 1 && mTextPane->GetLineCountWithCR() != count) {
    // The empty line after a final return gets a number too.
    last = count;
    // While that extra line is in view the strip is repainted whole instead of having its pixels
    // moved.
    force = true;
  }
  // The strip S: the band, clear of the text's horizontal bar; the labels
  // may run on down to the pane's bottom.
  Rect S = MakeRect(G.left, G.top, P.left, G.bottom - kBarRoom);
  // With G.bottom 200 the strip ends at 185; a pane bottom of 190 extends this to 190, and one of
  // 220 is held to 200.
  Rect tall = MakeRect(S.left, S.top, S.right, std::min<int>(std::max(S.bottom, P.bottom), G.bottom));
  RgnHandle savedClip = NewRgn();
  GetClip(savedClip);
  // Where the gutter draws: the strip and, down to the pane's bottom, the
  // room its labels may take, except the scroller's own bars.
  Region base = savedClip->intersected(Region::FromRect(tall));
  for (LScrollBar* bar : {GetHorizontalBar(), GetVerticalBar()})
    if (bar && bar->IsVisible()) {
      Rect r;
      bar->CalcLocalFrameRect(r);
      base = base.subtracted(Region::FromRect(r));
    }

  FontInfo fi = mTextPane->GetLineMetrics();
  const int lh = std::max(fi.ascent + fi.descent + fi.leading, 1);
  // Baseline of the first visible line. With P.top 0, margin 4, ascent 10, lh 14, first 3 and
  // scroll 40 it is 16. Scrolling two whole lines gives first 5 and scroll 68, again 16; so a
  // changed y0 means a move by part of a line, or a new layout, and the old pixels cannot be
  // reused.
  const int y0 = P.top + mTextPane->GetTopMargin() + fi.ascent + first * lh - mTextPane->GetVerticalScrollPosition();
  int size = TextStyleOf(font).size;
  if (size != mLastFontSize) {
    mLastFontSize = size;
    force = true;
  }
  if (y0 != mLastBaseline) {
    mLastBaseline = y0;
    force = true;
  }
  // What is painted: everything, unless the pixels already drawn can move.
  Region paint = Region::FromRect(tall);
  if (IsEnabled() && !force) {
    // Same lines at the same baseline: nothing to paint, but the clip must still be restored and
    // its region freed before leaving.
    if (first == mLastFirstLine && last == mLastLastLine) {
      SetClip(savedClip);
      DisposeRgn(savedClip);
      return;
    }
    // The text moved by whole lines: the strip's pixels move with it (and
    // what waits to be drawn there), and only what they do not cover, less
    // a line at each end, is painted again.
    int shift = lh * (mLastFirstLine - first);
    Region area = base;
    SetClip(&area);
    Region uncovered;
    ScrollRect(tall, 0, shift, &uncovered);
    if (LWindow* win = GetWindow()) {
      Region box = area;
      box.offset(-mPortOrigin.h, -mPortOrigin.v);
      // Pixels still waiting for an update were copied along with the others, so their invalid
      // area is shifted too; otherwise stale pixels would remain at the new place. The update
      // region is in port coordinates, hence the offset of box.
      Region pending = win->GetMacWindow()->update_region().intersected(box);
      pending.offset(0, shift);
      win->InvalPortRgn(pending.intersected(box));
    }
    IRect kept = area.subtracted(uncovered).bounds();
    // A label cut off at the strip's edge before the move would stay cut, hence the extra line.
    // With lh 14, shift -28 and a strip from 0 to 185, rows 0 to 157 are kept and 14 to 143 are
    // left unpainted.
    if (!kept.empty()) paint = paint.subtracted(Region::FromRect(IRect{S.left, kept.top + lh, S.right, kept.bottom - lh}));
  }
  mLastFirstLine = first;
  mLastLastLine = last;

  RGBColor grey = gutter_grey();
  Region strip = base.intersected(paint);
  SetClip(&strip);
  PenNormal();
  RGBForeColor(grey);
  PaintRect(tall);

  if (mTextPane->GetTextLen() > 0 && mShowNumbers) {
    Region labels = base.intersected(paint);
    SetClip(&labels);
    // If the marked line is out of view, these values make the click test miss and tell the drag
    // there is nothing to erase.
    mMarkRect = Rect{-1, -1, -1, -1};
    const int flag = numbering_flag();
    const bool dim = dimmed();
    // The column stays put when the mark comes and goes: S.right 52 less 14 and S.right 68 less 30
    // both give 38.
    const int breakColumn = S.right - (mDebugLine != -1 ? kBreakColumn + kMarkRoom : kBreakColumn);
    // The extra pass, for last + 1, draws a mark standing just below the last visible line; it
    // stops before drawing a number there.
    for (int i = first; i <= last + 1; ++i) {
      int y = y0 + (i - first) * lh;
      if (i == mDebugLine) {
        int top = y - fi.ascent + (lh - kMarkSize) / 2;
        mMarkRect = MakeRect(S.right - kMarkSize, top, S.right, top + kMarkSize);
        // The rectangle is recorded even while the drag suppresses the plot.
        if (!mMarkSuppressed) plot_mark(mMarkRect);
      }
      if (i == last + 1) break;
      RGBColor ink = i == mHighlightLine ? kRed : kBlackColor;
      RGBBackColor(grey);
      dim_if(dim, ink);
      RGBForeColor(ink);
      MoveTo(G.left + 8, y);
      DrawText(label_of(i, flag));
      if (mEditWindow && mEditWindow->IsBreakpointSet(i)) {
        // The dot is centred in its line and column: with lh 14 it is 7 wide, 3 above the line's
        // bottom and 3 into the column. Lines under 7 pixels get a smaller dot.
        int d = lh < 7 ? lh - 2 : 7;
        int bottom = y + fi.descent - (lh - d) / 2;
        int left = breakColumn + (kBreakColumn - d) / 2;
        RGBColor red = kRed;
        dim_if(dim, red);
        RGBForeColor(red);
        PaintOval(MakeRect(left, bottom - d, left + d, bottom));
      }
    }
  }
  RGBForeColor(kBlackColor);
  RGBBackColor(kWhiteColor);
  SetClip(savedClip);
  DisposeRgn(savedClip);
}

void CScrollerWithLinenums::DrawSelf() {
  CScrollerView::DrawSelf();
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::ActivateSelf() {
  CScrollerView::ActivateSelf();
  // The active state decides dimmed(), so colours change although the lines do not; the same holds
  // for the three methods below.
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::DeactivateSelf() {
  CScrollerView::DeactivateSelf();
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::EnableSelf() {
  CScrollerView::EnableSelf();
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::DisableSelf() {
  CScrollerView::DisableSelf();
  DrawLineNumbers(true);
}

void CScrollerWithLinenums::SubImageChanged(LView* view) {
  if (mSuspended) {
    mRedrawPending = 1;
    return;
  }
  CScrollerView::SubImageChanged(view);
  // Unforced, so that a scroll by whole lines can reuse the pixels already drawn.
  if (view == GetScrollingView()) DrawLineNumbers(false);
}

// Clicks and the mark.

void CScrollerWithLinenums::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled()) return;
  if (mTextPane && mTextPane->GetTextView() && mEditWindow && numbering_flag() == 0) {
    Point at = e.whereLocal;
    // Tested before the breakpoint column, whose range reaches to the pane's edge and so includes
    // the mark.
    if (mDebugLine != -1 && PtInRect(at, mMarkRect)) {
      DragProgramCounter();
      return;
    }
    Rect P = pane_frame();
    int from = P.left - (mDebugLine != -1 ? kBreakColumn + kMarkRoom : kBreakColumn);
    if (at.h >= from && at.h < P.left) {
      // The pane's left edge stands in for the click's own h, so just the height of the click
      // picks the line.
      Point p = to_pane(MakePoint(P.left, at.v));
      int line = mTextPane->CharToLineNum(mTextPane->CharFromPoint(p.h, p.v));
      if (line >= 1 && line <= mTextPane->GetLineCount() - 1) mEditWindow->ToggleBreakpoint(line);
      return;
    }
  }
  CScrollerView::ClickSelf(e);
}

void CScrollerWithLinenums::AdjustMouseSelf(Point portMouse, const EventRecord& e, RgnHandle mouseRgn) {
  Point local = portMouse;
  PortToLocalPoint(local);
  if (mDebugLine != -1 && PtInRect(local, mMarkRect)) {
    // The drag cursor of the mark.
    if (Host* host = CurrentHost()) host->SetCursor(kCursorResizeNS);
    return;
  }
  CScrollerView::AdjustMouseSelf(portMouse, e, mouseRgn);
}

void CScrollerWithLinenums::DragProgramCounter() {
  Host* host = CurrentHost();
  if (!host || !mTextPane || !FocusDraw()) return;
  const int lowest = mTextPane->LineToChar(1);
  while (host->StillDown()) {
    Point m = host->GetMouse();
    GlobalToPortPoint(m);
    PortToLocalPoint(m);
    Point p = to_pane(m);
    int ch = std::max(mTextPane->CharFromPoint(p.h, p.v), lowest);
    int line = mTextPane->CharToLineNum(ch);
    bool after = ch >= mTextPane->GetTextLen() && line == mTextPane->GetLineCount() - 1;
    int target = after ? line + 1 : line;
    if (target != mDebugLine) {
      FocusDraw();
      PenNormal();
      RGBForeColor(gutter_grey());
      // Erased before the text scrolls, since scrolling may carry the strip's pixels, old mark
      // included, to another place.
      if (mMarkRect.left != -1) PaintRect(mMarkRect);
      // Scrolling can call back into DrawLineNumbers while mDebugLine still holds the old line;
      // this stops it from plotting the mark there.
      mMarkSuppressed = 1;
      mTextPane->ShowCharPosition(after ? ch + 1 : ch);
      mMarkSuppressed = 0;
      FocusDraw();
      SRect32 r;
      mTextPane->GetCharRectangle(ch, r);
      if (after) {
        FontInfo fi = mTextPane->GetLineMetrics();
        int lh = fi.ascent + fi.descent + fi.leading;
        r.top += lh;
        r.bottom += lh;
      }
      // From the pane's image to the gutter's local coordinates.
      LView* pane = mTextPane->GetTextView();
      SPoint32 image = pane->ImageLocation();
      Point tl = MakePoint(r.left + image.h, r.top + image.v);
      PortToLocalPoint(tl);
      int top = tl.v + ((r.bottom - r.top) - kMarkSize) / 2;
      Rect P = pane_frame();
      mMarkRect = MakeRect(P.left - kMarkSize, top, P.left, top + kMarkSize);
      plot_mark(mMarkRect);
      // Set directly, as SetDebugLine would repaint the whole strip at each step of the drag.
      mDebugLine = target;
    }
    host->TrackingPause();
  }
  // The line box and the debugger hear of the line once, after the button is released.
  if (mLineBox) mLineBox->SetProperty_Value(mDebugLine);
  if (mDebugWindow) mDebugWindow->SetResumeLine(mDebugLine);
}

}  // namespace zolt
