// The bevel button: content, value by behaviour, layout and drawing.
#include "platform/bevel_button.h"

#include <algorithm>

#include "platform/drawing.h"
#include "platform/stream.h"
#include "platform/text.h"

namespace zolt {

namespace {

// Runs a two-state button from click to picture. A click arrives in HotSpotResult, which either
// changes the value through SetValue or only reports it, depending on the behaviour bits.
// SetContentInfo replaces the icon, and mOwnsIcon records whether drop_icon has to dispose of it.
// DrawSelf paints the face and bevel, then takes the places of icon and title from
// CalcContentRects, which works them out afresh from the current settings.
inline constexpr RGBColor kBevelShadow{0x8000, 0x8000, 0x8000};

int bevel_width(int16_t kind) {
  switch (kind) {
    case kControlBevelButtonSmallBevelProc: return 1;
    case kControlBevelButtonLargeBevelProc: return 3;
    default: return 2;
  }
}

}  // namespace

// The range is forced to 0 to 1 whatever the control info says. The value is clamped in the field,
// not through SetValue, so building a button announces nothing. Content given as an icon handle
// has no icon yet here: that needs a later SetContentInfo call.
LBevelButton::LBevelButton(const SPaneInfo& pane, const SControlInfo& control, const SBevelButtonInfo& bevel)
    : LControl(pane, control, bevel.textTraits), mInfo(bevel) {
  mMinValue = 0;
  mMaxValue = 1;
  mValue = std::clamp(mValue, 0, 1);
  SetContentInfo(bevel.contentType, bevel.contentResID);
}

// The reads must keep this order, since the stream has no field names. The text traits become
// known only after the base class is built, so they are set by a separate call here.
LBevelButton::LBevelButton(LStream* stream) : LControl(stream) {
  mInfo.bevelKind = stream->ReadInt16();
  mInfo.behaviour = stream->ReadInt16();
  int16_t type = stream->ReadInt16();
  int16_t resID = stream->ReadInt16();
  mInfo.textTraits = stream->ReadInt16();
  mInfo.titlePlacement = stream->ReadInt16();
  mInfo.titleAlignment = stream->ReadInt16();
  mInfo.titleOffset = stream->ReadInt16();
  mInfo.graphicAlignment = stream->ReadInt16();
  LControlText::SetTextTraitsID(mInfo.textTraits);
  mMinValue = 0;
  mMaxValue = 1;
  mValue = std::clamp(mValue, 0, 1);
  SetContentInfo(type, resID);
}

LBevelButton::~LBevelButton() { drop_icon(); }

// Resets both fields, so a second call does nothing; an icon lent by the caller is forgotten, not
// disposed of.
void LBevelButton::drop_icon() {
  if (mOwnsIcon && mIcon) DisposeCIcon(mIcon);
  mIcon = nullptr;
  mOwnsIcon = false;
}

// An unknown content type is stored as text only. If the icon resource can't be loaded, the type
// stays as asked but mIcon is null, and the button shows just its title.
void LBevelButton::SetContentInfo(int16_t type, int16_t resID, CIconHandle icon) {
  drop_icon();
  mInfo.contentType = type;
  mInfo.contentResID = resID;
  if (type == kControlContentCIconRes) {
    mIcon = GetCIcon(resID);
    mOwnsIcon = mIcon != nullptr;
  } else if (type == kControlContentCIconHandle) {
    mIcon = icon;
  } else {
    mInfo.contentType = kControlContentTextOnly;
  }
  Refresh();
}

void LBevelButton::SetTextPlacement(int16_t placement) {
  mInfo.titlePlacement = placement;
  Refresh();
}

void LBevelButton::SetTextAlignment(int16_t alignment) {
  mInfo.titleAlignment = alignment;
  Refresh();
}

void LBevelButton::SetTextOffset(int16_t offset) {
  mInfo.titleOffset = offset;
  Refresh();
}

void LBevelButton::SetGraphicAlignment(int16_t alignment) {
  mInfo.graphicAlignment = alignment;
  Refresh();
}

void LBevelButton::SetValue(int32_t value) {
  int32_t before = mValue;
  LControl::SetValue(value);
  // Compares the stored values, not the argument: going from 0 to 1 sends the message, while 1 to
  // 1 and 1 to 0 do not.
  if (mInfo.behaviour != kControlBehaviorPushbutton && before != mValue && mValue == 1)
    BroadcastMessage(msg_ControlClicked, this);
}

void LBevelButton::HotSpotResult(int16_t) {
  // Toggling is tested first, so a behaviour with both bits set toggles.
  if (mInfo.behaviour & kControlBehaviorToggles) {
    SetValue(mValue == 0 ? 1 : 0);
  } else if (mInfo.behaviour & kControlBehaviorSticky) {
    SetValue(1);
  } else {
    BroadcastValueMessage();
  }
}

void LBevelButton::CalcContentRects(Rect& graphic, Rect& title) const {
  graphic = Rect{};
  title = Rect{};
  Rect r = LocalFrame();
  int inset = bevel_width(mInfo.bevelKind) + 1;
  InsetRect(&r, inset, inset);
  int iw = mIcon ? mIcon->width() : 0, ih = mIcon ? mIcon->height() : 0;
  TextStyle st = GetTextStyle();
  FontInfo fi = MeasureFont(st);
  int tw = mTitle.empty() ? 0 : int(MeasureText(st, mTitle));
  int th = mTitle.empty() ? 0 : fi.ascent + fi.descent;
  // The offset counts only when there are both an icon and a title to separate, and a negative one
  // counts as 0.
  int gap = (iw && tw) ? std::max<int>(mInfo.titleOffset, 0) : 0;
  int16_t place = mInfo.titlePlacement == kControlBevelButtonPlaceNormally ? kControlBevelButtonPlaceBelowGraphic
                                                                          : mInfo.titlePlacement;
  bool across = place == kControlBevelButtonPlaceToRightOfGraphic || place == kControlBevelButtonPlaceToLeftOfGraphic;
  // The graphic and title as one group, centred in the face.
  int gw = across ? iw + gap + tw : std::max(iw, tw);
  int gh = across ? std::max(ih, th) : ih + gap + th;
  // Example for a title to the right: a 100 by 40 frame at 0,0 with the normal bevel is inset by 3
  // to 94 by 34. A 16 by 16 icon, a gap of 4 and a 40 by 12 title make a group of 60 by 16, so
  // left is 3 + 17 = 20 and top is 3 + 9 = 12. The icon spans 20 to 36 and the title 40 to 80.
  int left = r.left + (RectWidth(r) - gw) / 2 + mInfo.graphicOffset.h;
  int top = r.top + (RectHeight(r) - gh) / 2 + mInfo.graphicOffset.v;
  switch (place) {
    case kControlBevelButtonPlaceToRightOfGraphic:
      graphic = MakeRect(left, top + (gh - ih) / 2, left + iw, top + (gh - ih) / 2 + ih);
      title = MakeRect(left + iw + gap, top, left + gw, top + gh);
      break;
    case kControlBevelButtonPlaceToLeftOfGraphic:
      title = MakeRect(left, top, left + tw, top + gh);
      graphic = MakeRect(left + tw + gap, top + (gh - ih) / 2, left + gw, top + (gh - ih) / 2 + ih);
      break;
    case kControlBevelButtonPlaceAboveGraphic:
      // Above or below the icon, the title gets the full width of the face, which gives its
      // alignment room to act; beside the icon it gets just its measured width.
      title = MakeRect(r.left, top, r.right, top + th);
      graphic = MakeRect(left + (gw - iw) / 2, top + th + gap, left + (gw - iw) / 2 + iw, top + gh);
      break;
    default:  // below the graphic
      graphic = MakeRect(left + (gw - iw) / 2, top, left + (gw - iw) / 2 + iw, top + ih);
      title = MakeRect(r.left, top + ih + gap, r.right, top + gh);
      break;
  }
  if (!mIcon) graphic = Rect{};
  if (mTitle.empty()) title = Rect{};
}

void LBevelButton::DrawSelf() {
  Rect r = LocalFrame();
  bool dim = !IsEnabled() || !IsActive();
  bool pressed = mHilited != 0 || mValue == 1;
  RGBForeColor(pressed ? look::kTrack : look::kFace);
  PaintRect(r);
  RGBForeColor(dim ? look::kDisabled : kBlackColor);
  FrameRect(r);
  // The bevel: light above and left, shadow below and right; the other way
  // round when pressed in.
  int b = bevel_width(mInfo.bevelKind);
  // Ring 0 is the frame, so the bevel starts one pixel further in. Each ring is drawn as one pen
  // path: the second colour carries on from the top right corner where the first stopped, so the
  // order of the lines matters.
  for (int i = 1; i <= b; ++i) {
    RGBForeColor(pressed ? kBevelShadow : kWhiteColor);
    MoveTo(r.left + i, r.bottom - 1 - i);
    LineTo(r.left + i, r.top + i);
    LineTo(r.right - 1 - i, r.top + i);
    RGBForeColor(pressed ? kWhiteColor : kBevelShadow);
    LineTo(r.right - 1 - i, r.bottom - 1 - i);
    LineTo(r.left + i + 1, r.bottom - 1 - i);
  }
  Rect graphic, title;
  CalcContentRects(graphic, title);
  if (mIcon && !EmptyRect(graphic)) PlotCIcon(graphic, mIcon);
  if (!mTitle.empty()) {
    // The system direction, like an unknown alignment, is drawn centred.
    int16_t just = mInfo.titleAlignment == kControlBevelButtonAlignTextCenter      ? 1
                   : mInfo.titleAlignment == kControlBevelButtonAlignTextFlushRight ? -1
                   : mInfo.titleAlignment == kControlBevelButtonAlignTextFlushLeft  ? 0
                                                                                    : 1;
    DrawTitle(title, just, dim);
  }
  RGBForeColor(kBlackColor);
}

}  // namespace zolt
