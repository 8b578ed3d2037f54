// TSpeedButton: glyph frames, grouping, clicks, layout and states.
#include "forms/speed_button.h"

#include "forms/form.h"
#include "platform/views.h"

namespace zolt {

namespace {

// Maps a button's state to one of up to four icons cut from its glyph and keeps a group to one
// pressed button. SetValue and the enable and activate hooks pick the frame before the bevel
// button changes state. A click arrives at HotSpotResult, which decides whether the value may
// change; SetValue then releases the siblings. A new glyph or frame count rebuilds the icons in
// UpdateImages.
SPaneInfo speed_pane() {
  SPaneInfo p;
  p.width = 23;
  p.height = 22;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

SBevelButtonInfo speed_bevel() {
  SBevelButtonInfo b;
  b.bevelKind = kControlBevelButtonNormalBevelProc;
  b.behaviour = kControlBehaviorPushbutton;
  b.contentType = kControlContentTextOnly;
  b.titlePlacement = kControlBevelButtonPlaceBelowGraphic;
  b.titleAlignment = kControlBevelButtonAlignTextFlushLeft;
  b.titleOffset = 4;
  b.graphicAlignment = 0;
  return b;
}

}  // namespace

TSpeedButton::TSpeedButton(TComponent* owner)
    : LBevelButton(speed_pane(), SControlInfo{}, speed_bevel()), TWinControl(this, owner) {
  InitSpeedButton();
}

TSpeedButton::TSpeedButton(LStream* stream) : LBevelButton(stream), TWinControl(stream, this) { InitSpeedButton(); }

TSpeedButton::~TSpeedButton() {
  // The icons go before the bevel button can show one again.
  SetContentInfo(kControlContentTextOnly);
  dispose_icons();
}

// Drops the icon handles without disposing of them, so it must run before icons are made. The
// behaviour becomes sticky here, replacing the pushbutton of speed_bevel.
void TSpeedButton::InitSpeedButton() {
  mMacObject = static_cast<LPane*>(this);
  mGlyph = std::make_unique<Graphics::TBitmap>(16);
  SetBehavior(kControlBehaviorSticky);
  mIcons.fill(nullptr);
  mGroupIndex = 0;
  mAllowAllUp = 0;
  mFlat = 0;
  mTransparent = 0;
  mNumGlyphs = 1;
  mGlyphIndex = chosen_glyph(GetValue() != 0);
}

// Disabled wins over down, and frame 2 is never chosen.
int TSpeedButton::chosen_glyph(bool down) const { return !IsEnabled() ? 1 : down ? 3 : 0; }

void TSpeedButton::dispose_icons() {
  for (CIconHandle& icon : mIcons) {
    if (icon) DisposeCIcon(icon);
    icon = nullptr;
  }
}

void TSpeedButton::FontChanged() {
  SetFontStyle(*Font->GetFontStyle());
  Refresh();
}

bool TSpeedButton::SetProperty_AllowAllUp(bool allow) {
  mAllowAllUp = allow;
  // Siblings get the field directly; calling their setters would make each one walk the group
  // again.
  if (LView* super = GetSuperView())
    for (LPane* p : super->GetSubPanes())
      if (auto* other = dynamic_cast<TSpeedButton*>(p); other && other != this && other->mGroupIndex == mGroupIndex)
        other->mAllowAllUp = allow;
  return allow;
}

bool TSpeedButton::SetProperty_Down(bool down) {
  SetValue(down ? 1 : 0);
  return down;
}

bool TSpeedButton::SetProperty_Flat(bool flat) {
  mFlat = flat;
  return flat;
}

int TSpeedButton::SetProperty_GroupIndex(int index) {
  mGroupIndex = index;
  if (index != 0 && GetValue() == 1) {
    // SetValue does no group work for a value already held, so the button goes up and then down
    // again to make the new group release its down button.
    SetValue(0);
    SetValue(1);
  }
  return index;
}

Graphics::TBitmap* TSpeedButton::SetProperty_Glyph(Graphics::TBitmap* glyph) {
  mGlyph->Assign(glyph);
  UpdateImages();
  return mGlyph.get();
}

int TSpeedButton::SetProperty_NumGlyphs(int n) {
  if (n < 1 || n > 4) return mNumGlyphs;
  mNumGlyphs = n;
  UpdateImages();
  return n;
}

// The two sets of names face opposite ways: the layout places the glyph, the control constant
// places the title, so glyph left is title right.
int TSpeedButton::GetProperty_Layout() {
  switch (GetTextPlacement()) {
    case kControlBevelButtonPlaceToRightOfGraphic: return blGlyphLeft;
    case kControlBevelButtonPlaceToLeftOfGraphic: return blGlyphRight;
    case kControlBevelButtonPlaceBelowGraphic: return blGlyphTop;
    case kControlBevelButtonPlaceAboveGraphic: return blGlyphBottom;
    default: return blGlyphLeft;
  }
}

int TSpeedButton::SetProperty_Layout(int layout) {
  SetGraphicAlignment(0);
  switch (layout) {
    case blGlyphLeft: SetTextPlacement(kControlBevelButtonPlaceToRightOfGraphic); break;
    case blGlyphRight: SetTextPlacement(kControlBevelButtonPlaceToLeftOfGraphic); break;
    case blGlyphTop: SetTextPlacement(kControlBevelButtonPlaceBelowGraphic); break;
    case blGlyphBottom: SetTextPlacement(kControlBevelButtonPlaceAboveGraphic); break;
    default: break;
  }
  return layout;
}

bool TSpeedButton::SetProperty_Transparent(bool transparent) {
  mTransparent = transparent;
  return transparent;
}

void TSpeedButton::UpdateImages() {
  // The control lets go of its icon before the handles are disposed of. Slots from mNumGlyphs up
  // stay null.
  SetContentInfo(kControlContentTextOnly);
  dispose_icons();
  for (int i = 0; i < mNumGlyphs; ++i) mIcons[std::size_t(i)] = mGlyph->CreateColourIcon(i, mNumGlyphs);
  SetGlyphIndex(mGlyphIndex);
}

void TSpeedButton::SetGlyphIndex(int i) {
  if (i < 0 || i > 3) return;
  // The index is kept even when its icon is missing: with one frame, pressing records 3 but leaves
  // frame 0 on show.
  mGlyphIndex = i;
  if (CIconHandle icon = mIcons[std::size_t(i)]) SetContentInfo(kControlContentCIconHandle, 0, icon);
}

void TSpeedButton::SetValue(int32_t value) {
  if (value == GetValue()) {
    LBevelButton::SetValue(value);
    return;
  }
  SetGlyphIndex(chosen_glyph(value != 0));
  LBevelButton::SetValue(value);
  // Walks a copy of the sub-pane list, so the list may change during the calls. Siblings are set
  // to 0, which never enters this branch, so the release does not spread further.
  if (value == 1 && mGroupIndex != 0)
    if (LView* super = GetSuperView())
      for (LPane* p : std::vector<LPane*>(super->GetSubPanes()))
        if (auto* other = dynamic_cast<TSpeedButton*>(p); other && other != this && other->mGroupIndex == mGroupIndex)
          other->SetValue(0);
}

void TSpeedButton::HotSpotResult(int16_t) {
  if (mGroupIndex == 0) {
    // Setting the value already held skips the frame and group work; the broadcast then reports
    // the click.
    SetValue(GetValue());
    BroadcastValueMessage();
  } else if (GetValue() == 0) {
    SetValue(1);
  } else if (mAllowAllUp) {
    SetValue(0);
  }
}

bool TSpeedButton::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LBevelButton::TrackHotSpot(hotSpot, local, modifiers);
  // The form is told only after tracking has ended, when the result is known.
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(inside);
  return inside;
}

void TSpeedButton::Draw(RgnHandle region) {
  LBevelButton::Draw(region);
  EvtPaint();
}

void TSpeedButton::EnableSelf() {
  // Picked without chosen_glyph, so the frame does not depend on what IsEnabled answers during the
  // change.
  SetGlyphIndex(GetValue() != 0 ? 3 : 0);
  LBevelButton::EnableSelf();
  Refresh();
}

void TSpeedButton::DisableSelf() {
  SetGlyphIndex(1);
  LBevelButton::DisableSelf();
  Refresh();
}

void TSpeedButton::ActivateSelf() {
  // Going through chosen_glyph keeps a disabled button on frame 1 when it is activated.
  SetGlyphIndex(chosen_glyph(GetValue() != 0));
  LBevelButton::ActivateSelf();
  Refresh();
}

void TSpeedButton::DeactivateSelf() {
  SetGlyphIndex(chosen_glyph(GetValue() != 0));
  LBevelButton::DeactivateSelf();
  Refresh();
}

}  // namespace zolt
