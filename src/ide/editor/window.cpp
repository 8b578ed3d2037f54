// The editor window: construction on its layout, opening an object of the
// task's workspace, the status header, the line cache, change tracking, the
// File menu's commands, closing with its questions, broadcast messages and
// localising a name.
#include "ide/editor/window.h"

#include <algorithm>
#include <cstring>

#include "forms/file_dialogs.h"
#include "forms/label.h"
#include "forms/message_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/editor/line_numbering.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Carries an object's text from the task into an editable pane and follows its edits until the
// window closes. OpenEditWindow loads the text, parses, paints and marks the task's stops with the
// pane's events detached. Later an edit goes through ContentsProtectChange, which notes the lines
// about to change, and then ContentsChange, which moves breakpoints and has those lines repainted.
// ReadLine prefers LineCache, a snapshot that is right only while the text stays as it was when
// FillLineCache took it.
constexpr char kCR = '\r';
constexpr uint8_t kInternalArrow = 91, kInternalComment = 28;

std::string format(const char* pattern, const std::string& a, const std::string& b = {},
                   const std::string& c = {}) {
  std::string out;
  int k = 0;
  for (const char* p = pattern; *p; ++p) {
    if (p[0] == '%' && p[1] == 's') {
      out += k == 0 ? a : k == 1 ? b : c;
      ++k;
      ++p;
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

// The letter "M"'s width in the status font, measured once.
int gStatusCharWidth = 0;

}  // namespace

TAPLEditWin::TAPLEditWin(TComponent* owner, int16_t formId) : TAPLShellText(owner, formId) {
  OnCloseQuery = CloseQueryEventHandler(this, &TAPLEditWin::FormCloseQuery);
  OnClose = CloseEventHandler(this, &TAPLEditWin::FormClose);
  Contents->OnChange = NotifyEventHandler(this, &TAPLEditWin::ContentsChange);
  Contents->OnProtectChange = ProtectChangeEventHandler(this, &TAPLEditWin::ContentsProtectChange);
  HeaderPane = BindPane<LPane>(kHeaderPane);
  StatusHeader = BindPane<TLabel>(kStatusPane);
  StatusHeader->Color = 0xDDDDDD;
  Gutter = BindPane<CScrollerWithLinenums>(CScrollerWithLinenums::kGutterID);
  Gutter->SetTextPane(Contents);
  Gutter->SetEditWindow(this);
  Contents->SetLineNumberScroller(Gutter);
  Contents->SetAttribute(kTextWordWrap, false);
  SetLatentSub(Contents);
  if (TFont* font = GetAPLStatusFont()) StatusHeader->Font = *font;
  CalcStatusHdrSize();
  Contents->Color = uint32_t(prefs.syntax_background_color);
  Contents->SetNewColour(uint32_t(prefs.syntax_unknown_color));
  UndoEnabled = 1;
  TRect area;
  GetScreenClientRect(&area);
  // A stored position within 50 units of the right or bottom edge, or outside the area, falls back
  // to the left or top edge: with area.right 1920, 1869 is kept and 1870 is not.
  int x = prefs.edit_win_default_x, y = prefs.edit_win_default_y;
  if (x < area.left || x >= area.right - 50) x = area.left;
  if (y < area.top || y >= area.bottom - 50) y = area.top;
  Left = x;
  Top = y;
  if (prefs.edit_win_default_w >= 1) {
    Width = prefs.edit_win_default_w;
    Height = prefs.edit_win_default_h;
  }
}

TAPLEditWin::~TAPLEditWin() = default;

int TAPLEditWin::message(const std::string& text, const char* caption, int flags) {
  CZOLT* app = CZOLT::Get();
  return app ? app->AskUser(text.c_str(), caption, flags) : idOK;
}

bool TAPLEditWin::task_can_fix() const { return TaskReady(); }

int TAPLEditWin::LineCount() const { return std::max(Contents->GetLineCountWithCR(), Contents->GetLineCount()); }

// A cached line is cut to max - 1 characters, 1999 by default. A number outside the cache, or no
// valid cache, sends the request to the pane.
std::string TAPLEditWin::ReadLine(int line, int max) const {
  if (LineCacheValid && line >= 0 && size_t(line) < LineCache.size()) {
    const std::string& l = LineCache[size_t(line)];
    return l.size() < size_t(max) ? l : l.substr(0, size_t(max - 1));
  }
  std::vector<char> buffer(size_t(std::max(max, 1)));
  const int n = Contents->GetLine(line, buffer.data(), max);
  return std::string(buffer.data(), size_t(n));
}

// Splits at CR and drops an LF that follows it. The last piece is stored even when empty, so A CR
// gives two lines, A and an empty one. If an exception is thrown the cache is cleared and ReadLine
// asks the pane instead, so callers need not check.
void TAPLEditWin::FillLineCache() {
  FreeLineCache();
  try {
    std::unique_ptr<char[]> text(Contents->GetTextCopy());
    std::string line;
    for (const char* p = text.get(); *p; ++p) {
      if (*p == kCR) {
        LineCache.push_back(line);
        line.clear();
        if (p[1] == '\n') ++p;
      } else {
        line.push_back(*p);
      }
    }
    LineCache.push_back(line);
    LineCacheValid = true;
  } catch (...) {
    FreeLineCache();
  }
}

void TAPLEditWin::FreeLineCache() {
  LineCache.clear();
  LineCacheValid = false;
}

void TAPLEditWin::set_title() {
  if (!OwnTitle || !Task()) return;
  const std::string title = "Edit " + WorkspaceNameOf(*Task()) + ":" + FontCodeUTF8(ObjectName);
  SetWindowTitle(title.c_str());
}

// Gives 0 only after the window has joined the shell, which is the last step. OpenEditorOn deletes
// the window on any other result, so an error must return before AddWindowToShell.
int TAPLEditWin::OpenEditWindow(const char* name, int type, APLShellRegistry* shell) {
  Shell = shell;
  APLTask* task = Task();
  ObjectName.assign(name, std::min(std::strlen(name), size_t(kMaxName)));
  InternalName.clear();
  for (char c : ObjectName) InternalName.push_back(char(fontin(uint8_t(c))));
  set_title();
  std::string text;
  uint32_t length = 0;
  const int r = task ? task->GetObject(ObjectName.c_str(), &text, &StampTime, &StampDate) : -1;
  if (r == -1) {
    message(format("Could not open %s - invalid name or locked function", FontCodeUTF8(ObjectName)),
            "ZOLT Error", 0x41);
    return 112;
  }
  length = uint32_t(text.size());
  // An empty text stands for a new object, whose type is the caller's choice; otherwise
  // GetObject's result is the type. The next line forces other values to 0 or 1.
  ObjectType = length == 0 ? type : r;
  if (ObjectType != 0 && ObjectType != 1) ObjectType = type == 1 ? 1 : 0;

  auto events = Contents->OnChange;
  Contents->OnChange = NotifyEventHandler();
  auto protect = Contents->OnProtectChange;
  Contents->OnProtectChange = ProtectChangeEventHandler();
  Contents->ProtectText(false);
  const bool redraw = Contents->SetRedraw(false);
  Contents->Clear();
  Contents->SetNewColour(uint32_t(prefs.syntax_unknown_color));
  if (length == 0) {
    if (ObjectType == 0) {
      Contents->SetTextBuf(ObjectName.c_str());
      Contents->AddLine("");
    }
  } else {
    std::string all, line;
    bool tooWide = false;
    for (size_t i = 0; i < text.size(); ++i) {
      const uint8_t c = uint8_t(text[i]);
      // Tested before each byte is added: 1999 characters and a CR pass, 2000 and a CR do not.
      if (line.size() >= size_t(kMaxLine)) {
        tooWide = true;
        break;
      }
      if (c == 13) {
        all += line.empty() ? std::string(" ") : line;
        all.push_back(kCR);
        line.clear();
      } else {
        line.push_back(char(c));  // the task gives the text in font code
      }
    }
    if (tooWide) {
      Contents->SetRedraw(redraw);
      Contents->OnChange = events;
      Contents->OnProtectChange = protect;
      Contents->ProtectText(true);
      message(format("Could not open %s - line too wide", FontCodeUTF8(ObjectName)), "ZOLT Error", 0x41);
      return 104;
    }
    all += line;
    // A final CR would open one line too many. F CR CR A CR is gathered as F, a space and A, each
    // with its CR, and the last CR is then removed.
    if (!all.empty() && all.back() == kCR && line.empty()) all.pop_back();
    if (ObjectType == 1) {
      // The variable's text begins with its name on a line of its own.
      const size_t cr = all.find(kCR);
      // With X CR abc the CR is at 1 and abc remains. A text without CR holds the name alone, so
      // the variable opens empty.
      all = cr == std::string::npos ? std::string() : all.substr(cr + 1);
    }
    Contents->SetTextBuf(all.c_str());
  }
  Contents->SetTextColour(0, Contents->GetTextLen(), uint32_t(prefs.syntax_unknown_color));
  if (ObjectType == 0) {
    // Header before labels before colours, because DoSyntaxColour needs the results of both parses
    // for the role of a name.
    ParseFunctionHeader();
    FillLineCache();
    ParseLabels();
    if (prefs.syntax_color_on)
      for (int l = 0; l < LineCount(); ++l) DoSyntaxColour(l, false, nullptr, nullptr);
    FreeLineCache();
  }
  Contents->ProtectText(true);
  Breakpoints.clear();
  PreviousLineCount = LineCount();
  if (ObjectType == 0 && length != 0 && task) {
    // One slot more than there are lines, so that task line l sits at index l; index 0 is not
    // read. For 3 lines there are 4 slots, of which 1 to 3 are used.
    std::vector<int32_t> stops(size_t(PreviousLineCount + 1), 0);
    if (task->GetStopLines(InternalName.c_str(), stops.data(), int(stops.size())) == 0)
      for (int l = 1; l < int(stops.size()); ++l) {
        // The task's line l is the window's l-th non-blank line.
        const int w = stops[size_t(l)] != 0 ? WindowLineOf(*this, l) : -1;
        if (w > 0 && w < PreviousLineCount) Breakpoints.push_back(w);
      }
  }
  const int caretLine = ObjectType == 0 ? 1 : 0;
  const int caret = std::min(Contents->LineToChar(std::min(caretLine, Contents->GetLineCount())), Contents->GetTextLen());
  Contents->SetSelectionRange(caret, caret);
  if (prefs.edit_win_default_shrink && OwnTitle && length != 0) ShrinkToFit();
  Contents->SetFocus();
  SetModifiedState(false);
  Contents->Modified = false;
  ErrorLineShown = 0;
  FirstChangedLine = 99999999;
  LastChangedLine = -1;
  PendingFirst = PendingSpan = -1;
  // Set before UpdateStatusBar, which chooses its text by WindowType. A debug window keeps its
  // kind.
  if (WindowType != kDebugWindow) WindowType = ObjectType == 0 ? kFunctionEditor : kVariableEditor;
  UpdateStatusBar();
  Contents->SetRedraw(redraw);
  Contents->OnChange = events;
  Contents->OnProtectChange = protect;
  if (redraw) Contents->Refresh();
  ClearUndo();
  if (OwnTitle) {
    if (WindowType == kFunctionEditor && Header.valid) RestoreDesktopPosition(Header.name.c_str());
    else if (WindowType == kVariableEditor) RestoreDesktopPosition(ObjectName.c_str());
  }
  if (Shell) Shell->AddWindowToShell(this);
  return 0;
}

void TAPLEditWin::CalcStatusHdrSize() {
  // Measured once and shared by every editor; at least 1, as it is a divisor. A header 310 wide
  // and an M of 10 give StatusWidth 30.
  if (gStatusCharWidth == 0) gStatusCharWidth = std::max(1, StatusHeader->Canvas->TextWidth("M"));
  StatusWidth = (int(StatusHeader->Width) - 10) / gStatusCharWidth;
}

void TAPLEditWin::UpdateStatusBar() {
  StatusColour = 0;
  std::string text;
  if (WindowType == kVariableEditor) {
    text = "Variable";
  } else if (WindowType == kNoWindowKind) {
    text.clear();
  } else if (Header.valid) {
    // A left operand marks an operator. With every field filled the text reads Op: R←A (F NAME G)
    // B; without a right operand the bracket closes after the name.
    text = Header.leftOperand.empty() ? "Fn: " : "Op: ";
    if (!Header.result.empty()) text += Header.result + char(fontout(kInternalArrow));
    if (!Header.left.empty()) text += Header.left + " ";
    if (!Header.leftOperand.empty()) text += "(" + Header.leftOperand + " ";
    text += Header.name;
    if (!Header.rightOperand.empty()) text += " " + Header.rightOperand + ")";
    else if (!Header.leftOperand.empty()) text += ")";
    if (!Header.right.empty()) text += " " + Header.right;
    // Cut in font code, one byte for a character, before the conversion to UTF-8, after which a
    // cut could split one. With StatusWidth 20, 17 characters and three dots remain.
    if (int(text.size()) > StatusWidth) {
      if (StatusWidth < 3) text = "...";
      else text = text.substr(0, size_t(StatusWidth - 3)) + "...";
    }
  } else {
    StatusColour = 255;
    text = "Fn?? (Header invalid)";
  }
  StatusText = text;
  StatusHeader->Font->Color = StatusColour;
  StatusHeader->Caption = FontCodeUTF8(text).c_str();
}

// --- Change tracking ---------------------------------------------------------------------

void TAPLEditWin::ContentsProtectChange(TObject* sender, int start, int end, bool& allow) {
  TAPLShellText::ContentsProtectChange(sender, start, end, allow);
  // Line numbers refer to the text before the edit. The range from FirstChangedLine to
  // LastChangedLine grows from call to call until recolour_changed empties it, while the Pending
  // fields describe the latest edit alone.
  const int first = Contents->CharToLineNum(start), last = Contents->CharToLineNum(end);
  FirstChangedLine = std::min(FirstChangedLine, first);
  LastChangedLine = std::max(LastChangedLine, last);
  PendingFirst = first;
  PendingSpan = last - first;
  PendingAtLineStart = Contents->LineToChar(first) == start;
  // Overrides the base class's answer: protection serves here to announce an edit, not to refuse
  // it.
  allow = true;
}

void TAPLEditWin::ContentsChange(TObject* sender) {
  TAPLShellText::ContentsChange(sender);
  const bool modified = Contents->Modified;
  if (modified) SetModifiedState(true);
  if (ErrorLineShown && modified) {
    Gutter->SetHighlightLine(-1);
    ErrorLineShown = 0;
  }
  // Kept before move_breakpoints runs, so the test for auto_indent compares with the count before
  // the edit.
  const int before = PreviousLineCount;
  move_breakpoints();
  // in_change_ stops changes made while indenting or painting from starting another round of both.
  if (modified && ObjectType == 0 && (WindowType == kFunctionEditor || WindowType == kDebugWindow) && !in_change_) {
    in_change_ = true;
    // Just one line more means a line was split or opened; pasting that takes the count from 10 to
    // 13 brings no indenting.
    if (LineCount() == before + 1) auto_indent();
    recolour_changed();
    in_change_ = false;
  }
  // The pane's flag only says that this change was an edit; ModifiedState remembers it for
  // closing.
  Contents->Modified = false;
}

// --- Commands -----------------------------------------------------------------------------

void TAPLEditWin::UpdateMenuItems() { TAPLShellText::UpdateMenuItems(); }

void TAPLEditWin::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                    std::string* name) {
  if (Preview) {
    enabled = false;
    return;
  }
  switch (command) {
    case cmd_EditFix: enabled = task_can_fix(); return;
    case cmd_InsertTextFile:
    case cmd_SaveTextFile:
    case cmd_EditClose: enabled = true; return;
    case cmd_CleanUpIndent: enabled = ObjectType == 0 && Contents->IsVisible(); return;
    case cmd_EditPrintState:
    case cmd_PrintWindow: enabled = !Tools().IsPrinterBusy(); return;
    default: TAPLShellText::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
}

bool TAPLEditWin::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_EditFix: sup_fix(); return true;
    case cmd_InsertTextFile: InserttextfileItemClick(nullptr); return true;
    case cmd_SaveTextFile: SaveTextFileItemClick(nullptr); return true;
    case cmd_CleanUpIndent: RethinkIndents(); return true;
    case cmd_PrintWindow: Tools().PrintWindow(*this); return true;
    case cmd_EditClose: Close(); return true;
    default: return TAPLShellText::ObeyCommand(command, param);
  }
}

void TAPLEditWin::InserttextfileItemClick(TObject*) {
  if (Contents->ReadOnly) return;
  OpenDialog->Filter = "Text Files|TEXT;*.txt|All Documents|****";
  OpenDialog->DefaultExt = "txt";
  if (OpenDialog->Execute()) Contents->InsertTextFromFile(std::string(OpenDialog->FileName.c_str()));
}

void TAPLEditWin::SaveTextFileItemClick(TObject*) {
  SaveDialog->Filter = "";
  SaveDialog->FileName = "Untitled.txt";
  if (SaveDialog->Execute()) Contents->SaveTextToFile(std::string(SaveDialog->FileName.c_str()), MRichEdit::kPlainText);
}

// --- Closing ---------------------------------------------------------------------------------

void TAPLEditWin::FormCloseQuery(TObject*, bool& canClose) {
  canClose = true;
  APLTask* task = Task();
  if (Preview || !Shell || !task || !ModifiedState || task->ending) return;
  if (WindowState == 1) WindowState = 0;
  const std::string shown = FontCodeUTF8(Header.valid ? Header.name : ObjectName);
  // OpenEditorOn sets FixWhileRunning for a modal editor, whose task waits for it, so saving is
  // still offered there even if the task is not ready.
  if (!FixWhileRunning && !task_can_fix()) {
    const int r = message(format("%s not saved\r\n\r\n%s cannot be saved while APL is executing.\r\n"
                                 "Close window and abandon changes?",
                                 shown, shown),
                          "ZOLT Warning", 0x82);
    canClose = r != idCancel;
    return;
  }
  const int r = message(format("%s not saved\r\n\r\nChanges made to %s will be discarded unless it is\r\n"
                               "saved back in the workspace.\r\nSave changes to %s before closing?",
                               shown, shown, shown),
                        "ZOLT Warning", 0x88);
  // Yes closes only when sup_fix gives 0, so a failed fix keeps the window and its text. No closes
  // and drops the changes.
  if (r == idCancel) canClose = false;
  else if (r == idYes) canClose = sup_fix() == 0;
}

void TAPLEditWin::FormClose(TObject* sender, int& action) {
  if (OwnTitle) {
    // The same names as in OpenEditWindow, so the position is found again. Header is cleared below
    // only after its name has been used.
    if (WindowType == kFunctionEditor && Header.valid) SaveDesktopPosition(Header.name.c_str());
    else if (WindowType == kVariableEditor) SaveDesktopPosition(ObjectName.c_str());
  }
  FreeLineCache();
  Header = HeaderFields{};
  TAPLShellText::FormClose(sender, action);
}

// --- Messages ----------------------------------------------------------------------------------

void TAPLEditWin::AcceptMsg(int msg, int arg, void* data) {
  if (Preview) return;
  switch (msg) {
    case 102: {
      Contents->Color = uint32_t(prefs.syntax_background_color);
      const bool redraw = Contents->SetRedraw(false);
      if (prefs.syntax_color_on && ObjectType == 0) ColourAll();
      else Contents->SetTextColour(0, Contents->GetTextLen(), uint32_t(prefs.syntax_unknown_color));
      Contents->SetRedraw(redraw);
      Contents->Refresh();
      // Nothing is left for recolour_changed to repaint, and clearing the pane's flag keeps the
      // painting from passing for an edit.
      FirstChangedLine = 99999999;
      LastChangedLine = -1;
      Contents->Modified = false;
      return;
    }
    case 104: {
      const int keep = ModifiedState;
      TAPLShellText::AcceptMsg(msg, arg, data);
      SetModifiedState(keep != 0);
      Contents->Modified = false;
      return;
    }
    case 201: set_title(); return;
    case 401: {
      // In a changed text the task's line numbers may no longer fit, so the message is ignored.
      if (ModifiedState || !data || !Header.valid) return;
      std::string name;
      for (const char* p = static_cast<const char*>(data); *p; ++p) name.push_back(char(fontout(uint8_t(*p))));
      // The line is the task's; the mark is on the window's line.
      const int line = WindowLineOf(*this, arg);
      // The name arrives in internal code and was converted above. Toggling only where a
      // breakpoint is set means the message can clear one but not set one.
      if (name == Header.name && line > 0 && IsBreakpointSetAt(line)) ToggleBreakpoint(line);
      return;
    }
    default: TAPLShellText::AcceptMsg(msg, arg, data);
  }
}

void TAPLEditWin::ListenToMessage(MessageT message, void* data) {
  if (message == 0x52537A48) {
    if (Header.valid) {
      CalcStatusHdrSize();
      UpdateStatusBar();
    }
    return;
  }
  TForm::ListenToMessage(message, data);
}

void TAPLEditWin::ColourAll() {
  FillLineCache();
  for (int l = 0; l < LineCount(); ++l) DoSyntaxColour(l, false, nullptr, nullptr);
  FreeLineCache();
}

// --- Localising a name ----------------------------------------------------------------------------

void TAPLEditWin::Localise(const char* name) {
  if (WindowType != kFunctionEditor && WindowType != kDebugWindow) return;
  // 15 is passed as the answer for a name without a role; anything else coming back means the
  // header or labels already have it.
  if (ReClassifyFromHeader(name, 15) != 15) return;
  const int caret = Contents->MTextEdit::SelStart();
  const int firstVisible = Contents->GetFirstVisibleLine();
  const std::string header = ReadLine(HeaderLine);
  // Without a comment the insertion goes at the end of the header, otherwise before the comment
  // sign: T added to R←F X ⍝ note gives R←F X ;T⍝ note.
  size_t at = header.size();
  for (size_t i = 0; i < header.size(); ++i)
    if (fontin(uint8_t(header[i])) == kInternalComment) {
      at = i;
      break;
    }
  const int offset = Contents->LineToChar(HeaderLine) + int(at);
  Contents->SetSelectionRange(offset, offset);
  const std::string insert = ";" + std::string(name);
  Contents->SetSelTextBuf(insert.c_str());
  Contents->Modified = true;
  FirstChangedLine = std::min(FirstChangedLine, 0);
  LastChangedLine = std::max(LastChangedLine, 1);
  ContentsChange(nullptr);
  // A caret behind the insertion moves with its text: with ;T, 2 characters, 40 becomes 42, while
  // one at or before offset stays.
  const int back = caret > offset ? caret + int(insert.size()) : caret;
  Contents->SetSelectionRange(back, back);
  Contents->ScrollBy(firstVisible - Contents->GetFirstVisibleLine());
}

}  // namespace zolt
