// The function-stopped dialog: its panes, its Ignore button, how a stop
// fills it, and the modal run that answers the task's stop report.
#include "ide/debugger/stopped_dialog.h"

#include "forms/button.h"
#include "forms/image.h"
#include "forms/label.h"
#include "ide/session/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "textengine/font_text.h"

namespace zolt {

// A stop is handled by a dialog made afresh each time: RunStoppedDialog constructs it, Fill sets
// its texts, colour, icon and Ignore button, and the modal result goes back to the caller. The
// constructor binds the panes before touching their fonts, because the labels are null until then.
TAPLStoppedDialog::TAPLStoppedDialog(TComponent* owner) : TAPLStdDialog(owner, kLayoutID) {
  FinishFormLayout();
  if (TFont* font = GetAPLDialogFont()) {
    StoppedAtText->Font->Assign(font);
    StopReasonText->Font->Assign(font);
  }
}

TAPLStoppedDialog::~TAPLStoppedDialog() = default;

void TAPLStoppedDialog::FinishFormLayout() {
  IgnoreBtn = BindPane<TButton>(5004);
  BindPane<LPane>(5005);
  StoppedAtText = BindPane<TLabel>(5006);
  StopReasonText = BindPane<TLabel>(5007);
  StopIconImage = BindPane<TImage>(5008);
  IgnoreBtn->OnClick = NotifyEventHandler(this, &TAPLStoppedDialog::IgnoreBtnClick);
  StopReasonText->AutoSize = false;
}

void TAPLStoppedDialog::SetIcon(int16_t icon) { StopIconImage->SetIconID(icon); }

// Setting the modal result is what ends the run; RunStoppedDialog passes this 3 on.
void TAPLStoppedDialog::IgnoreBtnClick(TObject*) { ModalResult = 3; }

void TAPLStoppedDialog::Fill(const std::string& title, const std::string& message, bool error) {
  StoppedAtText->Caption = FontCodeUTF8(title).c_str();
  if (error) {
    StopReasonText->Caption = FontCodeUTF8(message).c_str();
    StopReasonText->Font->Color = kRed;
    SetIcon(kStopIcon);
    // An error offers no Ignore. The other branch need not enable the button again, since each run
    // fills a new dialog once.
    IgnoreBtn->Enabled = false;
  } else {
    StopReasonText->Caption = "Breakpoint hit";
    StopReasonText->Font->Color = kBlue;
    SetIcon(kCautionIcon);
  }
}

int RunStoppedDialog(APLShellRegistry& shell, const std::string& title, const std::string& message, bool error) {
  TAPLStoppedDialog* dialog = nullptr;
  try {
    dialog = new TAPLStoppedDialog(shell.SessionWin);
  } catch (...) {
    // No modal result set here is negative, so the caller can tell that the dialog was never
    // shown.
    return -1;
  }
  dialog->Fill(title, message, error);
  int result = 0;
  try {
    result = dialog->ShowModal();
  } catch (...) {
    // The dialog is freed on this path as well before the exception goes on to the caller, unless
    // the form is already gone.
    if (TForm::sDeletedForm != dialog) delete dialog;
    throw;
  }
  if (TForm::sDeletedForm != dialog) delete dialog;
  return result;
}

}  // namespace zolt
