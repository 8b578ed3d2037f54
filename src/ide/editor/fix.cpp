// The editor's breakpoints and fixing: the marks in the gutter, kept on
// their lines through edits, handed to the task after each fix; and the
// fix itself, which defines the text in the workspace and shows the line
// at fault when the task refuses it.
#include <algorithm>
#include <cstring>
#include <memory>

#include "host/translate.h"
#include "ide/editor/line_numbering.h"
#include "ide/editor/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Keeps a window's breakpoints as window line numbers and defines its text in the workspace. A
// toggle changes the list and gutter first, then tells the task, using the interpreter's line
// number; modified text has to go through sup_fix beforehand, so that both sides number the same
// text. Edits leave their extent in PendingFirst and PendingSpan, from which move_breakpoints
// shifts the list. A successful fix clears the modified state, sends the breakpoints again and
// notifies other windows. Messages go through ask, which answers 1 when there is no application
// object.
int ask(const std::string& text, const char* caption, int flags) {
  CZOLT* app = CZOLT::Get();
  return app ? app->AskUser(text.c_str(), caption, flags) : 1;
}

// The function's name for the task: internal code, at most 30 characters.
std::string internal_name(const std::string& font) {
  std::string n;
  for (char c : font.substr(0, 30)) n.push_back(char(fontin(uint8_t(c))));
  return n;
}

}  // namespace

int TAPLEditWin::IsBreakpointSetAt(int line) const {
  return std::find(Breakpoints.begin(), Breakpoints.end(), line) != Breakpoints.end() ? 1 : 0;
}

int TAPLEditWin::ToggleBreakpointDisplay(int line) {
  if (line < 1 || line > LineCount()) return 0;
  int state = 0;
  if (auto it = std::find(Breakpoints.begin(), Breakpoints.end(), line); it != Breakpoints.end()) {
    Breakpoints.erase(it);
  } else {
    Breakpoints.push_back(line);
    state = 1;
  }
  if (Gutter) Gutter->DrawLineNumbers(true);
  return state;
}

void TAPLEditWin::ToggleBreakpoint(int line) {
  if (line < 1 || line > LineCount()) return;
  if (!Header.valid) {
    ask("Can not change breakpoint - function header invalid", "ZOLT Error", 0x41);
    return;
  }
  if (ModifiedState) {
    const std::string n = FontCodeUTF8(Header.name);
    const int r = ask("Can't modify breakpoints unless " + n + " is saved first\r\n\r\nSave changes to " + n + " now?",
                      "ZOLT Warning", 0x82);
    // Answer 2 or a failed fix leaves the breakpoint as it was; any other answer goes on to fix
    // the text.
    if (r == 2 || sup_fix() != 0) return;
  }
  const int on = ToggleBreakpointDisplay(line);
  // The task numbers the function's lines without the blank ones; a blank
  // line has no line of its own there and is not sent.
  const int aplLine = InterpreterLineOf(*this, line);
  if (APLTask* task = Task(); task && aplLine > 0) task->SetStop(internal_name(Header.name).c_str(), aplLine, on != 0);
}

void TAPLEditWin::TellAPLAboutBreakpoints() {
  if (ObjectType != 0) return;
  APLTask* task = Task();
  std::vector<int32_t> lines = Breakpoints;
  std::sort(lines.begin(), lines.end());
  for (int l : lines) {
    // A breakpoint on a blank line is not sent.
    const int aplLine = InterpreterLineOf(*this, l);
    if (aplLine <= 0) continue;
    // Tested inside the loop, so the message appears only when there is a breakpoint to send.
    if (!Header.valid) {
      ask("Could not set breakpoints - function header invalid", "ZOLT Error", 0x41);
      return;
    }
    if (task) task->SetStop(internal_name(Header.name).c_str(), aplLine, true);
  }
}

void TAPLEditWin::move_breakpoints() {
  const int now = LineCount();
  const int delta = now - PreviousLineCount;
  const int previous = PreviousLineCount;
  PreviousLineCount = now;
  if (PendingFirst < 0) return;
  const int first = PendingFirst + (PendingAtLineStart ? 0 : 1);
  const int lastReplaced = PendingFirst + PendingSpan - 1;
  auto drop = [&](int l) {
    if (auto it = std::find(Breakpoints.begin(), Breakpoints.end(), l); it != Breakpoints.end()) Breakpoints.erase(it);
  };
  for (int l = first; l <= lastReplaced; ++l) drop(l);
  if (delta < 0) {
    // In rising order each target lies below j and has been passed already, so nothing moves
    // twice. A target of 0 or less, or one already occupied, loses the breakpoint.
    for (int j = first; j <= previous; ++j) {
      if (!IsBreakpointSetAt(j)) continue;
      drop(j);
      if (j + delta > 0 && !IsBreakpointSetAt(j + delta)) Breakpoints.push_back(j + delta);
    }
    FirstChangedLine = std::max(FirstChangedLine - 1, 0);
    LastChangedLine = std::min(LastChangedLine + 1, now);
  } else if (delta > 0) {
    LastChangedLine = std::min(LastChangedLine + delta, now);
    // Runs from the end down: with breakpoints at 6 and 7 and one line added, 7 goes to 8 before 6
    // goes to 7. In rising order 6 would find 7 occupied and be lost.
    for (int j = previous; j >= first; --j) {
      if (!IsBreakpointSetAt(j)) continue;
      drop(j);
      if (j + delta < now && !IsBreakpointSetAt(j + delta)) Breakpoints.push_back(j + delta);
    }
  }
  PendingFirst = PendingSpan = -1;
  if (Gutter) Gutter->DrawLineNumbers(true);
}

int TAPLEditWin::sup_fix() {
  APLTask* task = Task();
  if (!FixWhileRunning && !task_can_fix()) {
    ask("Error fixing object - function executing", "ZOLT Error", 0x41);
    return -1;
  }
  std::string text;
  try {
    std::unique_ptr<char[]> copy(Contents->GetTextCopy());
    for (const char* p = copy.get(); *p; ++p) {
      // CR LF and a lone LF both become a single CR, so A, CR, LF, B is handed over as A, CR, B.
      if (p[0] == '\r' && p[1] == '\n') ++p;
      text.push_back(*p == '\n' ? '\r' : *p);
    }
  } catch (...) {
    ask("Cannot complete operation - out of memory", "ZOLT Error", 0x41);
    return 68;
  }
  if (!text.empty() && text.back() == '\r') text.pop_back();
  int errorLine = -1;
  const int r = task ? task->PutObject(ObjectName.c_str(), ObjectType, &errorLine, text.c_str()) : 24;
  bool showLine = false;
  switch (r) {
    case 0:
      SetModifiedState(false);
      TellAPLAboutBreakpoints();
      if (Shell) Shell->BroadcastMsg(kAllWindows, 204, ObjectType, ObjectName.data());
      break;
    case 4: ask("Cannot fix object - WS FULL", "ZOLT Error", 0x41); break;
    case 12:
      ask("Cannot fix object - Function is on )SI stack or invalid line " + std::to_string(errorLine), "ZOLT Error",
          0x41);
      showLine = true;
      break;
    case 112: ask("Cannot fix object - APL is in del editor", "ZOLT Error", 0x41); break;
    default:
      ask("Cannot fix object - DOMAIN ERROR at line " + std::to_string(errorLine), "ZOLT Error", 0x41);
      showLine = true;
  }
  if (showLine && errorLine != -1) {
    const int firstVisible = Contents->GetFirstVisibleLine(), lastVisible = Contents->GetLastVisibleLine();
    if (errorLine < firstVisible) Contents->ScrollBy(errorLine - firstVisible);
    else if (errorLine > lastVisible) Contents->ScrollBy(errorLine - lastVisible + 3);
    Gutter->SetHighlightLine(errorLine);
    ErrorLineShown = 1;
    const int at = Contents->LineToChar(errorLine);
    Contents->SetSelectionRange(at, at);
    Contents->SetFocus();
  }
  return r;
}

}  // namespace zolt
