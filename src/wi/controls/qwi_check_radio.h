// The two-state controls: the Check object (class 9, a check box) and the
// Radio or Option object (class 8, a grouped radio button). Consecutive
// radio buttons of one parent form a group of which the first made is
// checked; any other object between them starts a new group.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TCheckBox;
class TGroupedRadioButton;

class QwiCheckBox : public QwiVisctrl {
 public:
  QwiCheckBox(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TCheckBox* box() const;
};

class QwiRadioButton : public QwiVisctrl {
 public:
  QwiRadioButton(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TGroupedRadioButton* radio() const;
};

}  // namespace zolt
