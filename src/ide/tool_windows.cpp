// The tools' stand-in: every tool not yet in this program says so.
#include "ide/tool_windows.h"

#include "forms/message_box.h"
#include "ide/zolt_app.h"

namespace zolt {

namespace {

APLTools& stand_in() {
  static APLTools tools;
  return tools;
}

APLTools* gTools = nullptr;

}  // namespace

APLTools& Tools() { return gTools ? *gTools : stand_in(); }

// Keeps the bare pointer and deletes nothing, so the caller must keep the object alive while it is
// installed.
void SetTools(APLTools* tools) { gTools = tools; }

// The name must not be null, since a std::string is built from it. Without an application object
// no message appears and the caller carries on.
void APLTools::NotAvailable(const char* tool) {
  const std::string text = std::string(tool) + " is not available in this version of ZOLT";
  if (CZOLT* app = CZOLT::Get()) app->AskUser(text.c_str(), "ZOLT Error", mbOK | mbIconStop);
}

int APLTools::OpenEditor(TAPLShellText&, APLShellRegistry&, const std::string&, int) {
  NotAvailable("The function editor");
  return 1;
}

void APLTools::AskEditName(TAPLShellText&) { NotAvailable("The function editor"); }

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

void APLTools::ShowKeymapWindow(APLShellRegistry&) { NotAvailable("The keyboard layout window"); }

void APLTools::PrintWindow(TAPLShellText&) { NotAvailable("Printing"); }

void APLTools::PrintWorkspace(TAPLSessionWin&) { NotAvailable("Printing"); }

void APLTools::DoPageSetup() { NotAvailable("Page setup"); }

bool APLTools::RunPreferencesDialog(TAPLShellText&, Prefs&, bool& keymapCustomised) {
  // Set before the message, so the caller's flag has a value although the dialog did not run.
  keymapCustomised = false;
  NotAvailable("The preferences dialog");
  return false;
}

}  // namespace zolt
