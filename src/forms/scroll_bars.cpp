// The scroll-bar mixin: making the bars, their arithmetic, line, page and
// thumb scrolling, the style, and fitting the bars to a window's grow box.
#include "forms/scroll_bars.h"

#include <algorithm>
#include <cstdlib>

#include "platform/appearance.h"
#include "platform/window.h"

namespace zolt {

namespace {

// Keeps a flag up while it lives and puts its old value back, also when an
// exception passes.
class StBusy {
 public:
  // Saving the old value lets guards nest: an inner one puts back 1, and the outermost one the
  // original 0.
  explicit StBusy(int32_t& flag) : flag_(flag), saved_(flag) { flag_ = 1; }
  StBusy(const StBusy&) = delete;
  StBusy& operator=(const StBusy&) = delete;
  ~StBusy() { flag_ = saved_; }

 private:
  int32_t& flag_;
  int32_t saved_;
};

// Makes a view the default superview of new panes while it lives.
class StDefaultView {
 public:
  // The previous default view comes back even if making a bar throws.
  explicit StDefaultView(LView* v) : saved_(LPane::sDefaultView) { LPane::sDefaultView = v; }
  StDefaultView(const StDefaultView&) = delete;
  StDefaultView& operator=(const StDefaultView&) = delete;
  ~StDefaultView() { LPane::sDefaultView = saved_; }

 private:
  LView* saved_;
};

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A bar's frame in its superview's local coordinates.
Rect local_frame(const LPane* p) {
  Rect r;
  p->CalcLocalFrameRect(r);
  return r;
}

}  // namespace

CScrollBars::CScrollBars(LView* view) : mView(view) {}

bool CScrollBars::HorizontalBarShowing() const {
  // The flag says that the style wants the bar, the visible state whether it is on screen now; a
  // bar hidden for lack of anything to scroll has the first without the second.
  return mHorizShown && mHorizBar && mHorizBar->GetVisibleState() != triState_Off;
}

bool CScrollBars::VerticalBarShowing() const {
  return mVertShown && mVertBar && mVertBar->GetVisibleState() != triState_Off;
}

void CScrollBars::MakeScrollBars(int16_t hLeft, int16_t hRight, bool hideVertical, int16_t vTop, int16_t vBottom,
                                 bool hideHorizontal, bool liveTracking) {
  // A negative hLeft or vTop means no bar on that axis. The view must be set first, as it becomes
  // the bars' superview.
  if (!mView) return;
  StDefaultView defaultView(mView);
  // These defaults stand if the theme does not supply its metrics.
  mBarWidth = 15;
  mOverlap = 0;
  mHideVert = hideVertical;
  mHideHoriz = hideHorizontal;
  int32_t metric = 0;
  if (GetThemeMetric(kThemeMetricScrollBarOverlap, &metric) == noErr) mOverlap = metric;
  if (GetThemeMetric(kThemeMetricScrollBarWidth, &metric) == noErr) mBarWidth = int16_t(metric);
  // -1 asks for automatic room: the width of the other bar if that one is made, otherwise none.
  if (hRight == -1) hRight = vTop >= 0 ? mBarWidth : 0;
  if (vBottom == -1) vBottom = hLeft >= 0 ? mBarWidth : 0;
  SDimension16 frame;
  mView->GetFrameSize(frame);

  auto make = [&](PaneIDT id, int width, int height, int left, int top, SBooleanRect bindings) {
    SPaneInfo p;
    p.paneID = id;
    // A view smaller than the margins would give a negative length, so 0 is the floor.
    p.width = int16_t(std::max(width, 0));
    p.height = int16_t(std::max(height, 0));
    p.visible = true;
    p.enabled = true;
    p.bindings = bindings;
    p.userCon = 0;
    p.superView = mView;
    SControlInfo c;  // value message 0; value, minimum and maximum 0
    auto* bar = new LScrollBar(p, c);
    bar->PlaceInSuperFrameAt(left, top, false);
    bar->SetReporting(true, liveTracking);
    bar->SetFixedInSuperFrame(true);
    // From here on the bar's messages arrive in ListenToMessage.
    bar->AddListener(this);
    return bar;
  };
  if (hLeft >= 0) {
    // The bar reaches past both ends by the overlap. With a frame 300 wide, bars 15 wide, overlap
    // 1, hLeft 0 and hRight 15, it is 287 wide from -1 to 286, one pixel into the vertical bar at
    // 285.
    mHorizBar = make(kHorizontalBarID, frame.width - hLeft - hRight + 2 * mOverlap, mBarWidth, hLeft - mOverlap,
                     frame.height - mBarWidth, SBooleanRect{true, false, true, true});
    mHorizShown = 1;
    // Starts hidden; AdjustScrollBars shows it once there is something to scroll.
    if (mHideHoriz) mHorizBar->Hide();
  }
  if (vTop >= 0) {
    mVertBar = make(kVerticalBarID, mBarWidth, frame.height - vTop - vBottom + 2 * mOverlap,
                    frame.width - mBarWidth, vTop - mOverlap, SBooleanRect{false, true, true, true});
    mVertShown = 1;
    if (mHideVert) mVertBar->Hide();
  }
}

void CScrollBars::adjust_axis(LScrollBar* bar, bool hideWhenIdle, int32_t position, int32_t image, int32_t frame,
                              int32_t unit) {
  // A unit below 1 would divide by zero: it counts as 1.
  int64_t u = std::max(unit, 1);
  int64_t p = position;
  // Image pixels beyond the frame's far edge; negative when the image ends before it.
  int64_t below = int64_t(image) - p - frame;
  int64_t range = std::llabs(p);
  // At a position of 0 or more the sum is image - frame, wherever the view is scrolled: 1000 - 300
  // = 700 at 0 and at 100 alike. When the view is scrolled past the end, below is negative and the
  // range stays at the position, so the value still fits.
  if (below > 0) range = p >= 0 ? std::llabs(p) + below : std::max<int64_t>(std::llabs(p), below);
  // Rounded up so that a last partial unit can be reached: 700 pixels in units of 16 make 44, not
  // 43.
  int64_t maximum = range > 0 ? (range + u - 1) / u : 0;
  // A negative position shows as 0.
  int64_t value = p > 0 ? (p + u - 1) / u : 0;
  int64_t visible = (int64_t(frame) + u - 1) / u;
  // A bar that may not hide goes on with a maximum of 0 instead.
  if (maximum == 0 && value == 0 && hideWhenIdle) {
    bar->Hide();
    return;
  }
  if (bar->GetVisibleState() == triState_Off) bar->Show();
  bar->SetMaxValue(clamp32(maximum));
  bar->SetValue(clamp32(value));
  bar->SetScrollViewSize(clamp32(visible));
}

void CScrollBars::AdjustScrollBars() {
  // While step or ThumbScroll scrolls the view, the bar already holds its new value; a call
  // arriving then must not overwrite it.
  if (mBusy || !mView) return;
  SPoint32 unit, pos;
  SDimension16 frame;
  SDimension32 image;
  mView->GetScrollUnit(unit);
  mView->GetFrameSize(frame);
  mView->GetImageSize(image);
  mView->GetScrollPosition(pos);
  int32_t height = frame.height;
  // The vertical bar is settled first, because whether it shows decides the width left for the
  // horizontal one.
  if (mVertShown && mVertBar) adjust_axis(mVertBar, mHideVert, pos.v, image.height, height, unit.v);
  if (mHorizShown && mHorizBar) {
    int32_t width = frame.width;
    if (VerticalBarShowing()) width -= mBarWidth;
    adjust_axis(mHorizBar, mHideHoriz, pos.h, image.width, width, unit.h);
    if (HorizontalBarShowing()) height -= mBarWidth;
  }
  // Repeated because the horizontal bar may have taken height: an image 190 high fits a frame of
  // 200, but not the 185 left above a 15 pixel bar.
  if (mVertShown && mVertBar) adjust_axis(mVertBar, mHideVert, pos.v, image.height, height, unit.v);
}

void CScrollBars::step(LScrollBar* bar, bool vertical, int16_t part) {
  // An axis switched off by the style does not scroll, even though its bar still exists.
  if (!bar || !mView || !(vertical ? mVertShown : mHorizShown)) return;
  SPoint32 units;
  SDimension16 frame;
  mView->GetScrollUnit(units);
  mView->GetFrameSize(frame);
  int32_t u = std::max(vertical ? units.v : units.h, 1);
  int32_t f = vertical ? frame.height : frame.width;
  int32_t n = 0;
  switch (part) {
    case kControlUpButtonPart: n = -1; break;
    case kControlDownButtonPart: n = 1; break;
    case kControlPageUpPart:
      // A page is one unit less than what fits, so one line stays in view: 200 pixels in units of
      // 16 hold 12, giving -11. Frames of fewer than two units would give 0 or the wrong
      // direction, hence -1.
      n = 1 - f / u;
      if (n >= 0) n = -1;
      break;
    case kControlPageDownPart:
      // The same page downwards: 12 whole units give 11, and at least 1.
      n = f / u - 1;
      if (n <= 0) n = 1;
      break;
    default: return;
  }
  StBusy busy(mBusy);
  // The bar moves by n units and the view by n * u pixels, under one guard so that the two do not
  // correct each other halfway.
  bar->IncrementValue(n);
  int32_t by = clamp32(int64_t(n) * u);
  if (vertical) {
    mView->ScrollPinnedImageBy(0, by, true);
  } else {
    mView->ScrollPinnedImageBy(by, 0, true);
  }
}

void CScrollBars::VertScroll(int16_t part) { step(mVertBar, true, part); }

void CScrollBars::HorizScroll(int16_t part) { step(mHorizBar, false, part); }

void CScrollBars::ThumbScroll(LScrollBar* bar, int32_t value) {
  if (!mView || !bar) return;
  SPoint32 pos, unit;
  mView->GetScrollPosition(pos);
  mView->GetScrollUnit(unit);
  // Bar units become pixels on the dragged axis; the other axis keeps its current position.
  if (bar == mHorizBar) pos.h = clamp32(int64_t(value) * unit.h);
  if (bar == mVertBar) pos.v = clamp32(int64_t(value) * unit.v);
  StBusy busy(mBusy);
  mView->ScrollPinnedImageTo(pos.h, pos.v, true);
}

void CScrollBars::ListenToMessage(MessageT message, void* param) {
  switch (message) {
    case msg_ScrollAction: {
      auto* m = static_cast<SScrollMessage*>(param);
      if (!m) return;
      // The thumb carries an absolute value, while the arrow and page parts are steps relative to
      // the present position.
      if (m->hotSpot == kControlIndicatorPart) {
        ThumbScroll(m->scrollBar, m->value);
      } else if (m->scrollBar && m->scrollBar == mHorizBar) {
        HorizScroll(m->hotSpot);
      } else if (m->scrollBar && m->scrollBar == mVertBar) {
        VertScroll(m->hotSpot);
      }
      break;
    }
    case msg_ThumbDragged: {
      auto* bar = static_cast<LScrollBar*>(param);
      if (!bar) return;
      ThumbScroll(bar, bar->GetValue());
      // The guard inside ThumbScroll has ended by now, so the bars can be matched to where the
      // view really stopped.
      AdjustScrollBars();
      break;
    }
    // Catches up on the adjusting held back while the click was scrolling.
    case msg_ControlClicked: AdjustScrollBars(); break;
    case msg_BroadcasterDied:
      // A bar deleted on its own is forgotten.
      if (mHorizBar && param == static_cast<LBroadcaster*>(mHorizBar)) mHorizBar = nullptr;
      // Both sides are LBroadcaster pointers, since the bar's own address may differ from that of
      // its base. Only addresses are compared; the dying bar is not used.
      if (mVertBar && param == static_cast<LBroadcaster*>(mVertBar)) mVertBar = nullptr;
      break;
    default: break;
  }
}

TScrollStyle CScrollBars::GetProperty_ScrollStyle() {
  // Answers from the style's flags, so a bar hidden because it is idle still counts.
  if (mHorizShown && mVertShown) return ssBoth;
  if (mHorizShown) return ssHorizontal;
  if (mVertShown) return ssVertical;
  return ssNone;
}

TScrollStyle CScrollBars::SetProperty_ScrollStyle(TScrollStyle style) {
  // Both bars must have been made. With one missing nothing changes, though the requested style is
  // still returned.
  if (!mHorizBar || !mVertBar || !mView) return style;
  bool horizontal = style == ssHorizontal || style == ssBoth;
  bool vertical = style == ssVertical || style == ssBoth;
  if (horizontal == (mHorizShown != 0) && vertical == (mVertShown != 0)) return style;
  mHorizShown = horizontal;
  if (!horizontal) mHorizBar->Hide();
  mVertShown = vertical;
  if (!vertical) mVertBar->Hide();
  // Both frames are read before either bar is resized, as each length depends on the other's
  // position. With the vertical bar at 285 to 300, the horizontal one ends at 285 beside it, or at
  // 300 when it has the corner to itself.
  Rect h = local_frame(mHorizBar), v = local_frame(mVertBar);
  if (horizontal)
    mHorizBar->ResizeFrameTo(int16_t((vertical ? v.left : v.right) - h.left), int16_t(RectHeight(h)), true);
  if (vertical)
    mVertBar->ResizeFrameTo(int16_t(RectWidth(v)), int16_t((horizontal ? h.top : h.bottom) - v.top), true);
  mView->Refresh();
  // Bars switched on are shown here, if they have something to scroll or may not hide; the code
  // above only hides.
  AdjustScrollBars();
  return style;
}

void CScrollBars::GetHideScrollBars(bool& horizontal, bool& vertical) {
  horizontal = mHideHoriz != 0;
  vertical = mHideVert != 0;
}

void CScrollBars::SetHideScrollBars(bool horizontal, bool vertical) {
  if (horizontal == (mHideHoriz != 0) && vertical == (mHideVert != 0)) return;
  mHideHoriz = horizontal;
  mHideVert = vertical;
  // Applies the new rule at once: an idle bar disappears or comes back.
  AdjustScrollBars();
}

// Bars already made stay in their old superview, and nothing is adjusted until the next
// AdjustScrollBars.
void CScrollBars::SetScrollingView(LView* view) { mView = view; }

void CScrollBars::FitScrollBarsToWindow(bool inset, LView* container) {
  if (!mView) return;
  // The grow box: a square of the bar width in the window's bottom-right
  // corner, in the bars' (the view's local) coordinates.
  bool grow = false;
  Rect box;
  // A container that is null, not a window or without a size box leaves grow false, and the
  // vertical bar is then left alone.
  if (auto* window = dynamic_cast<LWindow*>(container); window && window->HasAttribute(windAttr_SizeBox)) {
    Rect w;
    window->CalcPortFrameRect(w);
    Point tl = MakePoint(w.right - mBarWidth, w.bottom - mBarWidth), br = MakePoint(w.right, w.bottom);
    mView->PortToLocalPoint(tl);
    mView->PortToLocalPoint(br);
    box = MakeRect(tl.h, tl.v, br.h, br.v);
    grow = true;
  }
  // An inset leaves one pixel free between the bar and what it stops at.
  int a = inset ? 1 : 0;
  Rect dummy;
  if (mVertBar && grow) {
    Rect v = local_frame(mVertBar);
    // Acts only on a bar that runs into the box, and needs it to start above the box so that the
    // new height is positive. From 0 to a box at 385, with no inset and no overlap, it becomes 385
    // high.
    if (SectRect(v, box, &dummy) && v.top < box.top)
      mVertBar->ResizeFrameTo(mBarWidth, int16_t(box.top - v.top - a + 2 * mOverlap), true);
  }
  if (mHorizBar) {
    Rect h = local_frame(mHorizBar);
    if (mVertShown && mVertBar) {
      Rect v = local_frame(mVertBar);
      // With a vertical bar in the style, the horizontal one stops at its left edge, grow box or
      // not, even while that bar is hidden.
      mHorizBar->ResizeFrameTo(int16_t(v.left - h.left - a), mBarWidth, true);
    } else if (grow && SectRect(h, box, &dummy) && h.left < box.left) {
      // Without a vertical bar only the grow box limits the length; the overlap is added for both
      // ends.
      mHorizBar->ResizeFrameTo(int16_t(box.left - h.left - a + 2 * mOverlap), mBarWidth, true);
    }
  }
}

}  // namespace zolt
