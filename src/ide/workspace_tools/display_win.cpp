// The display window and its dialog: a variable's boxed picture as the
// window's text (at most 1000 rows and columns shown), its title, its File
// menu commands, and the dialog that opens one window per selected variable.
#include "ide/workspace_tools/display_win.h"

#include <algorithm>
#include <cstring>

#include "forms/button.h"
#include "forms/file_dialogs.h"
#include "forms/list_box.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "ide/session/window.h"
#include "ide/shell/apl_font.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/variable_list.h"
#include "ide/shell/environment.h"
#include "ide/shell/tool_windows.h"
#include "platform/scrap.h"
#include "task/apl_task.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// Turns a variable's character-matrix picture into window text and keeps that text in step with
// the task. OpenDisplayWindow makes a window, gives it its shell and calls DisplaySymbol, which
// looks the name up, fetches the picture, converts it with PictureText and shows the window.
// DisplaySymbol also records the state indicator in ShownSI, and Refresh203 compares against it to
// decide whether to fetch the value again. The dialog feeds the names selected in its list through
// the same OpenDisplayWindow.
constexpr uint32_t kDisplayBackground = 0xFEEBE0;
constexpr uint8_t kKindVariable = 3, kKindSystemVariable = 5;

}  // namespace

std::optional<std::string> PictureText(std::span<const uint8_t> picture, int maxShown) {
  // A character matrix image: its height at 12, width at 16, rows from 20.
  if (picture.size() < 20) return std::nullopt;
  uint32_t rows = 0, cols = 0;
  // The sizes are copied out with memcpy because the byte buffer promises no alignment for a
  // 32-bit read.
  std::memcpy(&rows, picture.data() + 12, 4);
  std::memcpy(&cols, picture.data() + 16, 4);
  // The product is taken in 64 bits: 65536 rows by 65536 columns would wrap to 0 in 32 bits and
  // pass the test. Bytes beyond the matrix are accepted and ignored.
  if (uint64_t(rows) * cols + 20 > picture.size()) return std::nullopt;
  const uint8_t* chars = picture.data() + 20;
  const uint32_t limit = uint32_t(std::max(1, maxShown));
  const uint32_t shownRows = std::min(rows, limit), shownCols = std::min(cols, limit);
  std::string text;
  // Five extra characters a row hold "..." and CR LF; the 16 at the end cover the 14 characters of
  // the closing "...etc" lines.
  text.reserve(size_t(shownRows) * (shownCols + 5) + 16);
  for (uint32_t r = 0; r < shownRows; ++r) {
    // Rows lie a full cols apart in the image, even when fewer columns are shown.
    const uint8_t* row = chars + size_t(r) * cols;
    for (uint32_t c = 0; c < shownCols; ++c) text.push_back(char(fontout(row[c])));
    if (cols > limit) text += "...";
    if (r + 1 < rows) text += "\r\n";
  }
  // The break before this text is already there. With 1200 rows and a limit of 1000, the last
  // shown row has r + 1 = 1000, below 1200, so it ended in CR LF.
  if (rows > limit) text += "...etc\r\n...etc";
  return text;
}

TAPLDisplay::TAPLDisplay(TComponent* owner) : TAPLShellText(owner, kLayoutID) {
  Contents->Color = kDisplayBackground;
  // The session window's scroll bars: a picture wider or longer than the
  // window says so, and its end is a drag of the thumb away.
  Contents->MakeScrollBars(0, -1, false, 0, -1, false, true);
  WindowType = kDisplayWindow;
  // The stored place and size are used together or not at all; a width of 0 leaves the layout's
  // own bounds.
  if (prefs.watch_win_default_w > 0) {
    Left = prefs.watch_win_default_x;
    Top = prefs.watch_win_default_y;
    Width = prefs.watch_win_default_w;
    Height = prefs.watch_win_default_h;
  }
  Contents->Clear();
  Contents->SetSelectionRange(0, 0);
  Contents->Cursor = 1;
}

TAPLDisplay::~TAPLDisplay() = default;

// The checks that can fail come before the window is added to the shell or shown, so on a nonzero
// result OpenDisplayWindow can simply destroy it. A nonzero symbol skips the lookup, but the name
// is still required for the title.
int TAPLDisplay::DisplaySymbol(const char* name, uint32_t symbol) {
  if (is_packaged_ws) return 24;
  if (!name || !*name) return 12;
  APLTask* task = Task();
  if (!task) return 28;
  if (symbol == 0) {
    // The name up to its first blank, at most 1000 characters.
    std::string internal;
    for (const char* p = name; *p && *p != ' ' && internal.size() < 1000; ++p)
      internal.push_back(char(fontin(uint8_t(*p))));
    symbol = task->FindSymbol(internal.c_str());
    if (symbol == 0) return 28;
  }
  // The low seven bits hold the kind, so the top bit is masked off before comparing.
  const int kind = task->GetSymbolType(symbol) & 0x7f;
  if (kind != kKindVariable && kind != kKindSystemVariable) return 12;
  int error = 0;
  const std::vector<uint8_t> picture = task->GetSymbolDisplay(symbol, &error);
  // A picture shorter than its 20-byte header gives the task's error when there is one, and 68
  // otherwise.
  if (picture.size() < 20) return error ? error : 68;
  const std::optional<std::string> text = PictureText(picture, kMaxShown);
  if (!text) return 68;
  Contents->SetSelectionRange(0, 0);
  Contents->SetSelTextBuf(text->c_str());
  Contents->SetSelectionRange(0, 0);
  ShownSI = task->GetSI(2, false, false);

  if (Shell) Shell->AddWindowToShell(this);
  // The name as looked up, without text after it.
  const char* blank = std::strchr(name, ' ');
  // The name must be stored before message 201 below, which builds the title from it. For "abc
  // def" the blank is at 3, so "abc" is kept.
  DisplayName.assign(name, std::min(blank ? size_t(blank - name) : std::strlen(name), kMaxName));
  AcceptMsg(201, 0, nullptr);
  ShrinkToFit();
  Show();
  return 0;
}

void TAPLDisplay::Refresh203() {
  APLTask* task = Task();
  if (!task || DisplayName.empty()) return;
  const std::string si = task->GetSI(2, false, false);
  // An unchanged state indicator ends the refresh here, before the name is looked up or a picture
  // is fetched.
  if (si == ShownSI) return;
  ShownSI = si;
  // The state indicator changed (a function ended, or )SICL cleared it):
  // the name may stand for another value now, or for none.
  std::string text = "VALUE ERROR";
  std::string internal;
  for (char c : DisplayName) internal.push_back(char(fontin(uint8_t(c))));
  if (const uint32_t symbol = task->FindSymbol(internal.c_str())) {
    const int kind = task->GetSymbolType(symbol) & 0x7f;
    int error = 0;
    if (kind == kKindVariable || kind == kKindSystemVariable)
      if (auto shown = PictureText(task->GetSymbolDisplay(symbol, &error), kMaxShown)) text = std::move(*shown);
  }
  // Equal text is left alone, so the selection is not moved back to the start for nothing.
  if (text == std::string(Contents->MTextEdit::Text())) return;
  Contents->SetTextBuf(text.c_str());
  Contents->SetSelectionRange(0, 0);
}

void TAPLDisplay::AcceptMsg(int msg, int arg, void* data) {
  if (Preview) return;
  if (msg == 203) {
    // The text window handles 203 first, and the value is refreshed after that.
    TAPLShellText::AcceptMsg(msg, arg, data);
    Refresh203();
    return;
  }
  if (msg == 201) {
    APLTask* task = Task();
    const std::string title =
        "Display " + (task ? WorkspaceNameOf(*task) : std::string()) + ":" + FontCodeUTF8(DisplayName);
    SetWindowTitle(title.c_str());
    return;
  }
  TAPLShellText::AcceptMsg(msg, arg, data);
}

bool TAPLDisplay::ObeyCommand(CommandT command, void* param) {
  switch (command) {
    case cmd_DisplayClose: FileCloseItemClick(nullptr); return true;
    case cmd_DisplaySaveAsText: FileSaveAsTextFileItemClick(nullptr); return true;
    case cmd_PrintWindow: FilePrintwindowItemClick(nullptr); return true;
    default: return TAPLShellText::ObeyCommand(command, param);
  }
}

void TAPLDisplay::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                    std::string* name) {
  switch (command) {
    case cmd_DisplayClose:
    case cmd_DisplaySaveAsText: enabled = !Preview; return;
    case cmd_PrintWindow: enabled = !Preview && !Tools().IsPrinterBusy(); return;
    default: TAPLShellText::FindCommandStatus(command, enabled, usesMark, mark, name);
  }
}

void TAPLDisplay::FileSaveAsTextFileItemClick(TObject*) {
  SaveDialog->Filter = "";
  SaveDialog->FileName = "Untitled.txt";
  if (SaveDialog->Execute()) Contents->SaveTextToFile(std::string(SaveDialog->FileName.c_str()), MRichEdit::kPlainText);
}

int OpenDisplayWindow(APLShellRegistry& shell, const std::string& name, uint32_t symbol, const char* failure) {
  TAPLDisplay* w = nullptr;
  try {
    w = new TAPLDisplay(shell.SessionWin);
  } catch (const std::bad_alloc&) {
    if (shell.task) shell.task->OutOfMemory(failure, 2);
    return -1;
  } catch (const LException&) {
    if (shell.task) shell.task->OutOfMemory(failure, 2);
    return -1;
  }
  // DisplaySymbol adds the window to its shell through this pointer, so it is set first.
  w->Shell = &shell;
  const int r = w->DisplaySymbol(name.c_str(), symbol);
  if (r != 0) {
    shell.DeleteWindowFromShell(w);
    delete w;
  }
  return r;
}

// --- The dialog -------------------------------------------------------------------------------

TAPLDisplayDlg::TAPLDisplayDlg(TAPLShellText* owner) : TAPLStdDialog(owner, kLayoutID) {
  ListBox1 = BindPane<TListBox>(5006);
  Label1 = BindPane<LPane>(5004);
  ListBox1->OnClick = NotifyEventHandler(this, &TAPLDisplayDlg::ListBox1Click);
  ListBox1->OnDblClick = NotifyEventHandler(this, &TAPLDisplayDlg::ListBox1DblClick);
  Shell = owner ? owner->Shell : nullptr;
  if (TFont* font = GetAPLDialogFont()) ListBox1->Font->Assign(font);
  OKBtn->Enabled = false;
  APLTask* task = Shell ? Shell->task : nullptr;
  if (!task) return;
  // Lists kind 3 alone. System variables, kind 5, can be displayed by name through DisplaySymbol
  // but do not appear here.
  ListVariables(*ListBox1, *task, [task](uint32_t symbol) { return (task->GetSymbolType(symbol) & 0x7f) == kKindVariable; });
}

void TAPLDisplayDlg::ListBox1Click(TObject*) { OKBtn->Enabled = AnyVariableSelected(*ListBox1); }

void TAPLDisplayDlg::OKBtnClick(TObject*) {
  if (Shell)
    OpenForSelectedVariables(*ListBox1, [&](const std::string& name) {
      // Symbol 0 makes DisplaySymbol look the name up when the window opens, not when the list was
      // filled.
      return OpenDisplayWindow(*Shell, name, 0, "Cannot display variable");
    });
  ModalResult = 1;
}

}  // namespace zolt
