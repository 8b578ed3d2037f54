// The find and replace dialog's window: its panes over the find state, the
// buttons handed to the target window, the enabling of the buttons, and the
// commands it answers while it is in front.
#include "ide/shell/find_dialog_win.h"

#include <memory>

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "host/keyboard_table.h"
#include "host/preferences.h"
#include "ide/keyboard/switch.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"
#include "platform/scrap.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// The state keeps its texts in font code, as the text windows do, so the pane's UTF-8 is converted
// before any comparing or searching by bytes.
std::string font_text(const TEdit& edit) {
  const std::vector<uint8_t> f = UTF8ToFontText(edit.GetDescriptor());
  return std::string(f.begin(), f.end());
}

// Equal as the Replace button compares: exactly, or without regard to case.
bool same_text(const std::string& a, const std::string& b, bool matchCase) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    uint8_t x = uint8_t(a[i]), y = uint8_t(b[i]);
    // Only A to Z fold: 'A' (65) becomes 'a' (97). Other bytes have to be equal even when case is
    // ignored.
    if (!matchCase) {
      if (x >= 'A' && x <= 'Z') x = uint8_t(x + 32);
      if (y >= 'A' && y <= 'Z') y = uint8_t(y + 32);
    }
    if (x != y) return false;
  }
  return true;
}

// Owns the one window: ShowFindDialog makes it, CloseFindDialog frees it. The window holds a
// reference to its state, so the state has to outlive it.
std::unique_ptr<TAPLFindDialog> gDialog;

}  // namespace

// The panes are bound first, because the handlers, the fonts and ShowState all go through the pane
// pointers without testing them.
TAPLFindDialog::TAPLFindDialog(TComponent* owner, FindDialogState& state)
    : TAPLStdDialog(owner, kLayoutID), State(state) {
  EditFind = BindPane<TEdit>(5012);
  EditReplace = BindPane<TEdit>(5013);
  StatusLabel = BindPane<TLabel>(5006);
  ReplaceLabel = BindPane<TLabel>(5005);
  RadioUp = BindPane<TRadioButton>(5008);
  RadioDown = BindPane<TRadioButton>(5009);
  RadioWrap = BindPane<TRadioButton>(5017);
  RadioStop = BindPane<TRadioButton>(5018);
  CheckWholeWord = BindPane<TCheckBox>(5014);
  CheckMatchCase = BindPane<TCheckBox>(5015);
  WrapGroup = BindPane<TGroupBox>(5016);
  ReplaceBtn = BindPane<TButton>(5010);
  ReplaceAllBtn = BindPane<TButton>(5011);
  AddRadio(RadioUp);
  AddRadio(RadioDown);
  ReplaceBtn->OnClick = NotifyEventHandler(this, &TAPLFindDialog::ReplaceBtnClick);
  ReplaceAllBtn->OnClick = NotifyEventHandler(this, &TAPLFindDialog::ReplaceAllBtnClick);
  RadioUp->OnClick = NotifyEventHandler(this, &TAPLFindDialog::RadioButtonUpClick);
  RadioDown->OnClick = NotifyEventHandler(this, &TAPLFindDialog::RadioButtonDownClick);
  RadioWrap->OnClick = NotifyEventHandler(this, &TAPLFindDialog::OptionClick);
  RadioStop->OnClick = NotifyEventHandler(this, &TAPLFindDialog::OptionClick);
  CheckWholeWord->OnClick = NotifyEventHandler(this, &TAPLFindDialog::OptionClick);
  CheckMatchCase->OnClick = NotifyEventHandler(this, &TAPLFindDialog::OptionClick);
  // Both text fields share one handler: a change in either clears the last search's status and
  // works out the buttons again.
  EditFind->OnChange = NotifyEventHandler(this, &TAPLFindDialog::EditFindChange);
  EditReplace->OnChange = NotifyEventHandler(this, &TAPLFindDialog::EditFindChange);
  OnActivate = NotifyEventHandler(this, &TAPLFindDialog::FormActivate);
  if (TFont* font = GetAPLDialogFont()) {
    EditFind->Font->Assign(font);
    EditReplace->Font->Assign(font);
  }
  ShowState();
  EditFind->SetFocus();
}

// Down and Stop are shown as the opposites of up and wrap, so each pair has exactly one on.
// State.down itself is not read here.
void TAPLFindDialog::ShowState() {
  EditFind->SetDescriptor(FontCodeUTF8(State.findText));
  EditReplace->SetDescriptor(FontCodeUTF8(State.replaceText));
  CheckWholeWord->Checked = State.wholeWord;
  CheckMatchCase->Checked = State.matchCase;
  RadioUp->Checked = State.up;
  RadioDown->Checked = !State.up;
  RadioWrap->Checked = State.wrap;
  RadioStop->Checked = !State.wrap;
  // The title names the end where the search runs out: going up, that is the start of the text.
  WrapGroup->SetDescriptor(State.up ? "At start of text " : "At end of text ");
  StatusLabel->Caption = State.status.empty() ? "Did not wrap" : State.status.c_str();
  StatusLabel->Enabled = State.statusEnabled;
}

// Has to run before a request is handed to the target window, which reads the state and not the
// panes. Down is derived from Up, so the two flags are opposites afterwards.
void TAPLFindDialog::ReadPanes() {
  State.findText = font_text(*EditFind);
  State.replaceText = font_text(*EditReplace);
  State.wholeWord = CheckWholeWord->Checked;
  State.matchCase = CheckMatchCase->Checked;
  State.up = RadioUp->Checked;
  State.down = !State.up;
  State.wrap = RadioWrap->Checked;
}

// Decides the enabling for every handler here. It reads the panes into the state first, so a state
// changed elsewhere has to go through ShowState before this call, or the old pane values overwrite
// it.
void TAPLFindDialog::FormActivate(TObject*) {
  ReadPanes();
  TAPLShellText* target = State.target;
  // No target, or a target without a text pane, counts as read only. Find does not look at this
  // flag, as it changes no text.
  const bool readOnly = !target || !target->Contents || target->Contents->ReadOnly;
  const bool some = !State.findText.empty();
  OKBtn->Enabled = some && target != nullptr;
  ReplaceAllBtn->Enabled = some && !readOnly;
  bool selectionMatches = false;
  if (target && target->Contents) {
    const int start = target->Contents->MTextEdit::SelStart();
    const int end = target->Contents->SelEnd();
    const std::string_view text = target->Contents->MTextEdit::Text();
    // A selection that reaches past the text leaves Replace disabled; substr would throw for a
    // start beyond the end.
    if (end >= start && size_t(end) <= text.size())
      selectionMatches = same_text(std::string(text.substr(size_t(start), size_t(end - start))), State.findText,
                                   State.matchCase);
  }
  // Replace needs the selection to be the find text already, as it is after a successful Find.
  // With "abc" to find and "ABC" selected, the button is on only while Match Case is off.
  ReplaceBtn->Enabled = some && !readOnly && selectionMatches;
  ReplaceLabel->Enabled = !readOnly;
  EditReplace->Enabled = !readOnly;
  // These flags are results: each call writes them anew from the buttons, whatever the target
  // window had put there.
  State.replaceEnabled = ReplaceBtn->Enabled;
  State.replaceAllEnabled = ReplaceAllBtn->Enabled;
}

// The status is set both in the state and on the label, since FormActivate does not touch the
// status line.
void TAPLFindDialog::EditFindChange(TObject*) {
  State.status = "Did not wrap";
  State.statusEnabled = false;
  StatusLabel->Caption = "Did not wrap";
  StatusLabel->Enabled = false;
  FormActivate(nullptr);
}

void TAPLFindDialog::OptionClick(TObject*) { FormActivate(nullptr); }

void TAPLFindDialog::RadioButtonUpClick(TObject*) {
  WrapGroup->SetDescriptor("At start of text ");
  FormActivate(nullptr);
}

void TAPLFindDialog::RadioButtonDownClick(TObject*) {
  WrapGroup->SetDescriptor("At end of text ");
  FormActivate(nullptr);
}

// The order matters: the panes go to the state, the target searches with it, ShowState brings back
// the new status, and FormActivate then judges the buttons by the new selection. Replace and
// Replace All follow the same steps.
void TAPLFindDialog::OKBtnClick(TObject*) {
  ReadPanes();
  if (State.target) State.target->FindDialogFind(this);
  ShowState();
  FormActivate(nullptr);
}

void TAPLFindDialog::ReplaceBtnClick(TObject*) {
  ReadPanes();
  if (State.target) State.target->FindDialogReplace(this);
  ShowState();
  FormActivate(nullptr);
}

void TAPLFindDialog::ReplaceAllBtnClick(TObject*) {
  ReadPanes();
  if (State.target) State.target->FindDialogReplaceAll(this);
  ShowState();
  FormActivate(nullptr);
}

// Hides the window without freeing it, so ShowFindDialog can bring the same one back.
void TAPLFindDialog::CancelBtnClick(TObject*) { Hide(); }

void TAPLFindDialog::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                       std::string* name) {
  switch (command) {
    case cmd_WindowClose: enabled = true; return;
    default:
      if (!KeyboardSwitchStatus(command, enabled, name)) TForm::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
}

bool TAPLFindDialog::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    // Closing goes through Cancel, because gDialog still owns the window and must not be left with
    // a destroyed one.
    case cmd_WindowClose: CancelBtnClick(nullptr); return true;
    default: return ObeyKeyboardSwitch(command) || TForm::ObeyCommand(command, param);
  }
}

// The state passed in counts only when the window is made; later calls show the state it was made
// with. ShowState comes before FormActivate, which would otherwise read old pane values back over
// the state.
void ShowFindDialog(FindDialogState& state) {
  if (!gDialog) gDialog = std::make_unique<TAPLFindDialog>(nullptr, state);
  gDialog->ShowState();
  gDialog->Show();
  gDialog->Select();
  // Called directly, so that a new target is taken into account even if the window was in front
  // already.
  gDialog->FormActivate(nullptr);
  gDialog->EditFind->SetFocus();
}

TAPLFindDialog* FindDialogWindow() { return gDialog.get(); }

void CloseFindDialog() { gDialog.reset(); }

}  // namespace zolt
