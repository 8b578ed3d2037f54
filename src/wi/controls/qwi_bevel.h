// The Bevel object (class 37): a raised or lowered box, frame or line drawn
// in its parent. Its "style" holds the shape number in bits 0 to 2 and the
// raised look in the bit of value 8.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TBevel;

class QwiBevel : public QwiVisbase {
 public:
  QwiBevel(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TBevel* bevel() const;
};

}  // namespace zolt
