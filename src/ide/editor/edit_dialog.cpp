// The edit-name dialog: the list of the workspace's names of one class, the
// name field that the list fills, and OK, which opens or brings forward an
// editor for each name, the new ones cascading 16 pixels apart.
#include "ide/editor/edit_dialog.h"

#include <sstream>

#include "forms/button.h"
#include "forms/edit.h"
#include "forms/list_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/editor/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/window.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

// Fills a name field from a list or from typing, then turns each blank-separated word of that
// field into an editor window. The constructor binds the panes and lists class 0; a radio button
// switches NameClass and the names are read from the task again. Clicks in the list rewrite the
// field, and typing in the field deselects the list, with Filling keeping the first from
// triggering the second. OK reads the field alone, so a double-click opens whatever text the field
// holds.
TAPLEditDialog::TAPLEditDialog(TComponent* owner, APLShellRegistry* shell)
    : TAPLStdDialog(owner, kLayoutID), Shell(shell) {
  lb_names = BindPane<TListBox>(5006);
  rb_function = BindPane<TRadioButton>(5007);
  rb_variable = BindPane<TRadioButton>(5008);
  ed_name = BindPane<TEdit>(5009);
  AddRadio(rb_function);
  AddRadio(rb_variable);
  rb_function->OnClick = NotifyEventHandler(this, &TAPLEditDialog::rb_functionClick);
  rb_variable->OnClick = NotifyEventHandler(this, &TAPLEditDialog::rb_variableClick);
  lb_names->OnClick = NotifyEventHandler(this, &TAPLEditDialog::lb_namesClick);
  lb_names->OnDblClick = NotifyEventHandler(this, &TAPLEditDialog::lb_namesDblClick);
  ed_name->OnChange = NotifyEventHandler(this, &TAPLEditDialog::ed_nameChange);
  if (TFont* font = GetAPLDialogFont()) {
    ed_name->Font->Assign(font);
    lb_names->Font->Assign(font);
  }
  NameClass = 0;
  rb_function->Checked = true;
  populate_list_box();
  ed_name->SetFocus();
  OKBtn->Enabled = false;
}

void TAPLEditDialog::populate_list_box() {
  lb_names->Clear();
  APLTask* task = Shell ? Shell->task : nullptr;
  if (!task) return;
  int width = 0;
  const int count = task->CountNames(NameClass, &width);
  if (count <= 0 || width <= 0) return;
  // The names come as a matrix of count rows, each width characters long, so with width 5 row 2
  // starts at offset 10. The loop below ends a name at its first blank.
  std::string buffer(size_t(count) * size_t(width) + 1, ' ');
  task->ListNames(NameClass, buffer.data(), count * width, count, width);
  for (int i = 0; i < count; ++i) {
    std::string name;
    for (int k = 0; k < width && k < TAPLEditWin::kMaxName; ++k) {
      const uint8_t c = uint8_t(buffer[size_t(i) * size_t(width) + size_t(k)]);
      if (c == ' ') break;
      name.push_back(char(c));  // the task lists names in font code
    }
    lb_names->Items->Add(AnsiString(FontCodeUTF8(name).c_str()));
  }
}

void TAPLEditDialog::rb_functionClick(TObject*) {
  if (NameClass == 0) return;
  NameClass = 0;
  populate_list_box();
}

void TAPLEditDialog::rb_variableClick(TObject*) {
  if (NameClass == 1) return;
  NameClass = 1;
  populate_list_box();
}

void TAPLEditDialog::lb_namesClick(TObject*) {
  Filling = true;
  std::string text;
  const int n = lb_names->Items->Count;
  for (int i = 0; i < n; ++i) {
    if (!lb_names->GetProperty_Selected(i)) continue;
    if (!text.empty()) text.push_back(' ');
    text += lb_names->Items->Strings[i].c_str();
  }
  ed_name->SetDescriptor(text);
  OKBtn->Enabled = !text.empty();
  Filling = false;
}

void TAPLEditDialog::ed_nameChange(TObject*) {
  if (Filling || !ed_name->UserChanged) return;
  for (int i = 0; i < lb_names->Items->Count; ++i) lb_names->SetProperty_Selected(i, false);
  OKBtn->Enabled = !ed_name->GetDescriptor().empty();
}

void TAPLEditDialog::lb_namesDblClick(TObject* sender) { OKBtnClick(sender); }

void TAPLEditDialog::OKBtnClick(TObject*) {
  const std::vector<uint8_t> font = UTF8ToFontText(ed_name->GetDescriptor());
  if (font.empty()) return;
  // The preferences serve as the running position of the cascade and are put back at the end:
  // three new editors from x 100 open at 100, 116 and 132 if the area has room, and the default is
  // 100 again afterwards.
  const int keepX = prefs.edit_win_default_x, keepY = prefs.edit_win_default_y;
  const TRect area = TAPLShellWindow::ScreenArea();
  std::istringstream words(std::string(font.begin(), font.end()));
  std::string word;
  while (Shell && words >> word) {
    const std::string name = word.substr(0, size_t(TAPLEditWin::kMaxName));
    if (const int open = Shell->FindNamedEditWindow(name); open >= 0) {
      Shell->ActivateWindow(open, nullptr);
      continue;
    }
    // A position outside the area or less than 16 pixels from its far edge returns to the near
    // edge, each axis by itself: with the bottom at 600, y 584 stays and 585 goes to the top.
    if (prefs.edit_win_default_y < area.top || prefs.edit_win_default_y > area.bottom - 16)
      prefs.edit_win_default_y = area.top;
    if (prefs.edit_win_default_x < area.left || prefs.edit_win_default_x > area.right - 16)
      prefs.edit_win_default_x = area.left;
    // Only a successful open moves the position on, so a name that fails to open leaves no gap in
    // the cascade.
    if (OpenEditorOn(*Shell, name, NameClass, false) == 0) {
      prefs.edit_win_default_y += 16;
      prefs.edit_win_default_x += 16;
    }
  }
  prefs.edit_win_default_x = keepX;
  prefs.edit_win_default_y = keepY;
  ModalResult = 1;
}

}  // namespace zolt
