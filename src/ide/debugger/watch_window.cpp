// The watch window: taking the expression from its field, the title, the
// task's side of the watch pass (the expression, collecting output), showing
// the value with its changed mark when the task waits again, evaluating
// again after a resize, saving the text, and leaving the registry's chain
// of watch windows when it closes, also in the middle of a pass.
#include "ide/debugger/watch_window.h"

#include <algorithm>
#include <memory>

#include "forms/edit.h"
#include "forms/file_dialogs.h"
#include "forms/label.h"
#include "forms/menu_item.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/editor/tools.h"
#include "ide/session/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

constexpr uint8_t kKeyReturn = 13;
// The task's state word: a definition open, ⎕ or ⍞ input read.
constexpr int kNotAtPrompt = 0x0004 | 0x2000 | 0x4000;

bool blank(char c) { return c == ' ' || c == '\t'; }

// A character that may start a name (internal code): A to Z, ∆, a to z, ⍙.
bool name_start(uint8_t internal) {
  return (internal >= 97 && internal <= 123) || (internal >= 225 && internal <= 251);
}

// A character that may follow in a name: those, digits (tested on the font
// code), ¯ and _.
bool name_char(uint8_t font) {
  const uint8_t i = fontin(font);
  return name_start(i) || (font >= '0' && font <= '9') || i == 64 || i == 70;
}

}  // namespace

TAPLWatchWindow::TAPLWatchWindow(TComponent* owner) : TAPLShellText(owner, kLayoutID) {
  SetWindowTitle("Watch Window");
  OnDeactivate = NotifyEventHandler(this, &TAPLWatchWindow::FormDeactivate);
  OnClose = CloseEventHandler(this, &TAPLWatchWindow::FormClose);
  ExpressionLabel = BindPane<TLabel>(kLabelPane);
  ChangedMark = BindPane<TLabel>(kChangedPane);
  Expression = BindPane<TEdit>(kExpressionPane);
  Expression->OnExit = NotifyEventHandler(this, &TAPLWatchWindow::ExpressionExit);
  Expression->OnKeyPress = KeyPressEventHandler(this, &TAPLWatchWindow::ExpressionKeyPress);
  Expression->WantReturns = 1;
  auto make = [this](CommandT command, const char* caption) {
    auto* item = new TMenuItem(this, command);
    item->Caption = caption;
    item->Tag = 0;
    file_items_.emplace_back(item);
    return item;
  };
  FileItem.fileMenu = make(0, "File");
  FileItem.saveAsText = make(cmd_WatchSaveAsText, "Save as Text File…");
  FileItem.n1 = make(0, "-");
  FileItem.printWindow = make(cmd_PrintWindow, "Print Window…");
  FileItem.n2 = make(0, "-");
  FileItem.close = make(cmd_WatchClose, "Close");
  Contents->Color = kBackground;
  // The session window's scroll bars, for a value larger than the window.
  Contents->MakeScrollBars(0, -1, false, 0, -1, false, true);
  ChangedMark->Visible = false;
  WindowType = kWatchWindow;
  if (TFont* font = GetAPLDialogFont()) Expression->Font->Assign(font);
  if (prefs.watch_win_default_w > 0) {
    Left = prefs.watch_win_default_x;
    Top = prefs.watch_win_default_y;
    Width = prefs.watch_win_default_w;
    Height = prefs.watch_win_default_h;
  }
  Expression->SetFocus();
  Contents->Clear();
  Contents->SetSelectionRange(0, 0);
  Contents->Cursor = 1;
}

TAPLWatchWindow::~TAPLWatchWindow() { leave_watch_chain(); }

std::string TAPLWatchWindow::field_text() const {
  const std::vector<uint8_t> font = UTF8ToFontText(Expression->GetDescriptor());
  return std::string(font.begin(), font.end());
}

bool TAPLWatchWindow::TaskTakesWatchLine(APLTask& task) {
  // A line handed over while the task has one already, or while it reads
  // ⎕ or ⍞ input or a definition, would be taken as that input.
  return task.IsAwaitingInput() && !task.early_line && task.pending_call == nullptr &&
         task.GetState() == LThread::kSuspended && (task.GetWSState() & kNotAtPrompt) == 0;
}

// --- Registering and the chain of watch windows ------------------------------------------

void RelinkWatchWindows(APLShellRegistry& shell, const TAPLWatchWindow* without) {
  WatchWindow* last = nullptr;
  WatchWindow* head = nullptr;
  for (TAPLShellWindow* w = shell.FirstWindow(); w; w = w->NextWindow) {
    auto* watch = dynamic_cast<TAPLWatchWindow*>(w);
    if (!watch || watch == without) continue;
    if (last)
      last->next = watch;
    else
      head = watch;
    last = watch;
  }
  if (last) last->next = nullptr;
  // Once a pass has a start, it starts at the first watch window of the
  // list, so that every window with an expression is part of it.
  if (shell.first_watch) shell.first_watch = head;
}

int TAPLWatchWindow::SetWatchExpression(const char* expression) {
  if (Preview || is_packaged_ws) return 12;
  if (!expression) {
    Show();
    Shown = 1;
  }
  if (Shell) {
    WatchShell = Shell;
    Shell->AddWindowToShell(this);
    RelinkWatchWindows(*Shell);
  }
  if (expression) {
    const std::string font(expression);
    Expression->SetDescriptor(FontCodeUTF8(font));
    ExpressionExit(nullptr);
  }
  return 0;
}

void TAPLWatchWindow::leave_watch_chain() {
  APLShellRegistry* shell = WatchShell;
  WatchShell = nullptr;
  if (!shell) return;
  // Out of the chain; the first window is the first other one.
  const bool wasFirst = shell->first_watch != nullptr;
  shell->first_watch = nullptr;
  WatchWindow* head = nullptr;
  for (TAPLShellWindow* w = shell->FirstWindow(); w; w = w->NextWindow)
    if (auto* watch = dynamic_cast<TAPLWatchWindow*>(w); watch && watch != this && !head) head = watch;
  RelinkWatchWindows(*shell, this);
  if (wasFirst) shell->first_watch = head;
  next = nullptr;
  // The rest of this window's evaluation goes nowhere.
  if (shell->target == APLShell::Target::Watch && shell->target_watch == this) {
    shell->target = APLShell::Target::Discard;
    shell->target_watch = nullptr;
  }
  // A pass under way may point at this window (as the next to evaluate, or
  // as the mark of a complete pass): it starts again at the next input
  // request, over the windows that are left.
  if (shell->watch_cursor != nullptr) shell->watch_cursor = nullptr;
}

// --- Taking the expression ------------------------------------------------------------------

void TAPLWatchWindow::UpdateWatchWindowTitle(const std::string& expression) {
  const size_t first = expression.find_first_not_of(" \t");
  if (first == std::string::npos) {
    SetWindowTitle("Watch window");
    return;
  }
  size_t end = first;
  if (name_start(fontin(uint8_t(expression[first])))) {
    end = first + 1;
    while (end < expression.size() && name_char(uint8_t(expression[end]))) ++end;
  }
  const bool single_name =
      end > first && expression.find_first_not_of(" \t", end) == std::string::npos;
  if (single_name) {
    const std::string title = "Watch Window: " + FontCodeUTF8(expression.substr(first));
    SetWindowTitle(title.c_str());
  } else {
    SetWindowTitle("Watch window (Expression)");
  }
}

void TAPLWatchWindow::ExpressionKeyPress(TObject*, char& key) {
  const uint8_t k = uint8_t(key);
  if (k == kKeyReturn) {
    key = 0;
    ExpressionExit(nullptr);
    return;
  }
  // The key as the APL keyboard translated it (font code): the field would
  // otherwise take the host's own character for it.
  if (k >= 32 && k != 127) {
    Expression->ReplaceSelection(FontCodeUTF8(std::string(1, char(k))), true);
    key = 0;
  }
}

void TAPLWatchWindow::FormDeactivate(TObject*) {
  if (!Expression->UserChanged) return;
  Expression->UserChanged = 0;
  ExpressionExit(nullptr);
}

void TAPLWatchWindow::ExpressionExit(TObject*) {
  if (Preview || Closing || !Shell || !Shell->task) return;
  ExpressionText.clear();
  HasExpression = false;
  std::string text = field_text();
  if (text.empty()) {
    Contents->Clear();
    ShownText.clear();
    ShownLength = -1;
    CollectedText.clear();
    HasCollected = false;
    return;
  }
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) {
    text.clear();
  } else {
    size_t last = text.size();
    while (last > first && blank(text[last - 1])) --last;
    text = text.substr(first, last - first);
  }
  UpdateWatchWindowTitle(text);
  for (char c : text) ExpressionText.push_back(fontin(uint8_t(c)));
  HasExpression = true;
  if (!Shell->first_watch) {
    Shell->first_watch = this;
    RelinkWatchWindows(*Shell);
  }
  if (TaskTakesWatchLine(*Shell->task)) evaluate_now();
}

void TAPLWatchWindow::evaluate_now() {
  ClearText();
  Shell->WatchOutput(this);
  Shell->task->ExecuteInputLine(ExpressionText.data(), ExpressionText.size());
}

// --- The task's side ------------------------------------------------------------------------

bool TAPLWatchWindow::GetWatchExpression(zolt::Text& expression) {
  if (!HasExpression) return false;
  expression = ExpressionText;
  return true;
}

void TAPLWatchWindow::ClearText() {
  CollectedText.clear();
  CollectedText.shrink_to_fit();
  HasCollected = false;
}

void TAPLWatchWindow::AddToText(std::span<const uint8_t> text) {
  if (Closing) return;
  // The buffer grows 1000 characters beyond what the new text needs.
  const size_t need = CollectedText.size() + text.size();
  try {
    if (CollectedText.capacity() <= need) CollectedText.reserve(need + 1000);
  } catch (const std::bad_alloc&) {
    out_of_memory("Cannot update watch window", 2);
    if (WatchShell && WatchShell->target_watch == this) {
      WatchShell->target = APLShell::Target::Discard;
      WatchShell->target_watch = nullptr;
    }
    return;
  }
  for (uint8_t c : text) CollectedText.push_back(char(fontout(c)));
  HasCollected = true;
}

int TAPLWatchWindow::WidthChars() {
  const int width = ShownTextColumns(*Contents);
  return width > 0 ? std::clamp(width, 30, 390) : 0;
}

// --- Showing the value --------------------------------------------------------------------

void TAPLWatchWindow::AcceptMsg(int msg, int arg, void* data) {
  if (Preview) return;
  switch (msg) {
    case 202:
      Contents->Enabled = false;
      Expression->Enabled = false;
      return;
    case 203: {
      APLTask* task = Shell ? Shell->task : nullptr;
      if (!task || Closing) return;
      if (task->GetWSState() & kNotAtPrompt) {
        Contents->Enabled = false;
        Expression->Enabled = false;
        return;
      }
      Enabled = true;
      if (!HasCollected || CollectedText.empty()) {
        Contents->Clear();
        Contents->Enabled = true;
        Expression->Enabled = true;
        return;
      }
      // The prompt that follows the value is not part of it.
      for (const std::string_view tail : {std::string_view("\r\n      "), std::string_view("\r      ")}) {
        if (CollectedText.size() >= 8 && CollectedText.size() >= tail.size() &&
            std::string_view(CollectedText).substr(CollectedText.size() - tail.size()) == tail) {
          CollectedText.resize(CollectedText.size() - tail.size());
          break;
        }
      }
      const bool first = ShownLength < 0;
      const bool same = !first && CollectedText == ShownText;
      ChangedMark->Visible = !first && !same;
      bool redraw = false;
      if (!same) {
        redraw = Contents->SetRedraw(false);
        Contents->SetTextBuf(CollectedText.c_str());
        Contents->SetSelectionRange(0, 0);
        ShownText = std::move(CollectedText);
        ShownLength = int32_t(ShownText.size());
        CollectedText = std::string();
        HasCollected = false;
      }
      if (!Shown) {
        Shown = 1;
        if (prefs.watch_win_default_shrink) ShrinkToFit();
        const std::string name = "Watch:" + field_text();
        RestoreDesktopPosition(name.c_str());
        FormEndResize(nullptr);
        Show();
      }
      if (redraw) {
        Contents->SetRedraw(true);
        Contents->Refresh();
      }
      Contents->Enabled = true;
      Expression->Enabled = true;
      return;
    }
    default: TAPLShellText::AcceptMsg(msg, arg, data);
  }
}

void TAPLWatchWindow::FormEndResize(TObject*) {
  if (Preview || Closing || !HasExpression || !Shell || !Shell->task) return;
  if (!TaskTakesWatchLine(*Shell->task)) return;
  ShownText.clear();
  ShownLength = -1;
  evaluate_now();
}

void TAPLWatchWindow::ClickInGrow(const EventRecord& e) {
  TForm::ClickInGrow(e);
  FormEndResize(nullptr);
}

void TAPLWatchWindow::MakePreview() {
  TAPLShellText::MakePreview();
  Expression->OnExit = NotifyEventHandler();
  OnDeactivate = NotifyEventHandler();
}

// --- Commands -----------------------------------------------------------------------------

bool TAPLWatchWindow::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_WatchClose: Close(); return true;
    case cmd_WatchSaveAsText: FileSaveAsTextFileItemClick(nullptr); return true;
    case cmd_PrintWindow: PrintWindowItemClick(nullptr); return true;
    default: return TAPLShellText::ObeyCommand(command, param);
  }
}

void TAPLWatchWindow::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                        std::string* name) {
  if (Preview) {
    enabled = false;
    return;
  }
  TMenuItem* item = command == cmd_WatchClose       ? FileItem.close
                    : command == cmd_WatchSaveAsText ? FileItem.saveAsText
                    : command == cmd_PrintWindow     ? FileItem.printWindow
                                                     : nullptr;
  if (item) {
    item->GetCommandStatus(enabled, usesMark, mark, name);
    return;
  }
  TAPLShellText::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void TAPLWatchWindow::FileSaveAsTextFileItemClick(TObject*) {
  SaveDialog->Filter = "";
  SaveDialog->DefaultExt = "";
  SaveDialog->FileName = "Untitled.txt";
  if (SaveDialog->Execute())
    Contents->SaveTextToFile(std::string(SaveDialog->FileName.c_str()), MRichEdit::kPlainText);
}

// --- Closing ------------------------------------------------------------------------------

void TAPLWatchWindow::FormClose(TObject* sender, int& action) {
  Closing = 1;
  if (!Preview && Shell && Shell->task) {
    if (const std::string field = field_text(); !field.empty()) {
      const std::string name = "Watch:" + field;
      SaveDesktopPosition(name.c_str());
    }
  }
  ExpressionText.clear();
  HasExpression = false;
  ShownText.clear();
  CollectedText.clear();
  HasCollected = false;
  leave_watch_chain();
  TAPLShellText::FormClose(sender, action);
}

// --- Opening ------------------------------------------------------------------------------

int OpenWatchWindow(APLShellRegistry& shell, const char* expression) {
  TAPLWatchWindow* window = nullptr;
  try {
    window = new TAPLWatchWindow(shell.SessionWin);
  } catch (...) {
    out_of_memory("Cannot create watch window", 2);
    return 68;
  }
  window->Shell = &shell;
  const int r = window->SetWatchExpression(expression);
  if (r != 0) {
    delete window;
    return r;
  }
  return 0;
}

// The tools' watch command: an expression from the context menu comes in
// the internal code.
int EditorTools::OpenWatch(TAPLShellText&, APLShellRegistry& shell, const std::string& expression) {
  if (expression.empty()) return OpenWatchWindow(shell, nullptr);
  std::string font;
  for (char c : expression) font.push_back(char(fontout(uint8_t(c))));
  return OpenWatchWindow(shell, font.c_str());
}

}  // namespace zolt
