// The spin edit and its arrows: showing values, stepping, the exit event.
#include "forms/spin_edit.h"

#include <algorithm>
#include <climits>
#include <cstdio>

namespace zolt {

// Keeps an edit's text and a pair of arrows on the same number. Changes made through Value,
// MinValue or MaxValue raise mSetting, so value messages the arrows send meanwhile are dropped. A
// user's arrow step comes in through ListenToMessage, is shown and then raises the exit event.
// Arrows must be attached with SetLittleArrows before a range can be set.
int PropertySpinValue::operator=(int value) { return owner_->SetProperty_Value(value); }

PropertySpinMinValue::operator int() const { return owner_->GetProperty_MinValue(); }
int PropertySpinMinValue::operator=(int value) {
  owner_->mSetting = 1;
  owner_->SetProperty_MinValue(value);
  owner_->mSetting = 0;
  return value;
}

PropertySpinMaxValue::operator int() const { return owner_->GetProperty_MaxValue(); }
int PropertySpinMaxValue::operator=(int value) {
  owner_->mSetting = 1;
  owner_->SetProperty_MaxValue(value);
  owner_->mSetting = 0;
  return value;
}

TCSpinEdit::TCSpinEdit(LStream* stream) : TEdit(stream) {}

TCSpinEdit::~TCSpinEdit() = default;

void TCSpinEdit::SetLittleArrows(LLittleArrows* arrows) {
  // The old arrows are left first, so their messages no longer reach this edit.
  if (mArrows) mArrows->RemoveListener(this);
  mArrows = arrows;
  if (arrows) arrows->AddListener(this);
}

int TCSpinEdit::SetProperty_Value(int v) {
  mSetting = 1;
  // Room enough for the longest int, -2147483648, which takes 12 bytes with its terminator.
  char text[16];
  std::snprintf(text, sizeof text, "%d", v);
  Text = AnsiString(text);
  if (mArrows) mArrows->SetValue(v);
  mSetting = 0;
  return v;
}

int TCSpinEdit::GetProperty_MinValue() { return mArrows ? mArrows->GetMinValue() : 0; }

int TCSpinEdit::SetProperty_MinValue(int v) {
  if (mArrows) mArrows->SetMinValue(v);
  return v;
}

int TCSpinEdit::GetProperty_MaxValue() { return mArrows ? mArrows->GetMaxValue() : INT_MAX; }

int TCSpinEdit::SetProperty_MaxValue(int v) {
  if (mArrows) mArrows->SetMaxValue(v);
  return v;
}

void TCSpinEdit::Enable() {
  if (mArrows) mArrows->Enable();
  TEdit::Enable();
}

void TCSpinEdit::Disable() {
  if (mArrows) mArrows->Disable();
  TEdit::Disable();
}

void TCSpinEdit::ListenToMessage(MessageT message, void* param) {
  if (message == msg_BroadcasterDied) {
    // The arrows are not owned and may die first; clearing the pointer makes later calls act as if
    // none were attached.
    if (static_cast<LBroadcaster*>(mArrows) == param) mArrows = nullptr;
    return;
  }
  if (message != msg_LittleArrowsValue || mSetting || !param) return;
  SetProperty_Value(*static_cast<const int32_t*>(param));
  if (OnExit) EvtExit();
}

TCSpinEditArrows::TCSpinEditArrows(LStream* stream) : LLittleArrows(stream) {}

void TCSpinEditArrows::DoTrackAction(int16_t part, int32_t) {
  int64_t v = GetValue();
  if (part == kControlUpButtonPart) {
    v += Step;
  } else if (part == kControlDownButtonPart) {
    v -= Step;
  } else {
    return;
  }
  // Stepped in 64 bits and clamped, so a step up from 2147483647 stays there instead of wrapping.
  SetValue(int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}

}  // namespace zolt
