// Scroll bars and track bars: ranges, page sizes, arrow and page steps and
// the change event at each step and at the end of a thumb drag.
#include "forms/scroll_bar.h"

#include <algorithm>

#include "forms/form.h"

namespace zolt {

namespace {

SPaneInfo pane_of(int16_t width, int16_t height) {
  SPaneInfo p;
  p.width = width;
  p.height = height;
  p.visible = true;
  p.enabled = true;
  // Bound to the left and top but not to the right or bottom, so the control keeps its size when
  // its superview grows.
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

SControlInfo range_of(int32_t max, MessageT message) {
  SControlInfo c;
  c.maxValue = max;
  c.valueMessage = message;
  return c;
}

// 1 when the frame is narrower than it is tall.
int32_t upright(const LPane& p) {
  SDimension16 size;
  p.GetFrameSize(size);
  // A square frame gives 0, horizontal.
  return size.width < size.height ? 1 : 0;
}

// The sum is made in 64 bits and then clamped: INT32_MAX plus 1 stays INT32_MAX instead of
// overflowing.
int32_t add(int32_t a, int64_t b) { return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX)); }

// Tracking in a form swallows the mouse up: the form is asked for one.
void fake_mouse_up(TComponent* c, bool inside) {
  // A control that has no form skips the request.
  if (TForm* form = c->GetClickForm()) form->NeedFakeMouseUpEvent(inside);
}

}  // namespace

// Scroll bar.

TScrollBar::TScrollBar(TComponent* owner)
    : LScrollBar(pane_of(150, 16), range_of(100, msg_ScrollBarValue)), TWinControl(this, owner) {
  // The class has several bases, so the cast selects the LPane part, whose address can differ from
  // that of this.
  mMacObject = static_cast<LPane*>(this);
  // The bar reports its parts; the steps are the control's own.
  SetReporting(true, false);
}

TScrollBar::TScrollBar(LStream* stream) : LScrollBar(stream), TWinControl(stream, this) {
  mMacObject = static_cast<LPane*>(this);
  SetReporting(true, false);
  Kind = upright(*this);
}

int TScrollBar::SetProperty_Max(int v) {
  SetMaxValue(v);
  return v;
}

int TScrollBar::SetProperty_Min(int v) {
  SetMinValue(v);
  return v;
}

int TScrollBar::SetProperty_PageSize(int v) {
  // The size is remembered here because the getter answers from this field and not from the
  // platform control.
  if (v != mStoredPageSize) {
    mStoredPageSize = v;
    SetScrollViewSize(v);
  }
  return v;
}

int TScrollBar::SetProperty_Position(int v) {
  SetValue(v);
  return v;
}

void TScrollBar::SetParams(int position, int min, int max) {
  // The range goes in before the value, which is clamped to it: position 150 with a new maximum of
  // 200 would stop at an old maximum of 100.
  SetMinValue(min);
  SetMaxValue(max);
  SetValue(position);
}

void TScrollBar::changed() {
  if (OnChange) OnChange(static_cast<TComponent*>(this));
}

void TScrollBar::Draw(RgnHandle region) {
  // The paint event comes after the bar's own drawing, so a handler draws on top of it.
  LScrollBar::Draw(region);
  EvtPaint();
}

void TScrollBar::DoTrackAction(int16_t part, int32_t value) {
  LScrollBar::DoTrackAction(part, value);
  const int32_t v = GetValue();
  int32_t next = v;
  switch (part) {
    // Widened before the sign change, since negating INT32_MIN in 32 bits would overflow.
    case kControlUpButtonPart: next = add(v, -int64_t(SmallChange)); break;
    case kControlDownButtonPart: next = add(v, SmallChange); break;
    // Page steps use LargeChange; PageSize affects the thumb's size and not the step.
    case kControlPageUpPart: next = add(v, -int64_t(LargeChange)); break;
    case kControlPageDownPart: next = add(v, LargeChange); break;
    default: break;
  }
  // Compared before the range clamps it: a step at an end still reports.
  if (next == v) return;
  // At 100 in 0..100 a step of 1 gives next = 101: the value stays 100, yet the event is raised. A
  // step of 0 returned above.
  SetValue(next);
  changed();
}

void TScrollBar::DoneTracking(int16_t part, bool goodTrack) {
  LScrollBar::DoneTracking(part, goodTrack);
  // The thumb's part code lies above 128. Arrow and page parts have lower codes and reported in
  // DoTrackAction, so they are not reported twice.
  if (goodTrack && part > 128) changed();
}

bool TScrollBar::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LScrollBar::TrackHotSpot(hotSpot, local, modifiers);
  // Runs once the base class has finished tracking, when it is known whether the mouse ended
  // inside.
  fake_mouse_up(this, inside);
  return inside;
}

// Track bar.

TTrackBar::TTrackBar(TComponent* owner)
    : LSlider(pane_of(150, 30), range_of(10, msg_TrackBarValue), 11), TWinControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
  // Without live feedback the value changes at the thumb's release, where DoneTracking reports it.
  SetLiveFeedback(false);
}

TTrackBar::TTrackBar(LStream* stream) : LSlider(stream), TWinControl(stream, this) {
  mMacObject = static_cast<LPane*>(this);
  SetLiveFeedback(false);
  Orientation = upright(*this);
}

int TTrackBar::SetProperty_Max(int v) {
  SetMaxValue(v);
  return v;
}

int TTrackBar::SetProperty_Min(int v) {
  SetMinValue(v);
  return v;
}

int TTrackBar::SetProperty_Position(int v) {
  SetValue(v);
  return v;
}

void TTrackBar::changed() {
  if (OnChange) OnChange(static_cast<TComponent*>(this));
}

void TTrackBar::Draw(RgnHandle region) {
  LSlider::Draw(region);
  EvtPaint();
}

void TTrackBar::DoTrackAction(int16_t part, int32_t value) {
  // Taken before SetValue, as the test below needs the old value.
  const int32_t before = GetValue();
  int32_t next = value;
  // Page steps start from the value passed in; for other parts that value is set as it is.
  if (part == kControlPageUpPart) next = add(value, -int64_t(mStoredPageSize));
  if (part == kControlPageDownPart) next = add(value, mStoredPageSize);
  SetValue(next);
  // Compared after clamping, unlike the scroll bar: with page size 2 in 0..10, a step from 9 ends
  // at 10 and reports, one from 10 stays and does not.
  if (GetValue() != before) changed();
}

void TTrackBar::DoneTracking(int16_t part, bool goodTrack) {
  LSlider::DoneTracking(part, goodTrack);
  // Raised for a thumb released inside even if the value is the same as before.
  if (goodTrack && part > 128) changed();
}

bool TTrackBar::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LSlider::TrackHotSpot(hotSpot, local, modifiers);
  fake_mouse_up(this, inside);
  return inside;
}

}  // namespace zolt
