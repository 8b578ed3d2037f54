// The Progress object (class 28), a bar showing a position between a
// minimum and a maximum that "stepit" advances, and the Spinner object
// (class 30), a pair of arrows stepping an integer position, wrapping at
// the ends when asked, with "onChange" for each step the user makes.
#pragma once

#include "forms/progress.h"
#include "wi/core/qwi_visbase.h"

namespace zolt {

class QwiProgressBar : public QwiVisctrl {
 public:
  QwiProgressBar(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TProgressBar* bar() const { return static_cast<TProgressBar*>(control); }
};

class QwiSpinner : public QwiVisctrl {
 public:
  QwiSpinner(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  // An arrow's step: queues "onChange" when the step moves the position.
  virtual void UpDownClick(TObject* sender, int button);

  TUpDown* arrows() const { return static_cast<TUpDown*>(control); }

 private:
  // The arrows announce every step before making it, even one that would
  // leave the range; such a step (without wrap) is vetoed here so that it
  // changes nothing, as the user expects of an arrow at its end.
  void Changing(TObject*, bool& allow);
  bool veto_next_ = false;
  bool orientation_ = false;  // the style flag: kept, never drawn
};

}  // namespace zolt
