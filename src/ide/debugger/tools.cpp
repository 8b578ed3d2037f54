// The debugger as the environment reaches it: the tools' BringUpDebug,
// which makes the task's one debugger window or brings it forward with the
// stop it shows, and the registry's side of the task's stop report (the
// debugger window and the stopped dialog).
#include "ide/debugger/stopped_dialog.h"
#include "ide/debugger/window.h"
#include "ide/editor/tools.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "task/apl_task.h"

namespace zolt {

void EditorTools::BringUpDebug(APLShellRegistry& shell, int kind, const std::string& text) {
  auto* window = dynamic_cast<TAPLDebugWin*>(shell.DebugWin);
  if (!window) {
    try {
      window = new TAPLDebugWin(shell.SessionWin);
    } catch (...) {
      out_of_memory("Can't create debug window", 2);
      return;
    }
    shell.DebugWin = window;
    shell.AddWindowToShell(window);
  }
  window->SetStoppedAt(kind, text.empty() ? nullptr : text.c_str());
  BringWindowForward(window);
}

void APLShellRegistry::BringUpDebug(int kind, const std::string& text) { Tools().BringUpDebug(*this, kind, text); }

int APLShellRegistry::StoppedDialog(const std::string& title, const std::string& text, bool error) {
  if (!SessionWin) return -1;
  return RunStoppedDialog(*this, title, text, error);
}

}  // namespace zolt
