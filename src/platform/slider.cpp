// The slider: thumb geometry, dragging, drawing.
#include "platform/slider.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/stream.h"
#include "platform/window.h"

namespace zolt {

// Turns a value into a thumb position and a mouse position back into a value, and tracks presses
// with that pair. thumb_at and ValueAt are inverses over travel(), so a change to one needs the
// same change in the other. A thumb press runs the mouse loop in TrackHotSpot; a page press goes
// to LControl's tracking, with HotSpotAction doing the steps. With live feedback each move sets
// the value, otherwise it goes to mDragValue, which ThumbRect shows until the release.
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

Rect LSlider::ThumbRect() const { return thumb_at(mDragging ? mDragValue : mValue); }

Rect LSlider::thumb_at(int64_t value) const {
  Rect r = LocalFrame();
  int64_t range = int64_t(mMaxValue) - mMinValue;
  // 64 bits keep the product from overflowing; an empty range rests the thumb at the start. With a
  // travel of 100 and values 0 to 4, value 1 lies at 25.
  int at = range > 0 ? int(int64_t(travel()) * (value - mMinValue) / range) : 0;
  int thick = IsVertical() ? RectWidth(r) : RectHeight(r);
  // Tick marks get the remaining third of the thickness.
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
  // Half a thumb is taken off because the point means the thumb's centre, while travel counts from
  // its leading edge.
  int at = (IsVertical() ? local.v - r.top : local.h - r.left) - kThumbLength / 2;
  at = std::clamp(at, 0, span);
  // Adding span / 2 rounds to the nearest value: span 100, range 4, at 40 gives (160 + 50) / 100 =
  // 2.
  return int32_t(mMinValue + (int64_t(at) * range + span / 2) / span);
}

int16_t LSlider::FindHotSpot(Point local) const {
  Rect r = LocalFrame();
  if (!PtInRect(local, r)) return 0;
  if (mLiveFeedback) return kThumb;
  Rect t = ThumbRect();
  if (PtInRect(local, t)) return kThumb;
  int along = IsVertical() ? local.v : local.h;
  return along < (IsVertical() ? t.top : t.left) ? kPageUp : kPageDown;
}

void LSlider::HotSpotAction(int16_t hotSpot, bool inside, bool wasInside) {
  LControl::HotSpotAction(hotSpot, inside, wasInside);
  if (!inside || hotSpot == kThumb) return;
  const uint32_t now = TickCount();
  // Entering the area steps at once, also on coming back in; a step at tick 100 allows the next at
  // 120, then 123.
  if (wasInside && now < mNextRepeat) return;
  mNextRepeat = now + (wasInside ? kRepeatTicks : kRepeatDelay);
  DoTrackAction(hotSpot == kPageUp ? kControlPageUpPart : kControlPageDownPart, mValue);
}

void LSlider::DoTrackAction(int16_t part, int32_t value) {
  // Widened to 64 bits so that a step at the end of the int32 range stays there instead of
  // overflowing.
  if (part == kControlPageUpPart) SetValue(int32_t(std::max<int64_t>(int64_t(value) - 1, INT32_MIN)));
  if (part == kControlPageDownPart) SetValue(int32_t(std::min<int64_t>(int64_t(value) + 1, INT32_MAX)));
}

bool LSlider::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  if (hotSpot != kThumb) {
    bool inside = LControl::TrackHotSpot(hotSpot, local, modifiers);
    DoneTracking(hotSpot == kPageUp ? kControlPageUpPart : kControlPageDownPart, inside);
    return inside;
  }
  Host* host = CurrentHost();
  auto to_local = [this](Point m) {
    GlobalToPortPoint(m);
    PortToLocalPoint(m);
    return m;
  };
  // With live feedback the value follows the mouse; without, only the
  // thumb does, grabbed where it was pressed.
  const Rect start = ThumbRect();
  // Distance of the press from the thumb's centre; move takes it off so the thumb does not jump.
  // Pressed 3 pixels in, grab is 3 - 5 = -2.
  const int grab = mLiveFeedback ? 0 : (IsVertical() ? local.v - start.top : local.h - start.left) - kThumbLength / 2;
  auto move = [&](Point m) {
    if (IsVertical()) {
      m.v = int16_t(m.v - grab);
    } else {
      m.h = int16_t(m.h - grab);
    }
    if (mLiveFeedback) {
      SetValue(ValueAt(m));
    } else {
      mDragValue = ValueAt(m);
    }
  };
  mHilited = 1;
  mDragging = !mLiveFeedback;
  // Must be set before DrawNow, since ThumbRect reads it while mDragging is true.
  mDragValue = mValue;
  if (mLiveFeedback) move(local);
  DrawNow();
  while (host && host->StillDown()) {
    move(to_local(host->GetMouse()));
    DrawNow();
    host->TrackingPause();
  }
  Point up;
  bool inside = true;
  if (host && host->TakeMouseUp(&up)) {
    up = to_local(up);
    inside = PtInRect(up, LocalFrame());
    // Without live feedback a release outside leaves mValue as it was.
    if (mLiveFeedback || inside) move(up);
  }
  const bool was_dragging = mDragging;
  // Cleared before SetValue, so that drawing from here on takes the thumb from mValue.
  mDragging = false;
  mHilited = 0;
  if (was_dragging && inside) SetValue(mDragValue);
  DrawNow();
  DoneTracking(kControlIndicatorPart, inside);
  return mLiveFeedback || inside;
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
  // The spacing divides by mTickMarks - 1, so it takes two marks. Each lies where the thumb's
  // centre can come: five marks over a travel of 100 fall at 5, 30, 55, 80 and 105.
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
