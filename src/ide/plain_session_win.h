// The first, plain session window: a form (layout 1003) whose one pane shows
// the session's text in the APL font and takes typed lines, and which is
// the task's session window (task/session_window.h). It stands in for the
// session window of the text engine (with line recall, history, colours and
// its menus), which replaces this file; it keeps that window's name, kind,
// title and quitting so that the application around it stays as it is.
//
// Given a script (zolt's input file), it types the script's lines into the
// session one after another as the task asks for input, as zolt-term reads
// them, and ends the session at the script's end.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ide/shell_window.h"
#include "platform/periodical.h"
#include "task/session_window.h"
#include <span>

namespace zolt {

class SessionPane;

class TAPLSessionWin : public TAPLShellWindow, public SessionWindow, public LPeriodical {
 public:
  static constexpr int16_t kLayoutID = 1003;
  static constexpr PaneIDT kTextPane = 9001;
  // The longest line the window enters.
  static constexpr size_t kMaxLine = 511;

  explicit TAPLSessionWin(TComponent* owner);
  ~TAPLSessionWin() override;

  // The task's session window.
  void AppendSession(std::span<const uint8_t> text) override;
  void AcceptMsg(int message) override { AcceptMsg(message, 0, nullptr); }
  int GetOneKeystroke() override;
  void Beep() override;
  void Close() override;

  // The registry's messages: 201 the title, 202 busy, 203 awaiting input.
  void AcceptMsg(int msg, int arg, void* data) override;
  std::vector<std::string> TextLines() const override;
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void UpdateQuitMenuItemStatus() {}
  void UpdateAboutMenuItemStatus() {}
  void UpdatePreferencesMenuItemStatus() {}

  // A key typed into the text pane (font code in the event's character
  // byte): Return enters the caret line, Backspace deletes, others insert.
  void ContentsKeyPress(const EventRecord& e);
  // Enters a line (internal code) as if typed at the caret: shown, then
  // handed to the task.
  void EnterLine(const zolt::Text& line);
  // Quitting: confirmed when work would be lost, then every task ends.
  void FileExitItemClick(TObject*);
  // Types the next script line when the task waits for it.
  void SpendTime(const EventRecord& e) override;

  // The script's next line (UTF-8, without its line end); false at its end.
  using ScriptSource = std::function<bool(std::string& line)>;
  static ScriptSource sScript;
  // Echo typed script lines after the prompt (as zolt-term does when its
  // input is not a terminal).
  static bool sScriptEcho;

  bool Busy() const { return busy_; }

 private:
  void type_script_line();
  void refresh_text();
  SessionPane* pane_ = nullptr;
  bool busy_ = true;
  bool awaiting_script_ = false;
  std::string workspace_name_ = "CLEAR WS";
};

// The session's text pane: lines in the APL font, the last ones that fit,
// with the caret.
class SessionPane : public LPane, public LCommander {
 public:
  static constexpr ClassIDT class_ID = FourCharCode("SESP");
  explicit SessionPane(LStream* stream);
  void DrawSelf() override;
  void ClickSelf(const SMouseDownEvent& e) override;
  bool HandleKeyPress(const EventRecord& e) override;
  int CursorShape() const override { return 1; }

  TAPLSessionWin* window = nullptr;
};

}  // namespace zolt
