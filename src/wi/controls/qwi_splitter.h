// The Splitter object (class 38): a bar the user drags to resize the
// control beside it, never below "limit"; "onChange" follows each resize.
#pragma once

#include "wi/core/qwi_visbase.h"

namespace zolt {

class TSplitter;

class QwiSplitter : public QwiVisbase {
 public:
  QwiSplitter(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override;
  int SetProperty(_QwiProperty number, const uint8_t* value) override;
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
  void HookCallback(int32_t event) override;

  TSplitter* splitter() const;

 private:
  // Pixels per unit along the splitter's drag: horizontal for a bar
  // aligned left or right, else vertical.
  double DragScale() const;
};

}  // namespace zolt
