// CResizeHandle: attached panes, drag limits, the dragged outline, moving
// and resizing, drawing and the cursor.
#include "forms/resize_handle.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/views.h"
#include "platform/window.h"

namespace zolt {

namespace {

// The grey ramp's entries 3 and 7.
constexpr RGBColor kBarFace{52428, 52428, 52428};
constexpr RGBColor kBarLine{34952, 34952, 34952};

// The cursors of the two orientations, loaded on first use.
CursHandle gCursors[2] = {nullptr, nullptr};

// Saturates instead of wrapping, so 40000 becomes 32767 and not a negative number.
int16_t to_int16(int32_t v) { return int16_t(std::clamp(v, -32768, 32767)); }

}  // namespace

CResizeHandle::CResizeHandle(LStream* stream) : LPane(stream) {}

void CResizeHandle::FinishCreateSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  // A square frame counts as horizontal, because the height has to be strictly greater.
  mVertical = RectHeight(r) > RectWidth(r);
  mPaneCount = 0;
  // Slot 0 is the vertical cursor and slot 1 the horizontal one, shared by all bars. A load that
  // gave null is tried again by the next bar created.
  CursHandle& cursor = gCursors[mVertical ? 0 : 1];
  if (!cursor) cursor = GetCursor(mVertical ? kVerticalCursorID : kHorizontalCursorID);
}

void CResizeHandle::AddPane(LPane* pane, bool move, bool resize, int32_t minimum) {
  if (mPaneCount >= kMaxPanes) return;
  // The bare pointer is kept and used at each later drag, so the pane must outlive the bar's use
  // of it.
  mPanes[std::size_t(mPaneCount++)] = AttachedPane{pane, uint8_t(move), uint8_t(resize), minimum};
}

void CResizeHandle::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
  // Relies on FinishCreateSelf having chosen the orientation and filled this slot.
  SetCursor(gCursors[mVertical ? 0 : 1]);
}

void CResizeHandle::DrawSelf() {
  PenState saved;
  // Pen and foreground colour are both put back at the end, so the caller's drawing state
  // survives.
  GetPenState(&saved);
  Rect r;
  CalcLocalFrameRect(r);
  RGBColor fore;
  GetForeColor(&fore);
  RGBForeColor(kBarFace);
  PaintRect(r);
  RGBForeColor(kBarLine);
  PenNormal();
  if (mVertical) {
    MoveTo(r.left, r.top);
    // The frame's right and bottom are exclusive, so the last pixels lie at right - 1 and bottom -
    // 1.
    LineTo(r.left, r.bottom - 1);
    MoveTo(r.right - 1, r.top);
    LineTo(r.right - 1, r.bottom - 1);
  } else {
    MoveTo(r.left, r.top);
    LineTo(r.right - 1, r.top);
    MoveTo(r.left, r.bottom - 1);
    LineTo(r.right - 1, r.bottom - 1);
  }
  RGBForeColor(fore);
  SetPenState(saved);
}

void CResizeHandle::CalcDragLimits(Point start, int32_t& low, int32_t& high) const {
  // The limits are mouse coordinates, not distances: a bar grabbed at 5 that may go back by 60
  // gets low = -55.
  const int32_t drag = mVertical ? start.h : start.v;
  low = -32768;
  high = 32767;
  for (int i = 0; i < mPaneCount; ++i) {
    const AttachedPane& a = mPanes[std::size_t(i)];
    if (!a.pane || !a.resize || a.minimum <= 0) continue;
    SDimension16 size;
    a.pane->GetFrameSize(size);
    const int32_t along = mVertical ? size.width : size.height;
    // A pane that stays put shrinks when the bar goes left or up, so it bounds low. At 100 wide
    // with a minimum of 40 it can give up 60.
    if (!a.move && along > 0) low = std::max(low, drag - (along - a.minimum));
    // A pane that moves along shrinks from its near edge when the bar goes right or down, so it
    // bounds high.
    if (a.move) high = std::min(high, drag + (along - a.minimum));
  }
  if (LView* super = GetSuperView()) {
    SPoint32 bar, sup;
    SDimension16 barSize, supSize;
    GetFrameLocation(bar);
    GetFrameSize(barSize);
    super->GetFrameLocation(sup);
    super->GetFrameSize(supSize);
    // Room on either side of the bar inside its superview. A 6 wide bar at 100 in a 300 wide view
    // has lead 100 and trail 194.
    const int32_t lead = mVertical ? bar.h - sup.h : bar.v - sup.v;
    const int32_t trail = mVertical ? (sup.h + supSize.width) - (bar.h + barSize.width)
                                    : (sup.v + supSize.height) - (bar.v + barSize.height);
    low = std::max(low, drag - lead);
    high = std::min(high, drag + trail);
  }
}

void CResizeHandle::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled()) return;
  Host* host = CurrentHost();
  if (sClickCount == 2) {
    if (host) host->SysBeep();
    return;
  }
  const Point start = e.whereLocal;
  int32_t low = 0, high = 0;
  CalcDragLimits(start, low, high);
  auto clamp = [&](Point m) {
    int32_t along = mVertical ? m.h : m.v;
    // The upper limit is applied last and wins if low exceeds high, a case std::clamp does not
    // allow.
    along = std::min(std::max(along, low), high);
    // The other coordinate stays at its start value, so one of the two final distances is 0.
    Point p = start;
    if (mVertical) {
      p.h = to_int16(along);
    } else {
      p.v = to_int16(along);
    }
    return p;
  };
  auto to_local = [this](Point global) {
    // The mouse arrives in global coordinates; both steps are needed to compare it with start,
    // which is local.
    GlobalToPortPoint(global);
    PortToLocalPoint(global);
    return global;
  };

  // The outline is drawn with the pen inverting, over the whole superview.
  Rect frame;
  CalcLocalFrameRect(frame);
  bool focused = FocusDraw();
  if (focused) {
    Rect area;
    LView* super = GetSuperView();
    if (super && super->CalcRevealedRect(area)) {
      Point tl = MakePoint(area.left, area.top), br = MakePoint(area.right, area.bottom);
      PortToLocalPoint(tl);
      PortToLocalPoint(br);
      ClipRect(MakeRect(tl.h, tl.v, br.h, br.v));
    }
    PenNormal();
    // Inverting twice restores the pixels, so drawing the same outline again erases it.
    PenMode(patXor);
  }
  auto outline = [&](Point at) {
    if (!focused) return;
    Rect r = frame;
    // The offset is taken from the start and not from the last position, so errors cannot add up.
    OffsetRect(&r, at.h - start.h, at.v - start.v);
    FrameRect(r);
    if (LWindow* w = GetWindow()) w->GetMacWindow()->Flush();
  };
  Point last = start;
  bool drawn = false;
  while (host && host->StillDown()) {
    Point now = clamp(to_local(host->GetMouse()));
    // A resting mouse draws nothing, which avoids flicker.
    if (!(now == last)) {
      if (drawn) outline(last);
      outline(now);
      drawn = true;
      last = now;
    }
    host->TrackingPause();
  }
  // Removes the last outline. Without the drawn test, a click that never moved would leave one on
  // screen.
  if (drawn) outline(last);
  Point end = last;
  Point up;
  // The point of the button's release is preferred; the last polled position serves when no mouse
  // up can be taken.
  if (host && host->TakeMouseUp(&up)) end = clamp(to_local(up));
  if (focused) {
    PenNormal();
    LView::OutOfFocus(nullptr);
  }
  MoveAllPanesBy(end.h - start.h, end.v - start.v);
  BroadcastMessage(msg_ResizeHandleMoved, nullptr);
}

void CResizeHandle::MoveAllPanesBy(int32_t dh, int32_t dv) {
  if (dh != 0 || dv != 0) MoveBy(dh, dv, true);
  auto resize = [](LPane* pane, int32_t dw, int32_t dhgt) {
    SDimension16 size;
    pane->GetFrameSize(size);
    // No side below 0.
    dw = std::max(dw, -int32_t(size.width));
    // A 50 high pane asked to change by -80 changes by -50.
    dhgt = std::max(dhgt, -int32_t(size.height));
    pane->ResizeFrameBy(to_int16(dw), to_int16(dhgt), true);
  };
  for (int i = 0; i < mPaneCount; ++i) {
    const AttachedPane& a = mPanes[std::size_t(i)];
    if (!a.pane) continue;
    if (a.move) {
      a.pane->MoveBy(dh, dv, true);
      // A pane at 100, 200 wide, with dh 20 goes to 120 and becomes 180 wide: its right edge stays
      // at 300.
      if (a.resize) resize(a.pane, -dh, -dv);
    } else {
      // The resize flag is not consulted here: a pane attached with both flags off is resized too.
      resize(a.pane, dh, dv);
    }
  }
}

}  // namespace zolt
