// The session text, the session window's defaults and the task's shell.
#include "task/session_window.h"

#include <algorithm>

#include "task/apl_task.h"

namespace zolt {

namespace {
constexpr uint8_t kCR = 13;
}

// Counts line ends, not lines of content: an empty text has one line, and a text that ends in a
// carriage return has an empty last line after it.
int SessionText::GetLineCount() const { return 1 + int(std::count(text_.begin(), text_.end(), kCR)); }

int SessionText::CharToLineNum(int offset) const {
  offset = std::clamp(offset, 0, GetTextLen());
  return int(std::count(text_.begin(), text_.begin() + offset, kCR));
}

// A line past the last gives the text's length, and a negative one gives 0; LineLength relies on
// the former to answer 0 there.
int SessionText::LineToChar(int line) const {
  size_t at = 0;
  for (int l = 0; l < line; ++l) {
    const size_t cr = text_.find(kCR, at);
    if (cr == Text::npos) return GetTextLen();
    at = cr + 1;
  }
  return int(at);
}

int SessionText::LineLength(int line) const {
  const size_t start = size_t(LineToChar(line));
  const size_t cr = text_.find(kCR, start);
  return int((cr == Text::npos ? text_.size() : cr) - start);
}

Text SessionText::GetLine(int line) const {
  if (line < 0 || line >= GetLineCount()) return {};
  return text_.substr(size_t(LineToChar(line)), size_t(LineLength(line)));
}

void SessionText::AppendLines(int count) {
  if (count > 0) text_.append(size_t(count), kCR);
}

void SessionText::DeleteLine(int line) {
  if (line < 0 || line >= GetLineCount()) return;
  const int start = LineToChar(line);
  int end = start + LineLength(line);
  if (end < GetTextLen())
    ++end;  // with its line end
  else if (start > 0)
    return Delete(start - 1, end);  // the last line: the line end before it
  Delete(start, end);
}

void SessionText::SetSelTextBuf(const Text& text) {
  // SetSelStart stores any offset, so the caret is clamped here; otherwise the unsigned
  // subtraction below could wrap and replace would throw.
  const size_t at = size_t(std::clamp(sel_start_, 0, GetTextLen()));
  const size_t n = std::min(size_t(std::max(sel_length_, 0)), text_.size() - at);
  text_.replace(at, n, text);
  sel_start_ = int(at + text.size());
  sel_length_ = 0;
}

void SessionText::SetTextBuf(const Text& text) {
  text_ = text;
  sel_start_ = int(text_.size());
  sel_length_ = 0;
}

void SessionText::Delete(int from, int to) {
  from = std::clamp(from, 0, GetTextLen());
  // With `from` as the lower bound, a reversed range deletes nothing, though the caret still
  // moves.
  to = std::clamp(to, from, GetTextLen());
  text_.erase(size_t(from), size_t(to - from));
  sel_start_ = from;
  sel_length_ = 0;
}

void SessionWindow::AppendSession(std::span<const uint8_t> out) {
  SessionText& t = Pane();
  if (overwrite) {
    // Replaces what follows the caret on its line, up to the line's end.
    const int line = t.CharToLineNum(t.SelStart());
    const int end = t.LineToChar(line) + t.LineLength(line);
    const Text piece(out.begin(), out.end());
    // Only the characters before the piece's first carriage return overwrite; the rest is
    // inserted. With the caret at 2 in "abcdef", "XY" gives "abXYef", and "XY" with a CR gives
    // "abXY" and a new line "ef".
    size_t keep = piece.find(kCR);
    keep = keep == Text::npos ? piece.size() : keep;
    t.SetSelLength(std::min(int(keep), end - t.SelStart()));
    t.SetSelTextBuf(piece);
    return;
  }
  t.SetSelStart(t.GetTextLen());
  t.SetSelLength(0);
  t.SetSelTextBuf(Text(out.begin(), out.end()));
}

void SessionWindow::SayAbovePrompt(std::span<const uint8_t> lines) {
  if (lines.empty()) return;
  SessionText& t = Pane();
  const int at = t.LineToChar(t.CharToLineNum(t.GetTextLen()));
  // Read before the insertion, which moves the caret and clears the selection. With the last line
  // at 10 and 5 characters put in, a caret at 12 goes to 17 and one at 4 stays.
  const int start = t.SelStart(), length = t.SelLength();
  t.SetSelStart(at);
  t.SetSelLength(0);
  t.SetSelTextBuf(Text(lines.begin(), lines.end()));
  // The caret and the selection stay on what they were on.
  t.SetSelStart(start >= at ? start + int(lines.size()) : start);
  t.SetSelLength(length);
}

Text SessionWindow::CurrentLine() {
  SessionText& t = Pane();
  return t.GetLine(t.CharToLineNum(t.SelStart()));
}

void SessionWindow::BeginInputLine() {
  SessionText& t = Pane();
  const int last = t.GetLineCount() - 1;
  // A last line of 76 characters still counts as a prompt; one of 77 is ended.
  if (size_t(t.LineLength(last)) > kPromptReach) {
    static const uint8_t cr = kCR;
    AppendSession(std::span<const uint8_t>(&cr, 1));
  } else if (size_t(t.LineLength(t.CharToLineNum(t.SelStart()))) > kPromptReach) {
    // The caret left on an older line by a cursor address: the line is
    // typed at the end.
    t.SetSelStart(t.GetTextLen());
    t.SetSelLength(0);
  }
}

void SessionWindow::CursorReport(int32_t report[4]) {
  SessionText& t = Pane();
  const int p = t.SelStart();
  report[0] = p - t.CharToLineStart(p);
  report[1] = t.CharToLineNum(p);
  report[2] = t.WidthChars();
  report[3] = t.VisibleLines();
}

void APLShell::BroadcastMsg(int message) {
  if (session) session->AcceptMsg(message);
}

void APLShell::CloseWindows() {
  if (SessionWindow* w = session) {
    // Cleared before Close, so a broadcast or a second CloseWindows made while the window closes
    // finds no session.
    session = nullptr;
    w->Close();
  }
}

void APLShell::WatchOutput(WatchWindow* w) {
  if (!task) return;
  if (w) {
    if (target == Target::Watch && target_watch == w) return;
    // Saved only on leaving the session: going from one watch window to another keeps the
    // session's width, not the first watch's.
    if (target == Target::Session) saved_pw = task->GetQuadPW();
    target = Target::Watch;
    target_watch = w;
    if (const int width = w->WidthChars(); width > 0) task->SetQuadPW(width);
  } else if (target != Target::Session) {
    // Back from a watch window, or from the output of a closed one that
    // went nowhere.
    if (saved_pw != -1) task->SetQuadPW(saved_pw);
    target = Target::Session;
    target_watch = nullptr;
  }
}

}  // namespace zolt
