// The help search dialog: its panes, the search it starts and the commands
// it answers while it is the front window.
#include "ide/help/search_dialog.h"

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/font.h"
#include "host/preferences.h"
#include "ide/help/help.h"
#include "ide/keyboard/switch.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"
#include "ide/shell/window.h"
#include "platform/scrap.h"

namespace zolt {

namespace {

// The edit's UTF-8 text in the font code the help index is searched in.
std::string font_text(const TEdit& edit) {
  const std::vector<uint8_t> f = UTF8ToFontText(edit.GetDescriptor());
  return std::string(f.begin(), f.end());
}

}  // namespace

TAPLHelpSearchDialog::TAPLHelpSearchDialog(TComponent* owner, APLHelp* help)
    : TAPLStdDialog(owner, kLayoutID), help_(help) {
  FinishFormLayout();
  if (TFont* font = GetAPLDialogFont()) {
    WordsEdit->Font->Assign(font);
    ExcludeEdit->Font->Assign(font);
  }
  AllWordsButton->Checked = true;
  AnyWordsButton->Checked = false;
  WordsEdit->SetFocus();
}

void TAPLHelpSearchDialog::FinishFormLayout() {
  // Panes of the layout the dialog does not use otherwise.
  for (PaneIDT id : {5004, 5005, 5006})
    if (auto* c = dynamic_cast<TComponent*>(FindPaneByID(id))) c->Owner = this;
  WordsEdit = BindPane<TEdit>(5007);
  ExcludeEdit = BindPane<TEdit>(5008);
  AllWordsButton = BindPane<TRadioButton>(5009);
  AnyWordsButton = BindPane<TRadioButton>(5010);
  AddRadio(AllWordsButton);
  AddRadio(AnyWordsButton);
}

void TAPLHelpSearchDialog::OKBtnClick(TObject*) {
  APLHelp* help = help_ ? help_ : HelpObj;
  if (!help) return;
  help->DoSearchMacintoshHelp(font_text(*WordsEdit), AllWordsButton->Checked, font_text(*ExcludeEdit));
}

void TAPLHelpSearchDialog::CancelBtnClick(TObject*) {
  ModalResult = idCancel;
  Close();
}

void TAPLHelpSearchDialog::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                             std::string* name) {
  switch (command) {
    case cmd_WindowClose: enabled = true; return;
    default:
      if (!KeyboardSwitchStatus(command, enabled, name)) TForm::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
}

bool TAPLHelpSearchDialog::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_WindowClose: CancelBtnClick(nullptr); return true;
    default: return ObeyKeyboardSwitch(command) || TForm::ObeyCommand(command, param);
  }
}

}  // namespace zolt
