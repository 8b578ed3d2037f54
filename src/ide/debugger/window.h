// TAPLDebugWin: the window in which a task's user follows execution after a
// stop (breakpoint, step or error). It shows why execution stopped, the
// state indicator as a list, and the selected function's text with a mark
// on the line that runs next; it resumes, steps, interrupts or abandons
// execution by setting the task's step mode and entering lines in the
// session as if typed, and never runs APL itself. It is an editor window:
// the stopped function can be edited, fixed and given breakpoints.
//
// Its stopped line and shown line are window lines, as the gutter numbers
// them; the state indicator's lines and the branch that resumes are the
// interpreter's, converted in editor/line_numbering.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ide/editor/window.h"

namespace zolt {

class CResizeHandle;
class TButton;
class TCSpinEdit;
class TCSpinEditArrows;
class TImage;
class TLabel;
class TListBox;
class TMenuItem;

// The Debug menu of the debugger window.
enum DebugWinCommand : CommandT {
  cmd_DebugWinInterrupt = 14801,
  cmd_DebugWinResume = 14802,
  cmd_DebugWinSIClear = 14803,
  cmd_DebugWinStepOver = 14804,
  cmd_DebugWinStepIn = 14805,
  cmd_DebugWinRunEnd = 14806,
  cmd_DebugWinBreakpoints = 14807,
  cmd_DebugWinWatch = 14808,
};

class TAPLDebugWin : public TAPLEditWin, public CGutterDebugWindow, public CGutterLineBox {
 public:
  static constexpr int16_t kLayoutID = 1011;
  // Execution modes for the task's SetStepMode.
  enum Mode : int { kRun = 0, kStepOver = 1, kStepIn = 2, kRunToEnd = 3 };
  // Form-layer colours (0x00BBGGRR).
  static constexpr uint32_t kBlue = 0xFF0000, kRed = 0x0000FF, kReadOnlyGrey = 0xEEF0F0;
  static constexpr int kMaxName = 31;

  explicit TAPLDebugWin(TComponent* owner);
  ~TAPLDebugWin() override;

  // The stop reason: kind 0 breakpoint, 1 stepped, any other an error with
  // its message (font code, lines separated by CR LF; null when there is
  // none).
  void SetStoppedAt(int kind, const char* text);
  // The entries of the call stack from the task's listing (font code, one
  // level per line).
  void SetCallStack(const std::string& text);
  void ShowSelectedFunction();
  void UpdateStoppedIndicator();
  // Saves or abandons pending edits and makes the task continue.
  void ResumeExecution(int mode);
  void SetIcon(int16_t id);
  // The interpreter's line at which the task resumes for a window line of
  // the suspended function's text: a blank line resumes at the next line
  // that is not blank, a line past the text one past its last line.
  int ResumeLineForTask(int windowLine) const;

  void AcceptMsg(int msg, int arg, void* data) override;
  int sup_fix() override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void UpdateMenuItems() override;

  // The gutter's drag of the execution mark, and the line box it updates.
  void SetResumeLine(int line) override;
  int SetProperty_Value(int value) override;

  // Event handlers.
  void FormClose(TObject* sender, int& action);
  void BtnRunClick(TObject*) { ResumeExecution(kRun); }
  void BtnStepClick(TObject*) { ResumeExecution(kStepOver); }
  void BtnStepInClick(TObject*) { ResumeExecution(kStepIn); }
  void BtnStepOutClick(TObject*) { ResumeExecution(kRunToEnd); }
  void BtnStopClick(TObject*);
  void BtnQuitClick(TObject*);
  void CallStackClick(TObject*);
  void LineSpinEditExit(TObject*);
  void LineSpinEditKeyPress(TObject*, char& key);
  void DebugMenuClick(TObject*);
  void DebugBreakpointClick(TObject*);
  void DebugWatchItemClick(TObject*);

  // The shared Debug menu items (made by the first debugger window).
  struct DebugItems {
    TMenuItem *menu = nullptr, *interrupt = nullptr, *resume = nullptr, *siClear = nullptr, *stepOver = nullptr,
              *stepIn = nullptr, *runEnd = nullptr, *breakpoints = nullptr, *watch = nullptr;
  };
  DebugItems Debug;

  TButton *BtnRun = nullptr, *BtnStep = nullptr, *BtnStepIn = nullptr, *BtnStepOut = nullptr, *BtnStop = nullptr,
          *BtnQuit = nullptr;
  TImage* StopIcon = nullptr;
  TLabel* LineLabel = nullptr;
  TListBox* CallStack = nullptr;
  TLabel* StopReason = nullptr;
  TCSpinEdit* LineSpinEdit = nullptr;
  TCSpinEditArrows* LineArrows = nullptr;
  CResizeHandle* ResizeHandle = nullptr;

  // The call stack's entries as the task listed them (font code).
  std::vector<std::string> StackEntries;
  std::string StoppedName;  // font code, at most 31 characters
  int32_t StoppedLine = -1;
  // The interpreter's line at which the task resumes (see ResumeLineForTask),
  // taken while the pane shows the suspended function.
  int32_t StoppedAplLine = -1;
  std::string ShownName;
  int32_t ShownLine = -1;
  int32_t Busy = 0;

 private:
  void FinishFormLayout();
  // The pane emptied (or given a text) without counting as an edit.
  void set_pane_text(const char* text);
  // The look of the suspended function (editable) or of a caller.
  void set_stepping(bool suspended);
  void set_title();
  // The stopped line (a window line of the suspended function, shown in
  // the pane) and the interpreter's line it resumes at.
  void set_stopped_line(int line);
  bool showing_suspended() const;
  int ask(const std::string& text, const char* caption, int flags);
};

}  // namespace zolt
