// The Combo object (class 17, also made as "PopUp"): a pop-up list of text
// items of which the user picks one. Items are given and read as a
// character matrix (or a vector of items separated by carriage returns);
// "onChange" follows each change of the selected item.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TComboBox;

class QwiCombo : public QwiVisctrl {
 public:
  QwiCombo(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  TComboBox* combo() const;

 private:
  int GetList(uint8_t* result, int32_t space);
  int SetList(const uint8_t* value);
};

}  // namespace zolt
