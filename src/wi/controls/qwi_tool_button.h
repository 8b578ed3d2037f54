// The ToolButton object (class 60): a toolbar button showing a glyph (a
// bitmap of one to four images side by side) and a caption on any side of
// it; it can stay down, belong to a numbered group, be flat or transparent.
// It takes no keyboard focus.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TSpeedButton;

class QwiToolButton : public QwiVisbase {
 public:
  QwiToolButton(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);

  TSpeedButton* button() const;
};

}  // namespace zolt
