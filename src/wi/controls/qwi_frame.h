// The Frame object (class 22): a captioned group box that holds the objects
// made inside it (its radio buttons group apart from those outside).
// "style" empties the caption for good.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TGroupBox;

class QwiFrame : public QwiVisctrl {
 public:
  QwiFrame(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TGroupBox* box() const;
};

}  // namespace zolt
