// The chart-variable dialog: the chartable variables listed, the OK button
// following the selection, and a cascade of chart windows for the names
// chosen.
#include "ide/chart/chart_dialog.h"

#include "forms/button.h"
#include "forms/list_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/chart/chart_window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/text.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

TAPLChartDlg::TAPLChartDlg(TAPLShellText* owner) : TAPLStdDialog(owner, kLayoutID) {
  Label1 = BindPane<LPane>(5004);
  ListBox1 = BindPane<TListBox>(5006);
  ListBox1->OnClick = NotifyEventHandler(this, &TAPLChartDlg::ListBox1Click);
  ListBox1->OnDblClick = NotifyEventHandler(this, &TAPLChartDlg::ListBox1DblClick);
  Shell = owner ? owner->Shell : nullptr;
  if (TFont* font = GetAPLDialogFont()) ListBox1->Font->Assign(font);
  OKBtn->Enabled = false;
  APLTask* task = Shell ? Shell->task : nullptr;
  if (!task) return;
  task->OpenSymbolTable();
  while (const uint32_t symbol = task->GetNextSymbol()) {
    if (!task->CanChartSymbol(symbol)) continue;
    std::string font;
    for (char c : task->GetSymbolName(symbol)) font.push_back(char(fontout(uint8_t(c))));
    ListBox1->Items->Add(AnsiString(FontCodeUTF8(font).c_str()));
  }
  task->CloseSymbolTable();
}

void TAPLChartDlg::ListBox1Click(TObject*) {
  bool any = false;
  for (int i = 0; i < ListBox1->Items->Count && !any; ++i) any = ListBox1->GetProperty_Selected(i);
  OKBtn->Enabled = any;
}

void TAPLChartDlg::OKBtnClick(TObject*) {
  const int keepX = prefs.watch_win_default_x, keepY = prefs.watch_win_default_y;
  TRect area;
  GetScreenClientRect(&area);
  for (int i = 0; Shell && i < ListBox1->Items->Count; ++i) {
    if (!ListBox1->GetProperty_Selected(i)) continue;
    if (prefs.watch_win_default_y < area.top || prefs.watch_win_default_y > area.bottom - 16)
      prefs.watch_win_default_y = area.top;
    if (prefs.watch_win_default_x < area.left || prefs.watch_win_default_x > area.right - 16)
      prefs.watch_win_default_x = area.left;
    const std::vector<uint8_t> font = UTF8ToFontText(ListBox1->Items->Strings[i].c_str());
    const int r = OpenChartWindow(*Shell, std::string(font.begin(), font.end()), 0, "Cannot chart variable");
    if (r == -1) break;
    if (r == 0) {
      prefs.watch_win_default_x += 16;
      prefs.watch_win_default_y += 16;
    }
  }
  prefs.watch_win_default_x = keepX;
  prefs.watch_win_default_y = keepY;
  ModalResult = 1;
}

}  // namespace zolt
