// The plain session window and its text pane.
#include "ide/plain_session_win.h"

#include <algorithm>

#include "forms/application.h"
#include "forms/message_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "ide/apl_shell.h"
#include "ide/environment.h"
#include "ide/test_dump.h"
#include "ide/zolt_app.h"
#include "interp/sysfn/unicode_table.h"
#include "platform/drawing.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "platform/text.h"
#include "task/apl_task.h"

namespace zolt {

// Joins a terminal-like window to an APL task. A key goes from the pane to ContentsKeyPress, where
// Return hands the caret line to the task; output comes back through AppendSession. busy_ is set
// when a line is handed over and cleared by message 203, and a plain Return in between only beeps.
// Script lines go another way: message 203 sets awaiting_script_, SpendTime waits until the task
// is suspended, and type_script_line passes the next line to EnterLine. Text is held in the
// internal code, one byte a character, and becomes UTF-8 for drawing and for TextLines.
TAPLSessionWin::ScriptSource TAPLSessionWin::sScript;
bool TAPLSessionWin::sScriptEcho = true;

namespace {

constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;

// A character is one byte before this conversion and may be several after it, so lines are cut at
// a column first and converted second, as DrawSelf does for the caret.
std::string utf8_of(const zolt::Text& line) {
  std::string s;
  for (uint8_t c : line) append_utf8(s, convert_to_unicode(c));
  return s;
}

zolt::Text internal_of(const std::string& utf8) {
  zolt::Text t;
  for (char32_t c : decode_utf8(utf8)) {
    const int code = code_from_unicode(c);
    t.push_back(uint8_t(code < 0 ? 81 : code));  // 81: the set's "?"
  }
  return t;
}

}  // namespace

// --- The pane ----------------------------------------------------------------------

SessionPane::SessionPane(LStream* stream) : LPane(stream), LCommander(LCommander::GetDefaultCommander()) {}

void SessionPane::DrawSelf() {
  Rect r;
  CalcLocalFrameRect(r);
  RGBBackColor(kWhiteColor);
  EraseRect(r);
  if (!window) return;
  int16_t mono = 0;
  GetFNum(kMonoFontName, &mono);
  TextFont(mono);
  TextSize(int16_t(prefs.text_font_size > 0 ? prefs.text_font_size : 12));
  FontInfo fi;
  GetFontInfo(&fi);
  // At least 1, because the pane's height is divided by it below.
  const int lineHeight = std::max(1, fi.ascent + fi.descent + fi.leading);
  const SessionText& t = window->SessionWindow::Pane();
  const int lines = t.GetLineCount();
  const int shown = std::max(1, (r.bottom - r.top - 4) / lineHeight);
  const int caretLine = t.CharToLineNum(t.sel_start);
  int first = std::max(0, lines - shown);
  if (caretLine < first) first = caretLine;
  RGBForeColor(kBlackColor);
  for (int l = first; l < lines && l < first + shown; ++l) {
    const int top = r.top + 2 + (l - first) * lineHeight;
    MoveTo(r.left + 4, top + fi.ascent);
    const zolt::Text line = t.GetLine(l);
    DrawText(utf8_of(line));
    if (l == caretLine) {
      const int column = t.sel_start - t.LineToChar(l);
      // The caret stands after the width of the text before it, measured in the form that was
      // drawn.
      const int x = r.left + 4 + TextWidth(utf8_of(line.substr(0, size_t(std::max(column, 0)))));
      MoveTo(x, top);
      LineTo(x, top + lineHeight - 1);
    }
  }
}

void SessionPane::ClickSelf(const SMouseDownEvent&) {
  // Keys go to the target commander, so a click on the pane must make it the target before typing
  // can reach it.
  if (!IsTarget()) SwitchTarget(this);
}

bool SessionPane::HandleKeyPress(const EventRecord& e) {
  if (!window) return LCommander::HandleKeyPress(e);
  window->ContentsKeyPress(e);
  return true;
}

// --- The window --------------------------------------------------------------------

TAPLSessionWin::TAPLSessionWin(TComponent* owner) : TAPLShellWindow(owner, kLayoutID) {
  SetWindowTitle("ZOLT Session");
  pane_ = BindPane<SessionPane>(kTextPane);
  // Until this is set the pane only erases itself and passes its keys up the command chain.
  pane_->window = this;
  WindowType = kSessionWindow;
  text_.Clear();
  // The preferred place, or centred on the screen.
  if (prefs.session_win_default_w < 1) {
    const TRect area = ScreenArea();
    Left = area.left + (area.right - area.left - int(Width)) / 2;
    Top = area.top + (area.bottom - area.top - int(Height)) / 2;
  } else {
    Left = prefs.session_win_default_x;
    Top = prefs.session_win_default_y;
    Width = prefs.session_win_default_w;
    Height = prefs.session_win_default_h;
  }
  SetLatentSub(pane_);
  // SpendTime is called only while the window repeats; without this, script lines would not be
  // typed.
  StartRepeating();
}

TAPLSessionWin::~TAPLSessionWin() {
  if (Shell) {
    // The shell's pointers are cleared only if they still name this window, as another may have
    // taken its place.
    if (Shell->SessionWin == this) Shell->SessionWin = nullptr;
    if (Shell->session == this) Shell->session = nullptr;
    Shell->DeleteWindowFromShell(this);
  }
}

void TAPLSessionWin::refresh_text() {
  if (pane_) pane_->Refresh();
}

void TAPLSessionWin::AppendSession(std::span<const uint8_t> text) {
  SessionWindow::AppendSession(text);
  refresh_text();
}

int TAPLSessionWin::GetOneKeystroke() { return 3; }

void TAPLSessionWin::Beep() {
  if (Host* host = CurrentHost()) host->SysBeep();
}

void TAPLSessionWin::Close() { TForm::Close(); }

// A final CR ends the last line and does not open another: "A", CR, "B", CR gives two lines. Empty
// lines in between are kept, and an empty session gives one empty line.
std::vector<std::string> TAPLSessionWin::TextLines() const {
  std::vector<std::string> lines;
  const zolt::Text& all = text_.text();
  size_t start = 0;
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || all[i] == kCR) {
      if (i == all.size() && start == i && !lines.empty()) break;  // after the last line end
      lines.push_back(utf8_of(all.substr(start, i - start)));
      start = i + 1;
    }
  }
  return lines;
}

void TAPLSessionWin::AcceptMsg(int msg, int arg, void* data) {
  switch (msg) {
    case 201: {
      // A packaged workspace keeps the title it has, and without a task there is no name to show.
      if (is_packaged_ws || !Shell || !Shell->task) return;
      APLTask* task = Shell->task;
      workspace_name_ = WorkspaceNameOf(*task);
      const std::string number = std::to_string(Shell->ShellId);
      std::string title = "ZOLT Session " + number + ": " + workspace_name_;
      if (task->task_type == 2)
        title = prefs.host == "localhost" ? "ZOLT64 Session " + number + ": " + workspace_name_
                                          : "ZOLT64 [" + prefs.host + "] Session " + number + ": " + workspace_name_;
      SetWindowTitle(title.c_str());
      return;
    }
    case 202: busy_ = true; return;
    case 203:
      busy_ = false;
      Enable();
      // Only a flag is set here; typing now could reach a task that has sent the message but is
      // not yet suspended.
      awaiting_script_ = bool(sScript);
      return;
    default: TAPLShellWindow::AcceptMsg(msg, arg, data);
  }
}

void TAPLSessionWin::SpendTime(const EventRecord&) {
  if (!Shell || !Shell->task) return;
  APLTask* task = Shell->task;
  // Once the task waits for its line, and has not been given one by itself
  // (a workspace loaded at the start).
  if (!task->IsAwaitingInput() || task->pending_call != nullptr || task->early_line ||
      task->GetState() != LThread::kSuspended)
    return;
  // The test snapshot is taken first, once the window shows the session.
  if (TestSnapshotPending()) {
    // The method returns with awaiting_script_ untouched, so the script line is held back until
    // the window has been drawn and the snapshot taken.
    HostWindow* w = GetMacWindow();
    if (!w || !w->IsVisible() || w->NeedsUpdate()) return;
    TakeTestSnapshot(*this);
  }
  if (!awaiting_script_) return;
  // Cleared before typing, so that a 203 arriving while the line is entered sets it again and is
  // not lost.
  awaiting_script_ = false;
  type_script_line();
}

void TAPLSessionWin::type_script_line() {
  APLTask* task = Shell ? Shell->task : nullptr;
  if (!task) return;
  std::string line;
  if (!sScript || !sScript(line)) {
    // The end of the script ends the session, on a line of its own.
    if (!CurrentLine().empty()) AppendSession(std::span<const uint8_t>(&kCR, 1));
    // With no source left, a later 203 no longer asks for script lines.
    sScript = nullptr;
    // Set before the task is resumed, so that it finds the request when it runs.
    task->end_requested = 1;
    task->ResumeAPL();
    return;
  }
  // A line from a script with CR LF ends may still carry its CR, which would otherwise be entered
  // as a character.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  EnterLine(internal_of(line));
}

void TAPLSessionWin::EnterLine(const zolt::Text& typed) {
  APLTask* task = Shell ? Shell->task : nullptr;
  if (!task) return;
  // The caret line as the task reads it: what the output line shows (the
  // prompt), then what was typed.
  const zolt::Text input = CurrentLine() + typed;
  // With the echo off, a script line shows only its CR. Trailing blanks are dropped from the
  // display alone; the task still receives them.
  zolt::Text shown = sScriptEcho || !sScript ? typed : zolt::Text();
  while (!shown.empty() && shown.back() == kBlank) shown.pop_back();
  shown.push_back(kCR);
  SessionWindow::AppendSession(shown);
  refresh_text();
  // Set before the call, so that a 203 sent during it can clear the flag; set afterwards, it would
  // leave the window busy.
  busy_ = true;
  zolt::Text line = input.substr(0, std::min(input.size(), kMaxLine));
  task->ExecuteInputLine(line.data(), line.size());
}

void TAPLSessionWin::ContentsKeyPress(const EventRecord& e) {
  const uint8_t ch = uint8_t(e.message & charCodeMask);
  SessionText& t = text_;
  // Return with Command or Control matches no branch here and is dropped as a control character at
  // the end.
  if (ch == kReturnCharCode && !(e.modifiers & (cmdKey | controlKey))) {
    if (busy_) return Beep();
    // The typed part of the last line: what follows the prompt the task
    // wrote (the line as it stands, from the start of the caret line).
    const int line = t.CharToLineNum(t.sel_start);
    // Copied before the caret moves to the end, because the line is found from the caret.
    zolt::Text whole = t.GetLine(line);
    t.sel_start = t.GetTextLen();
    t.sel_length = 0;
    if (line != t.GetLineCount() - 1) {
      // An older line is entered at the end.
      SessionWindow::AppendSession(whole);
    }
    // Read back after the append, so that an older line is entered together with what already
    // stood on the last line, and before the CR, which would leave an empty line to read.
    const zolt::Text input = t.GetLine(t.GetLineCount() - 1);
    SessionWindow::AppendSession(zolt::Text(1, kCR));
    refresh_text();
    busy_ = true;
    if (APLTask* task = Shell ? Shell->task : nullptr) {
      zolt::Text entered = input.substr(0, std::min(input.size(), kMaxLine));
      task->ExecuteInputLine(entered.data(), entered.size());
    }
    return;
  }
  if (ch == kBackspaceCharCode) {
    const int start = t.CharToLineStart(t.sel_start);
    // Backspace stops at the start of the line, so it cannot join the line to the one above.
    if (t.sel_start > start) t.Delete(t.sel_start - 1, t.sel_start);
    refresh_text();
    return;
  }
  if (ch == kLeftArrowCharCode || ch == kRightArrowCharCode) {
    const int start = t.CharToLineStart(t.sel_start);
    const int end = start + t.LineLength(t.CharToLineNum(t.sel_start));
    // The arrows are held to the caret's own line: at its end, Right leaves the caret where it is.
    t.sel_start = std::clamp(t.sel_start + (ch == kLeftArrowCharCode ? -1 : 1), start, end);
    t.sel_length = 0;
    refresh_text();
    return;
  }
  uint8_t internal = 0;
  if (ch >= 32 && ch != kDeleteCharCode) {
    internal = fontin(ch);
  } else if (ch == 0 && e.character >= 0x80) {
    const int code = code_from_unicode(e.character);
    // 0 means "nothing to insert" below and a negative code means the set lacks the character, so
    // both are dropped.
    if (code > 0) internal = uint8_t(code);
  }
  if (internal == 0) return;
  t.SetSelTextBuf(zolt::Text(1, internal));
  refresh_text();
}

bool TAPLSessionWin::ObeyCommand(CommandT command, void* param) {
  if (command == cmd_Quit) {
    FileExitItemClick(nullptr);
    return true;
  }
  return TAPLShellWindow::ObeyCommand(command, param);
}

void TAPLSessionWin::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                       std::string* name) {
  if (command == cmd_Quit) {
    // The same test as in FileExitItemClick, which refuses to quit while the task is running.
    enabled = !Shell || !Shell->task || Shell->task->IsAwaitingInput();
    return;
  }
  TAPLShellWindow::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void TAPLSessionWin::FileExitItemClick(TObject*) {
  APLTask* task = Shell ? Shell->task : nullptr;
  if (is_packaged_ws || (task && !task->IsAwaitingInput())) {
    // Instead of quitting, the request goes to the task's system object as event 39, if it has
    // one.
    if (task && task->system_object) task->system_object->CheckUserEvent(39, 0, 0, 0, 0);
    return;
  }
  if (prefs.safety) {
    for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell) {
      APLTask* t = s->task;
      if (!t || t->ending || !t->WSNotEmpty()) continue;
      // The question is asked once, at the first task with a workspace to lose. If there is no
      // application object to ask it, the quit is given up as if refused.
      CZOLT* app = CZOLT::Get();
      if (!app || app->AskUser("Any unsaved changes will be lost. Exit anyway?", "ZOLT Warning",
                               mbOKCancel | mbIconCaution) != idOK)
        return;
      break;
    }
  }
  for (APLTask* t = APLTask::sFirstTask; t; t = t->next_task) {
    t->end_requested = 1;
    t->ResumeAPL();
  }
}

}  // namespace zolt
