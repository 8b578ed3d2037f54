// The Button object (class 3): a push button captioned with the object's
// name; it can be its form's default or cancel button ("style"), and its
// caption takes a text colour. Clicks and the other events come from the
// focusable-control base.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TButton;

class QwiButton : public QwiVisctrl {
 public:
  QwiButton(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TButton* button() const;
};

}  // namespace zolt
