// TAPLEditDialog: asks which functions, operators or variables of the
// task's workspace to edit, from a list of the names of one class or typed,
// and opens an editor for each, cascading the new windows.
#pragma once

#include "ide/shell/std_dialog.h"

namespace zolt {

class APLShellRegistry;
class TEdit;
class TListBox;
class TRadioButton;

class TAPLEditDialog : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1005;

  TAPLEditDialog(TComponent* owner, APLShellRegistry* shell);

  void populate_list_box();
  void rb_functionClick(TObject*);
  void rb_variableClick(TObject*);
  void lb_namesClick(TObject*);
  void ed_nameChange(TObject*);
  void lb_namesDblClick(TObject*);
  void OKBtnClick(TObject*) override;

  int32_t NameClass = 0;  // 0 functions and operators, 1 variables
  APLShellRegistry* Shell = nullptr;
  bool Filling = false;
  TListBox* lb_names = nullptr;
  TRadioButton *rb_function = nullptr, *rb_variable = nullptr;
  TEdit* ed_name = nullptr;
};

}  // namespace zolt
