// The standard dialog base: the wiring of its OK, Cancel and Help buttons.
#include "ide/shell/std_dialog.h"

#include "forms/application.h"
#include "forms/button.h"

namespace zolt {

TAPLStdDialog::TAPLStdDialog(TComponent* owner, int16_t formID) : TOKBottomDlg(owner, formID) {
  FinishFormLayout();
}

void TAPLStdDialog::FinishFormLayout() {
  // The base bound OK and Cancel through the virtual handlers already: the
  // closures call the most derived override.
  HelpBtn = BindPane<TButton>(5003);
  HelpBtn->OnClick = NotifyEventHandler(this, &TAPLStdDialog::HelpBtnClick);
}

void TAPLStdDialog::OKBtnClick(TObject*) { ModalResult = idOK; }

void TAPLStdDialog::CancelBtnClick(TObject*) { ModalResult = idCancel; }

void TAPLStdDialog::HelpBtnClick(TObject*) {
  if (Application) Application->HelpContext(HelpContext);
}

}  // namespace zolt
