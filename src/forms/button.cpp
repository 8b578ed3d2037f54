// TButton: default and cancel buttons, drawing and tracking inside a form.
#include "forms/button.h"

#include "forms/form.h"

namespace zolt {

namespace {

SPaneInfo button_pane() {
  SPaneInfo p;
  p.width = 70;
  p.height = 20;
  p.bindings = SBooleanRect{true, true, false, false};
  return p;
}

}  // namespace

TButton::TButton(TComponent* owner) : LPushButton(button_pane(), SControlInfo{}), TWinControl(this, owner) {
  mMacObject = static_cast<LPane*>(this);
}

TButton::TButton(LStream* stream) : LPushButton(stream), TWinControl(stream, this) {
  mMacObject = static_cast<LPane*>(this);
}

TButton::~TButton() {
  // A form does not keep a button that is gone.
  if (TForm* form = GetOwningForm()) {
    if (form->DefaultButton == this) form->DefaultButton = nullptr;
    if (form->CancelButton == this) form->CancelButton = nullptr;
  }
}

bool TButton::SetProperty_Cancel(bool on) {
  if (TForm* form = GetOwningForm()) {
    if (on) {
      form->CancelButton = this;
      form->CloseBoxCancels = 0;
    } else if (form->CancelButton == this) {
      form->CancelButton = nullptr;
      form->CloseBoxCancels = 0;
    }
  }
  mCancel = on;
  return on;
}

bool TButton::SetProperty_Default(bool on) {
  if (TForm* form = GetOwningForm()) {
    if (on) {
      form->DefaultButton = this;
    } else if (form->DefaultButton == this) {
      form->DefaultButton = nullptr;
    }
  }
  SetDefaultButton(on);
  return on;
}

void TButton::Draw(RgnHandle region) {
  LPushButton::Draw(region);
  EvtPaint();
}

bool TButton::TrackHotSpot(int16_t hotSpot, Point local, int16_t modifiers) {
  bool inside = LPushButton::TrackHotSpot(hotSpot, local, modifiers);
  if (TForm* form = GetClickForm()) form->NeedFakeMouseUpEvent(inside);
  return inside;
}

}  // namespace zolt
