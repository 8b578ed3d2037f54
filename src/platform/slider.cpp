// The slider: thumb geometry, dragging, drawing.
#include "platform/slider.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/stream.h"
#include "platform/window.h"

namespace zolt {

LSlider::LSlider(const SPaneInfo& pane, const SControlInfo& control, int16_t tickMarks)
    : LControl(pane, control), mTickMarks(std::max<int16_t>(tickMarks, 0)) {}

LSlider::LSlider(LStream* stream) : LControl(stream) { mTickMarks = std::max<int16_t>(stream->ReadInt16(), 0); }

void LSlider::SetTickMarks(int16_t n) {
  mTickMarks = std::max<int16_t>(n, 0);
  Refresh();
}

int LSlider::travel() const {
  Rect r = LocalFrame();
  return std::max(0, (IsVertical() ? RectHeight(r) : RectWidth(r)) - kThumbLength);
}

Rect LSlider::ThumbRect() const {
  Rect r = LocalFrame();
  int64_t range = int64_t(mMaxValue) - mMinValue;
  int at = range > 0 ? int(int64_t(travel()) * (int64_t(mValue) - mMinValue) / range) : 0;
  int thick = IsVertical() ? RectWidth(r) : RectHeight(r);
  int across = mTickMarks > 0 ? thick * 2 / 3 : thick;
  if (IsVertical()) return MakeRect(r.left, r.top + at, r.left + across, r.top + at + kThumbLength);
  return MakeRect(r.left + at, r.top, r.left + at + kThumbLength, r.top + across);
}

Rect LSlider::GrooveRect() const {
  Rect r = LocalFrame();
  Rect t = ThumbRect();
  int half = kThumbLength / 2;
  if (IsVertical()) {
    int mid = (t.left + t.right) / 2;
    return MakeRect(mid - 2, r.top + half, mid + 2, r.bottom - half);
  }
  int mid = (t.top + t.bottom) / 2;
  return MakeRect(r.left + half, mid - 2, r.right - half, mid + 2);
}

int32_t LSlider::ValueAt(Point local) const {
  Rect r = LocalFrame();
  int64_t range = int64_t(mMaxValue) - mMinValue;
  int span = travel();
  if (range <= 0 || span <= 0) return mMinValue;
  int at = (IsVertical() ? local.v - r.top : local.h - r.left) - kThumbLength / 2;
  at = std::clamp(at, 0, span);
  return int32_t(mMinValue + (int64_t(at) * range + span / 2) / span);
}

bool LSlider::TrackHotSpot(int16_t, Point local, int16_t) {
  Host* host = CurrentHost();
  mHilited = 1;
  SetValue(ValueAt(local));
  DrawNow();
  while (host && host->StillDown()) {
    Point m = host->GetMouse();
    GlobalToPortPoint(m);
    PortToLocalPoint(m);
    SetValue(ValueAt(m));
    DrawNow();
    host->TrackingPause();
  }
  Point up;
  if (host && host->TakeMouseUp(&up)) {
    GlobalToPortPoint(up);
    PortToLocalPoint(up);
    SetValue(ValueAt(up));
  }
  mHilited = 0;
  DrawNow();
  return true;
}

void LSlider::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  EraseRect(r);
  Rect g = GrooveRect();
  RGBForeColor(look::kTrack);
  PaintRect(g);
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRect(g);
  if (mTickMarks > 1) {
    Rect t = ThumbRect();
    int half = kThumbLength / 2;
    for (int i = 0; i < mTickMarks; ++i) {
      int at = half + travel() * i / (mTickMarks - 1);
      if (IsVertical()) {
        MoveTo(t.right + 2, r.top + at);
        LineTo(r.right - 1, r.top + at);
      } else {
        MoveTo(r.left + at, t.bottom + 2);
        LineTo(r.left + at, r.bottom - 1);
      }
    }
  }
  Rect t = ThumbRect();
  RGBForeColor(mHilited ? look::kPressed : look::kFace);
  PaintRect(t);
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRect(t);
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
