// Progress bars and up-downs: ranges, positions, steps, the guarded value.
#include "forms/progress.h"

#include <algorithm>

#include "forms/form.h"

namespace zolt {

namespace {

// Joins two platform value controls to the component side, which reaches the control through
// mMacObject. Range and value stay in the platform control, and the properties and steps pass
// through its setters. For the up-down, arrow tracking computes the next value, reports the click
// and then calls SetValue, where OnChanging can still refuse it.
SPaneInfo pane_of(int16_t width, int16_t height) {
  SPaneInfo p;
  p.width = width;
  p.height = height;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

SControlInfo range_0_100() {
  SControlInfo c;
  c.minValue = 0;
  c.maxValue = 100;
  c.valueMessage = msg_ProgressValue;
  return c;
}

// A sum kept inside the 32-bit range.
int32_t add(int32_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

}  // namespace

// Progress bar.

TProgressBar::TProgressBar(TComponent* owner) : LProgressBar(pane_of(150, 16), range_0_100()), TWinControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
}

// Bases are built in declaration order, so the bar's data leaves the stream before the Name is
// read.
TProgressBar::TProgressBar(LStream* stream) : LProgressBar(stream), TWinControl(stream, this) {
  mMacObject = static_cast<LPane*>(this);
}

int TProgressBar::SetProperty_Max(int v) {
  SetMaxValue(v);
  return v;
}

int TProgressBar::SetProperty_Min(int v) {
  SetMinValue(v);
  return v;
}

int TProgressBar::SetProperty_Position(int v) {
  SetValue(v);
  return v;
}

// The sum saturates at the 32-bit limits instead of overflowing, and SetValue then clamps it to
// the range.
void TProgressBar::StepIt() { SetValue(add(GetValue(), Step)); }

void TProgressBar::StepBy(int n) { SetValue(add(GetValue(), n)); }

void TProgressBar::Draw(RgnHandle region) {
  LProgressBar::Draw(region);
  EvtPaint();
}

bool TProgressBar::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LProgressBar::TrackHotSpot(hotSpot, local, modifiers);
  // The form is told only after the base tracking has returned, as the result is known only then.
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(inside);
  return inside;
}

// Up-down.

TUpDown::TUpDown(TComponent* owner) : LLittleArrows(pane_of(13, 23), range_0_100()), TWinControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
}

TUpDown::TUpDown(LStream* stream) : LLittleArrows(stream), TWinControl(stream, this) {
  mMacObject = static_cast<LPane*>(this);
}

int TUpDown::SetProperty_Max(int v) {
  SetMaxValue(v);
  return v;
}

int TUpDown::SetProperty_Min(int v) {
  SetMinValue(v);
  return v;
}

int TUpDown::SetProperty_Position(int v) {
  SetValue(v);
  return v;
}

void TUpDown::SetValue(int32_t value) {
  if (OnChanging) {
    bool allow = true;
    OnChanging(static_cast<TComponent*>(this), allow);
    if (!allow) return;
  }
  // The qualified call reaches the base setter; an unqualified one would recurse.
  LLittleArrows::SetValue(value);
}

void TUpDown::SetMinValue(int32_t v) {
  mMinValue = v;
  // The new bound is stored first, so the base setter clamps against it. Calling the base directly
  // also keeps OnChanging from vetoing the correction and leaving the value outside the range.
  if (mValue < v) LLittleArrows::SetValue(v);
  Refresh();
}

void TUpDown::SetMaxValue(int32_t v) {
  mMaxValue = v;
  if (mValue > v) LLittleArrows::SetValue(v);
  Refresh();
}

void TUpDown::DoTrackAction(int16_t part, int32_t) {
  const int32_t now = GetValue();
  int32_t next = now;
  int button = 0;
  if (part == kControlUpButtonPart) {
    next = add(now, Increment);
    // With a range of 0 to 100 and an increment of 1, stepping up from 100 gives 101, which wraps
    // to 0.
    if (Wrap && next > GetMaxValue()) next = GetMinValue();
    button = btNext;
  } else if (part == kControlDownButtonPart) {
    // Widening before negating keeps an increment of INT32_MIN from overflowing.
    next = add(now, -int64_t(Increment));
    if (Wrap && next < GetMinValue()) next = GetMaxValue();
    button = btPrev;
  } else {
    return;
  }
  // An unchanged value, as with an increment of 0, raises neither event.
  if (next == now) return;
  // The handler runs before the change, so reading Position there still gives the old value.
  if (OnArrowClick) OnArrowClick(static_cast<TComponent*>(this), button);
  SetValue(next);
}

void TUpDown::Draw(RgnHandle region) {
  LLittleArrows::Draw(region);
  EvtPaint();
}

bool TUpDown::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LLittleArrows::TrackHotSpot(hotSpot, local, modifiers);
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(inside);
  return inside;
}

}  // namespace zolt
