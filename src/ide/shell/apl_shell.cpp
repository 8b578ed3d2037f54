// The task window registry: the chain of registries, the window list, the
// walks over windows and application windows, broadcasts and activation.
#include "ide/shell/apl_shell.h"

#include <vector>

#include "host/utf8.h"
#include "ide/shell/window.h"
#include "interp/sysfn/unicode_table.h"

namespace zolt {

int APLShellRegistry::unique_shell_id = 1;
std::function<void()> APLShellRegistry::BeforeLastWindowsClose;
std::function<TForm*(APLTask&, const void*&)> APLShellRegistry::NextInterfaceForm;

APLShellRegistry::APLShellRegistry(APLTask* t) : APLShell(t) { ShellId = unique_shell_id++; }

APLShellRegistry::~APLShellRegistry() {
  // Out of the chain; the windows left forget their registry.
  for (TAPLShellWindow* w = FirstWindow_; w; w = w->NextWindow) w->Shell = nullptr;
  if (first_apl_shell == this) {
    first_apl_shell = NextShell;
  } else {
    for (APLShellRegistry* s = First(); s; s = s->NextShell)
      if (s->NextShell == this) {
        s->NextShell = NextShell;
        break;
      }
  }
}

APLShellRegistry* APLShellRegistry::Of(const APLTask* task) {
  return task ? dynamic_cast<APLShellRegistry*>(task->shell.get()) : nullptr;
}

APLShellRegistry* APLShellRegistry::First() { return dynamic_cast<APLShellRegistry*>(first_apl_shell); }

void APLShellRegistry::JoinChain() {
  APLShellRegistry* s = First();
  if (!s) {
    first_apl_shell = this;
    return;
  }
  for (; s != this && s->NextShell; s = s->NextShell) {
  }
  if (s != this) s->NextShell = this;
}

void APLShellRegistry::AddWindowToShell(TAPLShellWindow* window) {
  if (!window) return;
  TAPLShellWindow** link = &FirstWindow_;
  for (; *link; link = &(*link)->NextWindow)
    if (*link == window) return;
  *link = window;
  window->NextWindow = nullptr;
  window->Shell = this;
  window->OwningTask = task;
}

void APLShellRegistry::DeleteWindowFromShell(TAPLShellWindow* window) {
  if (!window) return;
  window->Shell = nullptr;
  for (TAPLShellWindow** link = &FirstWindow_; *link; link = &(*link)->NextWindow)
    if (*link == window) {
      *link = window->NextWindow;
      if (WindowCursor_ == window) WindowCursor_ = window->NextWindow;
      break;
    }
  if (DebugWin == window) DebugWin = nullptr;
  if (ExplorerWin == window) ExplorerWin = nullptr;
  if (KeymapWin == window) KeymapWin = nullptr;
}

TAPLShellWindow* APLShellRegistry::GetFirstShellWindow(int kind) {
  WindowCursor_ = FirstWindow_;
  while (WindowCursor_ && kind != kAllWindows && WindowCursor_->WindowType != kind)
    WindowCursor_ = WindowCursor_->NextWindow;
  return WindowCursor_;
}

TAPLShellWindow* APLShellRegistry::GetNextShellWindow(int kind) {
  if (!WindowCursor_) return nullptr;
  do {
    WindowCursor_ = WindowCursor_->NextWindow;
  } while (WindowCursor_ && kind != kAllWindows && WindowCursor_->WindowType != kind);
  return WindowCursor_;
}

int APLShellRegistry::FindNamedEditWindow(std::string_view name) {
  int position = 0;
  for (TAPLShellWindow* w = FirstWindow_; w; w = w->NextWindow, ++position) {
    if (w->WindowType != kFunctionEditor && w->WindowType != kVariableEditor) continue;
    if (const std::string* held = w->EditedName(); held && *held == name) return position;
  }
  return -1;
}

void APLShellRegistry::BroadcastMsg(int kind, int msg, int arg, void* data) {
  for (TAPLShellWindow* w = FirstWindow_; w;) {
    TAPLShellWindow* next = w->NextWindow;  // the handler may close the window
    if (kind == kAllWindows || w->WindowType == kind) w->AcceptMsg(msg, arg, data);
    w = next;
  }
}

// The task's top-level window-interface forms come after its environment
// windows.
TForm* APLShellRegistry::GetFirstAppWindow() {
  in_forms_ = false;
  FormCursor_ = nullptr;
  WindowCursor_ = FirstWindow_;
  if (WindowCursor_) return WindowCursor_;
  return FirstForm();
}

TForm* APLShellRegistry::GetNextAppWindow() {
  if (in_forms_) return FormCursor_ ? NextForm() : nullptr;
  if (!WindowCursor_) return nullptr;
  WindowCursor_ = WindowCursor_->NextWindow;
  if (WindowCursor_) return WindowCursor_;
  return FirstForm();
}

TForm* APLShellRegistry::FirstForm() {
  in_forms_ = true;
  FormCursor_ = nullptr;
  return NextForm();
}

TForm* APLShellRegistry::NextForm() {
  if (!NextInterfaceForm || !task) {
    FormCursor_ = nullptr;
    return nullptr;
  }
  return NextInterfaceForm(*task, FormCursor_);
}

std::string WorkspaceNameOf(APLTask& task) {
  std::string utf8;
  for (char c : task.GetWSName()) append_utf8(utf8, convert_to_unicode(uint8_t(c)));
  return utf8;
}

void BringWindowForward(TForm* form) {
  if (!form) return;
  form->Show();
  if (form->WindowState == 1) form->WindowState = 0;
  form->Select();
  form->SetFocus();
}

void APLShellRegistry::ActivateWindow(int position, TAPLShellWindow* current) {
  TAPLShellWindow* chosen = nullptr;
  if (position >= 0) {
    chosen = FirstWindow_;
    for (int i = 0; chosen && i < position; ++i) chosen = chosen->NextWindow;
  } else {
    std::vector<TAPLShellWindow*> all;
    for (APLShellRegistry* s = First(); s; s = s->NextShell)
      for (TAPLShellWindow* w = s->FirstWindow_; w; w = w->NextWindow) all.push_back(w);
    for (size_t i = 0; i < all.size(); ++i) {
      if (all[i] != current) continue;
      if (i + 1 < all.size()) {
        chosen = all[i + 1];
      } else {
        // After the last window of the last registry comes the first window
        // of the first, unless the window is not in the last registry.
        APLShellRegistry* last = First();
        while (last && last->NextShell) last = last->NextShell;
        if (last && current->Shell == last) chosen = all.front();
      }
      break;
    }
  }
  BringWindowForward(chosen);
}

void APLShellRegistry::ActivateAppWindow(int position, TForm* current) {
  std::vector<TForm*> all;
  for (APLShellRegistry* s = First(); s; s = s->NextShell)
    for (TForm* f = s->GetFirstAppWindow(); f; f = s->GetNextAppWindow()) all.push_back(f);
  TForm* chosen = nullptr;
  if (position >= 0) {
    if (size_t(position) < all.size()) chosen = all[size_t(position)];
  } else {
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == current) {
        chosen = all[(i + 1) % all.size()];
        break;
      }
  }
  BringWindowForward(chosen);
}

void APLShellRegistry::CloseWindows() {
  if (task && APLTask::sFirstTask == task && !task->next_task && BeforeLastWindowsClose) BeforeLastWindowsClose();
  session = nullptr;
  // Each window closes while it is still listed, so that its close keeps
  // its place in the desktop file (the place is kept under the task's
  // workspace name, which the window asks of its registry); closing takes
  // it from the list. One that stays is taken off and closed without it.
  while (TAPLShellWindow* w = FirstWindow_) {
    w->AcceptMsg(1, 0, nullptr);
    if (FirstWindow_ != w) continue;
    DeleteWindowFromShell(w);
    w->AcceptMsg(1, 0, nullptr);
  }
  SessionWin = nullptr;
}

}  // namespace zolt
