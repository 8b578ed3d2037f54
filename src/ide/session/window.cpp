// The session window: construction, the road of a typed line, recall,
// keys typed while the task is busy, output with its colours, trimming,
// lines entered for the user, the numbered messages, the print width and
// the title, and the script of zolt's input file.
#include "ide/session/window.h"

#include <algorithm>
#include <cstdio>

#include "forms/label.h"
#include "forms/application.h"
#include "forms/menu_item.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/test_dump.h"
#include "ide/shell/zolt_app.h"
#include "platform/host.h"
#include "platform/keys.h"
#include "task/apl_task.h"
#include "task/refused_lines.h"
#include "task/task_entry.h"
#include "textengine/font_text.h"

namespace zolt {

TAPLSessionWin::ScriptSource TAPLSessionWin::sScript;
bool TAPLSessionWin::sScriptEndsSession = true;

namespace {

constexpr char kCR = '\r';
constexpr uint8_t kReturn = 13;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kTab = 9;
constexpr uint8_t kEscape = 27;

constexpr const char* kBarePrompt = "      ";

// A line's end in typed-ahead keys (a Return; pasted text has its line
// ends as Returns).
bool line_end(char c) { return c == kCR; }

// What of a paste fits `room` characters: all of it, else its whole lines
// that fit; the lines (counted from 1) not kept.
struct PasteCut {
  size_t kept = 0;
  size_t first_lost = 0, last_lost = 0;
};
PasteCut cut_paste(std::string_view text, size_t room) {
  PasteCut cut;
  if (text.size() <= room) {
    cut.kept = text.size();
    return cut;
  }
  for (size_t i = room; i > 0; --i)
    if (line_end(text[i - 1])) {
      cut.kept = i;
      break;
    }
  const auto lines = [](std::string_view t) { return size_t(std::count_if(t.begin(), t.end(), line_end)); };
  cut.first_lost = lines(text.substr(0, cut.kept)) + 1;
  cut.last_lost = lines(text) + (line_end(text.back()) ? 0 : 1);
  return cut;
}
std::string paste_not_kept_text(const PasteCut& cut) {
  char text[96];
  if (cut.first_lost == cut.last_lost)
    std::snprintf(text, sizeof text, "PASTE TOO LONG: LINE %zu NOT KEPT", cut.first_lost);
  else
    std::snprintf(text, sizeof text, "PASTE TOO LONG: LINES %zu TO %zu NOT KEPT", cut.first_lost, cut.last_lost);
  return text;
}

std::string font_of(std::span<const uint8_t> internal) {
  std::string f;
  f.reserve(internal.size());
  for (uint8_t c : internal) f.push_back(char(fontout(c)));
  return f;
}

zolt::Text internal_of(std::string_view font) {
  zolt::Text t;
  t.reserve(font.size());
  for (char c : font) t.push_back(fontin(uint8_t(c)));
  return t;
}

bool blank_or_tab(char c) { return c == ' ' || c == char(kTab); }

}  // namespace

// The session's text as the task's cursor controls see it: the pane's text
// in the internal code, lines separated by carriage returns (the pane does
// not wrap, so its lines are the text's).
class TAPLSessionWin::PaneText : public SessionText {
 public:
  explicit PaneText(TAPLSessionWin& w) : w_(w) {}
  MRichEdit& pane() const { return *w_.Contents; }
  zolt::Text text() const override { return internal_of(pane().MTextEdit::Text()); }
  int GetTextLen() const override { return pane().TextLength(); }
  int GetLineCount() const override { return pane().CharToLineNum(pane().TextLength()) + 1; }
  int CharToLineNum(int offset) const override {
    return pane().CharToLineNum(std::clamp(offset, 0, int(pane().TextLength())));
  }
  int LineToChar(int line) const override { return pane().LineToChar(line); }
  int LineLength(int line) const override { return pane().LineLength(line); }
  zolt::Text GetLine(int line) const override {
    if (line < 0 || line >= GetLineCount()) return {};
    return internal_of(pane().MTextEdit::Text().substr(size_t(LineToChar(line)), size_t(LineLength(line))));
  }
  void AppendLines(int count) override {
    if (count <= 0) return;
    const std::string f(size_t(count), kCR);
    pane().SetSelectionRange(pane().TextLength(), pane().TextLength());
    pane().InsertText(f.data(), int(f.size()), -1);
  }
  void DeleteLine(int line) override {
    if (line < 0 || line >= GetLineCount()) return;
    const int start = LineToChar(line);
    int end = start + LineLength(line);
    if (end < GetTextLen())
      ++end;
    else if (start > 0)
      return Delete(start - 1, end);
    Delete(start, end);
  }
  void SetSelTextBuf(const zolt::Text& text) override {
    const std::string f = font_of(text);
    pane().InsertText(f.data(), int(f.size()), -1);
  }
  void SetTextBuf(const zolt::Text& text) override {
    pane().SelectAll();
    SetSelTextBuf(text);
  }
  void Delete(int from, int to) override {
    from = std::clamp(from, 0, GetTextLen());
    to = std::clamp(to, from, GetTextLen());
    if (to > from) pane().DeleteText(from, to - from, false);
    pane().SetSelectionRange(from, from);
  }
  int SelStart() const override { return pane().MTextEdit::SelStart(); }
  void SetSelStart(int offset) override {
    const int n = GetTextLen(), length = SelLength();
    offset = std::clamp(offset, 0, n);
    pane().SetSelectionRange(offset, std::min(offset + length, n));
  }
  int SelLength() const override { return pane().SelEnd() - pane().MTextEdit::SelStart(); }
  void SetSelLength(int length) override {
    const int start = SelStart();
    pane().SetSelectionRange(start, std::clamp(start + length, start, GetTextLen()));
  }
  int WidthChars() const override { return ShownTextColumns(pane()); }
  int VisibleLines() const override { return pane().GetLastVisibleLine() - pane().GetFirstVisibleLine(); }

 private:
  TAPLSessionWin& w_;
};

// --- Construction ------------------------------------------------------------------------

TAPLSessionWin::TAPLSessionWin(TComponent* owner) : TAPLShellText(owner, kLayoutID) {
  SetWindowTitle("ZOLT Session");
  OnCloseQuery = CloseQueryEventHandler(this, &TAPLSessionWin::FormCloseQuery);
  OnClose = CloseEventHandler(this, &TAPLSessionWin::FormClose);
  Contents->OnKeyPress = KeyPressEventHandler(this, &TAPLSessionWin::ContentsKeyPress);
  Contents->OnSelectionChange = NotifyEventHandler(this, &TAPLSessionWin::ContentsSelectionChange);
  MakeSessionItems();
  SetLatentSub(Contents);
  // Lines are never wrapped: a session line is one line of the pane.
  Contents->SetAttribute(kTextWordWrap, false);
  Contents->MakeScrollBars(0, -1, false, 0, -1, false, true);

  WindowType = kSessionWindow;
  RenameDesktopPending = 0;
  OutputMode = 1;
  WorkspaceName = "CLEAR WS";
  RestoringLine = 0;
  SavedLineNumber = 0;
  SavedLineText.clear();
  overwrite = false;
  RecallPos = -1;
  RecallNext = 0;
  OutputColour = uint32_t(prefs.session_apl_output_color);
  Contents->Color = uint32_t(prefs.session_background_color);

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
  if (!is_packaged_ws) UpdateRecentFileMenus();
  // Undo takes back the edits made at a prompt (it is on from the prompt
  // to the line's entry); the pane reports each edit for it.
  UndoEnabled = 0;
  Contents->ProtectText(true);
  EmptyTypeahead();
  if (is_packaged_ws) SetWindowTitle(get_executable_name().c_str());
  Contents->Clear();
  Contents->SetSessionWindow(this);
  pane_text_ = std::make_unique<PaneText>(*this);
  StartRepeating();
}

TAPLSessionWin::~TAPLSessionWin() {
  StopRepeating();
  if (Contents) Contents->SetSessionWindow(nullptr);
  if (Shell) {
    if (Shell->SessionWin == this) Shell->SessionWin = nullptr;
    if (Shell->session == this) Shell->session = nullptr;
    Shell->DeleteWindowFromShell(this);
  }
}

uint32_t TAPLSessionWin::InputColour() const { return uint32_t(prefs.session_user_input_color); }

bool TAPLSessionWin::TaskBusy() const {
  APLTask* task = Task();
  return task && !task->IsAwaitingInput();
}

SessionText& TAPLSessionWin::Pane() { return *pane_text_; }

void TAPLSessionWin::Beep() {
  if (Host* host = CurrentHost()) host->SysBeep();
}

void TAPLSessionWin::Close() { TForm::Close(); }

void TAPLSessionWin::CursorReport(int32_t report[4]) {
  const int p = Contents->MTextEdit::SelStart();
  report[0] = p - Contents->CharToLineStart(p);
  report[1] = Contents->CharToLineNum(p);
  report[2] = pane_text_->WidthChars();
  report[3] = pane_text_->VisibleLines();
}

// --- A typed line ----------------------------------------------------------------------

void TAPLSessionWin::ContentsKeyPress(TObject*, char& key) {
  // The user's key edits what shows.
  if (input_open_) ShowBatch();
  if (EnterKey(uint8_t(key), GetCurrentKeyModifiers())) key = 0;
}

void TAPLSessionWin::BeginBatch() {
  if (batching_) return;
  Contents->SetRedraw(false);
  batching_ = true;
  batch_start_ = std::chrono::steady_clock::now();
}

void TAPLSessionWin::ShowBatch() {
  if (!batching_) return;
  batching_ = false;
  // Drawing on again scrolls the caret into view; the pane is then drawn
  // whole at the next update.
  Contents->SetRedraw(true);
  // After output the view ends at the prompt, the pane full, from column 0
  // (a long line typed before may have scrolled it sideways).
  MRichEdit& p = *Contents;
  if (p.MTextEdit::SelStart() == p.TextLength() && p.SelEnd() == p.TextLength()) p.ShowTextEnd();
  Contents->Refresh();
}

bool TAPLSessionWin::InputOpen() const {
  // From the line's entry until the task asks again (message 203) the task
  // is busy, also before its thread has taken the line up.
  APLTask* task = Task();
  return task && task->IsAwaitingInput() && input_open_;
}

bool TAPLSessionWin::InsertsPaste(std::string_view text) {
  if (InputOpen()) {
    ShowBatch();
    Contents->SetNewColour(InputColour());
    return true;
  }
  // Typed ahead whole: a paste is the user's text. Beyond the bound only
  // whole lines are kept (part of a line would run another line), and the
  // status line names those that were not.
  const size_t room = size_t(kPasteAheadSize - (TypeaheadCount - TypeaheadRead));
  const PasteCut cut = cut_paste(text, room);
  AddTypeahead(text.substr(0, cut.kept));
  if (cut.kept < text.size()) SayInStatusLine(paste_not_kept_text(cut));
  return false;
}

void TAPLSessionWin::AddTypeahead(std::string_view keys) {
  if (keys.empty()) return;
  if (TypeaheadRead > 0) {
    TypeaheadBuffer.erase(TypeaheadBuffer.begin(), TypeaheadBuffer.begin() + TypeaheadRead);
    TypeaheadCount -= TypeaheadRead;
    TypeaheadRead = 0;
  }
  TypeaheadBuffer.resize(size_t(TypeaheadCount));
  TypeaheadBuffer.insert(TypeaheadBuffer.end(), keys.begin(), keys.end());
  TypeaheadCount = int32_t(TypeaheadBuffer.size());
}

void TAPLSessionWin::EmptyTypeahead() {
  TypeaheadRead = TypeaheadCount = TypedAhead = 0;
  // A big paste's room is given back.
  std::vector<uint8_t>().swap(TypeaheadBuffer);
}

bool TAPLSessionWin::EnterKey(uint8_t key, uint16_t modifiers) {
  if (!InputOpen()) {
    // Typed ahead: kept for the next input request.
    if (TypedAhead < kTypeaheadSize && TypeaheadCount - TypeaheadRead < kPasteAheadSize) {
      AddTypeahead(std::string_view(reinterpret_cast<const char*>(&key), 1));
      ++TypedAhead;
    } else {
      Beep();
    }
    return true;
  }
  Contents->SetNewColour(InputColour());
  if (key == kEscape && !(modifiers & cmdKey)) {
    ClearLine();
    return true;
  }
  if (key != kReturn) return false;
  if (modifiers & (cmdKey | controlKey | rightControlKey)) return false;
  EnterLine();
  return true;
}

void TAPLSessionWin::ClearLine() {
  MRichEdit& p = *Contents;
  const int last = p.CharToLineNum(p.TextLength());
  if (p.CharToLineNum(p.MTextEdit::SelStart()) != last || !TaskReady()) {
    // An older line, or a line the running program asked for: as it was.
    RestoreLine();
    return;
  }
  // The input line: a bare prompt again.
  const int start = p.LineToChar(last);
  p.SetSelectionRange(start, p.TextLength());
  p.SetNewColour(InputColour());
  p.InsertText(kBarePrompt, 6, -1);
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  RecallPos = -1;
}

bool TAPLSessionWin::EnterLine() {
  APLTask* task = Task();
  MRichEdit& p = *Contents;
  const bool selected = p.SelEnd() != p.MTextEdit::SelStart();
  const int caretLine = p.CharToLineNum(p.MTextEdit::SelStart());
  // A longer line is refused whole (cutting it would run another line),
  // named as too long and left for editing, its edits still to be undone.
  if ((selected ? p.SelEnd() - p.MTextEdit::SelStart() : p.LineLength(caretLine)) > kMaxLine) {
    RefuseLongLine();
    return false;
  }
  BeginBatch();
  // The edits of the prompt are over: nothing of them is undone later.
  ClearUndo();
  UndoEnabled = 0;
  const std::string_view all = p.MTextEdit::Text();
  std::string text;
  bool atPrompt = false;
  if (!selected) {
    text = std::string(all.substr(size_t(p.LineToChar(caretLine)), size_t(p.LineLength(caretLine))));
    const int last = p.CharToLineNum(p.TextLength());
    if (caretLine == last) {
      atPrompt = true;
    } else {
      // An older line: put back as it was, its new text entered at the end
      // in place of a bare prompt.
      RestoreLine();
      const int lastStart = p.LineToChar(last);
      if (p.MTextEdit::Text().substr(size_t(lastStart)) == kBarePrompt) {
        p.DeleteText(lastStart, p.TextLength() - lastStart, false);
      } else {
        p.SetSelectionRange(p.TextLength(), p.TextLength());
        p.SetNewColour(InputColour());
        p.InsertText("\r\n", 2, -1);
      }
      p.SetSelectionRange(p.TextLength(), p.TextLength());
      p.SetNewColour(InputColour());
      p.InsertText(text.data(), int(text.size()), -1);
    }
  } else {
    text = std::string(all.substr(size_t(p.MTextEdit::SelStart()), size_t(p.SelEnd() - p.MTextEdit::SelStart())));
    RestoreLine();
    p.SetSelectionRange(p.TextLength(), p.TextLength());
    p.SetNewColour(InputColour());
    p.InsertText(text.data(), int(text.size()), -1);
  }

  // Kept for recall from its first character that is no blank or tab.
  const size_t first = size_t(std::find_if_not(text.begin(), text.end(), blank_or_tab) - text.begin());
  if (first < text.size()) {
    RecallLines[size_t(RecallNext)] = text.substr(first);
    RecallNext = (RecallNext + 1) % kRecallSize;
  }
  RecallPos = -1;

  // Up to the first line end, in the internal code.
  zolt::Text line;
  for (char c : text) {
    if (c == kCR || c == '\n') break;
    line.push_back(fontin(uint8_t(c)));
  }
  if (task && task->printer_echo > 0 && task->write_printer) {
    size_t skip = 0;
    if (atPrompt)
      while (skip < 6 && skip < line.size() && line[skip] == ' ') ++skip;
    zolt::Text printed = line.substr(skip);
    printed.push_back(kReturn);
    task->write_printer(printed.c_str(), task->printer_echo);
  }

  // The task's output starts on a new line.
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  p.InsertText("\r", 1, -1);
  input_open_ = false;
  if (task) task->ExecuteInputLine(line.data(), line.size());
  return true;
}

void TAPLSessionWin::RefuseLongLine() {
  std::string why = too_long_line_report(size_t(kMaxLine));
  if (!why.empty() && why.back() == '\n') why.pop_back();
  ShowRefusedLine(why);
}

void TAPLSessionWin::ContentsSelectionChange(TObject*) {
  if (RestoringLine) return;
  MRichEdit& p = *Contents;
  const int line = p.CharToLineNum(p.MTextEdit::SelStart());
  if (line != SavedLineNumber || SavedLineText.empty()) {
    SavedLineNumber = line;
    SavedLineText = std::string(p.MTextEdit::Text().substr(size_t(p.LineToChar(line)), size_t(p.LineLength(line))));
    SavedLineColour = p.GetTextColour(p.MTextEdit::SelStart());
  }
}

void TAPLSessionWin::ForgetSavedLine() {
  SavedLineText.clear();
  SavedLineNumber = 0;
  ClearUndo();
}

void TAPLSessionWin::RestoreLine() {
  if (SavedLineText.empty()) return;
  MRichEdit& p = *Contents;
  if (SavedLineNumber > p.CharToLineNum(p.TextLength())) return;
  RestoringLine = 1;
  const bool redraw = p.SetRedraw(false);
  const int start = p.LineToChar(SavedLineNumber);
  p.SetSelectionRange(start, start + p.LineLength(SavedLineNumber));
  p.SetNewColour(SavedLineColour);
  p.SetRedraw(redraw);
  p.InsertText(SavedLineText.data(), int(SavedLineText.size()), -1);
  RestoringLine = 0;
}

void TAPLSessionWin::RecallLastLine(bool backwards) {
  // Only at the prompt: once a line is entered, also after the task waits
  // again but before its request has put up the prompt (output may still
  // come), the session's end is not an input line.
  if (!TaskReady() || !input_open_) return;
  int index;
  if (RecallPos == -1) {
    if (!backwards) return;
    index = (RecallNext + kRecallSize - 1) % kRecallSize;
  } else {
    index = backwards ? (RecallPos + kRecallSize - 1) % kRecallSize : (RecallPos + 1) % kRecallSize;
  }
  if (RecallLines[size_t(index)].empty() || RecallLines[0].empty()) return;
  RecallPos = index;
  RestoreLine();
  MRichEdit& p = *Contents;
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  p.SetNewColour(InputColour());
  const std::string& text = RecallLines[size_t(index)];
  p.InsertText(text.data(), int(text.size()), -1);
}

// --- Keys typed ahead -----------------------------------------------------------------

void TAPLSessionWin::ReplayTypeahead() {
  if (TypeaheadCount == 0) return;
  // The keys up to the first Return, edited as typed: Backspace takes back
  // the key before it; other control keys (arrows and the like) are not
  // characters of the line.
  std::string keys;
  while (TypeaheadRead < TypeaheadCount && TypeaheadBuffer[size_t(TypeaheadRead)] != kReturn) {
    const uint8_t k = TypeaheadBuffer[size_t(TypeaheadRead++)];
    if (k == kBackspace) {
      if (!keys.empty()) keys.pop_back();
    } else if (k >= 32 || k == kTab) {
      keys.push_back(char(k));
    }
  }
  MRichEdit& p = *Contents;
  BeginBatch();
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  p.SetNewColour(InputColour());
  if (!keys.empty()) p.InsertText(keys.data(), int(keys.size()), -1);
  if (TypeaheadRead < TypeaheadCount) {
    // The Return: the line is entered; what follows waits for the next
    // input request.
    ++TypeaheadRead;
    if (TypeaheadRead >= TypeaheadCount) EmptyTypeahead();
    EnterKey(kReturn, 0);
  } else {
    EmptyTypeahead();
  }
}

int TAPLSessionWin::GetOneKeystroke() {
  APLTask* task = Task();
  while (TypeaheadCount == 0) {
    if (!task) return 0;
    if (task->attention_enabled && task->interrupt_pending.load() > 0) return 0;
    if (task->end_requested) return 0;
    entry::sleep_a_while(100);
  }
  const uint8_t key = TypeaheadBuffer[size_t(TypeaheadRead++)];
  if (TypeaheadRead >= TypeaheadCount) EmptyTypeahead();
  return fontin(key);
}

int TAPLSessionWin::ReadAndClearTypeahead(char* buffer, int size, int* count) {
  const int waiting = TypeaheadCount - TypeaheadRead;
  if (waiting <= 0) {
    if (count) *count = 0;
    if (buffer && size > 0) buffer[0] = 0;
    return 0;
  }
  if (!buffer || waiting + 1 > size) return 4;
  for (int i = 0; i < waiting; ++i) buffer[i] = char(fontin(TypeaheadBuffer[size_t(TypeaheadRead + i)]));
  buffer[waiting] = 0;
  if (count) *count = waiting;
  EmptyTypeahead();
  return 0;
}

// --- Output -------------------------------------------------------------------------------

void TAPLSessionWin::AppendSession(std::span<const uint8_t> text) {
  for (size_t at = 0; at < text.size(); at += kMaxPiece) {
    const std::string piece = font_of(text.subspan(at, std::min(kMaxPiece, text.size() - at)));
    AppendSession(piece.data(), piece.size());
  }
}

void TAPLSessionWin::AppendSession(const char* text, size_t length) {
  if (length == 0 || !text) return;
  MRichEdit& p = *Contents;
  BeginBatch();
  if (!overwrite) {
    CheckSessionLength();
    p.SetSelectionRange(p.TextLength(), p.TextLength());
  } else {
    // The characters after the caret on its line, as many as the text has.
    const int caret = p.MTextEdit::SelStart();
    const int lineEnd = p.LineToChar(p.CharToLineNum(caret)) + p.LineLength(p.CharToLineNum(caret));
    p.SetSelectionRange(caret, caret + std::min(int(length), std::max(lineEnd - caret, 0)));
  }
  p.SetNewColour(OutputMode == 2   ? uint32_t(prefs.session_error_message_color)
                 : OutputMode == 3 ? uint32_t(prefs.session_system_message_color)
                                   : OutputColour);
  p.InsertText(text, int(length), -1);
  if (OutputMode == 0) p.SetNewColour(InputColour());
  if (is_packaged_ws && !IsVisible()) {
    const std::string_view t(text, length);
    if (t.find_first_not_of(" \r\n") != std::string_view::npos) Show();
  }
}

void TAPLSessionWin::AppendSystemMessage(const char* text) {
  if (!text || !*text) return;
  BeginBatch();
  CheckSessionLength();
  MRichEdit& p = *Contents;
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  p.SetNewColour(uint32_t(prefs.session_system_message_color));
  p.InsertString(text, -1);
  p.SetNewColour(OutputMode == 0 ? InputColour() : OutputColour);
}

void TAPLSessionWin::SayAbovePrompt(std::span<const uint8_t> lines) {
  if (lines.empty()) return;
  const std::string text = font_of(lines);
  BeginBatch();
  CheckSessionLength();
  MRichEdit& p = *Contents;
  const int last = p.CharToLineNum(p.TextLength());
  const int at = p.LineToChar(last);
  const int start = p.MTextEdit::SelStart(), end = p.SelEnd();
  const int n = int(text.size());
  // The insertion is no edit of the user's: it is not undone, and the
  // records of edits after it would no longer fit.
  const int32_t undo = UndoEnabled;
  UndoEnabled = 0;
  // Nor does the caret's passing change the line remembered.
  RestoringLine = 1;
  p.SetSelectionRange(at, at);
  p.SetNewColour(uint32_t(prefs.session_system_message_color));
  p.InsertText(text.data(), n, -1);
  p.SetSelectionRange(start >= at ? start + n : start, end >= at ? end + n : end);
  p.SetNewColour(OutputMode == 0 ? InputColour() : OutputColour);
  RestoringLine = 0;
  ClearUndo();
  UndoEnabled = undo;
  // The line remembered for putting back moved down with the prompt.
  if (!SavedLineText.empty() && SavedLineNumber >= last)
    SavedLineNumber += int(std::count(text.begin(), text.end(), kCR));
  if (!awaiting_script_) ShowBatch();
}

void TAPLSessionWin::SetErrorColour(bool error) {
  SetOutputKind(error ? OutputKind::kError : OutputKind::kOutput);
}

void TAPLSessionWin::SetOutputKind(OutputKind kind) {
  const int32_t mode = kind == OutputKind::kError ? 2 : kind == OutputKind::kSystemMessage ? 3 : 1;
  if (OutputMode == mode) return;
  // What is buffered keeps the colour it was printed in.
  if (APLTask* task = Task()) task->FlushBuffer();
  OutputMode = mode;
}

void TAPLSessionWin::SetOutputColour(uint32_t colour) {
  SessionWindow::SetOutputColour(colour);
  OutputColour = colour;
}

void TAPLSessionWin::CheckSessionLength() {
  MRichEdit& p = *Contents;
  const int length = p.TextLength();
  if (length <= prefs.session_length - 100) return;
  const int cut = p.CharToLineStart(length / 3);
  if (cut <= 0) return;
  p.DeleteText(0, cut, false);
  // Line numbers moved: the remembered line is no longer where it was.
  ForgetSavedLine();
}

void TAPLSessionWin::FakeInputLine(const std::string& line) {
  APLTask* task = Task();
  if (!task) return;
  input_open_ = false;
  ClearUndo();
  UndoEnabled = 0;
  task->ExecuteInputLine(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  MRichEdit& p = *Contents;
  BeginBatch();
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  const int lastStart = p.LineToChar(p.CharToLineNum(p.TextLength()));
  const std::string_view last = p.MTextEdit::Text().substr(size_t(lastStart), size_t(kMaxLine - 1));
  if (last.empty()) return;
  if (last.find_first_not_of(' ') == std::string_view::npos) {
    p.DeleteText(p.TextLength() - int(last.size()), int(last.size()), false);
    p.SetSelectionRange(p.TextLength(), p.TextLength());
    return;
  }
  if (!task->session_output_off && !is_packaged_ws) AppendSession("\r", 1);
  if (task->printer_echo > 0 && task->write_printer) {
    static const uint8_t kLineEnd[] = {kReturn, 0};
    task->write_printer(kLineEnd, task->printer_echo);
  }
}

// --- Messages -------------------------------------------------------------------------------

void TAPLSessionWin::AcceptMsg(int message, int arg, void* data) {
  switch (message) {
    case 101:
      if (prefs.session_win_default_w != 0) {
        Left = prefs.session_win_default_x;
        Top = prefs.session_win_default_y;
        Width = prefs.session_win_default_w;
        Height = prefs.session_win_default_h;
      }
      // The first session comes back where it was when it last closed.
      if (FirstSession()) RestoreDesktopSection(kDesktopSection);
      UpdateRecentFileMenus();
      if (TFont* font = GetAPLTextFont()) Contents->SetFontSize(font->Size);
      SetPrintWidth();
      return;
    case 104:
      TAPLShellText::AcceptMsg(message, arg, data);
      SetPrintWidth();
      return;
    case 105:
      Contents->Color = uint32_t(prefs.session_background_color);
      OutputColour = uint32_t(prefs.session_apl_output_color);
      return;
    case 106: SetPrintWidth(); return;
    case 201:
      if (!is_packaged_ws) UpdateTitle();
      return;
    case 202:
      Contents->Cursor = 10;
      if (!prefs.fixed_print_width && Task()) Task()->SetQuadPW(PaneWidthInCharacters());
      return;
    case 203:
      Enable();
      Contents->Cursor = 0;
      Contents->SetNewColour(InputColour());
      OutputMode = 0;
      input_open_ = true;
      // What the user does at the prompt can be undone, back to the prompt.
      ClearUndo();
      UndoEnabled = 1;
      awaiting_script_ = bool(sScript);
      ReplayTypeahead();
      // The user's turn: what came is shown now (a script goes on typing).
      if (!awaiting_script_) ShowBatch();
      return;
    default: TAPLShellText::AcceptMsg(message, arg, data);
  }
}

bool TAPLSessionWin::FirstSession() const { return Shell && Shell == APLShellRegistry::First(); }

void TAPLSessionWin::FormClose(TObject* sender, int& action) {
  if (FirstSession()) SaveDesktopSection(kDesktopSection);
  TAPLShellText::FormClose(sender, action);
}

int TAPLSessionWin::PaneWidthInCharacters() {
  const int width = Contents->GetTextWidth("m") > 0 ? ShownTextColumns(*Contents) : 80;
  return std::clamp(width, 40, 390);
}

void TAPLSessionWin::SetPrintWidth() {
  APLTask* task = Task();
  if (!task) return;
  const int width = prefs.fixed_print_width ? prefs.quad_pw : PaneWidthInCharacters();
  task->SetQuadPW(std::clamp(width, 40, 390));
}

void TAPLSessionWin::UpdateTitle() {
  APLTask* task = Task();
  if (!task || !Shell) return;
  const std::string name = WorkspaceNameOf(*task);
  if (RenameDesktopPending) {
    RenameDesktopPending = 0;
    RenameDesktopSettings(WorkspaceName, name);
  }
  WorkspaceName = name;
  const std::string number = std::to_string(Shell->ShellId);
  std::string title;
  if (task->task_type != 2)
    title = "ZOLT Session " + number + ": " + name;
  else if (prefs.host == "localhost")
    title = "ZOLT64 Session " + number + ": " + name;
  else
    title = "ZOLT64 [" + prefs.host + "] Session " + number + ": " + name;
  SetWindowTitle(title.c_str());
}

// --- The script -------------------------------------------------------------------------------

void TAPLSessionWin::InputRequested() {
  if (!awaiting_script_ || !input_open_) return;
  // Events waiting (a window's close box, a click, a page a web view has
  // loaded) are handled first: the line is then typed at the loop's next
  // pass, as a user would type it.
  if (Host* host = CurrentHost(); host && host->EventWaiting()) {
    if (CZOLT* app = CZOLT::Get()) app->KeepAwake();
    return;
  }
  awaiting_script_ = false;
  TypeScriptLine();
  // Not typed now (the task not yet waiting): at the loop's next pass.
  if (awaiting_script_)
    if (CZOLT* app = CZOLT::Get()) app->KeepAwake();
}

void TAPLSessionWin::SpendTime(const EventRecord&) {
  APLTask* task = Task();
  if (!task) return;
  if (batching_ && std::chrono::steady_clock::now() - batch_start_ >= kBatchTime) ShowBatch();
  // Once the task waits for its line, and has not been given one by itself
  // (a workspace loaded at the start).
  if (!task->IsAwaitingInput()) return;
  if (task->pending_call != nullptr || task->early_line || task->GetState() != LThread::kSuspended) {
    // The task is on its way to its input request: the line is typed at
    // the loop's next pass.
    if (awaiting_script_ && !task->early_line)
      if (CZOLT* app = CZOLT::Get()) app->KeepAwake();
    return;
  }
  // The test snapshot, once the window shows the session: at the first
  // input request, or with a script once the script has been typed.
  if (TestSnapshotPending() && !sScript) {
    ShowBatch();
    HostWindow* w = GetMacWindow();
    if (!w || !w->IsVisible() || w->NeedsUpdate()) return;
    TAPLShellWindow* shot = TestSnapshotWindow(*this);
    if (!shot) return;
    TakeTestSnapshot(*shot);
  }
  if (!awaiting_script_) return;
  awaiting_script_ = false;
  TypeScriptLine();
  // A line refused (typed again) or the next one: no sleep before it.
  if (awaiting_script_)
    if (CZOLT* app = CZOLT::Get()) app->KeepAwake();
}

void TAPLSessionWin::TypeScriptLine() {
  APLTask* task = Task();
  if (!task) return;
  MRichEdit& p = *Contents;
  std::string line;
  if (!sScript || !sScript(line)) {
    sScript = nullptr;
    // A snapshot still to take is taken first (off screen it then ends the
    // session; on a display the session goes on).
    if (TestSnapshotPending()) return;
    // On the desktop the user carries on from the script's last line.
    if (!sScriptEndsSession) {
      ShowBatch();
      return;
    }
    // The end of the script ends the session, on a line of its own.
    const int lastStart = p.LineToChar(p.CharToLineNum(p.TextLength()));
    if (p.TextLength() > lastStart) AppendSession("\r", 1);
    task->end_requested = 1;
    task->ResumeAPL();
    return;
  }
  // A line entered meanwhile (a menu's command, a debugger's step) is not
  // overwritten, also when the task has taken it and waits again in a
  // hand-off.
  if (task->GetState() != LThread::kSuspended || task->early_line || !task->IsAwaitingInput() ||
      task->pending_call != nullptr)
    return;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::u32string chars = decode_utf8(line);
  BeginBatch();
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  p.SetNewColour(InputColour());
  const int before = p.TextLength();
  const std::string prompt(p.MTextEdit::Text().substr(size_t(p.LineToChar(p.CharToLineNum(before)))));
  // A line longer than the session takes after the prompt, or one with a
  // character the set lacks (it would run as another symbol), is not run.
  const size_t room = size_t(kMaxLine) - std::min(prompt.size(), size_t(kMaxLine));
  const bool too_long = chars.size() > room;
  size_t bad = 0;
  while (bad < chars.size() && (chars[bad] == U'\r' || chars[bad] == U'\n' || TypedFontChar(chars[bad]) >= 0)) ++bad;
  const bool refused = too_long || bad < chars.size();
  // In the font code; in a refused line, a character the set lacks is shown
  // as "?" in its place, and a line too long by its start.
  const std::u32string shown =
      !refused ? chars : decode_utf8(too_long ? refused_line_start(chars, U'?') : refused_line_text(chars, U'?'));
  char32_t lacking = 0;
  const std::string typed = TypedFontText(shown, lacking);
  p.InsertText(typed.data(), int(typed.size()), -1);
  if (refused) {
    // Reported as zolt-term reports it: the line too long named, or the
    // character named and marked under the line; then the prompt comes
    // again for the next line.
    const std::string text = too_long ? too_long_line_report(room)
                                      : unknown_character_report(chars, bad, FontCodeUTF8(prompt), prompt.size(), U'?');
    const std::string report = "\r" + TypedFontText(decode_utf8(text), lacking);
    p.SetSelectionRange(p.TextLength(), p.TextLength());
    p.SetNewColour(uint32_t(prefs.session_error_message_color));
    p.InsertText(report.data(), int(report.size()), -1);
    p.SetNewColour(OutputColour);
    p.InsertText(prompt.data(), int(prompt.size()), -1);
    p.SetNewColour(InputColour());
    ClearUndo();
    Beep();
    awaiting_script_ = true;
    return;
  }
  if (!EnterKey(kReturn, 0) || p.TextLength() == before + int(typed.size())) {
    // Refused (too long): taken back, and the next line is typed.
    p.DeleteText(before, p.TextLength() - before, false);
    awaiting_script_ = true;
  }
}

}  // namespace zolt
