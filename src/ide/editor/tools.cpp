// The editor as the environment reaches it: the text windows' tool
// operations (open an editor, the header's role of a word, localise,
// breakpoints) and the task's editor request ()EDIT, ⎕EDIT), all through
// one road that finds an open editor or opens a new one.
#include "ide/editor/tools.h"

#include "ide/chart/tools.h"
#include "ide/editor/edit_dialog.h"
#include "ide/editor/window.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "task/apl_task.h"

namespace zolt {

int OpenEditorOn(APLShellRegistry& shell, const std::string& name, int type, bool modal) {
  const int open = shell.FindNamedEditWindow(name);
  if (open >= 0) {
    shell.ActivateWindow(open, nullptr);
    return 0;
  }
  TAPLEditWin* w = nullptr;
  try {
    w = new TAPLEditWin(shell.SessionWin, TAPLEditWin::kLayoutID);
  } catch (const std::bad_alloc&) {
    if (shell.task) shell.task->OutOfMemory("Cannot edit function/operator/variable", 2);
    return 68;
  }
  const int r = w->OpenEditWindow(name.c_str(), type, &shell);
  if (r != 0) {
    delete w;
    return r;
  }
  if (modal) {
    // The task waits for the editor: it may fix while the task is held.
    w->FixWhileRunning = 1;
    w->ShowModal();
  } else {
    w->Show();
  }
  return 0;
}

namespace {

TAPLEditWin* editor(TAPLShellText& w) { return dynamic_cast<TAPLEditWin*>(&w); }

}  // namespace

int EditorTools::OpenEditor(TAPLShellText&, APLShellRegistry& shell, const std::string& name, int kind) {
  return OpenEditorOn(shell, name, kind, false);
}

void EditorTools::AskEditName(TAPLShellText& from) {
  auto* dialog = new TAPLEditDialog(&from, from.Shell);
  dialog->ShowModal();
  if (TForm::sDeletedForm != dialog) delete dialog;
}

int EditorTools::ReClassifyFromHeader(TAPLShellText& w, const std::string& word, int otherwise) {
  TAPLEditWin* e = editor(w);
  return e ? e->ReClassifyFromHeader(word.c_str(), otherwise) : otherwise;
}

void EditorTools::Localise(TAPLShellText& w, const std::string& word) {
  if (TAPLEditWin* e = editor(w)) e->Localise(word.c_str());
}

void EditorTools::ToggleBreakpoint(TAPLShellText& w, int line) {
  if (TAPLEditWin* e = editor(w)) e->ToggleBreakpoint(line);
}

bool EditorTools::IsBreakpointSet(TAPLShellText& w, int line) {
  TAPLEditWin* e = editor(w);
  return e && e->IsBreakpointSetAt(line);
}

void InstallEditor(EditorTools* tools) {
  SetTools(tools);
  InstallQuickChart(tools != nullptr);
  if (!tools) {
    APLTask::GUIEditHook = nullptr;
    return;
  }
  APLTask::GUIEditHook = [](APLTask& task) {
    APLShellRegistry* shell = APLShellRegistry::Of(&task);
    if (!shell || !shell->SessionWin) {
      task.result_code = 68;
      return;
    }
    task.result_code = OpenEditorOn(*shell, task.request_text, task.request_integer == 1 ? 1 : 0,
                                    task.editor_modal != 0);
  };
}

}  // namespace zolt
