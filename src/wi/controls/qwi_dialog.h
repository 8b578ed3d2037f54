// The Dialog object (class "Dialog", number 1, which keeps the class number
// 0 of every window): a window with the dialog frame and the look's dialog
// background; otherwise a Form in every respect.
#pragma once

#include "wi/core/qwi_window.h"

namespace zolt {

class QwiDialog : public QwiWindow {
 public:
  QwiDialog(APLTask* task, const Text& name, QwiObj* parent);

  int GetProperty(_QwiProperty number, uint8_t* result, int32_t space) override {
    return QwiWindow::GetProperty(number, result, space);
  }
  int SetProperty(_QwiProperty number, const uint8_t* value) override { return QwiWindow::SetProperty(number, value); }
  void ValidForClass(bool* props, bool* events) override { ValidAtThisLevel(props, events); }
  static void ValidAtThisLevel(bool* props, bool* events);
};

}  // namespace zolt
