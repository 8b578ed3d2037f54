// Scroll boxes (bars, border, pinned scrolling, bars over sub-panes) and
// paint boxes.
#include "forms/scroll_box.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/stream.h"

namespace zolt {

namespace {

// Runs a scrolling container and a box drawn by its paint event. The CScrollBars mixin supplies
// the bars, and the frame and image resizers here end in AdjustScrollBars so that the bars follow.
// A scroll step is first pinned to what the image can still give and only then moves it. Drawing
// goes from the contents to the bars, the border and the paint event, and a click tries the bars
// before the sub-panes.
SPaneInfo box_pane() {
  SPaneInfo p;
  p.width = 100;
  p.height = 100;
  p.visible = true;
  p.enabled = true;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

LView::SViewInfo box_view() {
  LView::SViewInfo v;
  v.imageSize = SDimension32{100, 100};
  return v;
}

// A delta along one axis kept so that the image still covers the frame
// from fmin to fmax: the image lies over imin to imax (port coordinates).
int32_t pinned(int32_t delta, int64_t fmin, int64_t fmax, int64_t imin, int64_t imax) {
  // A negative step can use up only the part of the image before fmin, a positive one only the
  // part beyond fmax. With the frame at 0 to 85 and the image at -10 to 90, -20 becomes -10 and 20
  // becomes 5.
  if (delta < 0) {
    if (imin >= fmin) return 0;
    return int32_t(std::max<int64_t>(delta, imin - fmin));
  }
  if (delta > 0) {
    if (imax <= fmax) return 0;
    return int32_t(std::min<int64_t>(delta, imax - fmax));
  }
  return 0;
}

// A latent bar takes the point too, since only triState_Off rules it out.
bool bar_takes(const LScrollBar* bar, bool flag, int32_t h, int32_t v) {
  return bar && flag && bar->GetVisibleState() != triState_Off && bar->Contains(h, v);
}

}  // namespace

// Scroll box.

TScrollBox::TScrollBox(TComponent* owner)
    : LView(box_pane(), box_view()),
      TWinControl(this, owner),
      CScrollBars(this),
      CAligner(this),
      CTabGroup(this) {
  mMacObject = static_cast<LPane*>(this);
  mBorderStyle = 1;
  // The vertical bar has no gap at either end; the -1 stops the horizontal bar short of it.
  MakeScrollBars(0, -1, true, 0, 0, true, true);
  VertScrollBar = mVertBar;
  HorzScrollBar = mHorizBar;
  TabStop = 1;
}

int TScrollBox::SetProperty_BorderStyle(int style) {
  const int32_t now = style ? 1 : 0;
  if (now == mBorderStyle) return mBorderStyle;
  // d is 1 when the border comes on and -1 when it goes. At 1 the horizontal bar moves right and
  // up a pixel and loses two in width, clearing the border at both ends; -1 undoes that.
  const int16_t d = int16_t(now - mBorderStyle);
  if (mHorizBar) {
    mHorizBar->MoveBy(d, -d, true);
    mHorizBar->ResizeFrameBy(int16_t(-2 * d), 0, true);
  }
  if (mVertBar) {
    mVertBar->MoveBy(-d, d, true);
    mVertBar->ResizeFrameBy(0, int16_t(-2 * d), true);
  }
  mBorderStyle = now;
  Refresh();
  return mBorderStyle;
}

void TScrollBox::Draw(RgnHandle region) {
  LView::Draw(region);
  // The bars over whatever sub-pane lies beneath them.
  if (HorizontalBarShowing() && mHorizBar->IsVisible()) mHorizBar->Draw(nullptr);
  if (VerticalBarShowing() && mVertBar->IsVisible()) mVertBar->Draw(nullptr);
  // The border over the sub-panes.
  if (FocusDraw()) DrawSelf();
  // Comes last, so the event can draw over the bars and border.
  EvtPaint();
}

void TScrollBox::DrawSelf() {
  if (!mBorderStyle) return;
  PenState pen;
  GetPenState(&pen);
  RGBColor fore;
  GetForeColor(&fore);
  PenNormal();
  RGBForeColor(RGBColor{0x8000, 0x8000, 0x8000});
  Rect r;
  CalcLocalFrameRect(r);
  FrameRect(r);
  RGBForeColor(fore);
  SetPenState(pen);
}

void TScrollBox::ResizeFrameBy(int16_t dw, int16_t dh, bool refresh) {
  LView::ResizeFrameBy(dw, dh, refresh);
  // The bars are placed in the new frame before their ranges are worked out from it.
  FitScrollBarsToWindow(mBorderStyle != 0, GetSuperView());
  AdjustScrollBars();
}

void TScrollBox::ResizeImageTo(int32_t width, int32_t height, bool refresh) {
  LView::ResizeImageTo(width, height, refresh);
  AdjustScrollBars();
}

void TScrollBox::ResizeImageBy(int32_t dw, int32_t dh, bool refresh) {
  // Summed in 64 bits, so 100 changed by -150 gives 0 and a huge growth stops at INT32_MAX.
  ResizeImageTo(int32_t(std::clamp<int64_t>(int64_t(mImageSize.width) + dw, 0, INT32_MAX)),
                int32_t(std::clamp<int64_t>(int64_t(mImageSize.height) + dh, 0, INT32_MAX)), refresh);
}

bool TScrollBox::ScrollPinnedImageBy(int32_t dh, int32_t dv, bool refresh) {
  int64_t width = mFrameSize.width, height = mFrameSize.height;
  // A shown bar covers part of the frame, so the image may scroll further: a frame 100 wide with a
  // bar of 15 shows 85, and an image 100 wide can still move 15.
  if (VerticalBarShowing()) width -= mBarWidth;
  if (HorizontalBarShowing()) height -= mBarWidth;
  const int64_t fl = mFrameLocation.h, ft = mFrameLocation.v;
  const int64_t il = mImageLocation.h, it = mImageLocation.v;
  int32_t ph = dh ? pinned(dh, fl, fl + width, il, il + mImageSize.width) : 0;
  int32_t pv = dv ? pinned(dv, ft, ft + height, it, it + mImageSize.height) : 0;
  if (ph == 0 && pv == 0) return false;
  ScrollImageBy(ph, pv, refresh);
  return true;
}

void TScrollBox::ScrollBits(int32_t dh, int32_t dv) {
  if (!GetWindow() || !FocusDraw()) return;
  RGBColor back;
  GetBackColor(&back);
  RGBBackColor(mColour);
  Rect area;
  CalcLocalFrameRect(area);
  if (mBorderStyle) InsetRect(&area, 1, 1);
  // With a border, the inset pixel and mBarWidth - 1 add up to the whole bar width; without one,
  // only mBarWidth - 1 is taken off.
  if (HorizontalBarShowing()) area.bottom = int16_t(area.bottom - (mBarWidth - 1));
  if (VerticalBarShowing()) area.right = int16_t(area.right - (mBarWidth - 1));
  ScrollFrameBits(area, dh, dv);
  RGBBackColor(back);
}

LPane* TScrollBox::bar_at(int32_t h, int32_t v) const {
  if (bar_takes(mVertBar, mVertShown, h, v)) return mVertBar;
  if (bar_takes(mHorizBar, mHorizShown, h, v)) return mHorizBar;
  return nullptr;
}

LPane* TScrollBox::FindDeepSubPaneContaining(int32_t h, int32_t v) const {
  if (LPane* bar = bar_at(h, v)) return bar;
  return LView::FindDeepSubPaneContaining(h, v);
}

void TScrollBox::Click(SMouseDownEvent& e) {
  if (LPane* bar = bar_at(e.wherePort.h, e.wherePort.v)) {
    bar->Click(e);
    return;
  }
  LView::Click(e);
}

// Paint box.

TPaintBox::TPaintBox(TComponent* owner) : LPane(SPaneInfo{}), TControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
}

TPaintBox::TPaintBox(LStream* stream) : LPane(stream), TControl(this, nullptr) {
  mMacObject = static_cast<LPane*>(this);
}

void TPaintBox::Draw(RgnHandle region) {
  LPane::Draw(region);
  EvtPaint();
}

}  // namespace zolt
