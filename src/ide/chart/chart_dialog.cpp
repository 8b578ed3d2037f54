// The chart-variable dialog: the chartable variables listed, the OK button
// following the selection, and a cascade of chart windows for the names
// chosen.
#include "ide/chart/chart_dialog.h"

#include "forms/button.h"
#include "forms/list_box.h"
#include "ide/chart/chart_window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/variable_list.h"
#include "ide/shell/text.h"
#include "task/apl_task.h"

namespace zolt {

// Fills a list with the variables that can be charted, lets OK follow the selection and opens a
// chart for the names chosen. A double click takes the same path as OK. Without an owner, a shell
// or a task the list stays empty and OK stays disabled.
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
  ListVariables(*ListBox1, *task, [task](uint32_t symbol) { return task->CanChartSymbol(symbol); });
}

void TAPLChartDlg::ListBox1Click(TObject*) { OKBtn->Enabled = AnyVariableSelected(*ListBox1); }

void TAPLChartDlg::OKBtnClick(TObject*) {
  if (Shell)
    OpenForSelectedVariables(*ListBox1, [&](const std::string& name) {
      // Symbol 0 makes ChartSymbol look the name up again, so a name it cannot find gives 28
      // instead of a chart.
      return OpenChartWindow(*Shell, name, 0, "Cannot chart variable");
    });
  ModalResult = 1;
}

}  // namespace zolt
