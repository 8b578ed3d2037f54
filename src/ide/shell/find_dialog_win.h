// TAPLFindDialog: the window of the program's one find and replace dialog.
// It shows and edits the find state the text windows search with (the
// texts, whole names, match case, up or down, wrap or stop), hands Find,
// Replace and Replace All to the target window, shows the target's status
// line, and enables its buttons for the texts and the target.
#pragma once

#include "ide/shell/find_dialog.h"
#include "ide/shell/std_dialog.h"

namespace zolt {

class TButton;
class TCheckBox;
class TEdit;
class TGroupBox;
class TLabel;
class TRadioButton;

class TAPLFindDialog : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1001;

  TAPLFindDialog(TComponent* owner, FindDialogState& state);

  void OKBtnClick(TObject* sender) override;
  void CancelBtnClick(TObject* sender) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  bool ObeyCommand(CommandT command, void* param) override;
  void ReplaceBtnClick(TObject*);
  void ReplaceAllBtnClick(TObject*);
  void RadioButtonUpClick(TObject*);
  void RadioButtonDownClick(TObject*);
  void OptionClick(TObject*);
  void EditFindChange(TObject*);
  void FormActivate(TObject*);
  // The state's values into the panes, and the panes' into the state.
  void ShowState();
  void ReadPanes();

  FindDialogState& State;
  TEdit *EditFind = nullptr, *EditReplace = nullptr;
  TLabel* StatusLabel = nullptr;
  TLabel* ReplaceLabel = nullptr;
  TRadioButton *RadioUp = nullptr, *RadioDown = nullptr, *RadioWrap = nullptr, *RadioStop = nullptr;
  TCheckBox *CheckWholeWord = nullptr, *CheckMatchCase = nullptr;
  TGroupBox* WrapGroup = nullptr;
  TButton *ReplaceBtn = nullptr, *ReplaceAllBtn = nullptr;
};

// Shows the program's find dialog on the state (made on first use); the
// dialog, null before; and its end (the program's end).
void ShowFindDialog(FindDialogState& state);
TAPLFindDialog* FindDialogWindow();
void CloseFindDialog();

}  // namespace zolt
