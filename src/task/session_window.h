// What a task needs of the windows it talks to: its session window (the
// environment's, a terminal's, or a test's), watch windows, and the shell
// that registers them with the task and collects the task's output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace zolt {

class APLTask;
using Text = std::basic_string<uint8_t>;

// How far a cursor address reaches: a column beyond the 254th of its line is
// taken as the 254th, and a line further below the session's last line than
// 254 lines as the 254th line below it.
inline constexpr int kCursorReach = 254;

// The most characters of the output line that a line typed after it takes
// as its prompt (a ⍞ read's prompt, the text left before a line is typed).
// An output line longer than that when the task asks for a line is output,
// not a prompt: it is ended, and the line is typed on a line of its own, so
// that no output, however long, takes the room of the line typed.
inline constexpr size_t kPromptReach = 76;

// A session's text as the task edits it: lines of characters (internal
// code) separated by carriage returns, with a caret and a selection. Line
// numbers are 0-based; offsets count characters from the start. The text is
// kept here; a window whose text lives in a text pane of its own gives a
// SessionText that reads and edits that pane instead.
class SessionText {
 public:
  virtual ~SessionText() = default;
  virtual Text text() const { return text_; }
  virtual int GetTextLen() const { return int(text_.size()); }
  virtual int GetLineCount() const;
  virtual int CharToLineNum(int offset) const;
  int CharToLineStart(int offset) const { return LineToChar(CharToLineNum(offset)); }
  virtual int LineToChar(int line) const;
  virtual int LineLength(int line) const;
  virtual Text GetLine(int line) const;
  // Appends `count` empty lines at the end of the text, in one edit.
  virtual void AppendLines(int count);
  // Deletes the line with its line end (the last line: the line end before
  // it).
  virtual void DeleteLine(int line);
  // Replaces the selection by the text; the caret follows it.
  virtual void SetSelTextBuf(const Text& text);
  virtual void SetTextBuf(const Text& text);
  void Clear() { SetTextBuf({}); }
  // Deletes the characters from `from` to `to`; the caret at `from`.
  virtual void Delete(int from, int to);
  // The selection: its start (the caret) and length.
  virtual int SelStart() const { return sel_start_; }
  virtual void SetSelStart(int offset) { sel_start_ = offset; }
  virtual int SelLength() const { return sel_length_; }
  virtual void SetSelLength(int length) { sel_length_ = length; }
  // The pane's width in characters and the lines it shows.
  virtual int WidthChars() const { return 80; }
  virtual int VisibleLines() const { return 24; }

 private:
  Text text_;
  int sel_start_ = 0;
  int sel_length_ = 0;
};

// What the output that follows is, which chooses its colour: ordinary
// output, an error report, or a message of the system (CLEAR WS). The
// numbers are those the link carries.
enum class OutputKind : int32_t { kOutput = 0, kError = 1, kSystemMessage = 2 };

// The session window of a task. Output arrives in internal code.
class SessionWindow {
 public:
  virtual ~SessionWindow() = default;
  // Appends output at the end of the session or, in overwrite mode,
  // replaces the characters after the caret on its line.
  virtual void AppendSession(std::span<const uint8_t> text);
  virtual void SetErrorColour(bool) {}
  virtual void SetOutputKind(OutputKind kind) { SetErrorColour(kind == OutputKind::kError); }
  // The colour of the output that follows (0x00BBGGRR).
  virtual void SetOutputColour(uint32_t colour) { output_colour = colour; }
  // The next key typed into the session (internal code); 0 when an
  // interrupt is pending.
  virtual int GetOneKeystroke() { return 0; }
  // A message broadcast to the task's windows: 201 workspace name changed,
  // 202 the task is busy, 203 the task awaits input.
  virtual void AcceptMsg(int) {}
  // The task asks for its line (on the main thread, at the end of its input
  // request, after message 203): a window that has a line ready (a
  // script's) enters it now.
  virtual void InputRequested() {}
  virtual void Beep() {}
  // A window that is no text pane (a terminal) serves the ⎕CC codes it can
  // itself and answers true; otherwise the task edits Pane().
  virtual bool TerminalControl(int /*code*/) { return false; }
  // Likewise a cursor address (a column and a line; line -1 the caret's).
  virtual bool TerminalCursorAddress(int /*column*/, int /*line*/) { return false; }
  // Messages of the system (internal code, each line ending with a CR) put
  // above the session's last line, the prompt the task waits at and what is
  // typed on it, which stays as it is; in the system-message colour where
  // the window has colours.
  virtual void SayAbovePrompt(std::span<const uint8_t> lines);
  // The line that holds the caret.
  virtual Text CurrentLine();
  // The task asks for a line: an output line longer than a prompt
  // (kPromptReach) is ended, and the caret goes to the new line.
  virtual void BeginInputLine();
  // A cursor control has edited the session: a window that keeps its
  // session within a length trims it, as it does when output is appended.
  virtual void KeepLength() {}
  // Caret column, caret line, width in characters, visible lines.
  virtual void CursorReport(int32_t report[4]);
  virtual void Close() {}
  // True for a window that takes output on any thread (a terminal): the
  // task then hands it its output without waiting for the main thread.
  virtual bool OutputFromAnyThread() const { return false; }
  // True for a session always in the user's sight (a terminal), even when
  // a packaged application keeps its window hidden: a stop's report there
  // needs no message box besides.
  virtual bool AlwaysInSight() const { return false; }

  // The session's text as the task's cursor controls edit it.
  virtual SessionText& Pane() { return text_; }
  bool overwrite = false;
  uint32_t output_colour = 0;

 protected:
  SessionText text_;
};

// A watch window: an expression evaluated at each input request, its
// output collected in the window.
class WatchWindow {
 public:
  virtual ~WatchWindow() = default;
  // The expression (internal code); false when there is none.
  virtual bool GetWatchExpression(Text& expression) = 0;
  virtual bool WatchOn() = 0;
  virtual void ClearText() = 0;
  virtual void AddToText(std::span<const uint8_t> text) = 0;
  // The width of the window's pane in characters, to which the print width
  // is fitted while output goes there (0: the print width stays).
  virtual int WidthChars() { return 0; }
  WatchWindow* next = nullptr;  // the next watch window of the task
};

// The task's window registry and its 512-character output buffer. The
// environment extends it with the task's windows (its registry of windows);
// a terminal or a test uses it as it is.
struct APLShell {
  static constexpr size_t kBufferSize = 512;
  explicit APLShell(APLTask* t) : task(t) {}
  APLShell(const APLShell&) = delete;
  APLShell& operator=(const APLShell&) = delete;
  virtual ~APLShell() = default;
  // Every window of the task receives the message.
  virtual void BroadcastMsg(int message);
  // The task's end: its windows are closed (here, the session window).
  virtual void CloseWindows();
  // The environment's debugger and its stopped dialog. Whether the task's
  // debugger window is open; brings it up (creating it when needed) showing
  // a stop of the kind (0 breakpoint, 1 stepped, 2 error) with the text
  // (font code, lines separated by CR LF; empty for none); runs the stopped
  // dialog with the title and the text (font code), the text of an error
  // when `error`, and answers its modal result (1 OK, 2 Cancel, 3 Ignore;
  // -1 when it cannot be made). Without an environment there is none.
  virtual bool DebuggerOpen() const { return false; }
  virtual void BringUpDebug(int /*kind*/, const std::string& /*text*/) {}
  virtual int StoppedDialog(const std::string& /*title*/, const std::string& /*text*/, bool /*error*/) { return -1; }
  // Output to a watch window (null: back to the session). The print width
  // is saved when output leaves the session and restored when it comes back.
  void WatchOutput(WatchWindow* w);

  APLTask* task;
  SessionWindow* session = nullptr;
  WatchWindow* first_watch = nullptr;
  WatchWindow* watch_cursor = nullptr;  // the next watch to evaluate
  enum class Target { Session, Watch, Discard } target = Target::Session;
  WatchWindow* target_watch = nullptr;
  int saved_pw = -1;  // -1: none saved
  uint8_t buffer[kBufferSize] = {};
  size_t count = 0;
};

}  // namespace zolt
