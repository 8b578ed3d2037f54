// TAPLWindowListDialog: the list behind the Window menu's "More Windows…":
// the titles of one task's windows, from which the user picks one.
#pragma once

#include "ide/shell/std_dialog.h"

namespace zolt {

class APLShellRegistry;
class TListBox;

class TAPLWindowListDialog : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1022;
  explicit TAPLWindowListDialog(TComponent* owner);

  // Lists the shell's application windows (its environment windows in its
  // order, then its window-interface forms), selects the first, and runs
  // modally: the chosen entry's index when ended with OK or a double click
  // (-1 when nothing is selected), else -1.
  int Execute(APLShellRegistry* shell);
  // A double click in the list ends the dialog as OK.
  void WindowListBoxDblClick(TObject* sender);

  TListBox* WindowListBox = nullptr;

 private:
  void FinishFormLayout();
};

}  // namespace zolt
