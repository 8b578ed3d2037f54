// TButton: the push button of the form layer, a platform push button joined
// with TWinControl. Default and Cancel make it the default or cancel button
// of its form (Return and Enter, Escape and Cmd-period press them); its own
// tracking swallows the mouse up, so it asks its click form for a made-up one.
#pragma once

#include "forms/win_control.h"
#include "platform/controls.h"

namespace zolt {

class TButton : public LPushButton, public TWinControl {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TBUT");
  // 70 by 20 at 0, 0, bound to the left and top, an empty title.
  explicit TButton(TComponent* owner);
  // The push button's data, then the Name.
  explicit TButton(LStream* stream);
  ~TButton() override;

  virtual bool GetProperty_Cancel() { return mCancel; }
  // Makes (or stops making) this the cancel button of its form; setting it
  // clears the form's CloseBoxCancels.
  virtual bool SetProperty_Cancel(bool on);
  virtual bool GetProperty_Default() { return IsDefaultButton(); }
  virtual bool SetProperty_Default(bool on);

  // Draws, then raises OnPaint.
  void Draw(RgnHandle region) override;
  // Tracks the mouse, then asks the click form for the mouse up and click
  // the tracking swallowed.
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;

  using PropertyCancel = Property<TButton, bool, &TButton::GetProperty_Cancel, &TButton::SetProperty_Cancel>;
  using PropertyDefault = Property<TButton, bool, &TButton::GetProperty_Default, &TButton::SetProperty_Default>;

  PropertyDefault Default{this};
  PropertyCancel Cancel{this};

 private:
  int32_t mCancel = 0;
};

using PropertyCancel = TButton::PropertyCancel;
using PropertyDefault = TButton::PropertyDefault;

}  // namespace zolt
