// The environment's roads to the quick-chart window: the text windows'
// chart command and context menu (a named variable, else the chart-variable
// dialog), and the task's ⎕CHART request.
#include "ide/chart/tools.h"

#include <new>

#include "forms/form.h"
#include "ide/chart/chart_dialog.h"
#include "ide/chart/chart_window.h"
#include "ide/editor/tools.h"
#include "ide/shell/apl_shell.h"
#include "ide/session/window.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"
#include "platform/exception.h"
#include "task/apl_task.h"

namespace zolt {

// The chart command goes straight to OpenChartWindow, while the hook builds its window itself and
// reports through the task's result_code: 68 when there is no session window or the window cannot
// be made, otherwise ChartArray's own code. The hook captures nothing and finds its registry from
// the requesting task, so one installed function serves whichever task calls it.
int EditorTools::OpenChart(TAPLShellText&, APLShellRegistry& shell, const std::string& name, uint32_t symbol) {
  return OpenChartWindow(shell, name, symbol, "Cannot open chart window");
}

void EditorTools::AskChartName(TAPLShellText& from) {
  if (is_packaged_ws) return;
  TAPLChartDlg* dialog = nullptr;
  try {
    dialog = new TAPLChartDlg(&from);
  } catch (const std::bad_alloc&) {
    out_of_memory("Cannot open chart window", 2);
    return;
  } catch (const LException&) {
    out_of_memory("Cannot open chart window", 2);
    return;
  }
  dialog->ShowModal();
  // The form may already have been destroyed during its modal run; sDeletedForm then holds its
  // address, and a second delete would free it twice.
  if (TForm::sDeletedForm != dialog) delete dialog;
}

void InstallQuickChart(bool on) {
  if (!on) {
    APLTask::GUIChartHook = nullptr;
    return;
  }
  APLTask::GUIChartHook = [](APLTask& task) {
    APLShellRegistry* shell = APLShellRegistry::Of(&task);
    if (!shell || !shell->SessionWin) {
      task.result_code = 68;
      return;
    }
    TAPLChart* w = nullptr;
    try {
      w = new TAPLChart(shell->SessionWin);
    } catch (...) {
      out_of_memory("Can't create chart window", 2);
      task.result_code = 68;
      return;
    }
    // ChartArray expects Shell to be set, so this has to come before the call.
    w->Shell = shell;
    const uint8_t* options = task.chart_options.empty() ? nullptr : task.chart_options.data();
    const char* title = task.request_text.empty() ? nullptr : task.request_text.c_str();
    task.result_code = w->ChartArray(task.request_value.data(), options, title);
    // A window that failed to chart is taken out of the registry before it is released, so the
    // registry keeps no pointer to it.
    if (task.result_code != 0) {
      shell->DeleteWindowFromShell(w);
      w->Release();
    }
  };
}

}  // namespace zolt
