// TGroupedRadioButton: the radio button of the window interface's Radio
// object. It carries a group number and, whenever it becomes checked,
// unchecks the grouped radio buttons of the same group in the same view, so
// that several groups can share a view. It keeps out of the radio groups of
// the form layer's views (group boxes, tab sheets).
#pragma once

#include <cstdint>

#include "forms/button.h"

namespace zolt {

class TGroupedRadioButton : public TRadioButton {
 public:
  // Group 0, unchecked.
  explicit TGroupedRadioButton(TComponent* owner) : TRadioButton(owner) {}

  // The framework sets the value (a click sets 1): the checked state
  // follows it.
  void SetValue(int32_t value) override { SetChecked(value != 0); }
  // Records the state and shows it; checked, it unchecks its group mates.
  virtual void SetChecked(bool state);
  bool JoinsRadioGroup() const override { return false; }

  bool checked() const { return checked_; }
  int32_t group = 0;

 private:
  bool checked_ = false;
};

}  // namespace zolt
