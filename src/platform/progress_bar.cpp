// The progress bar: the filled part, the moving stripes, drawing.
#include "platform/progress_bar.h"

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/stream.h"

namespace zolt {

// Draws a framed track and paints on it either a fill proportional to the value or moving diagonal
// stripes. SetIndeterminate picks the mode and switches the repeated SpendTime calls on or off
// with it. SpendTime advances a phase and asks for a redraw, and DrawSelf turns that phase, or the
// rectangle from FilledRect, into pixels.
LProgressBar::LProgressBar(const SPaneInfo& pane, const SControlInfo& control, bool indeterminate)
    : LControl(pane, control) {
  SetIndeterminate(indeterminate);
}

LProgressBar::LProgressBar(LStream* stream) : LControl(stream) { SetIndeterminate(stream->ReadBool()); }

void LProgressBar::SetIndeterminate(bool on) {
  // Both the flag and the repeating state must already agree with the request; if only one does,
  // the bar is set up again.
  if (on == mIndeterminate && (on == IsRepeating())) return;
  mIndeterminate = on;
  if (on) {
    mLastStep = TickCount();
    StartRepeating();
  } else {
    StopRepeating();
  }
  Refresh();
}

Rect LProgressBar::FilledRect() const {
  Rect r = LocalFrame();
  InsetRect(&r, 1, 1);
  int64_t range = int64_t(mMaxValue) - mMinValue;
  if (range <= 0 || mIndeterminate) return Rect{};
  // The product is taken in 64 bits so it cannot overflow, and the division rounds down: 98 pixels
  // at 50 of 0 to 200 give 24.
  int w = int(int64_t(RectWidth(r)) * (int64_t(mValue) - mMinValue) / range);
  return w > 0 ? MakeRect(r.left, r.top, r.left + w, r.bottom) : Rect{};
}

void LProgressBar::SpendTime(const EventRecord&) {
  if (!mIndeterminate || !IsVisible()) return;
  uint32_t now = TickCount();
  // Unsigned subtraction keeps the elapsed time right when the tick count wraps past zero.
  if (now - mLastStep < kStripeTicks) return;
  mLastStep = now;
  mPhase = (mPhase + 1) % 8;
  Refresh();
}

void LProgressBar::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRect(r);
  Rect inner = r;
  InsetRect(&inner, 1, 1);
  RGBForeColor(look::kTrack);
  PaintRect(inner);
  if (mIndeterminate) {
    // Diagonal stripes 8 pixels apart, moved one pixel each step.
    RGBForeColor(dim ? look::kDisabled : look::kSelection);
    // Each row shifts a stripe one pixel right, so the first starts more than a bar height to the
    // left to reach the bottom-left corner. The phase runs 0 to 7 and stripes repeat every 8, so
    // the wrap does not show.
    for (int x = inner.left - RectHeight(inner) - 8 + int(mPhase); x < inner.right; x += 8) {
      for (int y = inner.top; y < inner.bottom; ++y) {
        int px = x + (y - inner.top);
        // A piece that would cross either side is left out whole, which keeps the frame unpainted.
        if (px >= inner.left && px + 3 <= inner.right) PaintRect(MakeRect(px, y, px + 3, y + 1));
      }
    }
  } else {
    Rect fill = FilledRect();
    if (!EmptyRect(fill)) {
      RGBForeColor(dim ? look::kDisabled : look::kSelection);
      PaintRect(fill);
    }
  }
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
