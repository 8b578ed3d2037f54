// The window list: filling it from a task's registry and answering the pick.
#include "ide/shell/window_list.h"

#include "forms/list_box.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/window.h"

namespace zolt {

// Builds a modal list from a registry's windows and hands back the picked row; the list box is
// bound once at construction, then emptied and refilled on every run.
TAPLWindowListDialog::TAPLWindowListDialog(TComponent* owner) : TAPLStdDialog(owner, kLayoutID) {
  FinishFormLayout();
}

void TAPLWindowListDialog::FinishFormLayout() {
  WindowListBox = BindPane<TListBox>(5004);
  WindowListBox->OnDblClick = NotifyEventHandler(this, &TAPLWindowListDialog::WindowListBoxDblClick);
}

void TAPLWindowListDialog::WindowListBoxDblClick(TObject*) { ModalResult = idOK; }

int TAPLWindowListDialog::Execute(APLShellRegistry* shell) {
  WindowListBox->Clear();
  TStrings* items = WindowListBox->Items;
  // A null registry leaves the list empty, yet the dialog still opens.
  if (shell) {
    for (TForm* f = shell->GetFirstAppWindow(); f; f = shell->GetNextAppWindow()) {
      // Each window adds one row, titled by GetWindowTitle for a shell window and by Caption for
      // another form.
      if (auto* w = dynamic_cast<TAPLShellWindow*>(f))
        items->Add(AnsiString(w->GetWindowTitle()));
      else
        items->Add(f->Caption);
    }
  }
  if (items->GetProperty_Count() > 0) WindowListBox->ItemIndex = 0;
  if (ShowModal() != idOK) return -1;
  return WindowListBox->ItemIndex;
}

}  // namespace zolt
