// The text windows' road to the display window and its dialog, the
// properties window and the workspace explorer.
#include "forms/form.h"
#include "ide/editor/tools.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/text.h"
#include "ide/workspace_tools/display_win.h"
#include "ide/workspace_tools/explorer.h"
#include "ide/workspace_tools/properties_win.h"
#include "task/apl_task.h"

namespace zolt {

// The calling text window is not used; the display window belongs to the shell's registry call
// alone.
int EditorTools::OpenDisplay(TAPLShellText&, APLShellRegistry& shell, const std::string& name, uint32_t symbol) {
  return OpenDisplayWindow(shell, name, symbol, "Cannot open display window");
}

void EditorTools::AskDisplayName(TAPLShellText& from) {
  if (is_packaged_ws) return;
  auto* dialog = new TAPLDisplayDlg(&from);
  dialog->ShowModal();
  // The dialog may have been freed while it ran. Comparing it with the last deleted form avoids a
  // second delete.
  if (TForm::sDeletedForm != dialog) delete dialog;
}

// Builds the window, fills it through Setup and only then shows it, so it appears at its final
// size. The pointer is not kept: FormClose asks for caFree, so the window frees itself.
void EditorTools::ShowProperties(TAPLShellText& from, const std::string& word, uint32_t symbol, int kind, int x,
                                 int y) {
  if (is_packaged_ws) return;
  TAPLPropertiesWindow* w = nullptr;
  APLTask* task = from.Shell ? from.Shell->task : nullptr;
  try {
    w = new TAPLPropertiesWindow(&from, task);
  } catch (const std::bad_alloc&) {
    // Both kinds of construction failure end in the same message, and without a task the call
    // returns silently.
    if (task) task->OutOfMemory("Cannot display properties", 2);
    return;
  } catch (const LException&) {
    if (task) task->OutOfMemory("Cannot display properties", 2);
    return;
  }
  w->Setup(word.c_str(), symbol, kind, x, y);
  w->Show();
}

void EditorTools::BringUpExplorer(APLShellRegistry& shell) { BringUpExplorerOf(shell); }

}  // namespace zolt
