// The tools' stand-in: the keyboard layout window and the preferences
// dialog; every tool not yet in this program says so.
#include "ide/shell/tool_windows.h"

#include "forms/message_box.h"
#include "ide/keyboard/keymap_window.h"
#include "ide/preferences/dialog.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/main_form.h"
#include "ide/shell/text.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"

namespace zolt {

namespace {

// Supplies the environment's tools while nothing else has been installed: Tools() hands out the
// installed object or, failing one, a function-local static APLTools whose virtual methods mostly
// just put up a message box. The keyboard layout window and the preferences dialog are built here
// for real. The Open operations answer 1 after their message, so a caller can tell that from the 0
// of an opened window. SetTools affects later calls of Tools(); a reference obtained earlier still
// names the previous object.
APLTools& stand_in() {
  static APLTools tools;
  return tools;
}

// Borrowed, not owned: nothing here deletes the object, and installing another does not free the
// one before.
APLTools* gTools = nullptr;

}  // namespace

APLTools& Tools() { return gTools ? *gTools : stand_in(); }

void SetTools(APLTools* tools) { gTools = tools; }

void APLTools::NotAvailable(const char* tool) {
  const std::string text = std::string(tool) + " is not available in this version of ZOLT";
  // With no application object the message is dropped without a sign, so a caller can't count on
  // the user having seen it.
  if (CZOLT* app = CZOLT::Get()) app->AskUser(text.c_str(), "ZOLT Error", mbOK | mbIconStop);
}

int APLTools::OpenEditor(TAPLShellText&, APLShellRegistry&, const std::string&, int) {
  NotAvailable("The function editor");
  return 1;
}

void APLTools::AskEditName(TAPLShellText&) { NotAvailable("The function editor"); }

// Looks at no header: the word keeps the class the caller passed in `otherwise`, and no message
// appears.
int APLTools::ReClassifyFromHeader(TAPLShellText&, const std::string&, int otherwise) { return otherwise; }

void APLTools::Localise(TAPLShellText&, const std::string&) { NotAvailable("The function editor"); }

void APLTools::ToggleBreakpoint(TAPLShellText&, int) { NotAvailable("The function editor"); }

bool APLTools::IsBreakpointSet(TAPLShellText&, int) { return false; }

int APLTools::OpenWatch(TAPLShellText&, APLShellRegistry&, const std::string&) {
  NotAvailable("The watch window");
  return 1;
}

int APLTools::OpenDisplay(TAPLShellText&, APLShellRegistry&, const std::string&, uint32_t) {
  NotAvailable("The display window");
  return 1;
}

void APLTools::AskDisplayName(TAPLShellText&) { NotAvailable("The display window"); }

int APLTools::OpenChart(TAPLShellText&, APLShellRegistry&, const std::string&, uint32_t) {
  NotAvailable("The chart window");
  return 1;
}

void APLTools::AskChartName(TAPLShellText&) { NotAvailable("The chart window"); }

void APLTools::ShowProperties(TAPLShellText&, const std::string&, uint32_t, int, int, int) {
  NotAvailable("The properties window");
}

void APLTools::BringUpDebug(APLShellRegistry&, int, const std::string&) { NotAvailable("The debugger"); }

void APLTools::BreakpointsDialog(TAPLShellText&) { NotAvailable("The breakpoints dialog"); }

void APLTools::BringUpExplorer(APLShellRegistry&) { NotAvailable("The workspace explorer"); }

void APLTools::ShowKeymapWindow(APLShellRegistry& shell) {
  // KeymapWin allows one such window per registry; a second call only brings the existing one
  // forward.
  if (!shell.KeymapWin) {
    TAPLKeymapWin* window = nullptr;
    try {
      window = new TAPLKeymapWin(MainForm, TAPLKeymapWin::kLayoutID);
    } catch (...) {
      // KeymapWin is still null here, so the next request tries again.
      out_of_memory("Can't create keyboard layout window", 2);
      return;
    }
    // The base form's close handler leaves the registry through Shell, so it has to be set while
    // the window is a member.
    window->Shell = &shell;
    shell.AddWindowToShell(window);
    shell.KeymapWin = window;
  }
  BringWindowForward(shell.KeymapWin);
}

void APLTools::PrintWindow(TAPLShellText&) { NotAvailable("Printing"); }

void APLTools::PrintWorkspace(TAPLSessionWin&) { NotAvailable("Printing"); }

void APLTools::DoPageSetup() { NotAvailable("Page setup"); }

bool APLTools::RunPreferencesDialog(TAPLShellText& owner, Prefs& settings, bool& keymapCustomised) {
  // Cleared first, so that a cancelled or failed dialog reports no edited map.
  keymapCustomised = false;
  TAPLPreferencesDialog* dialog = nullptr;
  try {
    dialog = new TAPLPreferencesDialog(&owner);
  } catch (...) {
    out_of_memory("Cannot display preferences dialog", 2);
    return false;
  }
  dialog->SetPrefs(settings);
  int result = 0;
  try {
    result = dialog->ShowModal();
  } catch (...) {
    // The form may already have been destroyed while it ran; comparing addresses with sDeletedForm
    // prevents a second delete.
    if (TForm::sDeletedForm != dialog) delete dialog;
    throw;
  }
  // A destroyed form can't be asked for its settings, so this counts as cancelled.
  if (TForm::sDeletedForm == dialog) return false;
  // Any result but 1 leaves `settings` as the caller passed it. Both values are read before the
  // dialog is deleted.
  if (result == 1) {
    settings = dialog->GetPrefs();
    keymapCustomised = dialog->KeymapCustomised();
  }
  delete dialog;
  return result == 1;
}

}  // namespace zolt
