// The push-style controls of the form layer: TButton, TCheckBox and
// TRadioButton, each a platform control joined with TWinControl. A button
// can be its form's default button (Return and Enter press it) or cancel
// button (Escape and Cmd-period); check boxes and radio buttons are checked
// while their value is not 0, and a radio button sizes itself to its
// caption. What they share with the other simple controls: Draw draws, then
// raises OnPaint; their own tracking swallows the mouse up, so they ask the
// form that routed the click for a made-up one; a font change restyles the
// pane; a text-traits change goes to the pane and the canvas. Each can take
// the keyboard (CKeyFocus): Tab brings it there, Space presses it.
#pragma once

#include "forms/key_focus.h"
#include "forms/win_control.h"
#include "platform/controls.h"

namespace zolt {

class TButton : public LPushButton, public TWinControl, public CKeyFocus {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TBUT");
  // 70 by 20 at 0, 0, bound to the left and top, an empty title.
  explicit TButton(TComponent* owner);
  // The push button's data, then the Name.
  explicit TButton(LStream* stream);
  ~TButton() override;

  // The control's Font becomes the pane's font style.
  void FontChanged() override;
  virtual bool GetProperty_Cancel() { return mCancel; }
  // Makes (or stops making) this the cancel button of its form; setting it
  // clears the form's CloseBoxCancels.
  virtual bool SetProperty_Cancel(bool on);
  // Asks the pane.
  virtual bool GetProperty_Default() { return IsDefaultButton(); }
  virtual bool SetProperty_Default(bool on);

  // Draws, then raises OnPaint.
  void Draw(RgnHandle region) override;
  // Tracks the mouse, then asks the click form for the mouse up and click
  // the tracking swallowed.
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  // The pane, then the canvas, take the record.
  void SetTextTraitsID(int16_t id) override;
  // Pressed as a click presses it (when enabled), its click raised.
  void ClickByKey(const EventRecord& e) override;

  using PropertyCancel = Property<TButton, bool, &TButton::GetProperty_Cancel, &TButton::SetProperty_Cancel>;
  using PropertyDefault = Property<TButton, bool, &TButton::GetProperty_Default, &TButton::SetProperty_Default>;

  PropertyDefault Default{this};
  PropertyCancel Cancel{this};

 protected:
  LPane& FocusPane() override { return *this; }

 private:
  int32_t mCancel = 0;
};

class TCheckBox : public LCheckBox, public TWinControl, public CKeyFocus {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TCHK");
  // 100 by 18 at 0, 0, bound to the left and top, unchecked, untitled.
  explicit TCheckBox(TComponent* owner);
  // The check box's data, then the Name.
  explicit TCheckBox(LStream* stream);

  void FontChanged() override;
  // The pane's value is not 0.
  bool GetProperty_Checked() override { return GetValue() != 0; }
  // The pane's value becomes 1 or 0.
  bool SetProperty_Checked(bool checked) override;

  void Draw(RgnHandle region) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void SetTextTraitsID(int16_t id) override;
  // Toggled as a click toggles it (when enabled), its click raised.
  void ClickByKey(const EventRecord& e) override;

  PropertyChecked Checked{this};

 protected:
  LPane& FocusPane() override { return *this; }
};

class TRadioButton : public LRadioButton, public TWinControl, public CKeyFocus {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("TRAD");
  // 115 by 18 at 0, 0, bound to the left and top, off, untitled.
  explicit TRadioButton(TComponent* owner);
  // The radio button's data, then the Name.
  explicit TRadioButton(LStream* stream);

  void FontChanged() override;
  // The caption, then the size that fits it (ResizeControl).
  void SetProperty_Caption(const AnsiString& caption) override;
  bool GetProperty_Checked() override { return GetValue() != 0; }
  bool SetProperty_Checked(bool checked) override;
  // Width: the widest line of the caption (lines end at CR, LF and the
  // text's end) + 30; height: the lines at the font's line height, at
  // least 18. Only a caption change runs it.
  void ResizeControl();

  void Draw(RgnHandle region) override;
  bool TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) override;
  void SetTextTraitsID(int16_t id) override;
  // Chosen as a click chooses it (when enabled), its click raised.
  void ClickByKey(const EventRecord& e) override;

  PropertyChecked Checked{this};

 protected:
  LPane& FocusPane() override { return *this; }
};

using PropertyCancel = TButton::PropertyCancel;
using PropertyDefault = TButton::PropertyDefault;

}  // namespace zolt
