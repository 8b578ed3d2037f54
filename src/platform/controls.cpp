// The basic controls: values, hot-spot tracking and their plain look.
#include "platform/controls.h"

#include <algorithm>

#include "platform/bevel_button.h"
#include "platform/progress_bar.h"
#include "platform/slider.h"

#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/host_dialogs.h"
#include "platform/reanimator.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "platform/text_drawing.h"
#include "platform/views.h"
#include "platform/window.h"

namespace zolt {

namespace {

// Draws the basic controls and tracks the mouse in them. A click goes through FindHotSpot, where 0
// means a miss, then through TrackHotSpot, which holds on until the button is released, and on to
// HotSpotResult if the tracking succeeded. SetValue clamps, redraws and broadcasts, so listeners
// hear of a change by click and by program alike. While the mouse is down, mHilited names the
// pressed part, and the drawing code reads it. Tabs follow the same path with their own copies of
// these steps, being views and not controls.
SControlInfo read_control(LStream* s) {
  SControlInfo c;
  c.value = s->ReadInt32();
  c.minValue = s->ReadInt32();
  c.maxValue = s->ReadInt32();
  c.valueMessage = s->ReadInt32();
  c.title = s->ReadPString();
  return c;
}

std::vector<std::string> read_strings(LStream* s) {
  // The count is signed: zero or a negative number gives an empty list and reads no strings.
  int16_t n = s->ReadInt16();
  std::vector<std::string> v;
  for (int16_t i = 0; i < n; ++i) v.push_back(s->ReadPString());
  return v;
}

Point local_mouse(const LPane& p) {
  // Without a host the mouse is taken to be at global 0, 0. The two conversions must run in this
  // order, from global to port and from port to local.
  Host* host = CurrentHost();
  Point m = host ? host->GetMouse() : Point{};
  p.GlobalToPortPoint(m);
  p.PortToLocalPoint(m);
  return m;
}

void triangle(const Rect& r, bool up_or_left, bool vertical) {
  // The shape is 8 wide and 4 high about the centre. Pointing up at 10, 10, its base runs from 6,
  // 12 to 14, 12 and its tip is at 10, 8.
  int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  PolyHandle p = OpenPoly();
  if (vertical) {
    MoveTo(cx - 4, cy + (up_or_left ? 2 : -2));
    LineTo(cx + 4, cy + (up_or_left ? 2 : -2));
    LineTo(cx, cy + (up_or_left ? -2 : 2));
    LineTo(cx - 4, cy + (up_or_left ? 2 : -2));
  } else {
    MoveTo(cx + (up_or_left ? 2 : -2), cy - 4);
    LineTo(cx + (up_or_left ? 2 : -2), cy + 4);
    LineTo(cx + (up_or_left ? -2 : 2), cy);
    LineTo(cx + (up_or_left ? 2 : -2), cy - 4);
  }
  ClosePoly();
  PaintPoly(p);
  KillPoly(p);
}

}  // namespace

LControl::LControl(const SPaneInfo& pane, const SControlInfo& c, int16_t textTraits)
    : LPane(pane),
      LControlText(textTraits),
      mValue(c.value),
      mMinValue(c.minValue),
      mMaxValue(c.maxValue),
      mValueMessage(c.valueMessage),
      mTitle(c.title) {}

// The pane's part of the stream comes first, then the control's fields. They are stored directly,
// so nothing is clamped or broadcast during construction.
LControl::LControl(LStream* stream) : LPane(stream) {
  SControlInfo c = read_control(stream);
  mValue = c.value;
  mMinValue = c.minValue;
  mMaxValue = c.maxValue;
  mValueMessage = c.valueMessage;
  mTitle = c.title;
}

void LControl::SetValue(int32_t value) {
  // The upper bound is raised to the minimum because std::clamp needs bounds in order. With a
  // minimum of 5 and a maximum of 0, every value becomes 5.
  value = std::clamp(value, mMinValue, std::max(mMinValue, mMaxValue));
  // Setting the same value again is silent, which also ends the loop when two controls set each
  // other from their messages.
  if (value == mValue) return;
  mValue = value;
  Refresh();
  BroadcastValueMessage();
}

void LControl::SetMinValue(int32_t v) {
  // Stored before SetValue runs, since its clamp reads the new bound. With a value of 3, raising
  // the minimum to 5 moves the value to 5 and broadcasts it.
  mMinValue = v;
  if (mValue < v) SetValue(v);
  Refresh();
}

void LControl::SetMaxValue(int32_t v) {
  mMaxValue = v;
  if (mValue > v) SetValue(v);
  Refresh();
}

void LControl::SetDescriptor(std::string_view title) {
  mTitle = std::string(title);
  Refresh();
}

void LControl::BroadcastValueMessage() {
  if (mValueMessage == msg_Nothing) return;
  // Listeners get a pointer to a local copy: it is good only during the broadcast, and writing
  // through it does not change the control.
  int32_t v = mValue;
  BroadcastMessage(mValueMessage, &v);
}

Rect LControl::LocalFrame() const {
  Rect r;
  CalcLocalFrameRect(r);
  return r;
}

int16_t LControl::FindHotSpot(Point local) const { return PtInRect(local, LocalFrame()) ? 1 : 0; }

// Draws at once and flushes the window, because a tracking loop does not return to its caller
// until the button is up.
void LControl::DrawNow() {
  if (!IsVisible()) return;
  Draw(nullptr);
  if (LWindow* w = GetWindow()) w->GetMacWindow()->Flush();
}

bool LControl::TrackHotSpot(int16_t hotSpot, Point, int16_t) {
  Host* host = CurrentHost();
  bool inside = true;
  // The wasInside argument is false on this first call, which tells a repeating control to act at
  // once.
  HotSpotAction(hotSpot, true, false);
  DrawNow();
  while (host && host->StillDown()) {
    bool now = PointInHotSpot(local_mouse(*this), hotSpot);
    // Called on each pass even when nothing changed, because scroll bars and little arrows time
    // their repeats here. Drawing is done only when the mouse crosses the edge.
    HotSpotAction(hotSpot, now, inside);
    if (now != inside) DrawNow();
    inside = now;
    host->TrackingPause();
  }
  Point up;
  // The place of the release decides, not the last position sampled, since the mouse may have
  // moved between the two.
  if (host && host->TakeMouseUp(&up)) {
    GlobalToPortPoint(up);
    PortToLocalPoint(up);
    inside = PointInHotSpot(up, hotSpot);
  }
  // Clears the highlight before the caller runs HotSpotResult, so a listener does not find the
  // control still pressed.
  HotSpotAction(hotSpot, false, true);
  DrawNow();
  return inside;
}

void LControl::HotSpotAction(int16_t hotSpot, bool inside, bool) { mHilited = inside ? hotSpot : 0; }

void LControl::HotSpotResult(int16_t) { BroadcastValueMessage(); }

// Makes a click without a mouse: neither hit testing nor the enabled state is looked at, and the
// result always follows.
void LControl::SimulateHotSpotClick(int16_t hotSpot) {
  HotSpotAction(hotSpot, true, false);
  DrawNow();
  HotSpotAction(hotSpot, false, true);
  DrawNow();
  HotSpotResult(hotSpot);
}

void LControl::ClickSelf(const SMouseDownEvent& e) {
  int16_t hs = FindHotSpot(e.whereLocal);
  if (hs > 0 && TrackHotSpot(hs, e.whereLocal, int16_t(e.macEvent.modifiers))) HotSpotResult(hs);
}

void UseControlFont() {
  TextFont(systemFont);
  TextSize(look::kTextSize);
  TextFace(normal);
  TextMode(srcOr);
}

// Within controls this member hides the free function of the same name: titles use the control's
// own style, not the fixed system font.
void LControl::UseControlFont() const { UseTextStyle(); }

void LControl::DrawTitle(const Rect& r, int16_t just, bool dim, const RGBColor* colour) const {
  UseControlFont();
  FontInfo fi;
  GetFontInfo(&fi);
  int w = TextWidth(mTitle);
  int x = r.left;
  if (just == 1) x = r.left + (RectWidth(r) - w) / 2;
  if (just == -1) x = r.right - w;
  // Centres ascent plus descent in the height. With a height of 20, ascent 12 and descent 3, the
  // baseline is 14 down, leaving 2 pixels above the text and 3 below.
  int base = r.top + (RectHeight(r) + fi.ascent - fi.descent) / 2;
  // A colour passed in wins even over the dimmed look; callers that pass one must choose the
  // disabled colour themselves.
  RGBForeColor(colour ? *colour : dim ? look::kDisabled : GetTextColour());
  MoveTo(x, base);
  DrawText(mTitle);
  RGBForeColor(kBlackColor);
}

// Push button.

void LPushButton::SetDefaultButton(bool b) {
  mDefault = b;
  Refresh();
}

void LPushButton::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  bool pressed = mHilited != 0;
  if (mDefault) {
    PenSize(2, 2);
    RGBForeColor(dim ? look::kDisabled : kBlackColor);
    FrameRoundRect(r, 10, 10);
    PenNormal();
    // The ring is 2 pixels thick, so an inset of 3 leaves a one-pixel gap between it and the
    // button.
    InsetRect(&r, 3, 3);
  }
  RGBForeColor(pressed ? look::kPressed : look::kFace);
  PaintRoundRect(r, 8, 8);
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRoundRect(r, 8, 8);
  DrawTitle(r, 1, dim, pressed ? &kWhiteColor : nullptr);
}

// The parameter is the button itself, not a pointer to a value as in BroadcastValueMessage.
void LPushButton::HotSpotResult(int16_t) { BroadcastMessage(mValueMessage, this); }

// Check box and radio button.

LMarkControl::LMarkControl(const SPaneInfo& pane, const SControlInfo& control) : LControl(pane, control) {
  // With a maximum of 0, SetValue(1) would be clamped back to 0 and the mark could never be turned
  // on.
  mMaxValue = std::max(mMaxValue, 1);
}
LMarkControl::LMarkControl(LStream* stream) : LControl(stream) { mMaxValue = std::max(mMaxValue, 1); }

void LMarkControl::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  int top = r.top + (RectHeight(r) - 12) / 2;
  Rect box = MakeRect(r.left, top, r.left + 12, top + 12);
  RGBForeColor(mHilited ? look::kFace : kWhiteColor);
  if (RoundMark()) {
    PaintOval(box);
  } else {
    PaintRect(box);
  }
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  if (RoundMark()) {
    FrameOval(box);
  } else {
    FrameRect(box);
  }
  DrawMark(box);
  DrawTitle(MakeRect(r.left + 17, r.top, r.right, r.bottom), 0, dim);
}

void LCheckBox::DrawMark(const Rect& box) {
  if (mValue == 1) {
    MoveTo(box.left + 2, box.top + 2);
    LineTo(box.right - 3, box.bottom - 3);
    MoveTo(box.right - 3, box.top + 2);
    LineTo(box.left + 2, box.bottom - 3);
  } else if (mValue > 1) {
    // Values above 1 show a dash. A click cannot produce one, as HotSpotResult sets only 0 or 1.
    PaintRect(MakeRect(box.left + 3, box.top + 5, box.right - 3, box.top + 7));
  }
}

// Any nonzero value goes to 0, so a box at 2 needs two clicks to reach 1.
void LCheckBox::HotSpotResult(int16_t) { SetValue(mValue == 0 ? 1 : 0); }

void LRadioButton::DrawMark(const Rect& box) {
  if (mValue == 0) return;
  Rect dot = box;
  InsetRect(&dot, 3, 3);
  PaintOval(dot);
}

void LRadioButton::SetValue(int32_t value) {
  int32_t before = mValue;
  LControl::SetValue(value);
  // Compares the value after clamping, and speaks only on a change from off to on. Turning a
  // button off sends no msg_ControlClicked, so a group can clear the old button without being
  // called back for it.
  if (before == 0 && mValue != 0) BroadcastMessage(msg_ControlClicked, this);
}

void LRadioButton::HotSpotResult(int16_t) {
  // A click on a button that is already on leaves it on; it goes off when the group turns on
  // another.
  if (mValue == 0) SetValue(1);
}

void LRadioGroup::AddRadio(LRadioButton* r) {
  if (!r->JoinsRadioGroup()) return;
  if (std::find(mRadios.begin(), mRadios.end(), r) != mRadios.end()) return;
  mRadios.push_back(r);
  r->AddListener(this);
  if (!mCurrent) {
    // Set before SetValue, whose message comes straight back to ListenToMessage: there the button
    // is already current and nothing more happens. The first radio to join is thus turned on.
    mCurrent = r;
    r->SetValue(1);
  } else if (r->GetValue() != 0) {
    LRadioButton* before = mCurrent;
    // A later button that arrives already on takes over, and the former one is turned off.
    mCurrent = r;
    before->SetValue(0);
  }
}

void LRadioGroup::RemoveRadio(LRadioButton* r) {
  std::erase(mRadios, r);
  r->RemoveListener(this);
  // No other button is chosen in its place; the group has no current one until a button is turned
  // on or added.
  if (mCurrent == r) mCurrent = nullptr;
}

void LRadioGroup::ListenToMessage(MessageT message, void* param) {
  if (message == msg_BroadcasterDied) {
    auto* dead = static_cast<LBroadcaster*>(param);
    // Compared as LBroadcaster pointers, the type the message carries, since a base part may lie
    // at another address than the whole object. The dying object is not called.
    std::erase_if(mRadios, [dead](LRadioButton* r) { return static_cast<LBroadcaster*>(r) == dead; });
    if (mCurrent && static_cast<LBroadcaster*>(mCurrent) == dead) mCurrent = nullptr;
    return;
  }
  if (message != msg_ControlClicked) return;
  // The sender must pass an LRadioButton pointer, as LRadioButton::SetValue does, because the void
  // pointer carries no type to check.
  auto* on = static_cast<LRadioButton*>(param);
  if (std::find(mRadios.begin(), mRadios.end(), on) == mRadios.end()) return;
  LRadioButton* before = mCurrent;
  mCurrent = on;
  if (before && before != on) before->SetValue(0);
}

// Static text.

LStaticText::LStaticText(const SPaneInfo& pane, std::string text, int16_t just, int16_t textTraits)
    : LPane(pane), LControlText(textTraits), mText(std::move(text)), mJust(just) {}

LStaticText::LStaticText(LStream* stream) : LPane(stream) {
  mText = stream->ReadPString();
  mJust = stream->ReadInt16();
}

void LStaticText::SetDescriptor(std::string_view text) {
  mText = std::string(text);
  Refresh();
}

void LStaticText::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  UseTextStyle();
  RGBForeColor(IsEnabled() && IsActive() ? GetTextColour() : look::kDisabled);
  // The text's own justification wins when it is not 0; otherwise the text style's is used.
  UTextDrawing::DrawWithJustification(mText, r, mJust != 0 ? mJust : GetTextJustification(), true);
  RGBForeColor(kBlackColor);
}

// Scroll bar.

LScrollBar::LScrollBar(const SPaneInfo& pane, const SControlInfo& control, int32_t pageSize)
    : LControl(pane, control), mPageSize(pageSize) {}

LScrollBar::LScrollBar(LStream* stream) : LControl(stream) { mPageSize = stream->ReadInt32(); }

void LScrollBar::SetPageSize(int32_t page) {
  if (page == mPageSize) return;
  mPageSize = page;
  Refresh();
}

Rect LScrollBar::PartRect(int16_t part) const {
  Rect r = LocalFrame();
  bool v = IsVertical();
  int len = v ? RectHeight(r) : RectWidth(r);
  int thick = v ? RectWidth(r) : RectHeight(r);
  // Half the length at most, so that the two arrows never overlap in a short bar.
  int arrow = std::min(thick, len / 2);
  int track0 = arrow, track1 = len - arrow;
  int span = track1 - track0;
  int thumb = std::min(thick, span);
  // In 64 bits, because the distance between two 32-bit bounds may not fit in 32.
  int64_t range = int64_t(mMaxValue) - mMinValue;
  bool has_thumb = range > 0 && IsEnabled() && span > thumb;
  int64_t shown = mDragging ? mDragValue : mValue;
  // Vertical bar 16 wide and 100 long, range 0 to 100, value 50: the track runs from 16 to 84, the
  // thumb is 16, and it starts at 16 + 52 * 50 / 100 = 42.
  int pos = has_thumb ? track0 + int(int64_t(span - thumb) * (shown - mMinValue) / range) : track0;
  auto along = [&](int a, int b) {
    return v ? MakeRect(r.left, r.top + a, r.right, r.top + b) : MakeRect(r.left + a, r.top, r.left + b, r.bottom);
  };
  switch (part) {
    case kUpArrow: return along(0, arrow);
    case kDownArrow: return along(track1, len);
    // Without a thumb the whole track counts as page-up and page-down is empty.
    case kPageUp: return has_thumb ? along(track0, pos) : along(track0, track1);
    case kPageDown: return has_thumb ? along(pos + thumb, track1) : Rect{};
    case kThumb: return has_thumb ? along(pos, pos + thumb) : Rect{};
    default: return Rect{};
  }
}

int16_t LScrollBar::FindHotSpot(Point local) const {
  for (int16_t part : {kThumb, kUpArrow, kDownArrow, kPageUp, kPageDown})
    if (PtInRect(local, PartRect(part))) return part;
  return 0;
}

void LScrollBar::SetReporting(bool reporting, bool liveTracking) {
  mReporting = reporting;
  mLiveTracking = liveTracking;
}

void LScrollBar::AdaptToSuperImageScroll(int32_t dh, int32_t dv) {
  if (!mFixedInSuperFrame) LControl::AdaptToSuperImageScroll(dh, dv);
}

int16_t LScrollBar::PartCode(int16_t part) {
  switch (part) {
    case kUpArrow: return kControlUpButtonPart;
    case kDownArrow: return kControlDownButtonPart;
    case kPageUp: return kControlPageUpPart;
    case kPageDown: return kControlPageDownPart;
    case kThumb: return kControlIndicatorPart;
    default: return 0;
  }
}

void LScrollBar::report(int16_t part) {
  SScrollMessage m{this, PartCode(part), mValue};
  BroadcastMessage(msg_ScrollAction, &m);
}

void LScrollBar::draw_scrolled() {
  LWindow* w = GetWindow();
  // Draws the waiting update now, as the tracking loop would otherwise hold it back until the
  // release.
  if (w && w->IsVisible() && w->GetMacWindow()->NeedsUpdate()) w->UpdatePort();
}

bool LScrollBar::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  if (hotSpot != kThumb) {
    bool inside = LControl::TrackHotSpot(hotSpot, local, modifiers);
    // Sent after the release wherever it happened; DoneTracking follows and is told whether it was
    // inside.
    if (mReporting) BroadcastMessage(msg_ControlClicked, this);
    DoneTracking(PartCode(hotSpot), inside);
    return inside;
  }
  // The thumb follows the mouse along the track. A reporting bar without
  // live tracking only shows where it goes and takes the value when it is
  // released inside the bar.
  const bool live = !mReporting || mLiveTracking;
  Host* host = CurrentHost();
  Rect thumb = PartRect(kThumb);
  bool v = IsVertical();
  // The distance from the thumb's leading edge to the mouse. Taking it off later keeps the thumb
  // from jumping when it is first moved.
  int grab = v ? local.v - thumb.top : local.h - thumb.left;
  auto value_at = [&](Point m, int32_t& out) {
    Rect up = PartRect(kUpArrow), down = PartRect(kDownArrow);
    int track0 = v ? up.bottom : up.right, track1 = v ? down.top : down.left;
    int size = v ? RectHeight(thumb) : RectWidth(thumb);
    int span = track1 - track0 - size;
    if (span <= 0) return false;
    int at = (v ? m.v : m.h) - grab - track0;
    // The reverse of the position sum in PartRect, rounded to the nearest value by adding span /
    // 2. With a span of 52 and a range of 100, position 27 gives (2700 + 26) / 52 = 52, where
    // plain division would give 51.
    out = int32_t(mMinValue + (int64_t(std::clamp(at, 0, span)) * (int64_t(mMaxValue) - mMinValue) + span / 2) / span);
    return true;
  };
  auto follow = [&](Point m) {
    int32_t next;
    if (!value_at(m, next)) return;
    if (!live) {
      mDragValue = next;
      return;
    }
    int32_t before = mValue;
    SetValue(next);
    // A pass that leaves the value alone reports nothing, or a mouse held still would send a
    // message each time round.
    if (mValue == before) return;
    if (mReporting && mLiveTracking) report(kThumb);
    // What the step scrolled is drawn with the thumb: the screen never
    // shows the thumb moved over a view still to be drawn.
    draw_scrolled();
  };
  mHilited = kThumb;
  // While this is set, PartRect places the thumb by mDragValue, so the drawing moves but mValue
  // does not.
  mDragging = !live;
  mDragValue = mValue;
  while (host && host->StillDown()) {
    follow(local_mouse(*this));
    DrawNow();
    host->TrackingPause();
  }
  Point up;
  bool inside = true;
  if (host && host->TakeMouseUp(&up)) {
    GlobalToPortPoint(up);
    PortToLocalPoint(up);
    inside = PtInRect(up, LocalFrame());
    // A live bar follows the release even outside its frame; one that is not live drops its drag
    // value there and keeps the old value.
    if (live || inside) follow(up);
  }
  const int32_t dropped = mDragValue;
  const bool was_dragging = mDragging;
  // Cleared before SetValue, so that PartRect goes back to placing the thumb by mValue. The copies
  // taken above are needed for that reason.
  mDragging = false;
  mHilited = 0;
  if (was_dragging && inside) SetValue(dropped);
  DrawNow();
  // Comes after the value is settled, so the listener reads the final one; it is sent for a
  // release outside too.
  if (mReporting) BroadcastMessage(msg_ThumbDragged, this);
  DoneTracking(kControlIndicatorPart, inside);
  return inside;
}

void LScrollBar::HotSpotAction(int16_t hotSpot, bool inside, bool wasInside) {
  LControl::HotSpotAction(hotSpot, inside, wasInside);
  // The closing call of the tracking has inside false and so never scrolls. The thumb has its own
  // loop and takes no steps here.
  if (!inside || hotSpot == kThumb) return;
  const uint32_t now = TickCount();
  if (wasInside && now < mNextRepeat) return;
  // The first step comes at once, the next after kRepeatDelay, later ones every kRepeatTicks.
  // Leaving the part and coming back starts again with the long wait.
  mNextRepeat = now + (wasInside ? kRepeatTicks : kRepeatDelay);
  DoTrackAction(PartCode(hotSpot), mValue);
  draw_scrolled();
}

void LScrollBar::DoTrackAction(int16_t part, int32_t value) {
  // A reporting bar leaves its value alone and only tells its listeners which part is at work;
  // moving the value is up to them.
  if (mReporting) {
    SScrollMessage m{this, part, mValue};
    BroadcastMessage(msg_ScrollAction, &m);
    return;
  }
  // Sums are done in 64 bits and held to the 32-bit range: a page of 10 from INT32_MAX - 1 stops
  // at INT32_MAX and does not wrap.
  const int64_t v = value;
  switch (part) {
    case kControlUpButtonPart: SetValue(int32_t(std::max<int64_t>(v - 1, INT32_MIN))); break;
    case kControlDownButtonPart: SetValue(int32_t(std::min<int64_t>(v + 1, INT32_MAX))); break;
    case kControlPageUpPart: SetValue(int32_t(std::clamp<int64_t>(v - mPageSize, INT32_MIN, INT32_MAX))); break;
    case kControlPageDownPart: SetValue(int32_t(std::clamp<int64_t>(v + mPageSize, INT32_MIN, INT32_MAX))); break;
    default: break;
  }
}

void LScrollBar::DrawSelf() {
  Rect r = LocalFrame();
  // Disabled, or with nothing to scroll: no thumb. Inactive (its window in
  // the background): dimmed, its thumb still showing where the view is.
  const bool idle = !IsEnabled() || mMaxValue <= mMinValue;
  const bool dim = idle || !IsActive();
  RGBForeColor(look::kTrack);
  PaintRect(r);
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRect(r);
  for (int16_t part : {kUpArrow, kDownArrow}) {
    Rect a = PartRect(part);
    RGBForeColor(mHilited == part ? look::kPressed : look::kFace);
    PaintRect(a);
    RGBForeColor(dim ? look::kDisabled : kBlackColor);
    FrameRect(a);
    RGBForeColor(mHilited == part ? kWhiteColor : dim ? look::kDisabled : kBlackColor);
    triangle(a, part == kUpArrow, IsVertical());
  }
  Rect t = PartRect(kThumb);
  if (!idle && !EmptyRect(t)) {
    RGBForeColor(mHilited == kThumb ? look::kPressed : look::kFace);
    PaintRect(t);
    RGBForeColor(dim ? look::kDisabled : kBlackColor);
    FrameRect(t);
  }
  RGBForeColor(kBlackColor);
}

// Pop-up menu.

LPopupButton::LPopupButton(const SPaneInfo& pane, const SControlInfo& control, std::vector<std::string> items)
    : LControl(pane, control) {
  SetItems(std::move(items));
}

LPopupButton::LPopupButton(LStream* stream) : LControl(stream) { SetItems(read_strings(stream)); }

void LPopupButton::SetItems(std::vector<std::string> items) {
  mItems = std::move(items);
  mMinValue = mItems.empty() ? 0 : 1;
  mMaxValue = int32_t(mItems.size());
  // Adjusted without a broadcast. A value of 5 becomes 3 when only three items are left, and 0
  // becomes 1 as soon as there are items.
  mValue = std::clamp(mValue, mMinValue, mMaxValue);
  Refresh();
}

void LPopupButton::AppendItem(std::string_view text) {
  // A length-prefixed item: at most 255 bytes, cut before a character that
  // would not fit whole.
  std::size_t n = std::min(text.size(), kMaxPStringLength);
  // A byte of the form 10xxxxxx at the cut means the cut falls inside a UTF-8 character, so it
  // moves back to that character's first byte. A three-byte character at 254 to 256 leaves 254
  // bytes.
  if (n < text.size())
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  mItems.emplace_back(text.substr(0, n));
  // A value of 0, from an empty list or from SetNoCurrentItem, is pulled up to 1 here and
  // broadcast.
  SetMinValue(1);
  SetMaxValue(int32_t(mItems.size()));
  Refresh();
}

void LPopupButton::DeleteAllItems() {
  mItems.clear();
  // The minimum goes first: while it was still 1, SetMaxValue(0) could bring the value down only
  // to 1.
  SetMinValue(0);
  SetMaxValue(0);
  Refresh();
}

void LPopupButton::SetNoCurrentItem() {
  // With items present, 0 lies below the minimum and SetValue would clamp it to 1, so the value is
  // written directly and the message sent by hand.
  if (mValue == 0) return;
  mValue = 0;
  Refresh();
  BroadcastValueMessage();
}

std::string LPopupButton::CurrentItemText() const {
  return mValue >= 1 && mValue <= int32_t(mItems.size()) ? mItems[std::size_t(mValue - 1)] : std::string();
}

Rect LPopupButton::ListRect() const {
  Rect r = LocalFrame();
  // Each row is 18 high, with one pixel of frame above and below: three items make 56.
  return MakeRect(r.left, r.bottom, r.right, r.bottom + 18 * int(mItems.size()) + 2);
}

void LPopupButton::DrawList(int16_t highlighted) {
  if (!FocusDraw()) return;
  // The list may hang below the pane: clip to the window, not the view.
  if (LWindow* w = GetWindow()) {
    Rect wr;
    w->CalcPortFrameRect(wr);
    Point tl = MakePoint(wr.left, wr.top), br = MakePoint(wr.right, wr.bottom);
    PortToLocalPoint(tl);
    PortToLocalPoint(br);
    ClipRect(MakeRect(tl.h, tl.v, br.h, br.v));
  }
  Rect list = ListRect();
  EraseRect(list);
  FrameRect(list);
  UseControlFont();
  FontInfo fi;
  GetFontInfo(&fi);
  for (std::size_t i = 0; i < mItems.size(); ++i) {
    Rect row = MakeRect(list.left + 1, list.top + 1 + 18 * int(i), list.right - 1, list.top + 1 + 18 * int(i + 1));
    bool hot = int16_t(i + 1) == highlighted;
    if (hot) {
      RGBForeColor(look::kSelection);
      PaintRect(row);
    }
    RGBForeColor(hot ? kWhiteColor : kBlackColor);
    MoveTo(row.left + 6, row.top + (18 + fi.ascent - fi.descent) / 2);
    DrawText(mItems[i]);
  }
  RGBForeColor(kBlackColor);
  LView::OutOfFocus(nullptr);
  if (LWindow* w = GetWindow()) w->GetMacWindow()->Flush();
}

bool LPopupButton::TrackHotSpot(int16_t, Point, int16_t) {
  Host* host = CurrentHost();
  LWindow* w = GetWindow();
  if (!host || !w || mItems.empty()) return false;
  // The pixels under the list come back afterwards.
  GrafPtr port = w->GetMacPort();
  PixMap saved = port->pixmap;
  Rect list = ListRect();
  auto item_at = [&](Point m) -> int16_t {
    if (!PtInRect(m, list)) return 0;
    // With the list's top at 20, a mouse at 40 gives (40 - 20 - 1) / 18 = 1, which is item 2. The
    // bottom frame line gives an index equal to the count and so no item.
    int i = (m.v - list.top - 1) / 18;
    return i >= 0 && i < int(mItems.size()) ? int16_t(i + 1) : 0;
  };
  mHilited = 1;
  DrawNow();
  int16_t hot = int16_t(mValue);
  DrawList(hot);
  while (host->StillDown()) {
    int16_t now = item_at(local_mouse(*this));
    if (now != hot) DrawList(hot = now);
    host->TrackingPause();
  }
  Point up;
  bool clicked = false;
  if (host->TakeMouseUp(&up)) {
    GlobalToPortPoint(up);
    PortToLocalPoint(up);
    hot = item_at(up);
    // A release over the button itself, not over the list, counts as a plain click.
    clicked = PtInRect(up, LocalFrame());
  }
  port->pixmap.pixels = saved.pixels;
  // All the pixels were put back, so all of them are marked, not just the list's area.
  port->mark_dirty(IRect{0, 0, saved.width, saved.height});
  // A click: the list stays open as a menu until a choice is made.
  if (hot == 0 && clicked) hot = ChooseFromMenu();
  mHilited = 0;
  if (hot > 0) SetValue(hot);
  DrawNow();
  return hot > 0;
}

int16_t LPopupButton::ChooseFromMenu() {
  HostDialogs* dialogs = CurrentHostDialogs();
  if (!dialogs || mItems.empty()) return 0;
  HostMenu menu;
  for (const std::string& item : mItems) menu.items.push_back(HostMenuItem{item, true, false, 0, 0, 0});
  const Rect list = ListRect();
  Point below = MakePoint(list.left, list.top);
  LocalToPortPoint(below);
  PortToGlobalPoint(below);
  // Only the low 16 bits of the answer are kept as the item number.
  const int16_t chosen = int16_t(dialogs->PopUpMenu(menu, {}, below, int16_t(mValue)) & 0xFFFF);
  // Numbers past the end become 0, no choice; the caller acts only on numbers above 0.
  return chosen > int16_t(mItems.size()) ? int16_t(0) : chosen;
}

void LPopupButton::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  UseControlFont();
  int label = mTitle.empty() ? 0 : TextWidth(mTitle) + 6;
  if (label) DrawTitle(MakeRect(r.left, r.top, r.left + label, r.bottom), 0, dim);
  Rect box = MakeRect(r.left + label, r.top, r.right, r.bottom);
  RGBForeColor(mHilited ? look::kPressed : look::kFace);
  PaintRect(box);
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRect(box);
  RGBColor ink = mHilited ? kWhiteColor : dim ? look::kDisabled : kBlackColor;
  std::string saved_title = mTitle;
  // DrawTitle draws mTitle, so the item's text stands in for it during the call. Setting the
  // member directly avoids the Refresh that SetDescriptor would ask for in the middle of drawing.
  mTitle = CurrentItemText();
  DrawTitle(MakeRect(box.left + 6, box.top, box.right - 16, box.bottom), 0, dim, &ink);
  mTitle = saved_title;
  RGBForeColor(ink);
  triangle(MakeRect(box.right - 16, box.top, box.right, box.bottom), false, true);
  RGBForeColor(kBlackColor);
}

// Little arrows.

int16_t LLittleArrows::FindHotSpot(Point local) const {
  Rect r = LocalFrame();
  if (!PtInRect(local, r)) return 0;
  // 1 is the upper half and 2 the lower, which gets the odd pixel: a height of 21 splits into 10
  // and 11.
  return local.v < r.top + RectHeight(r) / 2 ? 1 : 2;
}

void LLittleArrows::HotSpotAction(int16_t hotSpot, bool inside, bool wasInside) {
  LControl::HotSpotAction(hotSpot, inside, wasInside);
  if (!inside) return;
  uint32_t now = TickCount();
  // The same pacing as the scroll bar: at once, after a long wait, then at short intervals.
  if (wasInside && now < mNextRepeat) return;
  mNextRepeat = now + (wasInside ? kRepeatTicks : kRepeatDelay);
  DoTrackAction(hotSpot == 1 ? kControlUpButtonPart : kControlDownButtonPart, mValue);
}

void LLittleArrows::DoTrackAction(int16_t part, int32_t) {
  // Steps from the current value, not the one passed in; SetValue stops it at the bounds.
  if (part == kControlUpButtonPart) SetValue(mValue + 1);
  if (part == kControlDownButtonPart) SetValue(mValue - 1);
}

void LLittleArrows::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  int mid = r.top + RectHeight(r) / 2;
  Rect halves[2] = {MakeRect(r.left, r.top, r.right, mid), MakeRect(r.left, mid, r.right, r.bottom)};
  for (int i = 0; i < 2; ++i) {
    // The array counts from 0 and the hot spots from 1.
    bool pressed = mHilited == i + 1;
    RGBForeColor(pressed ? look::kPressed : look::kFace);
    PaintRect(halves[i]);
    RGBForeColor(dim ? look::kDisabled : kBlackColor);
    FrameRect(halves[i]);
    RGBForeColor(pressed ? kWhiteColor : dim ? look::kDisabled : kBlackColor);
    triangle(halves[i], i == 0, true);
  }
  RGBForeColor(kBlackColor);
}

// Group box.

LGroupBox::LGroupBox(const SPaneInfo& pane, const SViewInfo& view, std::string title, int16_t textTraits)
    : LView(pane, view), LControlText(textTraits), mTitle(std::move(title)) {}

LGroupBox::LGroupBox(LStream* stream) : LView(stream) { mTitle = stream->ReadPString(); }

void LGroupBox::SetDescriptor(std::string_view title) {
  mTitle = std::string(title);
  Refresh();
}

void LGroupBox::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  UseTextStyle();
  FontInfo fi;
  GetFontInfo(&fi);
  int half = (fi.ascent + fi.descent) / 2;
  RGBForeColor(IsEnabled() ? kBlackColor : look::kDisabled);
  FrameRect(MakeRect(r.left, r.top + half, r.right, r.bottom));
  if (!mTitle.empty()) {
    int w = TextWidth(mTitle);
    // The frame's top edge runs through the middle of the title, so it is drawn first and then
    // erased behind the text, with 2 pixels to spare on either side.
    EraseRect(MakeRect(r.left + 6, r.top, r.left + 10 + w, r.top + fi.ascent + fi.descent));
    // A disabled box skips this and writes its title in the disabled colour set for the frame.
    if (IsEnabled()) RGBForeColor(GetTextColour());
    MoveTo(r.left + 8, r.top + fi.ascent);
    DrawText(mTitle);
  }
  RGBForeColor(kBlackColor);
}

// Tabs.

namespace {

SPaneInfo read_pane(LStream* s) {
  SPaneInfo p;
  s->ReadPaneInfo(p);
  return p;
}

}  // namespace

LTabsControl::LTabsControl(const SPaneInfo& pane, const SControlInfo& control, std::vector<std::string> tabs)
    : LView(pane, SViewInfo{}), mValue(control.value), mValueMessage(control.valueMessage) {
  set_tabs(std::move(tabs));
}

// The stream holds pane information and no view information, so the view part takes its defaults.
// Control fields and then tab titles must follow in that order.
LTabsControl::LTabsControl(LStream* stream) : LView(read_pane(stream), SViewInfo{}) {
  SControlInfo c = read_control(stream);
  mValue = c.value;
  mValueMessage = c.valueMessage;
  set_tabs(read_strings(stream));
}

void LTabsControl::set_tabs(std::vector<std::string> tabs) {
  mTabs = std::move(tabs);
  mMinValue = mTabs.empty() ? 0 : 1;
  mMaxValue = int32_t(mTabs.size());
  // Clamped in place without a broadcast; with no tabs, both bounds and the value are 0.
  mValue = std::clamp(mValue, mMinValue, mMaxValue);
}

void LTabsControl::SetValue(int32_t value) {
  value = std::clamp(value, mMinValue, std::max(mMinValue, mMaxValue));
  if (value == mValue) return;
  mValue = value;
  Refresh();
  if (mValueMessage == msg_Nothing) return;
  int32_t v = mValue;
  BroadcastMessage(mValueMessage, &v);
}

void LTabsControl::SetTabTitle(int16_t tab, std::string title) {
  if (tab < 1 || tab > int16_t(mTabs.size())) return;
  mTabs[std::size_t(tab - 1)] = std::move(title);
  Refresh();
}

void LTabsControl::SetDataTag(int16_t part, uint32_t tag, std::size_t size, const void* data) {
  // The size is checked before the record is read, and data of another kind is ignored.
  if (tag != kControlTabInfoTag || size < sizeof(ControlTabInfoRec) || !data) return;
  const auto* info = static_cast<const ControlTabInfoRec*>(data);
  // The name starts with a length byte: 4 followed by four characters gives a four-character
  // title.
  SetTabTitle(part, std::string(reinterpret_cast<const char*>(info->name + 1), info->name[0]));
}

void LTabsControl::SetMaxValue(int32_t v) {
  // Resizing keeps the titles at the front; added tabs have empty ones until SetTabTitle fills
  // them in.
  mTabs.resize(std::size_t(std::clamp(v, 0, 1000)));
  mMinValue = mTabs.empty() ? 0 : 1;
  mMaxValue = int32_t(mTabs.size());
  Refresh();
  // With tab 5 current, cutting down to three tabs selects tab 3 and broadcasts it. The line below
  // moves 0 up to 1 when the first tabs appear.
  if (mValue > mMaxValue) SetValue(mMaxValue);
  if (mValue < mMinValue) SetValue(mMinValue);
}

Rect LTabsControl::TabRect(int16_t tab) const {
  Rect r;
  CalcLocalFrameRect(r);
  int x = r.left + 4;
  for (int16_t i = 1; i <= int16_t(mTabs.size()); ++i) {
    // Tabs are as wide as their titles plus 8 pixels on each side, so a tab's place depends on the
    // titles before it. The style measured here has to match the one DrawSelf sets, or titles will
    // not fit.
    int w = MeasureText(TextStyle{systemFont, look::kTextSize, 0}, mTabs[std::size_t(i - 1)]) + 16;
    if (i == tab) return MakeRect(x, r.top, x + w, r.top + kTabHeight);
    x += w;
  }
  return Rect{};
}

int16_t LTabsControl::FindHotSpot(Point local) const {
  for (int16_t i = 1; i <= int16_t(mTabs.size()); ++i)
    if (PtInRect(local, TabRect(i))) return i;
  return 0;
}

void LTabsControl::draw_now() {
  if (!IsVisible()) return;
  Draw(nullptr);
  if (LWindow* w = GetWindow()) w->GetMacWindow()->Flush();
}

bool LTabsControl::TrackHotSpot(int16_t hotSpot, Point, int16_t) {
  Host* host = CurrentHost();
  auto local_mouse = [&](Point m) {
    GlobalToPortPoint(m);
    PortToLocalPoint(m);
    return m;
  };
  bool inside = true;
  mHilited = hotSpot;
  draw_now();
  while (host && host->StillDown()) {
    // Sliding on to another tab counts as outside: the tab pressed first is the only one that can
    // be chosen.
    bool now = FindHotSpot(local_mouse(host->GetMouse())) == hotSpot;
    if (now != inside) {
      mHilited = now ? hotSpot : 0;
      draw_now();
    }
    inside = now;
    host->TrackingPause();
  }
  Point up;
  if (host && host->TakeMouseUp(&up)) inside = FindHotSpot(local_mouse(up)) == hotSpot;
  mHilited = 0;
  draw_now();
  return inside;
}

void LTabsControl::ClickSelf(const SMouseDownEvent& e) {
  int16_t hs = FindHotSpot(e.whereLocal);
  if (hs > 0 && TrackHotSpot(hs, e.whereLocal, int16_t(e.macEvent.modifiers))) HotSpotResult(hs);
}

void LTabsControl::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  bool dim = !IsEnabled() || !IsActive();
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  // The page's top line shares the last pixel row of the tabs.
  FrameRect(MakeRect(r.left, r.top + kTabHeight - 1, r.right, r.bottom));
  zolt::UseControlFont();
  FontInfo fi;
  GetFontInfo(&fi);
  for (int16_t i = 1; i <= int16_t(mTabs.size()); ++i) {
    Rect t = TabRect(i);
    bool current = i == mValue;
    RGBForeColor(current ? kWhiteColor : mHilited == i ? look::kPressed : look::kFace);
    // The other tabs stop one pixel short, so that the page's top line stays visible under them.
    PaintRect(MakeRect(t.left, t.top, t.right, t.bottom - (current ? 0 : 1)));
    RGBForeColor(dim ? look::kDisabled : kBlackColor);
    MoveTo(t.left, t.bottom - 1);
    LineTo(t.left, t.top);
    LineTo(t.right - 1, t.top);
    LineTo(t.right - 1, t.bottom - 1);
    if (current) {
      // Paints over the page's line between the current tab's sides, so that tab and page look
      // like one surface.
      RGBForeColor(kWhiteColor);
      MoveTo(t.left + 1, t.bottom - 1);
      LineTo(t.right - 2, t.bottom - 1);
    }
    const std::string& title = mTabs[std::size_t(i - 1)];
    RGBForeColor(mHilited == i && !current ? kWhiteColor : dim ? look::kDisabled : kBlackColor);
    MoveTo(t.left + (RectWidth(t) - TextWidth(title)) / 2, t.top + (RectHeight(t) + fi.ascent - fi.descent) / 2);
    DrawText(title);
  }
  RGBForeColor(kBlackColor);
}

// The framework's classes by id.

namespace {

LPane* make_pane(LStream* s) { return new LPane(s); }
LPane* make_view(LStream* s) { return new LView(s); }

}  // namespace

// A class has to be registered here before a stream can create its objects by id.
void RegisterFrameworkClasses() {
  TRegistrar<LWindow>::Register();
  URegistrar::RegisterClass(FourCharCode("pane"), &make_pane);
  URegistrar::RegisterClass(FourCharCode("view"), &make_view);
  TRegistrar<LPushButton>::Register();
  TRegistrar<LCheckBox>::Register();
  TRegistrar<LRadioButton>::Register();
  TRegistrar<LStaticText>::Register();
  TRegistrar<LEditText>::Register();
  TRegistrar<LScrollBar>::Register();
  TRegistrar<LPopupButton>::Register();
  TRegistrar<LLittleArrows>::Register();
  TRegistrar<LGroupBox>::Register();
  TRegistrar<LTabsControl>::Register();
  TRegistrar<LBevelButton>::Register();
  TRegistrar<LProgressBar>::Register();
  TRegistrar<LSlider>::Register();
  RegisterFrameworkViews();
}

}  // namespace zolt
