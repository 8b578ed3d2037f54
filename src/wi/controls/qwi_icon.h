// The Icon object (class 5): one colour icon shown at 32 by 32 pixels,
// chosen by its resource number through "icon".
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TImage;

class QwiIcon : public QwiVisbase {
 public:
  QwiIcon(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TImage* image() const;

 private:
  int32_t icon_ = -1;  // the number last set
};

}  // namespace zolt
