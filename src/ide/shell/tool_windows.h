// The environment's tools as the text windows and the session reach them:
// the editor and its name dialog, watch, display, chart and properties
// windows, the debugger and the breakpoints dialog, the workspace explorer,
// the keyboard-layout window, printing and the preferences dialog. The text
// windows ask for them through APLTools only; each tool installs its own
// operations when it is built. An operation whose tool is not in this
// program yet says so in a message box and does nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace zolt {

class APLShellRegistry;
class TAPLSessionWin;
class TAPLShellText;
struct Prefs;

class APLTools {
 public:
  virtual ~APLTools() = default;

  // Editors. A name is in the font code. 0 when the window was opened.
  virtual int OpenEditor(TAPLShellText& from, APLShellRegistry& shell, const std::string& name, int kind);
  // The modal edit-name dialog.
  virtual void AskEditName(TAPLShellText& from);
  // The editor's header classification of a word (15: not in the header),
  // its local names, its breakpoints (a line counted from 0).
  virtual int ReClassifyFromHeader(TAPLShellText& editor, const std::string& word, int otherwise);
  virtual void Localise(TAPLShellText& editor, const std::string& word);
  virtual void ToggleBreakpoint(TAPLShellText& editor, int line);
  virtual bool IsBreakpointSet(TAPLShellText& editor, int line);

  // Watch, display, chart and properties windows: 0 when opened. An
  // expression of a watch window is in the internal code; a symbol is the
  // task's handle (0 none).
  virtual int OpenWatch(TAPLShellText& from, APLShellRegistry& shell, const std::string& expression);
  virtual int OpenDisplay(TAPLShellText& from, APLShellRegistry& shell, const std::string& name, uint32_t symbol);
  virtual void AskDisplayName(TAPLShellText& from);
  virtual int OpenChart(TAPLShellText& from, APLShellRegistry& shell, const std::string& name, uint32_t symbol);
  virtual void AskChartName(TAPLShellText& from);
  virtual void ShowProperties(TAPLShellText& from, const std::string& word, uint32_t symbol, int kind, int x,
                              int y);

  // The debugger (opened with a stop kind and text), the breakpoints
  // dialog, the explorer and the keyboard-layout window.
  virtual void BringUpDebug(APLShellRegistry& shell, int kind, const std::string& text);
  virtual void BreakpointsDialog(TAPLShellText& from);
  virtual void BringUpExplorer(APLShellRegistry& shell);
  virtual void ShowKeymapWindow(APLShellRegistry& shell);

  // Printing.
  virtual bool IsPrinterBusy() { return false; }
  virtual void PrintWindow(TAPLShellText& window);
  virtual void PrintWorkspace(TAPLSessionWin& session);
  virtual void DoPageSetup();

  // The preferences dialog on a copy of the preference record: true when it
  // ended with OK (the copy then holds the new settings); `keymapCustomised`
  // tells that the user edited a keyboard map in it.
  virtual bool RunPreferencesDialog(TAPLShellText& owner, Prefs& settings, bool& keymapCustomised);

 protected:
  // The message of a tool this program does not have yet.
  static void NotAvailable(const char* tool);
};

// The tools in use (the stand-in above until a program installs others).
APLTools& Tools();
// Installs tools (null: the stand-in again); the caller keeps them alive.
void SetTools(APLTools* tools);

}  // namespace zolt
