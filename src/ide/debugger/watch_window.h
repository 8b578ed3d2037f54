// TAPLWatchWindow: a window that shows the value of an APL expression and
// keeps it current. At each input request the task evaluates the watch
// windows' expressions as if typed (the watch pass, task/apl_task.cpp),
// with its output collected in the window; at the task's next wait the
// window shows what it collected and marks a value that differs from the
// one shown before.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ide/shell/text.h"
#include "task/session_window.h"

namespace zolt {

class TEdit;
class TLabel;
class TMenuItem;

// The watch window's own commands.
enum WatchWinCommand : CommandT {
  cmd_WatchClose = 14002,
  cmd_WatchSaveAsText = 14500,
};

class TAPLWatchWindow : public TAPLShellText, public WatchWindow {
 public:
  static constexpr int16_t kLayoutID = 1009;
  static constexpr PaneIDT kLabelPane = 5011;
  static constexpr PaneIDT kChangedPane = 5012;
  static constexpr PaneIDT kExpressionPane = 5014;
  // The pane's background (light yellow).
  static constexpr uint32_t kBackground = 0xE8FFFF;

  explicit TAPLWatchWindow(TComponent* owner);
  ~TAPLWatchWindow() override;

  // Registers the window with its Shell and takes the expression (font
  // code; null: the window is shown at once, empty): 0, or 12 in a preview
  // or a packaged application (nothing registered).
  int SetWatchExpression(const char* expression);
  // The window's title from the expression (font code).
  void UpdateWatchWindowTitle(const std::string& expression);

  // --- The task's side (WatchWindow) ------------------------------------------
  bool GetWatchExpression(zolt::Text& expression) override;
  bool WatchOn() override { return HasExpression; }
  void ClearText() override;
  void AddToText(std::span<const uint8_t> text) override;
  int WidthChars() override;

  // --- Messages, commands, events ----------------------------------------------
  // 202 task busy, 203 task awaits input; a preview ignores every message.
  void AcceptMsg(int msg, int arg, void* data) override;
  void MakePreview() override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void ClickInGrow(const EventRecord& e) override;

  void ExpressionExit(TObject*);
  void ExpressionKeyPress(TObject*, char& key);
  void FormDeactivate(TObject*);
  void FormClose(TObject* sender, int& action);
  void FormEndResize(TObject*);
  void FileSaveAsTextFileItemClick(TObject*);
  void FileCloseItemClick(TObject*) { Close(); }

  // The task takes a watch expression as its next line: it waits for a
  // line at the prompt (no definition open, no ⎕ or ⍞ read) and has not
  // been handed one already.
  static bool TaskTakesWatchLine(APLTask& task);

  // --- State --------------------------------------------------------------------
  TLabel* ExpressionLabel = nullptr;
  TLabel* ChangedMark = nullptr;
  TEdit* Expression = nullptr;
  // The expression (internal code); HasExpression false: none.
  zolt::Text ExpressionText;
  bool HasExpression = false;
  // The value shown (font code); ShownLength -1 after a reset.
  std::string ShownText;
  int32_t ShownLength = -1;
  // The output of the current evaluation (font code).
  std::string CollectedText;
  bool HasCollected = false;
  int32_t Closing = 0;
  int32_t Shown = 0;
  // The registry the window was registered with (kept when the registry
  // drops the window from its list first, at the task's end).
  APLShellRegistry* WatchShell = nullptr;

  // The shared File menu (made by the first watch window).
  struct FileItems {
    TMenuItem *fileMenu, *saveAsText, *n1, *printWindow, *n2, *close;
  };
  FileItems FileItem{};

 private:
  std::vector<std::unique_ptr<TMenuItem>> file_items_;
  // Hands the expression to the task with output routed here.
  void evaluate_now();
  // Leaves the registry's watch chain, mending the pass under way.
  void leave_watch_chain();
  std::string field_text() const;
};

// Rebuilds the registry's chain of watch windows in the order of its window
// list, leaving `without` out.
void RelinkWatchWindows(APLShellRegistry& shell, const TAPLWatchWindow* without = nullptr);

// Opens a watch window for the shell: empty (expression null) or on an
// expression (font code), owned by the session window. 0 when opened.
int OpenWatchWindow(APLShellRegistry& shell, const char* expression);

}  // namespace zolt
