// The session window's menus: its File, Print, Debug and packaged items,
// system commands entered as if typed (a chosen file's path quoted), the
// enabling of the File, Edit and Debug items, closing the window, quitting
// and making a new session.
#include <algorithm>
#include <cctype>
#include <filesystem>

#include "forms/application.h"
#include "forms/file_dialogs.h"
#include "forms/menu_item.h"
#include "forms/message_box.h"
#include "host/host_utils.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "host/ws_files.h"
#include "ide/session/window.h"
#include "ide/shell/apl_shell.h"
#include "ide/shell/environment.h"
#include "ide/shell/find_dialog.h"
#include "ide/shell/main_form.h"
#include "ide/shell/tool_windows.h"
#include "ide/shell/zolt_app.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/packaged_ws.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "task/apl_task.h"
#include "task/apl_task_remote.h"
#include "textengine/font_text.h"

namespace zolt {

namespace {

// The internal codes the commands are written in.
constexpr char kRightParen = 34;
constexpr char kQuote = 75;
constexpr size_t kMaxPath = 255;

constexpr const char* kWorkspaceFilter = "APL Workspaces|ZOWS;OVWS;*.aws|All Documents|****";

// The question before a task's work is thrown away: Cancel and OK, Cancel
// (the safe answer) the default, so that Return keeps the work.
constexpr int kExitQuestion = mbOKCancel | mbIconCaution | mbDefButton1;

int ask(const char* text, const char* caption, int flags) {
  CZOLT* app = CZOLT::Get();
  return app ? app->AskUser(text, caption, flags) : idOK;
}

void error_box(const char* text) { ask(text, "ZOLT Error", mbOK | mbIconStop); }

// Ends a task: at its next input request; one running a line is
// interrupted first, so that the request comes.
void end_task(APLTask& t) {
  t.end_requested = 1;
  if (!t.IsAwaitingInput()) t.SetAttnPending(true);
  t.ResumeAPL();
}

// Whether quitting would throw work away: a workspace that is not empty,
// or a line still running.
bool work_at_stake(APLTask& t) { return !t.ending && (t.WSNotEmpty() || !t.IsAwaitingInput()); }

// The workspace name for a save dialog: empty for a clear workspace. A name
// with a folder opens the dialog in that folder.
std::string save_name(APLTask& task) {
  const std::string name = WorkspaceNameOf(task);
  return name == "CLEAR WS" ? std::string() : name;
}

// The folder of the last file chosen in a file dialog of a session, this run.
std::string& last_dialog_folder() {
  static std::string folder;
  return folder;
}

void remember_dialog_choice(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash != std::string::npos) last_dialog_folder() = path.substr(0, slash + 1);
}

// Library 0 of a task: the first row of its library table (⎕MOUNT), else
// the documents folder (made when missing, as a save there would make it).
// A remote task's folders are another machine's: the documents folder here.
std::string library0_folder(APLTask& task) {
  std::string folder;
  if (task.task_type != 2) {
    const std::string table = task.GetQuadMount();
    const size_t width = size_t(std::max(0, task.GetQuadMountWidth()));
    for (char c : std::string_view(table).substr(0, std::min(width, table.size())))
      append_utf8(folder, convert_to_unicode(uint8_t(c)));
    while (!folder.empty() && (folder.back() == ' ' || folder.back() == '\t')) folder.pop_back();
    while (!folder.empty() && (folder.front() == ' ' || folder.front() == '\t')) folder.erase(0, 1);
  }
  if (folder.empty()) folder = make_documents_folder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

// Where a session's file dialogs start: the folder of the last file chosen
// in one, else the task's library 0 (never the program's own current
// folder, nor an empty list of recent files).
std::string dialog_folder(APLTask& task) {
  const std::string& last = last_dialog_folder();
  std::error_code ec;
  if (!last.empty() && std::filesystem::is_directory(last, ec)) return last;
  return library0_folder(task);
}

}  // namespace

void TAPLSessionWin::MakeSessionItems() {
  auto make = [this](CommandT command, const char* caption) {
    auto* item = new TMenuItem(this, command);
    item->Caption = caption;
    session_items_.emplace_back(item);
    return item;
  };
  SessionItems& s = SessionItem;
  s.fileMenu = make(0, "File");
  s.newTask = make(cmd_NewSession, "New Session");
  s.historyMenu = make(cmd_SessionHistoryMenu, "Session History");
  s.sessionNew = make(cmd_SessionClear, "Clear Session History");
  s.sessionOpen = make(cmd_SessionOpen, "Re-open Session History…");
  s.sessionSave = make(cmd_SessionSave, "Save Session History…");
  s.closeSession = make(cmd_CloseSession, "Close Session");
  s.n1 = make(0, "-");
  s.fileNew = make(cmd_FileNew, "New           )CLEAR");
  s.fileOpen = make(cmd_FileOpen, "Open…       )LOAD…");
  s.fileSave = make(cmd_FileSave, "Save          )SAVE");
  s.fileSaveAs = make(cmd_FileSaveAs, "Save As… )SAVE…");
  s.fileCopy = make(cmd_FileCopy, "Copy…      )COPY…");
  s.n2 = make(0, "-");
  s.fileImport = make(cmd_FileImport, "Import…    )IN…");
  s.fileExport = make(cmd_FileExport, "Export…    )OUT…");
  s.n3 = make(0, "-");
  s.printMenu = make(cmd_PrintMenu, "Print");
  s.printWindow = make(cmd_PrintWindow, is_packaged_ws ? "Print…" : "Window Contents…");
  s.printListing = make(cmd_PrintListing, "Workspace Listing…");
  s.printSetup = make(cmd_TextPageSetup, "Page Setup…");
  s.n4 = make(0, "-");
  s.fileExit = make(cmd_Quit, "Quit ZOLT");
  s.debugMenu = make(0, "Debug");
  s.interrupt = make(cmd_DebugInterrupt, "Interrupt");
  s.resume = make(cmd_DebugResume, "Resume Execution");
  s.siClear = make(cmd_DebugSIClear, "Clear Execution Stack");
  s.n5 = make(0, "-");
  s.stepOver = make(cmd_DebugStepOver, "Step Over");
  s.stepIn = make(cmd_DebugStepIn, "Step In");
  s.runEnd = make(cmd_DebugRunEnd, "Run to End of Function");
  s.n7 = make(0, "-");
  s.breakpoints = make(cmd_DebugBreakpoints, "Breakpoints…");
  s.showDebug = make(cmd_DebugShowDebug, "Show Debug Window…");
  s.watch = make(cmd_DebugWatch, "Watch…");
  s.packagedFileMenu = make(0, "File");
  s.packagedSave = make(cmd_PackagedSave, "Save Window Contents…");
  s.n8 = make(0, "-");
  s.packagedPrintSetup = make(cmd_TextPageSetup, "Page Setup…");
  s.packagedPrint = make(cmd_PrintWindow, "Print…");
  s.n9 = make(0, "-");
  s.packagedExit = make(cmd_Quit, "Quit");
}

// --- System commands as if typed -------------------------------------------------------

bool TAPLSessionWin::FakeSyscmd(const std::string& command, const std::string& path, const std::string&) {
  APLTask* task = Task();
  if (!task || path.empty()) return false;
  // The path in the internal code. A path of more than 255 characters, or
  // with a character the set lacks, cannot be written in the command as
  // it is: refused, rather than naming another file.
  std::string inPath;
  for (char32_t c : decode_utf8(path)) {
    const int code = code_from_unicode(c);
    if (code < 0 || inPath.size() >= kMaxPath) {
      error_box(code < 0 ? "The file's path holds a character that APL cannot show"
                         : "The file's path is longer than 255 characters");
      return false;
    }
    inPath.push_back(char(code));
  }
  task->filesel_name = path;
  std::string line(1, kRightParen);
  line += command;
  line += ' ';
  line += kQuote;
  for (char c : inPath) {
    line += c;
    if (c == kQuote) line += kQuote;
  }
  line += kQuote;
  if (command == "load " || command == "save " || command == "sload " || command == "ssave ") {
    task->filesel_workspace_name = task->filesel_name;
    task->filesel_name.clear();
  }
  remember_dialog_choice(path);
  EchoCommand(line);
  FakeInputLine(line);
  return true;
}

void TAPLSessionWin::EchoCommand(const std::string& line) {
  // Shown at a bare prompt only, as the user would have typed it, so that
  // what the command prints (a time stamp) follows the file it names.
  MRichEdit& p = *Contents;
  const int lastStart = p.LineToChar(p.CharToLineNum(p.TextLength()));
  const std::string_view last = p.MTextEdit::Text().substr(size_t(lastStart));
  if (last.empty() || last.find_first_not_of(' ') != std::string_view::npos) return;
  std::string shown;
  for (char c : line) shown.push_back(char(fontout(uint8_t(c))));
  p.SetSelectionRange(p.TextLength(), p.TextLength());
  p.SetNewColour(InputColour());
  p.InsertText(shown.data(), int(shown.size()), -1);
}

// --- Commands --------------------------------------------------------------------------------

bool TAPLSessionWin::ObeyCommand(CommandT command, void* param) {
  ShowBatch();
  if (command >= cmd_Recent0 && command < cmd_Recent0 + 5) {
    FileRecentItemClick(RecentItems[size_t(command - cmd_Recent0)]);
    return true;
  }
  switch (command) {
    case cmd_NewSession: FileNewTaskItemClick(nullptr); return true;
    case cmd_SessionClear: SessionNewItemClick(nullptr); return true;
    case cmd_SessionOpen: SessionOpenItemClick(nullptr); return true;
    case cmd_SessionSave:
    case cmd_PackagedSave: SessionSaveItemClick(nullptr); return true;
    case cmd_CloseSession: TForm::Close(); return true;
    case cmd_FileNew: FileNewItemClick(nullptr); return true;
    case cmd_FileOpen: FileOpenItemClick(nullptr); return true;
    case cmd_FileSave: FileSaveItemClick(nullptr); return true;
    case cmd_FileSaveAs: FileSaveAsItemClick(nullptr); return true;
    case cmd_FileCopy: FileCopyItemClick(nullptr); return true;
    case cmd_FileImport: FileImportItemClick(nullptr); return true;
    case cmd_FileExport: FileExportItemClick(nullptr); return true;
    case cmd_PrintWindow: PrintWindowItemClick(nullptr); return true;
    case cmd_PrintListing: PrintListingItemClick(nullptr); return true;
    case cmd_TextPageSetup: PrintSetupItemClick(nullptr); return true;
    case cmd_Quit: FileExitItemClick(nullptr); return true;
    case cmd_DebugInterrupt: DebugInterruptItemClick(nullptr); return true;
    case cmd_DebugResume: DebugResumeItemClick(nullptr); return true;
    case cmd_DebugSIClear: DebugSIClearItemClick(nullptr); return true;
    case cmd_DebugStepOver: DebugStep(402); return true;
    case cmd_DebugStepIn: DebugStep(403); return true;
    case cmd_DebugRunEnd: DebugStep(404); return true;
    case cmd_DebugBreakpoints: DebugBreakpointClick(nullptr); return true;
    case cmd_DebugShowDebug: DebugDebugItemClick(nullptr); return true;
    case cmd_DebugWatch: DebugWatchItemClick(nullptr); return true;
    default: return TAPLShellText::ObeyCommand(command, param);
  }
}

void TAPLSessionWin::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                                       std::string* name) {
  if (Preview) {
    enabled = false;
    return;
  }
  const SessionItems& s = SessionItem;
  TMenuItem* item = nullptr;
  if (command >= cmd_Recent0 && command < cmd_Recent0 + 5) item = RecentItems[size_t(command - cmd_Recent0)];
  switch (command) {
    case cmd_Quit: item = is_packaged_ws ? s.packagedExit : s.fileExit; break;
    case cmd_PrintWindow: item = is_packaged_ws ? s.packagedPrint : s.printWindow; break;
    case cmd_TextPageSetup: item = is_packaged_ws ? s.packagedPrintSetup : s.printSetup; break;
    case cmd_RecentMenu: item = RecentSubmenuItem; break;
    case cmd_NewSession: item = s.newTask; break;
    case cmd_SessionHistoryMenu: item = s.historyMenu; break;
    case cmd_SessionClear: item = s.sessionNew; break;
    case cmd_SessionOpen: item = s.sessionOpen; break;
    case cmd_SessionSave: item = s.sessionSave; break;
    case cmd_CloseSession: item = s.closeSession; break;
    case cmd_FileNew: item = s.fileNew; break;
    case cmd_FileOpen: item = s.fileOpen; break;
    case cmd_FileSave: item = s.fileSave; break;
    case cmd_FileSaveAs: item = s.fileSaveAs; break;
    case cmd_FileCopy: item = s.fileCopy; break;
    case cmd_FileImport: item = s.fileImport; break;
    case cmd_FileExport: item = s.fileExport; break;
    case cmd_PrintMenu: item = s.printMenu; break;
    case cmd_PrintListing: item = s.printListing; break;
    case cmd_DebugInterrupt: item = s.interrupt; break;
    case cmd_DebugResume: item = s.resume; break;
    case cmd_DebugSIClear: item = s.siClear; break;
    case cmd_DebugStepOver: item = s.stepOver; break;
    case cmd_DebugStepIn: item = s.stepIn; break;
    case cmd_DebugRunEnd: item = s.runEnd; break;
    case cmd_DebugBreakpoints: item = s.breakpoints; break;
    case cmd_DebugShowDebug: item = s.showDebug; break;
    case cmd_DebugWatch: item = s.watch; break;
    case cmd_PackagedSave: item = s.packagedSave; break;
    default: break;
  }
  if (item) {
    item->GetCommandStatus(enabled, usesMark, mark, name);
    return;
  }
  TAPLShellText::FindCommandStatus(command, enabled, usesMark, mark, name);
}

void TAPLSessionWin::UpdateMenuItems() {
  static bool firstTime = true;
  if (firstTime) {
    firstTime = false;
    UpdateRecentFileMenus();
  }
  FileMenuClick(nullptr);
  EditMenuClick(nullptr);
  DebugMenuClick(nullptr);
  TAPLShellText::UpdateMenuItems();
}

void TAPLSessionWin::UpdateQuitMenuItemStatus() {
  // Quit is always offered: it ends the program or asks first (a program
  // with an onQuitMenu callback decides itself).
  SessionItem.fileExit->Enabled = true;
}

void TAPLSessionWin::FileMenuClick(TObject*) {
  SessionItems& s = SessionItem;
  const bool ready = TaskReady();
  for (TMenuItem* item : {s.fileNew, s.fileOpen, s.fileSave, s.fileSaveAs, s.fileCopy, s.fileImport, s.fileExport})
    item->Enabled = ready;
  const bool printerFree = !Tools().IsPrinterBusy();
  s.printListing->Enabled = ready && printerFree;
  for (size_t i = 0; i < RecentItems.size(); ++i)
    if (RecentItems[i])
      RecentItems[i]->Enabled = ready && !(i == 0 && std::string(RecentItems[i]->Caption.c_str()) == "(empty)");
  UpdateQuitMenuItemStatus();
  APLTask* task = Task();
  s.closeSession->Enabled = task && task->IsAwaitingInput();
  s.printWindow->Enabled = s.packagedPrint->Enabled = printerFree;
}

void TAPLSessionWin::EditMenuClick(TObject*) {
  TextItems& t = TextItem;
  APLTask* task = Task();
  const bool awaiting = task && task->IsAwaitingInput();
  const bool visible = Contents->IsVisible();
  const int selLength = Contents->SelLength;
  t.undo->Enabled = UndoEnabled && awaiting && UndoHead;
  t.cut->Enabled = t.copy->Enabled = t.paste->Enabled = t.clear->Enabled = false;
  t.copyUni->Enabled = selLength != 0 && visible;
  t.pasteUni->Enabled = Contents->PasteUnicodeFromClipboardPossible();
  const bool selectAll = awaiting || is_packaged_ws;
  t.selectAll->Enabled = t.find->Enabled = selectAll;
  t.findSelection->Enabled = selectAll && selLength != 0;
  const bool findText = APLFindDialog && !APLFindDialog->findText.empty();
  t.findNext->Enabled = t.replace->Enabled = selectAll && findText;
  const bool ready = TaskReady();
  t.openEdit->Enabled = t.editRecent->Enabled = t.display->Enabled = t.chart->Enabled = ready;
  std::string name;
  bool isText = false, isOperator = false, canChart = false;
  if (ready && SelectionIsEditableObject(name, true, nullptr, nullptr, &canChart)) {
    const std::string shown = FontCodeUTF8(name);
    t.display->Caption = ("Display &Variable: " + shown).c_str();
    t.chart->Caption = (canChart ? "C&hart Variable: " + shown : std::string("C&hart Variable...")).c_str();
  } else {
    t.display->Caption = "Display &Variable...";
    t.chart->Caption = "C&hart Variable...";
  }
  if (ready && SelectionIsEditableObject(name, false, &isText, &isOperator, &canChart)) {
    const std::string shown = FontCodeUTF8(name);
    const char* what = isText ? "&Edit Text Variable: " : isOperator ? "&Edit Operator: " : "&Edit Function: ";
    t.openEdit->Caption = (what + shown).c_str();
  } else {
    t.openEdit->Caption = "&Edit Function/Operator/Variable...";
  }
}

void TAPLSessionWin::DebugMenuClick(TObject*) {
  SessionItems& s = SessionItem;
  APLTask* task = Task();
  s.stepOver->Enabled = s.stepIn->Enabled = s.runEnd->Enabled = false;
  if (!task || !task->IsAwaitingInput()) {
    s.interrupt->Enabled = task != nullptr;
    s.watch->Enabled = s.resume->Enabled = s.siClear->Enabled = s.breakpoints->Enabled = s.showDebug->Enabled = false;
    return;
  }
  s.interrupt->Enabled = (task->GetWSState() & 0x2000) != 0;
  const bool ready = TaskReady();
  s.watch->Enabled = s.breakpoints->Enabled = ready;
  s.resume->Enabled = s.siClear->Enabled = s.showDebug->Enabled = false;
  if (ready && !task->GetSI(2, false, false).empty())
    s.resume->Enabled = s.siClear->Enabled = s.showDebug->Enabled = s.stepOver->Enabled = s.stepIn->Enabled =
        s.runEnd->Enabled = true;
}

// --- Closing, quitting, a new session -----------------------------------------------------

void TAPLSessionWin::FormCloseQuery(TObject*, bool& canClose) {
  APLTask* task = Task();
  if (!Shell || !task || task->ending) {
    canClose = true;
    return;
  }
  if ((!TaskReady() || is_packaged_ws) && task->system_object && task->system_object->HasUserCallback(39)) {
    task->system_object->CheckUserEvent(39, 0, 0, 0, 0);
    canClose = false;
    return;
  }
  canClose = false;
  // A line still running is work at stake too: the question is asked, and
  // "Exit anyway" stops the line and ends the task.
  if (prefs.safety && work_at_stake(*task) && !is_packaged_ws &&
      ask("Any unsaved changes to the workspace will be lost. Exit anyway?", "ZOLT Warning", kExitQuestion) != idOK)
    return;
  end_task(*task);
}

void TAPLSessionWin::FileExitItemClick(TObject*) {
  APLTask* task = Task();
  // A program that handles the quit menu decides itself while it runs.
  if ((is_packaged_ws || (task && !TaskReady())) && task && task->system_object &&
      task->system_object->HasUserCallback(39)) {
    task->system_object->CheckUserEvent(39, 0, 0, 0, 0);
    return;
  }
  // Otherwise Quit ends every task, asking once first when any of them
  // would lose work (a line still running counts); Cancel is the default.
  if (prefs.safety && !is_packaged_ws) {
    for (APLShellRegistry* s = APLShellRegistry::First(); s; s = s->NextShell) {
      APLTask* t = s->task;
      if (!t || !work_at_stake(*t)) continue;
      if (ask("Any unsaved changes will be lost. Exit anyway?", "ZOLT Warning", kExitQuestion) != idOK) return;
      break;
    }
  }
  for (APLTask* t = APLTask::sFirstTask; t; t = t->next_task) end_task(*t);
}

void TAPLSessionWin::FileNewTaskItemClick(TObject*) {
  CZOLT* app = CZOLT::Get();
  if (!app) return;
  prefs.default_apl = 0;
  std::unique_ptr<APLTask> made;
  try {
    made = std::make_unique<APLTaskLocal>();
  } catch (...) {
    error_box("Cannot create new APL task");
    return;
  }
  APLShellRegistry* shell = nullptr;
  try {
    shell = app->MakeShell(made.get());
    made->shell.reset(shell);
  } catch (...) {
    error_box("Cannot create new APL task - out of memory");
    return;
  }
  TAPLSessionWin* window = nullptr;
  try {
    window = new TAPLSessionWin(MainForm);
  } catch (...) {
    error_box("Cannot create new session window - out of memory");
    return;
  }
  shell->SessionWin = window;
  shell->session = window;
  shell->AddWindowToShell(window);
  for (int message : {103, 104, 102, 105, 101}) shell->BroadcastMsg(kAllWindows, message, 0, nullptr);
  if (prefs.session_win_default_w > 0) {
    // Where the Preferences' sample put new sessions (message 101 gave the
    // window that place and size), on the screen, and moved on from a
    // window already there.
    window->KeepOnScreen();
    window->CascadeFromOpenWindows();
  } else {
    const TRect area = ScreenArea();
    const int left = int(Left) + 16, top = int(Top) + 16;
    window->Left = left <= area.right - 16 ? left : area.left + 16;
    window->Top = top <= area.bottom - 16 ? top : area.top + 16;
  }
  made->AllocateTaskMemory(double(prefs.wssize) * 1024.0);
  // Its thread too: a process with no room for another (a limit on
  // processes) has no new task.
  const bool no_memory = made->GetTaskSize() < 100 * 1024;
  if (no_memory || made->Start() != 0) {
    error_box(no_memory ? "Could not get enough memory for new APL task"
                        : "Cannot create new APL task - no thread for it");
    shell->DeleteWindowFromShell(window);
    shell->SessionWin = nullptr;
    shell->session = nullptr;
    delete window;
    return;
  }
  APLTask* task = app->AdoptTask(std::move(made));
  shell->JoinChain();
  window->Show();
  task->Resume();
}

bool TAPLSessionWin::IsInterruptKey(const EventRecord& e) const {
  const char ch = char(e.message & charCodeMask);
  return (e.modifiers & cmdKey) && (ch == 'c' || ch == 'C') && TaskBusy() && Contents->SelLength == 0;
}

bool TAPLSessionWin::HandleKeyPress(const EventRecord& e) {
  // A sample of the preferences interrupts no task.
  if (!Preview && IsInterruptKey(e)) {
    DebugInterruptItemClick(nullptr);
    return true;
  }
  return TAPLShellText::HandleKeyPress(e);
}

bool TAPLSessionWin::IsInterruptGesture(const EventRecord& e) {
  if (!TaskBusy()) return false;
  if (e.what == menuSelectEvt) {
    const LMenu* menu = GetMenuHandle(int16_t(e.message >> 16));
    return menu && menu->CommandFromIndex(int16_t(e.message & 0xFFFF)) == cmd_DebugInterrupt;
  }
  if (e.what != keyDown && e.what != autoKey) return false;
  if (IsInterruptKey(e)) return true;
  // The Interrupt item's key, whatever the item's state was when the menus
  // were last brought up to date (the task was busy since).
  int16_t id = 0, item = 0;
  const LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
  const LMenu* menu = bar && bar->FindMenuItem(cmd_DebugInterrupt, id, item) ? bar->FetchMenu(id) : nullptr;
  const char32_t key = menu ? menu->GetItemCmd(item) : 0;
  const char32_t typed = e.character ? e.character : char32_t(e.message & charCodeMask);
  return (e.modifiers & cmdKey) && key != 0 && key < 0x80 && typed < 0x80 &&
         std::toupper(int(typed)) == std::toupper(int(key));
}

// --- The File commands -----------------------------------------------------------------------

void TAPLSessionWin::FileNewItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  if (prefs.safety && task->WSNotEmpty() &&
      ask("This will erase all your current workspace contents", "ZOLT Warning", mbOKCancel | mbIconCaution) != idOK)
    return;
  FakeInputLine(std::string(1, kRightParen) + "clear");
  if (Shell) Shell->BroadcastMsg(kAllWindows, 201, 0, nullptr);
}

void TAPLSessionWin::FileOpenItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  if (prefs.safety && task->WSNotEmpty() &&
      ask("This will overwrite all your current workspace contents", "ZOLT Warning", mbOKCancel | mbIconCaution) !=
          idOK)
    return;
  OpenDialog->Title = "Load APL workspace";
  OpenDialog->InitialDir = dialog_folder(*task).c_str();
  OpenDialog->FileName = "";
  OpenDialog->Filter = kWorkspaceFilter;
  OpenDialog->DefaultExt = "aws";
  if (!OpenDialog->Execute()) return;
  const std::string path = OpenDialog->FileName.c_str();
  if (FakeSyscmd("load ", path, ".aws")) AddRecentFile(path);
}

void TAPLSessionWin::FileSaveItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  if (WorkspaceNameOf(*task) == "CLEAR WS") return FileSaveAsItemClick(nullptr);
  FakeInputLine(std::string(1, kRightParen) + "save");
}

void TAPLSessionWin::FileSaveAsItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  SaveDialog->Title = "Save APL workspace";
  SaveDialog->Filter = "APL Workspace|ZOWS;*.aws|Executable (packaged WS)|APPL";
  SaveDialog->Options = 1;
  SaveDialog->FilterIndex = 1;
  SaveDialog->DefaultExt = "aws";
  SaveDialog->InitialDir = dialog_folder(*task).c_str();
  SaveDialog->FileName = save_name(*task).c_str();
  if (!SaveDialog->Execute()) return;
  const std::string path = SaveDialog->FileName.c_str();
  if (SaveDialog->FilterIndex != 2) {
    menu_save = true;
    RenameDesktopPending = 1;
    if (FakeSyscmd("save ", path, ".aws")) {
      AddRecentFile(path);
    } else {
      menu_save = false;
      RenameDesktopPending = 0;
    }
    return;
  }
  // Packaged as an application.
  if (!task->GetSI(2, false, false).empty()) {
    error_box(
        "This workspace cannot be saved as an executable because the )SI stack is not clear.  Use )SICL and try "
        "again");
    return;
  }
  if (task->CheckQuadLXDefined() == 0) {
    error_box("This workspace cannot be saved as an executable because no Latent Expression is defined");
    return;
  }
  int result = 0;
  if (task->task_type == 2) {
    if (prefs.host != "localhost") {
      error_box("This workspace cannot be saved as an executable because it is running on a remote server");
      return;
    }
    result = static_cast<APLTaskRemote*>(task)->MakePackagedWS(path.c_str());
  } else if (auto* local = dynamic_cast<APLTaskLocal*>(task); local && local->GetWSBase()) {
    result = make_packaged_ws(path, *local->GetWSBase());
  }
  if (result == 88)
    error_box("Could not write out the executable: Runtime support file not found");
  else if (result != 0)
    error_box("Could not write out the executable: An I/O error or disk full error occurred");
}

void TAPLSessionWin::FileCopyItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  OpenDialog->Title = "Copy APL workspace";
  OpenDialog->InitialDir = dialog_folder(*task).c_str();
  OpenDialog->FileName = "";
  OpenDialog->Filter = kWorkspaceFilter;
  OpenDialog->DefaultExt = "aws";
  if (OpenDialog->Execute()) FakeSyscmd("copy ", OpenDialog->FileName.c_str(), ".aws");
}

void TAPLSessionWin::FileImportItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  OpenDialog->Title = "Import APL workspace";
  OpenDialog->InitialDir = dialog_folder(*task).c_str();
  OpenDialog->FileName = "";
  OpenDialog->Filter = "APL Transfer Files|ZOTF;*.atf|All Documents|****";
  OpenDialog->DefaultExt = "atf";
  if (OpenDialog->Execute()) FakeSyscmd("in ", OpenDialog->FileName.c_str(), ".atf");
}

void TAPLSessionWin::FileExportItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  SaveDialog->Title = "Export APL workspace";
  SaveDialog->Filter = "";
  SaveDialog->DefaultExt = "atf";
  SaveDialog->InitialDir = dialog_folder(*task).c_str();
  SaveDialog->FileName = save_name(*task).c_str();
  // The transfer file is the workspace's name with ".atf" (as )OUT names
  // it), never the workspace's own file.
  SaveDialog->AddDefaultExt = true;
  const bool chosen = SaveDialog->Execute();
  SaveDialog->AddDefaultExt = false;
  if (chosen) FakeSyscmd("out ", SaveDialog->FileName.c_str(), ".atf");
}

void TAPLSessionWin::PrintListingItemClick(TObject*) {
  if (Screen) Screen->Cursor = 10;
  Tools().PrintWorkspace(*this);
  if (Screen) Screen->Cursor = 0;
}

// --- The Debug commands ------------------------------------------------------------------------

void TAPLSessionWin::DebugInterruptItemClick(TObject*) {
  APLTask* task = Task();
  if (!task) return;
  task->SetAttnPending(true);
  // A read the task waits in (⍞) ends at once, as interrupted: what is
  // typed afterwards is the next read's.
  if (task->IsAwaitingInput()) task->ExecuteInputLine(nullptr, 0);
}

void TAPLSessionWin::DebugResumeItemClick(TObject*) {
  // →⎕CL: the internal codes of the arrow and the quad, then C and L.
  FakeInputLine(std::string{char(93), char(76), 'c', 'l'});
}

void TAPLSessionWin::DebugSIClearItemClick(TObject*) { FakeInputLine(std::string(1, kRightParen) + "sicl"); }

void TAPLSessionWin::DebugStep(int message) {
  if (!Shell) return;
  if (!Shell->DebugWin) {
    Tools().BringUpDebug(*Shell, 1, "");
    Shell->BroadcastMsg(kDebugWindow, 203, 0, nullptr);
  }
  Shell->BroadcastMsg(kDebugWindow, message, 0, nullptr);
}

void TAPLSessionWin::DebugBreakpointClick(TObject*) { Tools().BreakpointsDialog(*this); }

void TAPLSessionWin::DebugDebugItemClick(TObject*) {
  if (!Shell) return;
  Tools().BringUpDebug(*Shell, 2, "");
  Shell->BroadcastMsg(kDebugWindow, 203, 0, nullptr);
}

void TAPLSessionWin::DebugWatchItemClick(TObject*) {
  if (Shell) Tools().OpenWatch(*this, *Shell, "");
}

}  // namespace zolt
