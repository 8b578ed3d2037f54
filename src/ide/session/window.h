// TAPLSessionWin: the session window of one APL task (window kind 1), the
// task's session window as the task sees it (task/session_window.h). Its
// text pane holds the whole session in the APL font code: output in the
// output colour (errors in the error colour), typed lines in the input
// colour, messages of the environment in the system colour. Return enters
// the caret line (an edited older line is put back and its new text entered
// at the end) or the selection; entered lines are kept for recall; keys
// typed while the task is busy are kept and replayed when it next awaits
// input; the session is trimmed by its oldest third when it grows too long.
//
// Its menus (menus.cpp) enter system commands as if typed; the recent
// workspaces (recent_workspaces.cpp) and the session history files
// (history.cpp) complete it.
//
// Given a script (zolt's input file), it types the script's lines into the
// session one after another as the task asks for input, as zolt-term reads
// them, and ends the session at the script's end.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "forms/ansi_string.h"
#include "ide/shell/text.h"
#include "platform/periodical.h"
#include "task/session_window.h"

namespace zolt {

class TMenuItem;

// The session window's commands.
enum SessionCommand : CommandT {
  cmd_SessionClear = 13800,
  cmd_SessionOpen = 13801,
  cmd_SessionSave = 13802,
  cmd_PrintListing = 13901,
  cmd_FileNew = 14000,
  cmd_FileOpen = 14001,
  cmd_FileSave = 14002,
  cmd_FileSaveAs = 14003,
  cmd_FileCopy = 14004,
  cmd_FileImport = 14005,
  cmd_FileExport = 14006,
  cmd_SessionHistoryMenu = 14007,
  cmd_PrintMenu = 14008,
  cmd_RecentMenu = 14010,
  cmd_PackagedSave = 14011,
  cmd_NewSession = 14020,
  cmd_CloseSession = 14021,
  cmd_DebugInterrupt = 14100,
  cmd_DebugResume = 14101,
  cmd_DebugSIClear = 14102,
  cmd_DebugBreakpoints = 14103,
  cmd_DebugShowDebug = 14104,
  cmd_DebugWatch = 14105,
  cmd_DebugStepOver = 14106,
  cmd_DebugStepIn = 14107,
  cmd_DebugRunEnd = 14108,
  cmd_Recent0 = 14501,  // 14501 to 14505
};

// The Open Recent submenu.
inline constexpr int16_t kRecentMenuID = 145;

class TAPLSessionWin : public TAPLShellText, public SessionWindow, public MSessionLineRecall, public LPeriodical {
 public:
  static constexpr int16_t kLayoutID = 1003;
  // The longest line the window enters (the rest of a 512-byte buffer).
  static constexpr int kMaxLine = 511;
  // Keys typed while the task is busy: at most this many wait (one more
  // beeps and is lost).
  static constexpr int kTypeaheadSize = 100;
  // Text pasted while the task is busy waits whole, up to this many
  // characters waiting in all: a paste of more keeps the whole lines that
  // fit, and the status line names the lines not kept.
  static constexpr int kPasteAheadSize = 1 << 20;
  static constexpr int kRecallSize = 100;
  // The most characters handed to the text pane at once.
  static constexpr size_t kMaxPiece = 1527;

  explicit TAPLSessionWin(TComponent* owner);
  ~TAPLSessionWin() override;

  // --- The task's session window (task/session_window.h) ------------------------
  // Output in the internal code.
  void AppendSession(std::span<const uint8_t> text) override;
  void AcceptMsg(int message) override { AcceptMsg(message, 0, nullptr); }
  void SetErrorColour(bool error) override;
  // The colour of the output that follows: OutputMode 1 output, 2 error, 3
  // a message of the system (CLEAR WS).
  void SetOutputKind(OutputKind kind) override;
  // The ⎕CC colours: the colour of the output that follows.
  void SetOutputColour(uint32_t colour) override;
  int GetOneKeystroke() override;
  // With a script: its next line is typed as the task asks for it.
  void InputRequested() override;
  void Beep() override;
  void Close() override;
  SessionText& Pane() override;
  void CursorReport(int32_t report[4]) override;
  void KeepLength() override { CheckSessionLength(); }

  // --- Input and output -----------------------------------------------------------
  // The pane's key press (font code); consumed when set to 0.
  void ContentsKeyPress(TObject* sender, char& key);
  // A key with the modifiers held; true when it was consumed.
  bool EnterKey(uint8_t key, uint16_t modifiers);
  void ContentsSelectionChange(TObject* sender);
  void RestoreLine();
  void RecallLastLine(bool backwards) override;
  // Text pasted into the pane goes in as typed text does: at the prompt
  // (or into an older line) in the input colour; while the task is busy it
  // is typed ahead, each of its lines run at a prompt in turn (beyond
  // kPasteAheadSize waiting, the lines that do not fit are not kept, and
  // the status line says which).
  bool InsertsPaste(std::string_view text) override;
  // All typed-ahead keys in the internal code: 0, or 4 when they and a
  // terminator do not fit the buffer (nothing taken then).
  int ReadAndClearTypeahead(char* buffer, int size, int* count);
  // Output in the font code (main thread).
  void AppendSession(const char* text, size_t length);
  void AppendSystemMessage(const char* text);
  // Messages of the system (internal code, CR line ends) above the prompt
  // line, in the system-message colour; the prompt line, what is typed on
  // it and the caret stay as they are.
  void SayAbovePrompt(std::span<const uint8_t> lines) override;
  void CheckSessionLength();
  // Enters a line (internal code) as if the user had typed it.
  void FakeInputLine(const std::string& line);
  void AcceptMsg(int message, int arg, void* data) override;
  // The ⎕PW rule: the task's print width from the preference or the pane.
  void SetPrintWidth();
  // The print width the pane's width gives (40 to 390).
  int PaneWidthInCharacters();
  // The title for the task's workspace name (message 201).
  void UpdateTitle();
  // The first task's session window keeps its place in the desktop file
  // under a section of its own, whatever the workspace: it closes there and
  // opens there again (message 101, with "Save window positions").
  static constexpr const char* kDesktopSection = ":Session";
  bool FirstSession() const;
  void FormClose(TObject* sender, int& action);

  // --- Menus and system commands (menus.cpp) -------------------------------
  bool ObeyCommand(CommandT command, void* param) override;
  void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, uint16_t& mark,
                         std::string* name) override;
  void UpdateMenuItems() override;
  virtual void UpdateQuitMenuItemStatus();
  virtual void UpdateAboutMenuItemStatus() {}
  virtual void UpdatePreferencesMenuItemStatus() {}
  // Enters a system command with a quoted path: the command prefix (e.g.
  // "load ", after the right parenthesis) and the path (font code). False
  // (nothing entered) for an empty path or one of more than 255 characters.
  bool FakeSyscmd(const std::string& command, const std::string& path, const std::string& extension);
  // Shows a line (internal code) after a bare prompt as if typed there.
  void EchoCommand(const std::string& line);
  void FileMenuClick(TObject*);
  void EditMenuClick(TObject*) override;
  void DebugMenuClick(TObject*);
  void FormCloseQuery(TObject* sender, bool& canClose);
  void FileExitItemClick(TObject*);
  void FileNewTaskItemClick(TObject*);
  void FileNewItemClick(TObject*);
  void FileOpenItemClick(TObject*);
  void FileSaveItemClick(TObject*);
  void FileSaveAsItemClick(TObject*);
  void FileCopyItemClick(TObject*);
  void FileImportItemClick(TObject*);
  void FileExportItemClick(TObject*);
  void PrintListingItemClick(TObject*);
  void DebugInterruptItemClick(TObject*);
  void DebugResumeItemClick(TObject*);
  void DebugSIClearItemClick(TObject*);
  void DebugStep(int message);
  void DebugBreakpointClick(TObject*);
  void DebugDebugItemClick(TObject*);
  void DebugWatchItemClick(TObject*);
  // Ctrl-C (Command-C) with nothing selected interrupts a busy task.
  bool HandleKeyPress(const EventRecord& e) override;
  // Whether the event, one of the desktop's waiting while long work holds
  // the event loop, is the user's interrupt of this session's busy task:
  // Ctrl-C with nothing selected, the key of Debug › Interrupt, or that
  // item chosen; the caller interrupts (DebugInterruptItemClick).
  bool IsInterruptGesture(const EventRecord& e);

  // --- Recent workspaces (recent_workspaces.cpp) -----------------------------------
  void AddRecentFile(const std::string& path);
  void UpdateRecentFileMenus();
  void FileRecentItemClick(TObject* item);
  void Activate() override;
  void RenameDesktopSettings(const std::string& oldName, const std::string& newName);
  // The full path a recent item holds (its Tag in the original), or empty.
  static const std::string& RecentPath(int index);

  // --- Session history files (history.cpp) ----------------------------------
  void SessionNewItemClick(TObject*);
  void SessionOpenItemClick(TObject*);
  void SessionSaveItemClick(TObject*);
  // The time stamp in the task's time format.
  AnsiString TimeString();
  // The same for a given local time and format (three digits).
  static std::string TimeString(const std::string& format, int year, int month, int day, int hour, int minute,
                                int second);

  // --- The script ---------------------------------------------------------------------
  // Types the next script line when the task waits for it; takes the test
  // snapshot.
  void SpendTime(const EventRecord& e) override;
  // The script's next line (UTF-8, without its line end); false at its end.
  using ScriptSource = std::function<bool(std::string& line)>;
  static ScriptSource sScript;
  // Whether the script's end ends the session: without a display it does
  // (nobody could go on); on the desktop the session stays, for the user.
  static bool sScriptEndsSession;

  // The session's own items, in the order they are made.
  struct SessionItems {
    TMenuItem *fileMenu, *newTask, *historyMenu, *sessionNew, *sessionOpen, *sessionSave, *closeSession, *n1,
        *fileNew, *fileOpen, *fileSave, *fileSaveAs, *fileCopy, *n2, *fileImport, *fileExport, *n3, *printMenu,
        *printWindow, *printListing, *printSetup, *n4, *fileExit, *debugMenu, *interrupt, *resume, *siClear, *n5,
        *stepOver, *stepIn, *runEnd, *n7, *breakpoints, *showDebug, *watch, *packagedFileMenu, *packagedSave, *n8,
        *packagedPrintSetup, *packagedPrint, *n9, *packagedExit;
  };
  SessionItems SessionItem{};

  // The fields of the data model.
  // Keys typed and text pasted while the task is busy (font code), from
  // TypeaheadRead to TypeaheadCount; TypedAhead of them typed.
  std::vector<uint8_t> TypeaheadBuffer;
  int32_t TypeaheadRead = 0;
  int32_t TypeaheadCount = 0;
  int32_t TypedAhead = 0;
  // 0 the task awaits input, 1 output, 2 error, 3 a message of the system.
  int32_t OutputMode = 1;
  int32_t RenameDesktopPending = 0;
  std::string WorkspaceName = "CLEAR WS";
  int32_t SavedLineNumber = 0;
  std::string SavedLineText;
  uint32_t SavedLineColour = 0;
  int32_t RestoringLine = 0;
  std::array<std::string, kRecallSize> RecallLines{};
  int32_t RecallNext = 0;
  int32_t RecallPos = -1;
  uint32_t OutputColour = 0;
  int32_t OverwriteMode = 0;
  TMenuItem* RecentSubmenuItem = nullptr;
  std::array<TMenuItem*, 5> RecentItems{};

 private:
  class PaneText;
  void MakeSessionItems();
  void ReplayTypeahead();
  // Keys put at the end of the typeahead (the keys already handed out
  // dropped from its front); emptied once all are handed out.
  void AddTypeahead(std::string_view keys);
  void EmptyTypeahead();
  void TypeScriptLine();
  // Enters the caret line or the selection (Return).
  bool EnterLine();
  // A line longer than kMaxLine is not run: the status line names it as
  // too long, and it stays for editing.
  void RefuseLongLine();
  // Clears the remembered caret line and the undo records (the session's
  // text changed under them).
  void ForgetSavedLine();
  // Escape: the input line becomes a bare prompt again (a recalled or typed
  // line is cleared); an older line is put back as it was.
  void ClearLine();
  // Output and the lines the window enters itself are shown in batches:
  // while a batch lasts the pane draws nothing; ShowBatch scrolls the view
  // to the caret once and has the pane drawn whole at the next update. A
  // batch is shown once the task waits for the user, before the user's
  // keys and commands, and every kBatchTime (of the real clock, which the
  // off-screen host's clock is not) while output keeps coming.
  void BeginBatch();
  void ShowBatch();
  static constexpr std::chrono::milliseconds kBatchTime{30};
  bool batching_ = false;
  std::chrono::steady_clock::time_point batch_start_;
  uint32_t InputColour() const;
  bool TaskBusy() const;
  // Ctrl-C with nothing selected while the task is busy.
  bool IsInterruptKey(const EventRecord& e) const;
  // The task waits for the line the user types (keys edit the session).
  bool InputOpen() const;
  std::unique_ptr<PaneText> pane_text_;
  // The window's own menu items (SessionItem points into them).
  std::vector<std::unique_ptr<TMenuItem>> session_items_;
  bool awaiting_script_ = false;
  // Between message 203 and the entry of a line: keys edit the session.
  bool input_open_ = false;
};

}  // namespace zolt
