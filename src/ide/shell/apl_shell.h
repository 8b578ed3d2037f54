// A task's window registry in the environment: the task's shell (its output
// buffer and output target, task/session_window.h) with the list of the
// task's environment windows, its special windows, and its place in the
// chain of all tasks' registries that starts at first_apl_shell. Windows
// talk to each other through it: a numbered message is broadcast to the
// windows of a kind (65535: every window), windows are walked by kind and
// brought to the front by position.
#pragma once

#include <functional>
#include <string_view>

#include "task/apl_task.h"

namespace zolt {

class TAPLShellWindow;
class TAPLSessionWin;
class TForm;

// The kind that addresses every window of a shell.
inline constexpr int kAllWindows = 65535;

class APLShellRegistry : public APLShell {
 public:
  // Makes the task's registry and hands it to the task (which owns it);
  // numbers it from unique_shell_id. The chain is the creator's to join.
  explicit APLShellRegistry(APLTask* task);
  // Leaves the chain.
  ~APLShellRegistry() override;
  // The registry of a task, or null when the task has none of these.
  static APLShellRegistry* Of(const APLTask* task);
  // The head of the chain (the first task's registry), or null.
  static APLShellRegistry* First();
  // Makes this the head of the chain (the first task) or appends it.
  void JoinChain();

  void AddWindowToShell(TAPLShellWindow* window);
  void DeleteWindowFromShell(TAPLShellWindow* window);
  // The listed windows of a kind (kAllWindows: all), in list order; one
  // cursor per registry.
  TAPLShellWindow* GetFirstShellWindow(int kind);
  TAPLShellWindow* GetNextShellWindow(int kind);
  // The position of the first editor of that name, or -1.
  int FindNamedEditWindow(std::string_view name);
  // AcceptMsg(msg, arg, data) of every window of the kind (kAllWindows:
  // all), in list order; a window may close while its handler runs.
  virtual void BroadcastMsg(int kind, int msg, int arg, void* data);
  void BroadcastMsg(int message) override { BroadcastMsg(kAllWindows, message, 0, nullptr); }
  // The task's application windows: its environment windows, then the
  // top-level forms of its window-interface objects; null at the end. The
  // walk shares its cursor with the window walk above.
  TForm* GetFirstAppWindow();
  TForm* GetNextAppWindow();
  // The window interface's part of that walk (it installs it): the task's
  // next top-level form after the object in `cursor` (null: from the first),
  // that form's object left in `cursor`; null, with `cursor` null, at the
  // end.
  static std::function<TForm*(APLTask& task, const void*& cursor)> NextInterfaceForm;

  // Brings a window to the front: by position in this registry's list (0
  // up), or (-1) the window that follows `current` across all registries.
  void ActivateWindow(int position, TAPLShellWindow* current);
  // The same over the application windows of all registries.
  void ActivateAppWindow(int position, TForm* current);
  void BringUpCtrlBrowser() {}
  // The task's end: its windows are closed, first to last, each keeping
  // its desktop place, and removed.
  void CloseWindows() override;
  // The debugger (the tools' BringUpDebug) and the stopped dialog.
  bool DebuggerOpen() const override { return DebugWin != nullptr; }
  void BringUpDebug(int kind, const std::string& text) override;
  int StoppedDialog(const std::string& title, const std::string& text, bool error) override;

  TAPLShellWindow* FirstWindow() const { return FirstWindow_; }
  APLShellRegistry* NextShell = nullptr;
  int ShellId = 0;
  TAPLSessionWin* SessionWin = nullptr;
  TAPLShellWindow* DebugWin = nullptr;
  TAPLShellWindow* ExplorerWin = nullptr;
  TAPLShellWindow* KeymapWin = nullptr;

  // The next ShellId to give out (1 at start).
  static int unique_shell_id;
  // Runs when the last task's windows are about to close (the test dump
  // takes their text there).
  static std::function<void()> BeforeLastWindowsClose;

 private:
  TAPLShellWindow* FirstWindow_ = nullptr;
  TAPLShellWindow* WindowCursor_ = nullptr;
  bool in_forms_ = false;  // the app-window walk has passed the environment windows
  const void* FormCursor_ = nullptr;  // its place among the forms
  // The walk's first form, and its next.
  TForm* FirstForm();
  TForm* NextForm();
};

// The task's workspace name as UTF-8 ("CLEAR WS" for a clear workspace).
std::string WorkspaceNameOf(APLTask& task);

// Brings a window to the front: shows it, restores it when minimised and
// gives it the focus.
void BringWindowForward(TForm* form);

}  // namespace zolt
