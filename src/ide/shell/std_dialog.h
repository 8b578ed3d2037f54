// TAPLStdDialog: the base of the environment's small modal dialogs, the
// form layer's OK/Cancel dialog with a Help button (pane 5003). The three
// buttons call the dialog's virtual handlers, so a derived dialog that
// overrides one receives its button's clicks without wiring it again.
#pragma once

#include "forms/message_box.h"
#include "ide/shell/session_bars.h"

namespace zolt {

class TButton;

class TAPLStdDialog : public TOKBottomDlg, public OpensOffSessionBars {
 public:
  // Builds the dialog on layout `formID` and wires its buttons: 5001 OK,
  // 5002 Cancel, 5003 Help (LException('nilP') when one is missing).
  TAPLStdDialog(TComponent* owner, int16_t formID);

  // The modal result becomes 1.
  void OKBtnClick(TObject* sender) override;
  // The modal result becomes 2.
  void CancelBtnClick(TObject* sender) override;
  // Hands the dialog's help-context number to the application, which shows
  // no help for it.
  virtual void HelpBtnClick(TObject* sender);

  TButton* HelpBtn = nullptr;
  // The dialog's help-context number (0: none).
  int32_t HelpContext = 0;

 private:
  void FinishFormLayout();
};

}  // namespace zolt
