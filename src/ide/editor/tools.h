// The editor's tool operations for the text windows, and the installing of
// the editor into the program (the tools and the task's editor request).
#pragma once

#include <string>

#include "ide/shell/tool_windows.h"

namespace zolt {

class EditorTools : public APLTools {
 public:
  int OpenEditor(TAPLShellText& from, APLShellRegistry& shell, const std::string& name, int kind) override;
  void AskEditName(TAPLShellText& from) override;
  int ReClassifyFromHeader(TAPLShellText& editor, const std::string& word, int otherwise) override;
  void Localise(TAPLShellText& editor, const std::string& word) override;
  void ToggleBreakpoint(TAPLShellText& editor, int line) override;
  bool IsBreakpointSet(TAPLShellText& editor, int line) override;

  // The watch window (debugger/watch_window.cpp) and the breakpoints dialog
  // (debugger/breakpoints_dialog.cpp).
  int OpenWatch(TAPLShellText& from, APLShellRegistry& shell, const std::string& expression) override;
  void BreakpointsDialog(TAPLShellText& from) override;

  // The debugger (debugger/tools.cpp).
  void BringUpDebug(APLShellRegistry& shell, int kind, const std::string& text) override;

  // The display window and dialog, the properties window and the workspace
  // explorer (workspace_tools/tools.cpp).
  int OpenDisplay(TAPLShellText& from, APLShellRegistry& shell, const std::string& name, uint32_t symbol) override;
  void AskDisplayName(TAPLShellText& from) override;
  void ShowProperties(TAPLShellText& from, const std::string& word, uint32_t symbol, int kind, int x,
                      int y) override;
  void BringUpExplorer(APLShellRegistry& shell) override;

  // The quick-chart window and the chart-variable dialog (chart/tools.cpp).
  int OpenChart(TAPLShellText& from, APLShellRegistry& shell, const std::string& name, uint32_t symbol) override;
  void AskChartName(TAPLShellText& from) override;

  // Printing (printing/tools.cpp).
  bool IsPrinterBusy() override;
  void PrintWindow(TAPLShellText& window) override;
  void PrintWorkspace(TAPLSessionWin& session) override;
  void DoPageSetup() override;
};

// Makes the tools the program's and answers the tasks' editor requests
// with editor windows and their quick-chart requests with chart windows
// (null: none of these).
void InstallEditor(EditorTools* tools);

}  // namespace zolt
