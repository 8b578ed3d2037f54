// TAPLHelpSearchDialog: the full-text help search form. It collects the
// words to look for, the words whose pages are left out and whether all or
// any of the words must be on a page, and hands them to the help object.
// It is modeless and made once: it stays open after a search and keeps its
// texts for the next one.
#pragma once

#include "ide/shell/std_dialog.h"

namespace zolt {

class APLHelp;
class TEdit;
class TRadioButton;

class TAPLHelpSearchDialog : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1029;
  // The dialog on layout 1029 searching with `help` (null: the program's
  // help object); the edits in the APL dialog font, "all of the words" on,
  // the words' edit focused.
  explicit TAPLHelpSearchDialog(TComponent* owner, APLHelp* help = nullptr);

  // Runs the search with the dialog's texts; the dialog stays.
  void OKBtnClick(TObject* sender) override;
  // Closes the dialog (it is hidden, to be shown again).
  void CancelBtnClick(TObject* sender) override;
  // 13100 (the Window menu's close) closes it; 13603 switches the APL
  // keyboard on or off for every window.
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  bool ObeyCommand(CommandT command, void* param) override;

  TEdit* WordsEdit = nullptr;
  TEdit* ExcludeEdit = nullptr;
  TRadioButton* AllWordsButton = nullptr;
  TRadioButton* AnyWordsButton = nullptr;

 private:
  void FinishFormLayout();
  APLHelp* help_;
};

}  // namespace zolt
