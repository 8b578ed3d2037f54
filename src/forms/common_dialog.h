// TCommonDialog: the root of the form layer's common dialogs (file, colour,
// print and page setup): a title and Execute, which runs the dialog and
// answers whether the user confirmed.
#pragma once

#include "forms/ansi_string.h"

namespace zolt {

class TCommonDialog {
 public:
  TCommonDialog() = default;
  TCommonDialog(const TCommonDialog&) = delete;
  TCommonDialog& operator=(const TCommonDialog&) = delete;
  virtual ~TCommonDialog() = default;
  virtual bool Execute() { return false; }

  AnsiString Title;
};

}  // namespace zolt
