// The bevel button: a bevelled face showing a colour icon, a title, or both
// (the title to the right of, left of, below or above the icon), pressed in
// while the mouse holds it and while its value is 1. How a click changes the
// value is its behaviour: a push button only reports the click, a toggle
// flips the value, a sticky button goes to 1 and stays. A toggle or sticky
// button whose value becomes 1 also tells its listeners with
// msg_ControlClicked and itself, as a radio button does.
#pragma once

#include <cstdint>

#include "platform/color_icon.h"
#include "platform/controls.h"

namespace zolt {

// Bevel kinds (their thickness), as control kinds.
inline constexpr int16_t kControlBevelButtonSmallBevelProc = 32;
inline constexpr int16_t kControlBevelButtonNormalBevelProc = 33;
inline constexpr int16_t kControlBevelButtonLargeBevelProc = 34;
// Behaviours.
inline constexpr int16_t kControlBehaviorPushbutton = 0;
inline constexpr int16_t kControlBehaviorToggles = 0x0100;
inline constexpr int16_t kControlBehaviorSticky = 0x0200;
// What the button shows besides its title.
inline constexpr int16_t kControlContentTextOnly = 0;
inline constexpr int16_t kControlContentCIconRes = 2;
inline constexpr int16_t kControlContentCIconHandle = 130;
// Where the title goes against the graphic.
inline constexpr int16_t kControlBevelButtonPlaceNormally = 0;
inline constexpr int16_t kControlBevelButtonPlaceToRightOfGraphic = 1;
inline constexpr int16_t kControlBevelButtonPlaceToLeftOfGraphic = 2;
inline constexpr int16_t kControlBevelButtonPlaceBelowGraphic = 3;
inline constexpr int16_t kControlBevelButtonPlaceAboveGraphic = 4;
// Title alignment inside its own room.
inline constexpr int16_t kControlBevelButtonAlignTextSysDirection = 0;
inline constexpr int16_t kControlBevelButtonAlignTextCenter = 1;
inline constexpr int16_t kControlBevelButtonAlignTextFlushRight = -1;
inline constexpr int16_t kControlBevelButtonAlignTextFlushLeft = -2;

struct SBevelButtonInfo {
  int16_t bevelKind = kControlBevelButtonNormalBevelProc;
  int16_t behaviour = kControlBehaviorPushbutton;
  int16_t contentType = kControlContentTextOnly;
  int16_t contentResID = 0;
  int16_t textTraits = 0;
  int16_t titlePlacement = kControlBevelButtonPlaceNormally;
  int16_t titleAlignment = kControlBevelButtonAlignTextSysDirection;
  int16_t titleOffset = 0;
  int16_t graphicAlignment = 0;
  Point graphicOffset;
};

class LBevelButton : public LControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("bevl");
  // The value is 0 or 1.
  LBevelButton(const SPaneInfo& pane, const SControlInfo& control, const SBevelButtonInfo& bevel);
  // The pane, the control, then int16s: bevel kind, behaviour, content type,
  // content resource id, text traits, title placement, title alignment,
  // title offset, graphic alignment.
  explicit LBevelButton(LStream* stream);
  ~LBevelButton() override;

  int16_t GetBehavior() const { return mInfo.behaviour; }
  void SetBehavior(int16_t behaviour) { mInfo.behaviour = behaviour; }
  int16_t GetBevelKind() const { return mInfo.bevelKind; }
  // Text only, a colour icon from the resources (the button owns it), or an
  // icon given (the caller keeps it and keeps it alive while it shows).
  void SetContentInfo(int16_t type, int16_t resID = 0, CIconHandle icon = nullptr);
  int16_t GetContentType() const { return mInfo.contentType; }
  CIconHandle GetContentIcon() const { return mIcon; }
  int16_t GetTextPlacement() const { return mInfo.titlePlacement; }
  void SetTextPlacement(int16_t placement);
  int16_t GetTextAlignment() const { return mInfo.titleAlignment; }
  void SetTextAlignment(int16_t alignment);
  int16_t GetTextOffset() const { return mInfo.titleOffset; }
  void SetTextOffset(int16_t offset);
  int16_t GetGraphicAlignment() const { return mInfo.graphicAlignment; }
  void SetGraphicAlignment(int16_t alignment);

  void SetValue(int32_t value) override;
  void HotSpotResult(int16_t hotSpot) override;
  void DrawSelf() override;
  // Where the graphic and the title go in the local frame (empty when
  // there is none).
  void CalcContentRects(Rect& graphic, Rect& title) const;

 private:
  void drop_icon();
  SBevelButtonInfo mInfo;
  CIconHandle mIcon = nullptr;
  bool mOwnsIcon = false;
};

}  // namespace zolt
