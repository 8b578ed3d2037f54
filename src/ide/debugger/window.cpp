// The debugger window: construction on its layout with the shared Debug
// menu, the stop reason, the call stack and the function shown at the
// selected level with its execution mark, resuming and abandoning
// execution, the resume line chosen in the line box or by dragging the
// mark, the task's busy and waiting messages, and fixing.
#include "ide/debugger/window.h"

#include <algorithm>
#include <cstdlib>

#include "forms/beep.h"
#include "forms/button.h"
#include "forms/image.h"
#include "forms/label.h"
#include "forms/list_box.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "forms/resize_handle.h"
#include "forms/spin_edit.h"
#include "host/preferences.h"
#include "ide/editor/line_numbering.h"
#include "ide/session/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Internal codes of the branch arrow and of the system-command prefix.
constexpr char kBranchArrow = char(93);
constexpr char kCommandPrefix = char(34);
// Alert icons.
constexpr int16_t kStopIcon = 0, kNoteIcon = 1, kCautionIcon = 2;
// Cursor codes of the text pane.
constexpr int kPaneCursor = 0, kWatchCursor = 10;

// The shared Debug menu: made by the first debugger window.
struct SharedDebugMenu {
  bool made = false;
  TAPLDebugWin::DebugItems items;
};

SharedDebugMenu& shared_debug_menu() {
  // Made at the first call and kept from then on, so all debugger windows read and fill the same
  // record.
  static SharedDebugMenu m;
  return m;
}

// The task is at the prompt: it awaits input and neither defines a function
// nor reads ⎕ or ⍞ input.
bool idle_at_prompt(APLTask* task) {
  // A null task counts as not idle, and any single bit of the 0x6004 mask is enough to refuse. The
  // handler of message 203 tests the same mask before it treats a wait as a stop.
  return task && task->IsAwaitingInput() && (task->GetWSState() & 0x6004) == 0;
}

// Names and stack entries stay in font code, as the task is asked for them in that form; only text
// bound for captions, list rows and prompts goes through here.
std::string utf8(const std::string& font) { return FontCodeUTF8(font); }

}  // namespace

// FinishFormLayout has to come first: it binds CallStack, StopReason and the other panes that the
// rest of the constructor dereferences. Lines start at -1, which means "no line" throughout this
// class.
TAPLDebugWin::TAPLDebugWin(TComponent* owner) : TAPLEditWin(owner, kLayoutID) {
  FinishFormLayout();
  SetWindowTitle("Debug");
  CallStack->Clear();
  StackEntries.clear();
  if (TFont* font = GetAPLDialogFont()) {
    CallStack->Font->Assign(font);
    StopReason->Font->Assign(font);
  }
  StoppedLine = ShownLine = -1;
  WindowType = kDebugWindow;
  OwnTitle = 0;
  Busy = 0;
  Shell = nullptr;
  StoppedName.clear();
  ShownName.clear();
  // A saved width above zero is the sign that a position was stored. Otherwise the window is
  // centred: in an area from 0 to 1000, a window 600 wide gets Left = 0 + (1000 - 600) / 2 = 200.
  if (prefs.debug_win_default_w > 0) {
    Left = prefs.debug_win_default_x;
    Top = prefs.debug_win_default_y;
    Width = prefs.debug_win_default_w;
    Height = prefs.debug_win_default_h;
  } else {
    const TRect area = ScreenArea();
    Left = area.left + ((area.right - area.left) - int(Width)) / 2;
    Top = area.top + ((area.bottom - area.top) - int(Height)) / 2;
  }
}

TAPLDebugWin::~TAPLDebugWin() = default;

// Binds the panes by their layout numbers before anything is attached to them, then wires the
// events, the resize handle and the gutter. The Debug menu comes last and is built only if no
// earlier window has done so.
void TAPLDebugWin::FinishFormLayout() {
  OnClose = CloseEventHandler(this, &TAPLDebugWin::FormClose);
  BtnRun = BindPane<TButton>(5016);
  BtnStep = BindPane<TButton>(5017);
  BtnStepIn = BindPane<TButton>(5018);
  BtnStepOut = BindPane<TButton>(5019);
  BtnStop = BindPane<TButton>(5020);
  StopIcon = BindPane<TImage>(5023);
  BtnQuit = BindPane<TButton>(5024);
  LineLabel = BindPane<TLabel>(5026);
  CallStack = BindPane<TListBox>(5030);
  StopReason = BindPane<TLabel>(5031);
  LineSpinEdit = BindPane<TCSpinEdit>(5032);
  LineArrows = BindPane<TCSpinEditArrows>(5101);
  ResizeHandle = BindPane<CResizeHandle>(5102);
  BtnRun->OnClick = NotifyEventHandler(this, &TAPLDebugWin::BtnRunClick);
  BtnStep->OnClick = NotifyEventHandler(this, &TAPLDebugWin::BtnStepClick);
  BtnStepIn->OnClick = NotifyEventHandler(this, &TAPLDebugWin::BtnStepInClick);
  BtnStepOut->OnClick = NotifyEventHandler(this, &TAPLDebugWin::BtnStepOutClick);
  BtnStop->OnClick = NotifyEventHandler(this, &TAPLDebugWin::BtnStopClick);
  BtnQuit->OnClick = NotifyEventHandler(this, &TAPLDebugWin::BtnQuitClick);
  CallStack->OnClick = NotifyEventHandler(this, &TAPLDebugWin::CallStackClick);
  LineSpinEdit->OnExit = NotifyEventHandler(this, &TAPLDebugWin::LineSpinEditExit);
  LineSpinEdit->OnKeyPress = KeyPressEventHandler(this, &TAPLDebugWin::LineSpinEditKeyPress);
  LineSpinEdit->SetLittleArrows(LineArrows);
  StopReason->AutoSize = false;
  StopReason->WordWrap = false;
  StopReason->Color = 0xDDDDDD;
  // The upper part, the text below the handle (at least 200 pixels high)
  // and the editor's header, which follows the text.
  ResizeHandle->AddPane(FindPaneByID(5060), false, true, 0);
  ResizeHandle->AddPane(Gutter, true, true, 200);
  ResizeHandle->AddPane(HeaderPane, true, false, 0);
  ResizeHandle->AddListener(this);
  Gutter->SetDebugWindow(this);
  Gutter->SetLineBox(this);
  SharedDebugMenu& m = shared_debug_menu();
  if (!m.made) {
    m.made = true;
    auto make = [this](CommandT command, const char* caption) {
      auto* item = new TMenuItem(this, command);
      item->Caption = caption;
      return item;
    };
    DebugItems& d = m.items;
    d.menu = make(0, "Debug");
    d.interrupt = make(cmd_DebugWinInterrupt, "Interrupt");
    d.resume = make(cmd_DebugWinResume, "Resume Execution");
    d.siClear = make(cmd_DebugWinSIClear, "Clear Execution Stack");
    d.stepOver = make(cmd_DebugWinStepOver, "Step Over");
    d.stepIn = make(cmd_DebugWinStepIn, "Step In");
    d.runEnd = make(cmd_DebugWinRunEnd, "Run to End of Function");
    d.breakpoints = make(cmd_DebugWinBreakpoints, "Breakpoints…");
    d.watch = make(cmd_DebugWinWatch, "Watch…");
  }
  // Only pointers are copied, so enabling an item here changes it for every debugger window. That
  // is why FindCommandStatus works the states out afresh before it reads one.
  Debug = m.items;
}

// Without an application object the answer is idOK, which is neither idCancel nor idYes: callers
// that offer to save then carry on without saving.
int TAPLDebugWin::ask(const std::string& text, const char* caption, int flags) {
  CZOLT* app = CZOLT::Get();
  return app ? app->AskUser(text.c_str(), caption, flags) : idOK;
}

// Also turns the icon visible again, since a plain step and the busy state both hide it.
void TAPLDebugWin::SetIcon(int16_t id) {
  StopIcon->SetIconID(id);
  StopIcon->Visible = true;
}

// --- The stop and the call stack ----------------------------------------------------

void TAPLDebugWin::SetStoppedAt(int kind, const char* text) {
  // Lets ResumeExecution work again; it returns early for as long as Busy is set.
  Busy = 0;
  // Kind 0 is a breakpoint and kind 1 a finished step. Any other value is an error, whose text
  // arrives in font code; a null text gets a fixed message instead.
  if (kind == 0) {
    StopReason->Caption = "\r\nBreakpoint hit";
    StopReason->Font->Color = kBlue;
    SetIcon(kCautionIcon);
  } else if (kind == 1) {
    StopReason->Caption = "\r\n(Stepped)";
    StopReason->Font->Color = kBlue;
    StopIcon->Visible = false;
  } else {
    StopReason->Caption = text ? utf8(text).c_str() : "\r\n(Error message not available)";
    StopReason->Font->Color = kRed;
    SetIcon(kStopIcon);
  }
  StopReason->Visible = true;
}

// Fills StackEntries and the list box in step, so a list index also finds the raw entry. Either CR
// or LF ends a line and empty lines are dropped: in "F[3]\r\nG[1]" the first entry ends at 4, the
// search from 5 meets the LF at once and adds nothing, and "G[1]" starts at 6.
void TAPLDebugWin::SetCallStack(const std::string& text) {
  CallStack->Clear();
  StackEntries.clear();
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find_first_of("\r\n", at);
    const size_t stop = end == std::string::npos ? text.size() : end;
    if (stop > at) {
      StackEntries.push_back(text.substr(at, stop - at));
      CallStack->Items->Add(AnsiString(utf8(StackEntries.back()).c_str()));
    }
    at = stop + 1;
  }
}

// Replaces the pane's text without it counting as an edit. Both change handlers are detached and
// the protection lifted for the load, then put back. Breakpoints are dropped because they belonged
// to the old text. A null text leaves the pane empty.
void TAPLDebugWin::set_pane_text(const char* text) {
  auto change = Contents->OnChange;
  auto protect = Contents->OnProtectChange;
  Contents->OnChange = NotifyEventHandler();
  Contents->OnProtectChange = ProtectChangeEventHandler();
  Contents->ProtectText(false);
  Contents->Clear();
  if (text) Contents->SetTextBuf(text);
  Contents->ProtectText(true);
  Contents->OnChange = change;
  Contents->OnProtectChange = protect;
  Contents->Modified = false;
  Breakpoints.clear();
  SetModifiedState(false);
}

// Only the suspended function, at the top of the stack, can be edited, stepped or given a new
// resume line; a caller is shown grey and read-only. The Run and Quit buttons are left alone, so
// execution can be resumed while a caller is on view.
void TAPLDebugWin::set_stepping(bool suspended) {
  const uint32_t colour = suspended ? uint32_t(prefs.syntax_background_color) : kReadOnlyGrey;
  if (uint32_t(Contents->Color) != colour) Contents->Color = colour;
  for (TControl* c : {static_cast<TControl*>(BtnStep), static_cast<TControl*>(BtnStepIn),
                      static_cast<TControl*>(BtnStepOut), static_cast<TControl*>(LineSpinEdit),
                      static_cast<TControl*>(LineLabel)})
    c->Enabled = suspended;
  Contents->ReadOnly = !suspended;
}

// Shows the function of the selected level. The text is reloaded only if the name or the object's
// stamp has changed or the task can't supply it; otherwise the pane keeps its text and just the
// line and the stepping state are renewed.
void TAPLDebugWin::ShowSelectedFunction() {
  ShownLine = -1;
  if (is_packaged_ws) return;
  APLTask* task = Task();
  const int index = CallStack->ItemIndex;
  bool nothing = index < 0 || index >= int(StackEntries.size()) || !task;
  bool suspended_redraw = false, redraw = false;
  if (nothing) {
    ShownName.clear();
  } else {
    const std::string& entry = StackEntries[size_t(index)];
    const size_t bracket = entry.find_first_of("[\r");
    const std::string name = entry.substr(0, std::min<size_t>(bracket, kMaxName));
    const bool same = name == ShownName;
    ShownName = name;
    // The level's line is the interpreter's; the stopped line (which the
    // user may have moved) is already the window's.
    int aplLine = -1;
    if (bracket != std::string::npos && entry[bracket] == '[') aplLine = std::atoi(entry.c_str() + bracket + 1);
    std::string text;
    uint32_t time = 0, date = 0;
    const int r = task->GetObject(ShownName.c_str(), &text, &time, &date);
    // Times are compared in whole thousands, so 5200 and 5900 count as equal (both give 5) while
    // 5900 and 6100 do not.
    const bool stale = r != 0 || !same || time / 1000 != StampTime / 1000 || date != StampDate;
    bool opened = true;
    if (stale) {
      set_pane_text(nullptr);
      redraw = Contents->SetRedraw(false);
      // Remembers that drawing was switched off, so that the end of the method restores it on the
      // failure path too. Leaving early between the two points would freeze the pane.
      suspended_redraw = true;
      opened = OpenEditWindow(ShownName.c_str(), 0, Shell) == 0;
    }
    if (!opened) {
      ShownName.clear();
      nothing = true;
    } else {
      // During message 203 StoppedLine has just been reset to -1, so the interpreter's line is
      // taken and then becomes the new StoppedLine. On a later return to the top level, the line
      // the user may have chosen wins.
      if (index == 0 && StoppedLine != -1) {
        ShownLine = StoppedLine;
      } else if (aplLine >= 0) {
        // If the interpreter's line has no window line, its number is used as it stands.
        const int w = WindowLineOf(*this, aplLine);
        ShownLine = w >= 0 ? w : aplLine;
      }
      set_stepping(index == 0);
    }
  }
  if (nothing) {
    set_pane_text(nullptr);
    set_stepping(false);
  }
  if (suspended_redraw) {
    Contents->SetRedraw(redraw);
    if (redraw) Contents->Refresh();
  }
  if (!nothing) UpdateStoppedIndicator();
  SetModifiedState(false);
}

// Passes the line to the gutter even when it is -1, which takes the mark away, and scrolls only if
// the line is out of view.
void TAPLDebugWin::UpdateStoppedIndicator() {
  Gutter->SetDebugLine(ShownLine);
  if (ShownLine == -1) return;
  const int first = Contents->GetFirstVisibleLine(), last = Contents->GetLastVisibleLine();
  // The last visible line is treated as out of view, so a line there still causes a scroll.
  if (first <= ShownLine && ShownLine <= last - 1) return;
  const int lines = Contents->GetLineCount();
  if (lines <= 0) return;
  const int half = (last - first) / 2;
  const int target = std::clamp(ShownLine < first ? ShownLine - half : ShownLine + half, 0, lines - 1);
  Contents->ShowCharPosition(Contents->LineToChar(target));
}

void TAPLDebugWin::set_title() {
  APLTask* task = Task();
  if (!task) return;
  SetWindowTitle(("Debug " + WorkspaceNameOf(*task) + ":" + utf8(StoppedName)).c_str());
}

// --- Resuming, abandoning, interrupting --------------------------------------------------

int TAPLDebugWin::ResumeLineForTask(int windowLine) const {
  const int count = LineCount();
  for (int l = std::max(windowLine, 1); l < count; ++l)
    if (const int n = InterpreterLineOf(*this, l); n > 0) return n;
  // Past the last line: one past the function's last line leaves it.
  int lines = 0;
  for (int l = 1; l < count; ++l)
    if (InterpreterLineOf(*this, l) > 0) ++lines;
  return lines + 1;
}

bool TAPLDebugWin::showing_suspended() const {
  // The name alone is not enough, since a recursive function can appear on several levels; the
  // index alone is not enough either, because StoppedName is empty while the task runs.
  return CallStack->ItemIndex == 0 && !StoppedName.empty() && ShownName == StoppedName;
}

// Keeps the window line and the interpreter line together. The second is worked out from the text
// in the pane, so a line of 0 or more may be set only while the pane holds the suspended function.
void TAPLDebugWin::set_stopped_line(int line) {
  StoppedLine = line;
  StoppedAplLine = line < 0 ? -1 : ResumeLineForTask(line);
}

// Resumes by typing a branch into the session. Everything that can refuse, such as a damaged
// stack, a cancelled or failed save, a task already busy or no line to resume at, is checked
// before Busy is set.
void TAPLDebugWin::ResumeExecution(int mode) {
  APLTask* task = Task();
  if (!task) return;
  if (task->IsSIDamaged()) {
    ask("Cannot resume execution, )SI DAMAGE", "ZOLT Warning", 129);
    return;
  }
  if (ModifiedState) {
    const std::string name = utf8(Header.valid ? Header.name : ShownName);
    const int r = ask("You have edited " + name + "\r\n\r\nSave changes before resuming execution?", "ZOLT Warning",
                      136);
    if (r == idCancel) return;
    // A nonzero result means the fix failed: execution stays suspended and the edits stay in the
    // pane.
    if (r == idYes && sup_fix() != 0) return;
  }
  SetModifiedState(false);
  if (Busy) return;
  // The suspended function's text may have been fixed since the stop.
  if (showing_suspended()) set_stopped_line(StoppedLine);
  if (StoppedAplLine < 0) return;
  Busy = 1;
  // The mode is set before the line is handed over, so it is already in force when the task takes
  // the branch. For StoppedAplLine 7 that line is the arrow followed by "7".
  task->SetStepMode(mode);
  if (Shell && Shell->SessionWin)
    Shell->SessionWin->FakeInputLine(std::string(1, kBranchArrow) + std::to_string(StoppedAplLine));
}

void TAPLDebugWin::BtnQuitClick(TObject*) {
  if (ModifiedState) {
    bool canClose = true;
    FormCloseQuery(this, canClose);
    if (!canClose) return;
    // The user has already answered about the edits, so they no longer count as unsaved when Close
    // runs.
    SetModifiedState(false);
  }
  if (Shell && Shell->SessionWin) Shell->SessionWin->FakeInputLine(std::string(1, kCommandPrefix) + "sicl");
  Close();
}

void TAPLDebugWin::BtnStopClick(TObject*) {
  // Only raises the task's attention flag; the window itself changes when the task's next message
  // arrives.
  if (APLTask* task = Task()) task->SetAttnPending(true);
}

// --- The resume line -----------------------------------------------------------------------

void TAPLDebugWin::SetResumeLine(int line) {
  // The mark dragged in a caller's text moves only there: the suspended
  // function resumes where it stopped.
  ShownLine = line;
  if (showing_suspended()) set_stopped_line(line);
}

// Lets the window stand in as the gutter's line box: a value set on it goes on to the spin edit.
int TAPLDebugWin::SetProperty_Value(int value) { return LineSpinEdit->SetProperty_Value(value); }

// Digits and the four control codes listed pass through. Return, line feed and tab commit the
// number first and are then swallowed like any other key, by setting key to 0.
void TAPLDebugWin::LineSpinEditKeyPress(TObject* sender, char& key) {
  const uint8_t k = uint8_t(key);
  if ((k >= '0' && k <= '9') || k == 8 || k == 127 || k == 28 || k == 29) return;
  if (k == 13 || k == 10 || k == 9) LineSpinEditExit(sender);
  key = 0;
}

void TAPLDebugWin::LineSpinEditExit(TObject*) {
  const AnsiString text(LineSpinEdit->Text);
  const std::string_view digits = text.view();
  int value = 0;
  bool whole = !digits.empty() && digits.size() < 10;
  for (char c : digits) {
    if (c < '0' || c > '9') whole = false;
    else value = value * 10 + (c - '0');
  }
  // Text that isn't a usable number is replaced by the current stopped line, with a beep unless
  // the box was simply empty.
  if (!whole) {
    if (!digits.empty()) Beep();
    LineSpinEdit->Text = std::to_string(StoppedLine).c_str();
    return;
  }
  // With limits 1 and 40, an entry of 0 becomes 1 and 99 becomes 40; the result is written back so
  // the box shows the line really used.
  value = std::clamp(value, LineSpinEdit->GetProperty_MinValue(), LineSpinEdit->GetProperty_MaxValue());
  ShownLine = value;
  // No test for the suspended function is made here: set_stepping enables the box only at the top
  // level.
  set_stopped_line(value);
  LineSpinEdit->SetProperty_Value(value);
  UpdateStoppedIndicator();
}

// --- Levels of the call stack ----------------------------------------------------------------

void TAPLDebugWin::CallStackClick(TObject*) {
  if (!ModifiedState) {
    ShowSelectedFunction();
    return;
  }
  const std::string name = utf8(Header.valid ? Header.name : ShownName);
  // Saving is offered only while the task is idle at the prompt. At other times the choice is to
  // abandon the edits or to cancel, and cancelling selects level 0 again, the one level whose text
  // can be edited.
  if (idle_at_prompt(Task())) {
    const int r = ask("Save changes to " + name + "?", "ZOLT Warning", 136);
    if (r == idCancel) return;
    if (r == idYes && sup_fix() != 0) return;
  } else {
    const int r = ask(name + " not saved\r\n\r\n" + name + " cannot be saved while APL is executing\r\nAbandon changes?",
                      "ZOLT Warning", 130);
    if (r == idCancel) {
      CallStack->ItemIndex = 0;
      return;
    }
  }
  ShowSelectedFunction();
}

// --- Messages ------------------------------------------------------------------------------------

void TAPLDebugWin::AcceptMsg(int msg, int arg, void* data) {
  if (Preview) return;
  APLTask* task = Task();
  switch (msg) {
    case 203: {
      Contents->Cursor = kPaneCursor;
      // A wait for other input, or one inside a definition, is not a stop: apart from the cursor
      // the window stays as it was.
      if (!task || (task->GetWSState() & 0x6004) != 0) return;
      Busy = 0;
      Enable();
      const bool damaged = task->IsSIDamaged() != 0;
      if (!damaged) SetCallStack(task->GetSI(20, false, false));
      // Name and line are cleared before the new level is shown, so ShowSelectedFunction can't
      // reuse the line of the previous stop. Both are set again from what it found.
      StoppedName.clear();
      set_stopped_line(-1);
      StopReason->Visible = true;
      if (!damaged && !StackEntries.empty()) {
        Gutter->Enable();
        CallStack->Enabled = true;
        Contents->Enable();
        CallStack->ItemIndex = 0;
        ShowSelectedFunction();
        StoppedName = ShownName;
        set_stopped_line(ShownLine);
        LineSpinEdit->SetProperty_MinValue(1);
        // The limit is at least 1, so it can't fall below the minimum. Choosing the line count
        // itself lies past the last window line, and ResumeLineForTask turns that into leaving the
        // function.
        LineSpinEdit->SetProperty_MaxValue(std::max(1, LineCount()));
        LineSpinEdit->SetProperty_Value(StoppedLine);
        BtnQuit->Enabled = true;
        BtnRun->Enabled = true;
        BtnStop->Enabled = false;
        set_title();
        return;
      }
      // Nothing to debug: the state indicator is damaged or empty.
      StopReason->Font->Color = kBlue;
      CallStack->Clear();
      StackEntries.clear();
      if (damaged) {
        StopReason->Caption = "\r\nCannot resume, )SI DAMAGE";
        SetIcon(kStopIcon);
        StackEntries.push_back(")SI DAMAGE");
      } else {
        StopReason->Caption = "\r\nExecution finished";
        SetIcon(kNoteIcon);
        // A placeholder row, kept in StackEntries as well so that the list and the entries still
        // match. The list is disabled below, so it can't be picked as a function.
        StackEntries.push_back("No )SI");
      }
      CallStack->Items->Add(AnsiString(StackEntries.back().c_str()));
      ShownName.clear();
      set_pane_text("No function to display");
      Contents->Disable();
      CallStack->Enabled = false;
      Gutter->Disable();
      for (TButton* b : {BtnRun, BtnStep, BtnStepIn, BtnStepOut, BtnStop, BtnQuit}) b->Enabled = false;
      LineLabel->Enabled = false;
      LineSpinEdit->Enabled = false;
      LineSpinEdit->SetProperty_Value(0);
      StatusText.clear();
      StatusHeader->Caption = "";
      SetWindowTitle(("Debug " + WorkspaceNameOf(*task)).c_str());
      ShownLine = -1;
      // With ShownLine at -1 this call removes the execution mark from the gutter.
      UpdateStoppedIndicator();
      SetModifiedState(false);
      return;
    }
    case 202:
      Contents->Cursor = kWatchCursor;
      Busy = 1;
      ShownLine = -1;
      // Also sets StoppedAplLine to -1, so a resume command that arrives while the task is running
      // does nothing.
      set_stopped_line(-1);
      StoppedName.clear();
      UpdateStoppedIndicator();
      Contents->Disable();
      CallStack->Enabled = false;
      Gutter->Disable();
      for (TButton* b : {BtnRun, BtnStep, BtnStepIn, BtnStepOut, BtnQuit}) b->Enabled = false;
      LineSpinEdit->Enabled = false;
      LineLabel->Enabled = false;
      StopIcon->Visible = false;
      StopReason->Visible = false;
      // Interrupting is the one button action left while the task runs; message 203 turns it off
      // again.
      BtnStop->Enabled = true;
      return;
    case 201: set_title(); return;
    case 102:
      TAPLEditWin::AcceptMsg(msg, arg, data);
      ShowSelectedFunction();
      return;
    case 402: ResumeExecution(kStepOver); return;
    case 403: ResumeExecution(kStepIn); return;
    case 404: ResumeExecution(kRunToEnd); return;
    default: TAPLEditWin::AcceptMsg(msg, arg, data);
  }
}

// --- Fixing and closing ----------------------------------------------------------------------

int TAPLDebugWin::sup_fix() {
  // The message is a warning and not a choice: its answer is ignored and the fix goes ahead.
  if (Shell && Shell->FindNamedEditWindow(ShownName) >= 0)
    ask("The stopped function is already open in an edit window.\r\nChanges made here will be lost if you later "
        "save the function from the edit window.",
        "ZOLT Warning", 129);
  return TAPLEditWin::sup_fix();
}

void TAPLDebugWin::FormClose(TObject* sender, int& action) {
  // The Shell's pointer is cleared before the base class closes the window, and only if it points
  // here, so another registered debugger window isn't dropped.
  if (!Preview && Shell && Shell->DebugWin == this) Shell->DebugWin = nullptr;
  TAPLEditWin::FormClose(sender, action);
}

// --- The Debug menu --------------------------------------------------------------------------------

void TAPLDebugWin::DebugMenuClick(TObject*) {
  // Menu states are copied from the buttons, so the rules for what is allowed live in one place,
  // the message handlers and set_stepping.
  Debug.interrupt->Enabled = bool(BtnStop->Enabled);
  Debug.resume->Enabled = bool(BtnRun->Enabled);
  Debug.siClear->Enabled = bool(BtnQuit->Enabled);
  Debug.stepOver->Enabled = bool(BtnStep->Enabled);
  Debug.stepIn->Enabled = bool(BtnStepIn->Enabled);
  Debug.runEnd->Enabled = bool(BtnStepOut->Enabled);
  // Breakpoints and watches have no button to copy from; they need the task idle at the prompt.
  const bool ready = idle_at_prompt(Task());
  Debug.breakpoints->Enabled = ready;
  Debug.watch->Enabled = ready;
}

void TAPLDebugWin::UpdateMenuItems() {
  DebugMenuClick(nullptr);
  TAPLEditWin::UpdateMenuItems();
}

void TAPLDebugWin::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                     std::string* name) {
  if (Preview) {
    enabled = false;
    return;
  }
  TMenuItem* item = nullptr;
  switch (command) {
    case cmd_DebugWinInterrupt: item = Debug.interrupt; break;
    case cmd_DebugWinResume: item = Debug.resume; break;
    case cmd_DebugWinSIClear: item = Debug.siClear; break;
    case cmd_DebugWinStepOver: item = Debug.stepOver; break;
    case cmd_DebugWinStepIn: item = Debug.stepIn; break;
    case cmd_DebugWinRunEnd: item = Debug.runEnd; break;
    case cmd_DebugWinBreakpoints: item = Debug.breakpoints; break;
    case cmd_DebugWinWatch: item = Debug.watch; break;
    default: TAPLEditWin::FindCommandStatus(command, enabled, usesMark, mark, name); return;
  }
  // The shared items may still hold the states of another window, so they are refreshed before
  // being read. Commands that aren't the debugger's have already gone to the base class, so item
  // is set here.
  DebugMenuClick(nullptr);
  item->GetCommandStatus(enabled, usesMark, mark, name);
}

bool TAPLDebugWin::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_DebugWinInterrupt: BtnStopClick(nullptr); return true;
    case cmd_DebugWinResume: ResumeExecution(kRun); return true;
    case cmd_DebugWinSIClear: BtnQuitClick(nullptr); return true;
    case cmd_DebugWinStepOver: ResumeExecution(kStepOver); return true;
    case cmd_DebugWinStepIn: ResumeExecution(kStepIn); return true;
    case cmd_DebugWinRunEnd: ResumeExecution(kRunToEnd); return true;
    case cmd_DebugWinBreakpoints: DebugBreakpointClick(nullptr); return true;
    case cmd_DebugWinWatch: DebugWatchItemClick(nullptr); return true;
    default: return TAPLEditWin::ObeyCommand(command, param);
  }
}

void TAPLDebugWin::DebugBreakpointClick(TObject*) { Tools().BreakpointsDialog(*this); }

void TAPLDebugWin::DebugWatchItemClick(TObject*) {
  // The watch tool takes the Shell by reference, so without one the command does nothing.
  if (Shell) Tools().OpenWatch(*this, *Shell, "");
}

}  // namespace zolt
