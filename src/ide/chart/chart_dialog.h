// TAPLChartDlg: the chart-variable dialog, which lists every variable of the
// task's workspace that can be charted and opens a quick-chart window for
// each one selected.
#pragma once

#include "ide/shell/std_dialog.h"

namespace zolt {

class APLShellRegistry;
class LPane;
class TAPLShellText;
class TListBox;

class TAPLChartDlg : public TAPLStdDialog {
 public:
  static constexpr int16_t kLayoutID = 1033;

  // `owner` is the text window the command came from; the dialog takes its
  // registry and lists its task's chartable variables in symbol-table
  // order. OK stays disabled until an item is selected.
  explicit TAPLChartDlg(TAPLShellText* owner);

  void ListBox1Click(TObject*);
  void ListBox1DblClick(TObject* sender) { OKBtnClick(sender); }
  // Opens a chart window for each selected name, 16 pixels right of and
  // below the one before, from the preferred position, which is kept.
  void OKBtnClick(TObject*) override;

  TListBox* ListBox1 = nullptr;
  LPane* Label1 = nullptr;
  APLShellRegistry* Shell = nullptr;
};

}  // namespace zolt
