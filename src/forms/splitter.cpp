// TSplitter: finding the control to resize, the drag limits, the dragged
// outline, the resize, drawing and the cursor.
#include "forms/splitter.h"

#include <algorithm>

#include "forms/form.h"
#include "platform/appearance.h"
#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/views.h"
#include "platform/window.h"

namespace zolt {

namespace {

// Loaded by the first splitter made, kept for the process.
CursHandle gSplitCursors[2] = {nullptr, nullptr};

SPaneInfo splitter_pane() {
  SPaneInfo p;
  p.width = 4;
  p.height = 100;
  p.left = 50;
  p.top = 0;
  p.visible = true;
  p.enabled = true;
  // In the order left, top, right, bottom: held at both top and bottom, the bar stretches with its
  // superview's height and keeps its width of 4.
  p.bindings = SBooleanRect{false, true, false, true};
  return p;
}

// 1 is top, 2 bottom, 3 left and 4 right, as the switches below use them; other values give no
// side to probe or drag along.
bool side_aligned(int align) { return align >= 1 && align <= 4; }

}  // namespace

TSplitter::TSplitter(TComponent* owner) : LPane(splitter_pane()), TControl(this, owner) { InitSplitter(); }

TSplitter::TSplitter(LStream* stream) : LPane(stream), TControl(stream, this) { InitSplitter(); }

bool TSplitter::taller_than_wide() const {
  SDimension16 size;
  GetFrameSize(size);
  return size.height > size.width;
}

// Both constructors end here, so a bar read from a stream also takes its starting alignment from
// its shape: 4 by 100 gives 3, while 100 by 4 or a square gives 1.
void TSplitter::InitSplitter() {
  MinSize = 30;
  SplitterStyle = 1;
  SplitterOption = 1;
  // A cursor that failed to load stays null and is asked for again by the next splitter.
  if (!gSplitCursors[0]) gSplitCursors[0] = GetCursor(kHorizontalCursorID);
  if (!gSplitCursors[1]) gSplitCursors[1] = GetCursor(kVerticalCursorID);
  // Set before the splitter has a parent to align it (or while a layout is
  // still being read): the field itself.
  mAlign = taller_than_wide() ? 3 : 1;
}

// Probes one pixel just outside the bar on its aligned side and returns the first visible sibling
// control whose frame holds it. Probe and frames are all in port coordinates, so they compare
// directly.
TControl* TSplitter::GetControlToResize() {
  const int align = Align;
  if (!side_aligned(align)) return nullptr;
  Rect s;
  CalcPortFrameRect(s);
  Point probe;
  switch (align) {
    // A rectangle's right and bottom edges lie outside it, so those coordinates are already the
    // neighbour's first pixel; top and left need one subtracted.
    case 1: probe = MakePoint(s.left, s.top - 1); break;
    case 2: probe = MakePoint(s.left, s.bottom); break;
    case 3: probe = MakePoint(s.left - 1, s.top); break;
    default: probe = MakePoint(s.right, s.top); break;
  }
  LView* super = GetSuperView();
  if (!super) return nullptr;
  for (LPane* pane : super->GetSubPanes()) {
    if (pane == this || pane->GetVisibleState() == triState_Off) continue;
    auto* control = dynamic_cast<TControl*>(pane);
    if (!control) continue;
    Rect r;
    pane->CalcPortFrameRect(r);
    const int its = control->Align;
    const bool leading = its == 1 || its == 3;
    // A control dragged to nothing keeps a pixel to be found by.
    if (r.right == r.left) {
      // An empty rectangle contains no point. A left-aligned control squeezed to 0..0 has the bar
      // starting at 0 and the probe at -1, so it must grow backwards to -1..0; a right-aligned one
      // at 200..200 is probed at 200 and grows to 200..201.
      if (leading) {
        --r.left;
      } else {
        ++r.right;
      }
    }
    if (r.bottom == r.top) {
      if (leading) {
        --r.top;
      } else {
        ++r.bottom;
      }
    }
    if (PtInRect(probe, r)) return control;
  }
  return nullptr;
}

// One limit comes from the resized control's fixed far edge, the other from the parent's opposite
// side. For a left-aligned control at left 0 in a parent 0..200 with MinSize 30, lo is 30 and hi
// is 170.
bool TSplitter::CalcDragLimits(TControl* control, const Rect& p, int32_t& lo, int32_t& hi) const {
  const int32_t left = control->Left, top = control->Top, width = control->Width, height = control->Height;
  switch (int(control->Align)) {
    case 1:
      lo = std::max(top + MinSize, int32_t(p.top));
      hi = p.bottom - MinSize;
      return true;
    case 2:
      lo = p.top + MinSize;
      hi = std::min(top + height - MinSize, int32_t(p.bottom));
      return true;
    case 3:
      lo = std::max(left + MinSize, int32_t(p.left));
      hi = p.right - MinSize;
      return true;
    case 4:
      lo = p.left + MinSize;
      hi = std::min(left + width - MinSize, int32_t(p.right));
      return true;
    default: return false;
  }
}

void TSplitter::ClickSelf(const SMouseDownEvent& e) {
  if (!IsEnabled()) return;
  Host* host = CurrentHost();
  if (sClickCount == 2) {
    if (host) host->SysBeep();
    return;
  }
  LView* super = GetSuperView();
  if (!super) return;
  TControl* control = GetControlToResize();
  if (!control) return;
  Rect p;
  super->CalcLocalFrameRect(p);
  if (MinSize < 0) MinSize = 0;
  int32_t lo = 0, hi = 0;
  // Crossed limits mean there is no room to drag: a parent 50 wide with MinSize 30 gives lo 30 and
  // hi 20, and the press does nothing.
  if (!CalcDragLimits(control, p, lo, hi) || lo > hi) return;
  Rect s;
  CalcLocalFrameRect(s);
  const Point m = e.whereLocal;
  if (taller_than_wide()) {
    // The limits apply to the mouse, not the bar, so the grab offset is taken into account. A bar
    // at 50..54 grabbed at 52 in a parent 0..200 keeps the mouse within 2..198.
    lo = std::max<int32_t>(lo, p.left + (m.h - s.left));
    hi = std::min<int32_t>(hi, p.right - (s.right - m.h));
  } else {
    lo = std::max<int32_t>(lo, p.top + (m.v - s.top));
    hi = std::min<int32_t>(hi, p.bottom - (s.bottom - m.v));
  }
  const int align = Align;
  const bool across = align == 3 || align == 4;  // the bar moves left and right
  auto clamp = [&](Point at, Point last) {
    int32_t along = across ? at.h : at.v;
    // The upper limit is applied last, so it wins if the narrowing above made the two cross. The
    // other coordinate is copied from the last point, which keeps the outline moving along one
    // axis.
    along = std::max(along, lo);
    along = std::min(along, hi);
    Point out = last;
    if (across) {
      out.h = int16_t(along);
    } else {
      out.v = int16_t(along);
    }
    return out;
  };
  auto to_local = [this](Point global) {
    GlobalToPortPoint(global);
    PortToLocalPoint(global);
    return global;
  };

  // The outline, inverted with the pen over the superview.
  const bool focused = FocusDraw();
  if (focused) {
    Rect area;
    // The clip is widened from the bar to the revealed part of the superview; otherwise the
    // outline would vanish once it left the bar's own frame.
    if (super->CalcRevealedRect(area)) {
      Point tl = MakePoint(area.left, area.top), br = MakePoint(area.right, area.bottom);
      PortToLocalPoint(tl);
      PortToLocalPoint(br);
      ClipRect(MakeRect(tl.h, tl.v, br.h, br.v));
    }
    PenNormal();
    PenMode(patXor);
  }
  Rect outline = s;
  // Drawing in patXor twice at the same place restores the pixels, so this one step both shows and
  // erases the outline. Calls must stay paired, which `drawn` keeps track of.
  auto frame = [&] {
    if (!focused) return;
    FrameRect(outline);
    if (LWindow* w = GetWindow()) w->GetMacWindow()->Flush();
  };
  Point last = m;
  bool drawn = false;
  auto move_to = [&](Point now) {
    // An unmoved mouse is skipped to avoid flicker. The first move has no old outline to erase.
    if (now == last) return;
    if (drawn) frame();
    OffsetRect(&outline, now.h - last.h, now.v - last.v);
    frame();
    drawn = true;
    last = now;
  };
  while (host && host->StillDown()) {
    move_to(clamp(to_local(host->GetMouse()), last));
    host->TrackingPause();
  }
  Point up;
  // The release point can differ from the last one polled, so it gets a final move before the
  // outline is erased.
  if (host && host->TakeMouseUp(&up)) move_to(clamp(to_local(up), last));
  if (drawn) frame();
  if (focused) {
    // The pen and clip were changed for tracking; dropping the focus makes the next drawing set up
    // its own.
    PenNormal();
    LView::OutOfFocus(nullptr);
  }

  const int32_t d = across ? last.h - m.h : last.v - m.v;
  const int its = control->Align;
  // A control on the top or left grows as the mouse coordinate rises, one on the bottom or right
  // shrinks. Pressed at 102 and released at 132, d is 30: a left-aligned width of 100 becomes 130,
  // a right-aligned one 70.
  const int32_t grow = its == 1 || its == 3 ? d : -d;
  if (across) {
    control->Width = std::max<int32_t>(0, control->Width + grow);
  } else {
    control->Height = std::max<int32_t>(0, control->Height + grow);
  }
  // Also reached by a press without movement, where d is 0 and the size is set to its old value.
  if (OnChange) OnChange(static_cast<TComponent*>(this));
}

void TSplitter::DrawSelf() {
  PenState pen;
  GetPenState(&pen);
  RGBColor fore, back;
  GetForeColor(&fore);
  GetBackColor(&back);
  PenNormal();
  RGBBackColor(UGAColorRamp::GetColor(3));
  RGBForeColor(UGAColorRamp::GetColor(7));
  Rect r;
  CalcLocalFrameRect(r);
  EraseRect(r);
  // The pen draws to the right of and below its point, so the far lines move in by one: in a bar
  // 0..4 wide they fill columns 0 and 3. The erase above needs the full frame and must come first.
  --r.right;
  --r.bottom;
  if (taller_than_wide()) {
    MoveTo(r.left, r.top);
    LineTo(r.left, r.bottom);
    MoveTo(r.right, r.top);
    LineTo(r.right, r.bottom);
  } else {
    MoveTo(r.left, r.top);
    LineTo(r.right, r.top);
    MoveTo(r.left, r.bottom);
    LineTo(r.right, r.bottom);
  }
  // Colours and pen belong to the port, which other panes draw in too, so they go back as found.
  RGBForeColor(fore);
  RGBBackColor(back);
  SetPenState(pen);
}

void TSplitter::Draw(RgnHandle region) {
  LPane::Draw(region);
  // Raised after the pane has drawn, so that a handler paints over the bar.
  EvtPaint();
}

void TSplitter::AdjustMouseSelf(Point, const EventRecord&, RgnHandle) {
  SetCursor(gSplitCursors[taller_than_wide() ? 0 : 1]);  // the arrow when missing
}

}  // namespace zolt
