// The preferences dialog: its form and controls, the setting each control
// edits, the simple handlers, the library and keymap sheets, OK and closing.
#include "ide/preferences/dialog.h"

#include <clocale>
#include <cstdio>

#include "forms/application.h"
#include "forms/button.h"
#include "forms/combo_box.h"
#include "forms/edit.h"
#include "forms/file_dialogs.h"
#include "forms/group_box.h"
#include "forms/label.h"
#include "forms/message_box.h"
#include "forms/page_control.h"
#include "host/host_utils.h"
#include "host/ws_files.h"
#include "ide/keyboard/keymap_editor.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "platform/host_dialogs.h"
#include "task/apl_task.h"
#include "textengine/apl_rich_edit.h"

namespace zolt {

TOpenDialog* TAPLPreferencesDialog::stOpenDialog = nullptr;

namespace {

// The sheets' panes, in the order of the page control.
constexpr std::array<PaneIDT, 8> kSheetIDs = {5003, 5031, 5068, 5077, 5082, 5099, 5207, 5181};

// Whether the user's locale writes money with a dollar sign: then the
// captions take their American spelling.
bool american_spelling() {
  // With a null locale argument setlocale only reports the current setting and changes nothing.
  // Its answer is just the starting value, because the environment variables below replace it.
  const char* locale = std::setlocale(LC_MONETARY, nullptr);
  std::string name = locale ? locale : "";
  // The variables are tried in the usual POSIX order, and the first one that is set and not empty
  // wins. With LC_ALL empty, LC_MONETARY unset and LANG=en_US.UTF-8, the name becomes en_US.UTF-8
  // and the search below finds _US in it.
  if (const char* env = std::getenv("LC_ALL"); env && *env) name = env;
  else if (const char* m = std::getenv("LC_MONETARY"); m && *m) name = m;
  else if (const char* l = std::getenv("LANG"); l && *l) name = l;
  for (const char* country : {"_US", "_CA", "_AU", "_NZ", "_SG", "_HK", "_MX", "_AR", "_CL", "_CO"})
    if (name.find(country) != std::string::npos) return true;
  // A name without any of these country codes, such as C or en_GB.UTF-8, leaves the captions as
  // the layout has them.
  return false;
}

// Puts the caret after the last character: a selection whose two ends are equal selects nothing.
// It has to follow SetDescriptor, since the position is worked out from the text now in the edit.
void set_caret_to_end(TEdit* edit) {
  const int n = int(edit->GetDescriptor().size());
  edit->SetSelection(n, n);
}

}  // namespace

// Builds the form but loads no settings: the controls mean nothing until SetPrefs has handed in a
// record. The library rows get only their numbers and names here, and their edit and button
// pointers stay null until FinishFormLayout binds them.
TAPLPreferencesDialog::TAPLPreferencesDialog(TComponent* owner)
    : TForm(owner, kLayoutID),
      libDirControls{{{0, "Lib0Edit", "Lib0Button"}, {1, "Lib1Edit", "Lib1Button"}, {2, "Lib2Edit", "Lib2Button"},
                      {3, "Lib3Edit", "Lib3Button"}, {4, "Lib4Edit", "Lib4Button"}, {5, "Lib5Edit", "Lib5Button"},
                      {6, "Lib6Edit", "Lib6Button"}, {7, "Lib7Edit", "Lib7Button"}, {8, "Lib8Edit", "Lib8Button"},
                      {9, "Lib9Edit", "Lib9Button"}}} {
  // Made without an owner, so that closing one preferences dialog does not destroy an object that
  // the next one will find through the static pointer.
  if (!stOpenDialog) stOpenDialog = new TOpenDialog(nullptr);
  FinishFormLayout();
}

TAPLPreferencesDialog::~TAPLPreferencesDialog() = default;

// Ties the panes of the layout to the members and handlers. The pane numbers must match the
// layout, and everything has to be bound before SetPrefs runs, because the Refresh methods use the
// control pointers without testing them.
void TAPLPreferencesDialog::FinishFormLayout() {
  PageControl = BindPane<TPageControl>(5001);
  for (size_t i = 0; i < kSheetIDs.size(); ++i) {
    Sheets[i] = BindPane<TTabSheet>(kSheetIDs[i]);
    // The sheets get the page control as owner now; the walk further down adopts only panes that
    // still have no owner, so it leaves them alone.
    Sheets[i]->Owner = PageControl;
  }
  // The parameter is auto because buttons, check boxes and radio buttons, which are different
  // types, all take their click handler through it.
  auto click = [&](auto* control, void (TAPLPreferencesDialog::*handler)(TObject*)) {
    control->OnClick = NotifyEventHandler(this, handler);
  };
  // Typed text is taken over when the edit loses the focus, not at each key, so a half-typed
  // number is not checked. FormCloseQuery reads the edits once more for the one that still has the
  // focus.
  auto exit = [&](TEdit* edit, void (TAPLPreferencesDialog::*handler)(TObject*)) {
    edit->OnExit = NotifyEventHandler(this, handler);
  };

  // Display.
  FontSizeComboBox = BindPane<TComboBox>(5005);
  FontSizeComboBox->OnChange = NotifyEventHandler(this, &TAPLPreferencesDialog::FontSizeComboBoxChange);
  SampleFontPanel = BindPane<TPanel>(5029);
  SampleFontLabel = BindPane<TLabel>(5030);
  RestoreSessionCheckBox = BindPane<TCheckBox>(5008);
  click(RestoreSessionCheckBox, &TAPLPreferencesDialog::RestoreSessionOnStartCheckBoxClick);
  PrintWidthGroup = BindPane<TGroupBox>(5009);
  FixedPrintWidthRadio = BindPane<TRadioButton>(5011);
  WindowPrintWidthRadio = BindPane<TRadioButton>(5012);
  click(FixedPrintWidthRadio, &TAPLPreferencesDialog::PrintWidthRadioButtonClick);
  click(WindowPrintWidthRadio, &TAPLPreferencesDialog::PrintWidthRadioButtonClick);
  FixedPrintWidthEdit = BindPane<TEdit>(5015);
  exit(FixedPrintWidthEdit, &TAPLPreferencesDialog::FixedPrintWidthEditExit);
  MaxSessionLengthEdit = BindPane<TEdit>(5028);
  exit(MaxSessionLengthEdit, &TAPLPreferencesDialog::MaxSessionLengthEditExit);
  TextColoursGroup = BindPane<TGroupBox>(5016);
  SessionSample = BindPane<MRichEdit>(5027);
  SessionSample->OnMouseDown = MouseEventHandler(this, &TAPLPreferencesDialog::SessionSampleRichEditMouseDown);

  // Syntax colouring.
  UseSyntaxColouringCheckBox = BindPane<TCheckBox>(5064);
  click(UseSyntaxColouringCheckBox, &TAPLPreferencesDialog::UseSyntaxColouringCheckBoxClick);
  SyntaxSample = BindPane<MRichEdit>(5065);
  SyntaxSample->OnMouseDown = MouseEventHandler(this, &TAPLPreferencesDialog::SyntaxSampleRichEditMouseDown);
  SessionSample->SetAttribute(0x2000, false);
  SyntaxSample->SetAttribute(0x2000, false);

  // Window.
  for (size_t i = 0; i < 4; ++i) {
    // The four buttons have consecutive pane numbers, 5070 to 5073; the next number, 5074, already
    // belongs to a check box.
    WinDefaultsButtons[i] = BindPane<TButton>(PaneIDT(5070 + i));
    click(WinDefaultsButtons[i], &TAPLPreferencesDialog::WinDefaultsButtonClick);
  }
  EditWinShrinkCheckBox = BindPane<TCheckBox>(5074);
  click(EditWinShrinkCheckBox, &TAPLPreferencesDialog::EditWinShrinkCheckBoxClick);
  WatchWinShrinkCheckBox = BindPane<TCheckBox>(5075);
  click(WatchWinShrinkCheckBox, &TAPLPreferencesDialog::WatchWinShrinkCheckBoxClick);
  SaveWinPositionsCheckBox = BindPane<TCheckBox>(5076);
  click(SaveWinPositionsCheckBox, &TAPLPreferencesDialog::SaveWinPositionsCheckBoxClick);

  // Debug.
  DebugErrorGroup = BindPane<TGroupBox>(5078);
  for (size_t i = 0; i < 3; ++i) {
    // The position in this array is also the value stored in function_error_action, so the radios
    // at 5079, 5080 and 5081 stand for 0, 1 and 2. Reordering them would change the meaning of
    // saved settings.
    DebugErrorRadios[i] = BindPane<TRadioButton>(PaneIDT(5079 + i));
    click(DebugErrorRadios[i], &TAPLPreferencesDialog::DebugErrorRadioButtonClick);
  }

  // Printing.
  PrintSyntaxColourCheckBox = BindPane<TCheckBox>(5083);
  click(PrintSyntaxColourCheckBox, &TAPLPreferencesDialog::PrintSyntaxColourCheckBoxClick);
  PrintLineNumbersCheckBox = BindPane<TCheckBox>(5084);
  click(PrintLineNumbersCheckBox, &TAPLPreferencesDialog::PrintLineNumbersCheckBoxClick);
  PrintFooterCheckBox = BindPane<TCheckBox>(5085);
  click(PrintFooterCheckBox, &TAPLPreferencesDialog::PrintFooterCheckBoxClick);
  PrintHeaderCheckBox = BindPane<TCheckBox>(5086);
  click(PrintHeaderCheckBox, &TAPLPreferencesDialog::PrintHeaderCheckBoxClick);
  PrintWrapCheckBox = BindPane<TCheckBox>(5087);
  click(PrintWrapCheckBox, &TAPLPreferencesDialog::PrintWrapCheckBoxClick);
  MarginsGroup = BindPane<TGroupBox>(5088);
  MarginInchesRadio = BindPane<TRadioButton>(5093);
  MarginMillimetresRadio = BindPane<TRadioButton>(5094);
  click(MarginInchesRadio, &TAPLPreferencesDialog::MarginUnitsRadioButtonClick);
  click(MarginMillimetresRadio, &TAPLPreferencesDialog::MarginUnitsRadioButtonClick);
  MarginTopEdit = BindPane<TEdit>(5095);
  exit(MarginTopEdit, &TAPLPreferencesDialog::MarginTopEditExit);
  MarginLeftEdit = BindPane<TEdit>(5096);
  exit(MarginLeftEdit, &TAPLPreferencesDialog::MarginLeftEditExit);
  MarginRightEdit = BindPane<TEdit>(5097);
  exit(MarginRightEdit, &TAPLPreferencesDialog::MarginRightEditExit);
  MarginBottomEdit = BindPane<TEdit>(5098);
  exit(MarginBottomEdit, &TAPLPreferencesDialog::MarginBottomEditExit);

  // Keyboard.
  StdKeymapEdit = BindPane<TEdit>(5203);
  exit(StdKeymapEdit, &TAPLPreferencesDialog::StdKeymapEditExit);
  UniKeymapEdit = BindPane<TEdit>(5204);
  exit(UniKeymapEdit, &TAPLPreferencesDialog::UniKeymapEditExit);
  StdKeymapBrowseButton = BindPane<TButton>(5205);
  click(StdKeymapBrowseButton, &TAPLPreferencesDialog::StdKeymapBrowseButtonClick);
  UniKeymapBrowseButton = BindPane<TButton>(5206);
  click(UniKeymapBrowseButton, &TAPLPreferencesDialog::UniKeymapBrowseButtonClick);
  StdKeymapCustomiseButton = BindPane<TButton>(5208);
  click(StdKeymapCustomiseButton, &TAPLPreferencesDialog::StdKeymapCustomiseButtonClick);
  UniKeymapCustomiseButton = BindPane<TButton>(5209);
  click(UniKeymapCustomiseButton, &TAPLPreferencesDialog::UniKeymapCustomiseButtonClick);

  // Miscellaneous.
  EditWSSize = BindPane<TEdit>(5180);
  exit(EditWSSize, &TAPLPreferencesDialog::EditWSSizeExit);
  SafetyCheckBox = BindPane<TCheckBox>(5183);
  click(SafetyCheckBox, &TAPLPreferencesDialog::SafetyCheckBoxClick);
  InterpreterGroup = BindPane<TGroupBox>(5190);
  RadioLocal32 = BindPane<TRadioButton>(5191);
  click(RadioLocal32, &TAPLPreferencesDialog::RadioLocal32Click);
  RadioLocal64 = BindPane<TRadioButton>(5192);
  click(RadioLocal64, &TAPLPreferencesDialog::RadioLocal64Click);
  RadioRemote = BindPane<TRadioButton>(5193);
  click(RadioRemote, &TAPLPreferencesDialog::RadioRemoteClick);
  RadioPromptClientServer = BindPane<TRadioButton>(5198);
  click(RadioPromptClientServer, &TAPLPreferencesDialog::RadioPromptClientServerClick);
  EditHost = BindPane<TEdit>(5195);
  exit(EditHost, &TAPLPreferencesDialog::EditHostExit);
  EditPort = BindPane<TEdit>(5197);
  exit(EditPort, &TAPLPreferencesDialog::EditPortExit);
  WorkspaceGroup = BindPane<TGroupBox>(5182);

  // Below the pages.
  FactoryDefaultsButton = BindPane<TButton>(5131);
  click(FactoryDefaultsButton, &TAPLPreferencesDialog::FactoryDefaultsButtonClick);
  OKButton = BindPane<TButton>(5133);
  click(OKButton, &TAPLPreferencesDialog::OKBtnClick);
  CancelButtonCtl = BindPane<TButton>(5134);
  click(CancelButtonCtl, &TAPLPreferencesDialog::CancelBtnClick);
  OnCloseQuery = CloseQueryEventHandler(this, &TAPLPreferencesDialog::FormCloseQuery);
  // The layout's other panes (labels and the like) are the form's too.
  std::function<void(LView*)> own = [&](LView* v) {
    // Walks the whole tree of panes depth first. A pane that is not a component is not adopted
    // itself, but if it is a view its children are still visited.
    for (LPane* p : v->GetSubPanes()) {
      if (auto* c = dynamic_cast<TComponent*>(p); c && !c->Owner) c->Owner = this;
      if (auto* sub = dynamic_cast<LView*>(p)) own(sub);
    }
  };
  own(this);

  // The radio groups (the group boxes gather the buttons built inside them).
  // The interpreter choice is not offered: its group is hidden and the
  // workspace group takes its place; its settings pass through.
  WorkspaceGroup->Top = int(InterpreterGroup->Top);
  InterpreterGroup->Visible = false;
  DefaultButton = OKButton;
  CancelButton = CancelButtonCtl;
  OKButton->SetDefaultButton(true);
  CloseBoxCancels = 1;
  // The box is hidden but still bound, since its click handler reads it through the member
  // pointer.
  RestoreSessionCheckBox->Visible = false;
  ShowSheet(0);

  if (american_spelling()) {
    Sheets[1]->Caption = "Syntax coloring";
    TextColoursGroup->Caption = "Text colors";
    UseSyntaxColouringCheckBox->Caption = "Use syntax coloring";
    PrintSyntaxColourCheckBox->Caption = "Print using syntax coloring";
    MarginMillimetresRadio->Caption = "Millimeters";
    StdKeymapCustomiseButton->Caption = "Customize...";
    UniKeymapCustomiseButton->Caption = "Customize...";
  }

  // The sizes are added in the order of fontSizes, so the first line of the list is 10 and the
  // fifth is 20.
  for (int32_t size : fontSizes) FontSizeComboBox->Add(AnsiString(std::to_string(size).c_str()));
  // Without an APL text font the sample label keeps the font it already has.
  if (TFont* font = GetAPLTextFont()) SampleFontLabel->Font->Assign(font);
  InitColours();

  for (size_t i = 0; i < libDirControls.size(); ++i) {
    LibDirRow& row = libDirControls[i];
    // Edits and buttons run in parallel from 5111 and 5121: row 3 binds panes 5114 and 5124. The
    // two ranges hold exactly ten numbers each before the next one starts, so the table cannot
    // grow without new pane numbers.
    row.edit = BindPane<TEdit>(PaneIDT(5111 + i));
    row.button = BindPane<TButton>(PaneIDT(5121 + i));
    // The row is found from the control's Tag: its index.
    row.edit->Tag = int(i);
    row.button->Tag = int(i);
    exit(row.edit, &TAPLPreferencesDialog::LibNEditExit);
    click(row.button, &TAPLPreferencesDialog::LibNBrowseButtonClick);
  }
}

// Finds the front page by comparing pointers with Sheets. The result is -1 when the page control
// throws or its page is not one of the eight, so a caller must test it before using it as an
// index.
int TAPLPreferencesDialog::ActiveSheet() {
  TTabSheet* page = nullptr;
  try {
    page = PageControl->ActivePage;
  } catch (...) {
    return -1;
  }
  for (size_t i = 0; i < Sheets.size(); ++i)
    if (Sheets[i] == page) return int(i);
  return -1;
}

// An index outside 0 to 7 is ignored and the current page stays in front, so the -1 of ActiveSheet
// can be passed in without harm.
void TAPLPreferencesDialog::ShowSheet(int index) {
  if (index >= 0 && index < int(Sheets.size())) PageControl->ActivePage = Sheets[size_t(index)];
}

// --- The record in and out ------------------------------------------------------

void TAPLPreferencesDialog::SetPrefs(const Prefs& p) {
  // The copy comes first because each Refresh method below reads its values from mPrefs, not from
  // the argument.
  mPrefs = p;
  // The flag tells only of keymaps customised since this record was handed in, so a dialog used
  // again must not carry over the earlier answer.
  mKeymapCustomised = false;
  RefreshDisplaySheet();
  RefreshSyntaxColouringSheet();
  RefreshPrintingSheet();
  RefreshDebugSheet();
  RefreshWindowSheet();
  RefreshLibDirSheet();
  RefreshKeyboardSheet();
  RefreshMiscellaneousSheet();
}

// The settings are integers: zero clears a box and any other value ticks it.
void TAPLPreferencesDialog::RefreshWindowSheet() {
  EditWinShrinkCheckBox->Checked = mPrefs.edit_win_default_shrink != 0;
  WatchWinShrinkCheckBox->Checked = mPrefs.watch_win_default_shrink != 0;
  SaveWinPositionsCheckBox->Checked = mPrefs.save_window_positions != 0;
}

void TAPLPreferencesDialog::RefreshDebugSheet() {
  // Values other than 1 and 2 show the first radio: a record holding 7 looks like 0. The choice is
  // fixed before the loop, so changes to the radios cannot shift it halfway.
  const size_t on = mPrefs.function_error_action == 1 ? 1 : mPrefs.function_error_action == 2 ? 2 : 0;
  for (size_t i = 0; i < 3; ++i) DebugErrorRadios[i]->Checked = i == on;
}

void TAPLPreferencesDialog::RefreshLibDirSheet() {
  // The library number comes from the row and not from its position, and the same number is used
  // when the text is read back.
  for (LibDirRow& row : libDirControls) row.edit->SetDescriptor(mPrefs.library(row.number));
}

void TAPLPreferencesDialog::RefreshKeyboardSheet() {
  StdKeymapEdit->SetDescriptor(mPrefs.std_keymap);
  // The caret is placed again after each change of the text, here and after browsing or
  // customising.
  set_caret_to_end(StdKeymapEdit);
  UniKeymapEdit->SetDescriptor(mPrefs.unified_keymap);
  set_caret_to_end(UniKeymapEdit);
}

// --- Simple handlers --------------------------------------------------------------

void TAPLPreferencesDialog::RestoreSessionOnStartCheckBoxClick(TObject*) {
  mPrefs.restore_session = RestoreSessionCheckBox->Checked;
}

// Both radios share this handler. Reading the fixed one is enough, because the two exclude each
// other, and the width can be typed only while it is chosen.
void TAPLPreferencesDialog::PrintWidthRadioButtonClick(TObject*) {
  mPrefs.fixed_print_width = FixedPrintWidthRadio->Checked;
  FixedPrintWidthEdit->Enabled = mPrefs.fixed_print_width != 0;
}

// Like the other check box handlers, this writes to the working record at once. Cancel needs no
// undoing, since the caller's own record is a separate copy.
void TAPLPreferencesDialog::EditWinShrinkCheckBoxClick(TObject*) {
  mPrefs.edit_win_default_shrink = EditWinShrinkCheckBox->Checked;
}
void TAPLPreferencesDialog::WatchWinShrinkCheckBoxClick(TObject*) {
  mPrefs.watch_win_default_shrink = WatchWinShrinkCheckBox->Checked;
}
void TAPLPreferencesDialog::SaveWinPositionsCheckBoxClick(TObject*) {
  mPrefs.save_window_positions = SaveWinPositionsCheckBox->Checked;
}

// Stores the index of the checked radio, the reverse of RefreshDebugSheet. If none is checked the
// setting keeps its value.
void TAPLPreferencesDialog::DebugErrorRadioButtonClick(TObject*) {
  for (int32_t i = 0; i < 3; ++i)
    if (DebugErrorRadios[size_t(i)]->Checked) {
      mPrefs.function_error_action = i;
      return;
    }
}

void TAPLPreferencesDialog::PrintSyntaxColourCheckBoxClick(TObject*) {
  mPrefs.print_syntax_color = PrintSyntaxColourCheckBox->Checked;
}
void TAPLPreferencesDialog::PrintLineNumbersCheckBoxClick(TObject*) {
  mPrefs.print_line_numbers = PrintLineNumbersCheckBox->Checked;
}
void TAPLPreferencesDialog::PrintFooterCheckBoxClick(TObject*) { mPrefs.print_footer = PrintFooterCheckBox->Checked; }
void TAPLPreferencesDialog::PrintHeaderCheckBoxClick(TObject*) { mPrefs.print_header = PrintHeaderCheckBox->Checked; }
void TAPLPreferencesDialog::PrintWrapCheckBoxClick(TObject*) { mPrefs.print_wrap_lines = PrintWrapCheckBox->Checked; }
void TAPLPreferencesDialog::SafetyCheckBoxClick(TObject*) { mPrefs.safety = SafetyCheckBox->Checked; }
// The four interpreter handlers store a fixed number instead of reading Checked, since a click on
// a radio button can only choose it.
void TAPLPreferencesDialog::RadioLocal32Click(TObject*) { mPrefs.default_apl = 0; }
void TAPLPreferencesDialog::RadioLocal64Click(TObject*) { mPrefs.default_apl = 1; }
void TAPLPreferencesDialog::RadioRemoteClick(TObject*) { mPrefs.default_apl = 2; }
void TAPLPreferencesDialog::RadioPromptClientServerClick(TObject*) { mPrefs.default_apl = 3; }

// --- Text settings ------------------------------------------------------------------

bool TAPLPreferencesDialog::CancelIsActive() {
  // Clicking Cancel takes the focus from an edit and so runs its exit handler; this test lets that
  // handler leave the setting alone. The cast brings both sides to the same base pointer before
  // they are compared.
  return TComponent::GetActiveControl() == static_cast<TComponent*>(CancelButtonCtl);
}

// Takes any text without checking it, and an empty edit empties the setting. Text that is equal
// leaves the stored string untouched.
void TAPLPreferencesDialog::ReadText(std::string& setting, TEdit* edit) {
  std::string text = edit->GetDescriptor();
  if (text != setting) setting = std::move(text);
}

// One handler serves all ten library edits, and the sender's Tag tells which row it is.
void TAPLPreferencesDialog::LibNEditExit(TObject* sender) {
  if (CancelIsActive()) return;
  auto* edit = dynamic_cast<TEdit*>(sender);
  if (!edit) return;
  const int i = edit->Tag;
  // The range test must come before the lookup. The pointer test then turns away an edit that
  // merely carries a Tag from 0 to 9 without being that row's edit.
  if (i < 0 || i >= int(libDirControls.size()) || libDirControls[size_t(i)].edit != edit) return;
  ReadText(mPrefs.library(libDirControls[size_t(i)].number), edit);
}

void TAPLPreferencesDialog::StdKeymapEditExit(TObject*) {
  if (!CancelIsActive()) ReadText(mPrefs.std_keymap, StdKeymapEdit);
}

void TAPLPreferencesDialog::UniKeymapEditExit(TObject*) {
  if (!CancelIsActive()) ReadText(mPrefs.unified_keymap, UniKeymapEdit);
}

// Finds its row from the button's Tag in the same way as LibNEditExit, then lets the host choose a
// folder.
void TAPLPreferencesDialog::LibNBrowseButtonClick(TObject* sender) {
  auto* button = dynamic_cast<TButton*>(sender);
  if (!button) return;
  const int i = button->Tag;
  if (i < 0 || i >= int(libDirControls.size()) || libDirControls[size_t(i)].button != button) return;
  LibDirRow& row = libDirControls[size_t(i)];
  HostDialogs* host = CurrentHostDialogs();
  if (!host) return;
  FileDialogRequest request;
  request.kind = FileDialogRequest::Kind::kFolder;
  char title[64];
  // The fixed part of the title has 24 characters and an int at most 11, so with the closing null
  // it takes 36 of the 64 bytes.
  std::snprintf(title, sizeof title, "Select APL user library %d", int(row.number));
  request.title = title;
  // A reference into mPrefs, so the assignment at the end changes the working record directly.
  std::string& setting = mPrefs.library(row.number);
  // A library folder is written with a final "/" (the folder separator).
  if (!setting.empty() && is_dir(setting)) request.location = setting;
  const FileDialogReply reply = host->RunFileDialog(request);
  // A cancelled dialog or an empty answer leaves both the setting and the edit as they were.
  if (!reply.ok || reply.paths.empty()) return;
  std::string path = reply.paths.front();
  // The separator is added only if it is absent: /home/u/lib becomes /home/u/lib/, while / stays
  // as it is. The test for empty must come first, since back() on an empty string is undefined.
  if (!path.empty() && path.back() != '/') path += '/';
  // Setting and edit have to change together. FormCloseQuery copies the edits back into the record
  // on OK, so an edit still showing the old text would overwrite the chosen folder.
  setting = path;
  row.edit->SetDescriptor(path);
}

// The setting and the edit passed in must belong to the same keymap, because the chosen name is
// written to both.
void TAPLPreferencesDialog::BrowseKeymap(std::string& setting, TEdit* edit) {
  if (!stOpenDialog) return;
  // Both FileName and InitialDir are set on either path because the two keymaps and all
  // preferences dialogs share this object; otherwise values from an earlier use would show up
  // again. With no keymap set, browsing starts in the keymaps folder.
  if (!setting.empty()) {
    stOpenDialog->FileName = AnsiString(setting.c_str());
    stOpenDialog->InitialDir = "";
  } else {
    stOpenDialog->InitialDir = AnsiString(get_apl_path("keymaps", "").c_str());
    stOpenDialog->FileName = "";
  }
  // Cancelling returns before anything is written.
  if (!stOpenDialog->Execute()) return;
  setting = stOpenDialog->FileName.c_str();
  edit->SetDescriptor(setting);
  set_caret_to_end(edit);
}

void TAPLPreferencesDialog::StdKeymapBrowseButtonClick(TObject*) { BrowseKeymap(mPrefs.std_keymap, StdKeymapEdit); }
void TAPLPreferencesDialog::UniKeymapBrowseButtonClick(TObject*) {
  BrowseKeymap(mPrefs.unified_keymap, UniKeymapEdit);
}

// Runs the keymap editor on the file named in the edit and returns true only when the user
// accepted. It updates the edit but not the setting; the two click handlers copy the name into
// their own setting afterwards.
bool TAPLPreferencesDialog::CustomiseKeymap(TEdit* edit, bool standard) {
  TAPLKeymapEditWin* editor = nullptr;
  try {
    editor = new TAPLKeymapEditWin(this, TAPLKeymapEditWin::kLayoutID);
  } catch (...) {
    // A failure to build the editor is reported and ends like a cancel, with the edit unchanged.
    out_of_memory("Can't create keyboard editor window", 2);
    return false;
  }
  editor->Shell = APLShellRegistry::First();
  // The editor must know its file and which of the two keymaps it is before Execute starts.
  editor->SetFileName(edit->GetDescriptor(), standard);
  bool ok = false;
  try {
    ok = editor->Execute();
  } catch (...) {
    // When sDeletedForm names this editor the delete is skipped, so that the form is not deleted
    // twice. The pointers are only compared, and the exception then goes on to the caller.
    if (TForm::sDeletedForm != editor) delete editor;
    throw;
  }
  if (ok) {
    edit->SetDescriptor(editor->GetFileName());
    set_caret_to_end(edit);
  }
  // The delete comes last because the file name is fetched from the editor just above.
  if (TForm::sDeletedForm != editor) delete editor;
  return ok;
}

void TAPLPreferencesDialog::StdKeymapCustomiseButtonClick(TObject*) {
  if (CustomiseKeymap(StdKeymapEdit, true)) {
    mPrefs.std_keymap = StdKeymapEdit->GetDescriptor();
    // The flag is set even if the file name is the same as before, because the name alone could
    // not tell the caller that the keymap was worked on. It stays set until the next SetPrefs.
    mKeymapCustomised = true;
  }
}

void TAPLPreferencesDialog::UniKeymapCustomiseButtonClick(TObject*) {
  if (CustomiseKeymap(UniKeymapEdit, false)) {
    mPrefs.unified_keymap = UniKeymapEdit->GetDescriptor();
    mKeymapCustomised = true;
  }
}

// --- OK, Cancel, closing ------------------------------------------------------------

void TAPLPreferencesDialog::OKBtnClick(TObject*) { ModalResult = idOK; }

// Only sets the result. FormCloseQuery sees that it is not idOK and lets the form close without
// checking anything.
void TAPLPreferencesDialog::CancelBtnClick(TObject*) { ModalResult = idCancel; }

// The last check before closing, with the readers doing the work: each one stores its value or
// returns false.
void TAPLPreferencesDialog::FormCloseQuery(TObject*, bool& canClose) {
  if (ModalResult != idOK) return;
  // The chain stops at the first failure, so the user deals with one refused edit at a time. If
  // the left margin is refused, print width and session length have already been read, while the
  // right margin and what follows wait for the next OK.
  const bool ok = ReadPrintWidthEdit() && ReadMaxSessionLengthEdit() && ReadMarginLeftEdit() &&
                  ReadMarginRightEdit() && ReadMarginTopEdit() && ReadMarginBottomEdit() && ReadWSSizeEdit() &&
                  ReadHostEdit() && ReadPortEdit();
  // canClose is only ever cleared here, never set to true, so a refusal made elsewhere stands.
  if (!ok) canClose = false;
  // These texts have no check that could fail, so they are read even when a number was refused.
  // Reading them here matters because Enter can press the default OK button while an edit still
  // has the focus and its exit handler has not run.
  for (LibDirRow& row : libDirControls) ReadText(mPrefs.library(row.number), row.edit);
  ReadText(mPrefs.std_keymap, StdKeymapEdit);
  ReadText(mPrefs.unified_keymap, UniKeymapEdit);
}

// Marks the edit at fault and gives the reason. It returns nothing, so a reader that calls it must
// itself return false to keep the dialog open.
void TAPLPreferencesDialog::Refuse(TEdit* edit, const std::string& message) {
  // The edit is shown before it takes the focus, since OK checks edits on several sheets and this
  // one may lie on a page behind. Selecting its text lets the user type a new value straight over
  // the old one.
  edit->Show();
  edit->SetFocus();
  edit->SelectAll();
  // Without an application object the message is left out, but the edit is still focused and
  // selected.
  if (Application) Application->MessageBox(message.c_str(), "ZOLT Error", mbOK | mbIconStop);
}

}  // namespace zolt
