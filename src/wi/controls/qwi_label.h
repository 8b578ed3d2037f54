// The Label or Static object (class 4): a caption text drawn in its parent,
// sized to its text while automatic sizing is on. Its caption has no length
// limit; "style" switches word wrap, automatic sizing and transparency.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TLabel;

class QwiLabel : public QwiVisbase {
 public:
  QwiLabel(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TLabel* label() const;
};

}  // namespace zolt
