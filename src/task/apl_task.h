// The APL task: one interpreter with its workspace on a cooperative thread of
// its own beside the main thread, and the interface through which the
// interpreter's entry points (task_entry.h), the windows and, later, the link
// reach it. A task that needs windows stores one pending call and suspends;
// the main thread's idle routine (SpendTime) runs the call and resumes it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interp/kernel/task_state.h"
#include "task/client_vars.h"
#include "task/co_thread.h"
#include "task/session_window.h"
#include "task/system_object.h"
#include "task/task_printing.h"

namespace zolt {

class APLTask : public LThread {
 public:
  using Call = void (APLTask::*)();
  static constexpr const char* kBaseCall = "Unexpected call to base class";

  APLTask();
  ~APLTask() override;

  // --- The task list ------------------------------------------------------
  static APLTask* sFirstTask;
  static int CountList();

  // --- The virtual task interface ------------------------------------------
  virtual void Execute() {}
  // Leaves the application through its exit (ExitApp): the application's
  // loop ends at its next pass; on the task's own thread the task ends at
  // once (does not return).
  virtual void ExitAPL();
  virtual void AllocateTaskMemory(double) { throw kBaseCall; }
  virtual long ReAllocateTaskMemory(long) { throw kBaseCall; }
  virtual double GetTaskSize() { throw kBaseCall; }
  // Hands the task the line it waits for (internal code); a null line ends
  // the read as interrupted (Ctrl-C at the prompt).
  virtual int ExecuteInputLine(const uint8_t*, size_t) { throw kBaseCall; }
  virtual int GetWSState() { throw kBaseCall; }
  virtual int GetQuadPW() { throw kBaseCall; }
  virtual void SetQuadPW(int) { throw kBaseCall; }
  virtual void SetAttnPending(bool pending);
  virtual void StartAPL(const std::string&) { throw kBaseCall; }
  virtual int CGet() { throw kBaseCall; }
  virtual Text GetCurLine() { throw kBaseCall; }
  virtual int CSend(int) { throw kBaseCall; }
  // A run of output characters, as CSend on each in turn.
  virtual void CSendRun(const uint8_t* text, size_t n) {
    for (size_t i = 0; i < n; ++i) CSend(text[i]);
  }
  virtual void ASCIILineSend(const uint8_t*) { throw kBaseCall; }
  virtual void LineSend(const uint8_t*) { throw kBaseCall; }
  virtual int Linein(const uint8_t*&, int&) { throw kBaseCall; }
  virtual void FlushBuffer() {}
  // The output waiting as the interpreter asks for a line: flushed here, or
  // (a local task with a session window) handed over with the input
  // request's own hand-off. A local task's printing ends here too (its hard
  // copy, any job it holds), the lines it leaves said above the prompt.
  virtual void FlushBeforeInput() { FlushBuffer(); }
  // The output stored so far, shown while the line runs on (the polls):
  // blanks still held back wait for the rest of their line.
  virtual void FlushStored() { FlushBuffer(); }
  virtual void QuadCC() { throw kBaseCall; }
  virtual void CursorAdd() { throw kBaseCall; }
  virtual int32_t* GetCursorAddress() { throw kBaseCall; }
  // The workspace's name changed: the windows hear of it (201) at the next
  // input request.
  virtual void NewWSID() { workspace_notice = 1; }
  // The full path of a workspace name as the task's own commands would
  // find it (library 0 unless the name is a path); empty when none.
  virtual std::string WorkspacePath(const std::string& name) { return name; }
  // The name found as )LOAD finds it, in the library table of the current
  // workspace (the preferences' when there is none); empty when none.
  static std::string FindWorkspacePath(const std::string& name);
  // UTF-8 in the internal code, a character the set lacks as a blank.
  static Text InternalText(std::string_view utf8);
  [[noreturn]] virtual void EndAPLTask() { throw kBaseCall; }
  virtual int CountTasks() { throw kBaseCall; }
  virtual void CheckFrontEndAttention() { throw kBaseCall; }
  // Forwarded to the environment: the error colour of the session, hard
  // copy, the full-screen editor and a stop report. A local task without an
  // environment answers them itself.
  virtual void SetErrorColour(bool) {}

  // --- Workspace queries of the environment's tools ------------------------
  // Symbols are handles: a symbol-table entry's offset from the workspace
  // base, 0 for none; a handle that is no slot of the table is not found.
  // Names and texts cross as the kernel's name queries give them.
  virtual int WSNotEmpty() { throw kBaseCall; }
  virtual std::string GetWSName() { throw kBaseCall; }
  virtual int GetQuadIO() { throw kBaseCall; }
  virtual std::string GetTimeFormat() { throw kBaseCall; }
  virtual int CountNames(int, int*) { throw kBaseCall; }
  virtual int ListNames(int, char*, int, int, int) { throw kBaseCall; }
  // The text of a definition or value, its length and time stamp (time of
  // day in milliseconds and the date word); -1 when it is not given out.
  virtual int GetObject(const char*, std::string*, uint32_t*, uint32_t*) { throw kBaseCall; }
  virtual int PutObject(const char*, int, int*, const char*) { throw kBaseCall; }
  virtual int CountSymbols() { throw kBaseCall; }
  virtual void OpenSymbolTable() { throw kBaseCall; }
  virtual void CloseSymbolTable() { throw kBaseCall; }
  virtual uint32_t GetNextSymbol() { throw kBaseCall; }
  virtual uint32_t FindSymbol(const char*) { throw kBaseCall; }
  virtual std::string GetSymbolName(uint32_t) { throw kBaseCall; }
  virtual int GetSymbolType(uint32_t) { throw kBaseCall; }
  virtual int GetFunctionFlags(uint32_t) { throw kBaseCall; }
  virtual int CanChartSymbol(uint32_t) { throw kBaseCall; }
  virtual int CheckQuadLXDefined() { throw kBaseCall; }
  // A stop, an editor request and a quick chart, each held in the task's
  // request fields and answered in result_code by a main-thread half.
  virtual void FunctionStopped() { throw kBaseCall; }
  virtual void StartFSE() { throw kBaseCall; }
  virtual void QuickChart() { throw kBaseCall; }
  // The pending window-interface read and set, and the opening of a window
  // that waits to be opened; the result in result_code.
  virtual void QwiGetProperty();
  virtual void QwiSetProperty();
  virtual void OpenPendingWindow();
  virtual int GetStopLines(const char*, int32_t*, int) { throw kBaseCall; }
  virtual int SetStop(const char*, int, bool) { throw kBaseCall; }
  virtual void SetStepMode(int mode) { step_mode = mode; }
  virtual int IsSIDamaged() { throw kBaseCall; }
  virtual std::string GetSI(int, bool, bool) { throw kBaseCall; }
  virtual int GetQuadMountWidth() { throw kBaseCall; }
  virtual std::string GetQuadMount() { throw kBaseCall; }
  virtual void SetQuadMount(const char*) { throw kBaseCall; }
  virtual int GetExternalFunctionDescriptor(uint32_t, char*, int) { throw kBaseCall; }
  // The boxed display of a value as a character value image; empty with
  // the error number when there is none.
  virtual std::vector<uint8_t> GetSymbolDisplay(uint32_t, int*) { throw kBaseCall; }
  // A copy of a variable's value image; empty for anything else.
  virtual std::vector<uint8_t> GetSymbolWSEntry(uint32_t) { throw kBaseCall; }
  virtual int GetSymbolTypeRank(uint32_t) { throw kBaseCall; }
  // The function keys 1 to 45 of ⎕PFKEY (texts in the internal code, at
  // most 499 characters; an empty text clears the key): 0, or 12 for a key
  // outside 1 to 45. Keys 1 to 15 are also the application's function keys
  // and 16 to 30 their shifted texts; 31 to 45 are only kept. A server task
  // keeps its keys at its client.
  virtual int SetPFKey(int32_t key, const Text& text);
  virtual int GetPFKey(int32_t key, Text& text);

  // --- Non-virtual members --------------------------------------------------
  // The thread body: StartAPL with the initial workspace.
  void Run() override;
  // Waits for the input line (returns at once when it came early).
  void SuspendAPL();
  // Resumes the task when it is suspended and no main-thread call of its own
  // is pending or running; false otherwise.
  bool ResumeAPL();
  // Runs the call on the main thread; returns when it has run. A task whose
  // halves run in place (halves_in_place) runs it at once on its own thread.
  // A call that ran out of memory throws std::bad_alloc here, on the task's
  // thread, where the interpreter turns it into WS FULL.
  void Synchronize(Call call);
  // Runs the work on the main thread as Synchronize runs a call (at once
  // where halves run in place or on the main thread itself); false when the
  // work threw (the exception stops there).
  bool RunOnMainThread(std::function<void()> work);
  // Whether the user has interrupted the task (while interrupts are on) or
  // the task is told to end: read without acting on it, from any thread.
  // On the event loop's thread the desktop's waiting events are looked at
  // first (LookAtTheDesktop), so that the interrupt reaches long work
  // done there for a task.
  bool StopAsked() const;
  int IsAwaitingInput() const { return awaiting_input; }

  // The main-thread halves.
  void GUIFlushBuffer();
  void GUIQuadCC();
  void GUICursorAdd();
  void LineInPrologue();
  void LineInEpilogue();
  // A local task's input request on the main thread: the prologue; then
  // the session window may enter a line it has ready (InputRequested); a
  // line given meanwhile (by the window, typed-ahead keys or the prologue's
  // own command) is taken up at once (the epilogue), so that the task goes
  // on with it without handing over again.
  void LineInRequest();
  void DoPreTaskGUIStuff();
  void CloseDownTaskGUI();
  void GUIFunctionStopped();
  void GUIStartFSE();
  void GUIQuickChart();
  // Without the environment (zolt) an editor or chart request answers
  // NONCE ERROR, and the session says why in a line of the text.
  void GUINoEnvironment(const char* line);
  void GUIQwiGetProperty();
  void GUIQwiSetProperty();
  void GUIOpenPendingWindow();
  // The pending window opened as the session waits for a line (a prompt,
  // a stop): the session keeps the keyboard.
  void GUIOpenPendingWindowBesideSession();
  void GUIRunMainWork();

  // Shows "Out of memory - " and the text (caption "ZOLT Error", flags 65):
  // severity 1 then ends the process (status -1), 4 throws the text, any
  // other answers the message box's result.
  int OutOfMemory(const char* text, int severity);
  // Types a system command into the session as if entered: the command
  // (e.g. "sload "), the workspace name and its extension. The real path is
  // put aside as the workspace file-selector name, and the command names it
  // by that path, so that the command reads exactly the file that was checked.
  // A name whose file is missing with the extension but present without it
  // (a workspace saved here has none) is taken as it is.
  void FakeSyscmd(const std::string& command, const std::string& name, const std::string& extension);

  // The main thread's idle routine: runs the pending calls of the tasks and
  // gives the busy ones their turns, for at most 3 ticks. True when some
  // task is busy (the event loop should not sleep).
  static bool SpendTime();
  // A program without an event loop of its own (the terminal session) runs
  // its windows' events and timers through this between the task's turns,
  // on its main thread, while the task waits (⎕WE, ⎕DL, the network): the
  // window interface installs it with the off-screen host it makes for such
  // a program; empty otherwise. Answers whether anything is there to serve
  // (windows, timers, web views), so that the caller comes back soon.
  static std::function<bool()> ServeWindows;
  // The clock of the scheduler and of the attention poll, in ticks of 1/60
  // second; a test may replace it.
  static std::function<uint32_t()> TickCount;

  // --- Fields ----------------------------------------------------------------
  int32_t task_type = 0;
  std::unique_ptr<APLShell> shell;
  // The root of the task's window-interface objects; null when it has none.
  SystemObject* system_object = nullptr;
  // The window interface's maker of a task's system object (the program
  // installs it); each task made afterwards gets one, owned by the task.
  static std::function<std::unique_ptr<SystemObject>(APLTask&)> MakeSystemObject;
  std::unique_ptr<SystemObject> owned_system_object;
  // The pending window-interface request: the property, method or event
  // name (7-bit text; none for a fetch of the kept result), the object's
  // top-level name and the path below it (internal code), the value or the
  // result space, and what its serving found: the property and event
  // numbers, the size a result needed and whether it was too big.
  struct QwiRequest {
    bool has_property = false;
    std::string property;
    Text top, path;
    const uint8_t* value = nullptr;
    uint8_t* result = nullptr;
    int32_t size = 0;
    int32_t property_number = -1;
    int32_t event_number = 999;
    int32_t needed_size = 0;
    bool too_big = false;
    // What was wrong with the request when it failed (UTF-8), for the line
    // before its error; empty when it did not fail or nothing was said.
    std::string error_line;
  } qwi;
  // The channels' state of the task and the last key dispatched to it.
  ClientTaskVars client_vars;
  TaskKeyRecord key_record;
  int32_t step_mode = 0;
  // The stop report (task_stops.cpp): the stopped function's symbol handle
  // (0 for executed text), its line, the kind (0 breakpoint, 1 step, 2
  // error), the error message (internal code) and its value image (for the
  // starter's onError), the stop text (font code, at most kStopText - 1
  // bytes), the debugger to open at the next input request, and the
  // execution-stack top at the last stop.
  static constexpr size_t kStopText = 300;
  uint32_t stopped_symbol = 0;
  int32_t stop_line = 0;
  int32_t stop_kind = 0;
  bool has_stop_message = false;
  Text stop_message;
  std::vector<uint8_t> stop_message_image;
  std::string stop_text;
  int32_t open_debugger = 0;
  uint32_t step_depth = 0;
  std::string filesel_name;
  std::string filesel_workspace_name;
  uint8_t attention_enabled = 1;
  // Interrupts requested and not yet taken: a count, so that a second
  // request while the first is pending is not lost (a second interrupt
  // stops what the first only marks).
  std::atomic<int> interrupt_pending{0};
  // The attention poll's clock reads: polls to pass before the next read,
  // the present stride, and the tick last read.
  uint32_t poll_skip = 0, poll_stride = 1, poll_seen = 0;
  uint8_t session_output_off = 0;
  uint8_t ending = 0;
  std::atomic<uint8_t> end_requested{0};
  // The hard copy (⎕HC): 0 none, 1 output is copied to the open job, -1
  // a job is open and nothing is copied; the copier of the output (internal
  // code) while one is open. session_output_off keeps output from the
  // session window meanwhile (⎕HC 1000).
  int32_t printer_echo = 0;
  std::function<void(const uint8_t*, int)> write_printer;
  // The program's printing (null: none; ⎕HC answers as without a printer).
  static TaskPrinting* Printing;
  // ⎕HC's request (output flushed): the program's printing answers; a
  // server task asks its client.
  virtual int32_t QuadHC(int32_t code);
  // Ends the task's hard copy and any job it holds (Printing's).
  void AbortTaskPrinting() {
    if (Printing) Printing->AbortTaskPrinting(*this);
  }
  // Lines for the task's session that work done for it left to say (where
  // a printout went, why it did not go), UTF-8: the interpreter says them
  // after the request that ended the job, or the task before its next
  // input request. A few are kept; more take the place of the oldest.
  static constexpr size_t kLinesKept = 8;
  std::vector<std::string> lines_to_say;
  void SayLine(std::string line);
  // Those lines, taken: each in the internal code, ended by a line end.
  Text TakeLinesToSay();
  // A line for the session from work done on the main thread for the user
  // (a printout a menu made): while the task waits at its prompt the
  // session says it now, above the prompt, with any line still waiting;
  // while it runs a line, as SayLine.
  void SayLineNow(std::string line);
  // The texts of the function keys 1 to 45.
  static constexpr int kFunctionKeys = 45;
  Text pf_keys[kFunctionKeys];
  // The application's function keys (the environment installs it): the key
  // (0 to 14), whether the text is the shifted one, the text in the font
  // code.
  static std::function<void(int index, bool shifted, const std::string& text)> SetFunctionKeyText;
  int32_t request_integer = 0;
  // The editor's request: the name (font code, at most 30 characters) and
  // whether the task waits for the editor (modal).
  std::string request_text;
  int32_t editor_modal = 0;
  // A quick chart's request: a copy of the array and of its keywords (empty
  // for none); its title is the request text (font code, at most 127
  // characters; empty for none).
  std::vector<uint8_t> request_value;
  std::vector<uint8_t> chart_options;
  int32_t cursor_column = 0;
  int32_t cursor_row = 0;
  int32_t result_code = 0;
  int32_t early_line = 0;
  int32_t cursor_report[4] = {};
  // Captured system-command output: null buffer when no capture is active.
  std::unique_ptr<uint8_t[]> captured;
  int32_t captured_length = 0;
  int32_t captured_capacity = 0;
  Call pending_call = nullptr;
  // The work of RunOnMainThread while it waits for the main thread, and
  // whether it threw.
  std::function<void()> main_work;
  bool main_work_failed = false;
  // The task has no window and the main thread owns nothing it uses (a
  // terminal session): its main-thread halves run in place, on its own
  // thread, which holds the baton meanwhile as the main thread would, so that
  // a line costs no hand-off between threads. Tasks with windows hand their
  // halves to the main thread.
  bool halves_in_place = false;
  APLTask* next_task = nullptr;
  std::string initial_workspace;
  // Runs first on the task's own thread, as it starts (Run).
  std::function<void()> on_thread_start;
  std::vector<uint8_t> input_line;
  int32_t awaiting_input = 0;
  int32_t workspace_notice = 1;
  // The task's end as the interpreter reported it.
  int exit_status = 0;
  // Runs on the task thread when the last task has ended (the preference
  // files are written there).
  static std::function<void()> WriteOutPrefsBeforeQuit;
  // The application's message box (text, caption, flags; the answer is the
  // button pressed) and its exit; the program that hosts the tasks installs
  // them. Without an exit the task that asked is ended (status 1).
  static std::function<int(const std::string&, const std::string&, int)> MessageBox;
  static std::function<void(APLTask&)> ExitApp;
  // The environment's halves of an editor request and a quick chart (each
  // leaves result_code); unset, their windows cannot be made (68). A stop
  // goes to the shell's debugger and stopped dialog (APLShell).
  static std::function<void(APLTask&)> GUIEditHook, GUIChartHook;

  // The window-interface object that started this task, as the task sees it:
  // it raises the task's events in the owning task and sets their argument.
  struct StarterObject {
    virtual ~StarterObject() = default;
    // Raises the event (42 onReady, 44 onExecute) with this task; the
    // result has the value 2 set when the event was queued.
    virtual int CheckUserEvent(int event, APLTask& task) = 0;
    // The argument of the event just queued (a value image).
    virtual void SetQWARG(std::vector<uint8_t> image) = 0;
    // The task that owns the object (the started task's parent).
    virtual APLTask* OwningTask() const = 0;
  };
  StarterObject* starter = nullptr;
  // Runs on the task's thread when a task whose interpreter is elsewhere
  // (a remote task) is asked for its next line, before it waits for it.
  std::function<void()> before_line;

 protected:
  void Unlink();
  bool in_call_ = false;  // a main-thread half of this task is running
  // The main thread took the line up itself (LineInEpilogue ran as the line
  // was handed over): the task does not hand it over again.
  bool epilogue_done_ = false;
  // The main-thread half ran out of memory: the task meets it on its own
  // thread when it runs again.
  bool call_no_memory_ = false;
  // The read was ended by an interrupt, without a line (ExecuteInputLine
  // with none).
  bool read_interrupted_ = false;

 private:
  // Runs a main-thread half (or one in place) with the task's interrupt as
  // the question of the work it does (host/work_interrupt.h).
  void RunCall(Call call);
};

// The task whose interpreter runs in this process.
class APLTaskLocal : public APLTask {
 public:
  // Makes a workspace block of the size, or returns null when the memory
  // cannot be had; a test may replace it.
  using Allocator = std::function<std::unique_ptr<WsBlock>(uint32_t size)>;
  static Allocator DefaultAllocator();

  // Replaces a task's block by one of another workspace size, the task
  // header carried over; false (the old block kept) when the memory cannot
  // be had. A test may replace it.
  using Resizer = std::function<bool(WsBlock& block, uint32_t size)>;

  explicit APLTaskLocal(Allocator allocate = DefaultAllocator());
  Resizer resize = [](WsBlock& block, uint32_t size) { return block.resize(size); };
  ~APLTaskLocal() override;

  void AllocateTaskMemory(double bytes) override;
  long ReAllocateTaskMemory(long bytes) override;
  double GetTaskSize() override;
  Ws* GetWSBase() { return block_ ? &block_->ws() : nullptr; }
  WsBlock* block() { return block_.get(); }
  int ExecuteInputLine(const uint8_t* line, size_t length) override;
  int GetWSState() override;
  // What the interpreter is printing now: an error report (istate 0x10), a
  // message of the system (the task header's sysmsg byte) or output.
  OutputKind OutputKindNow();
  int GetQuadPW() override;
  void SetQuadPW(int width) override;
  void StartAPL(const std::string& initial_workspace) override;
  int CGet() override;
  Text GetCurLine() override;
  int CSend(int c) override;
  void CSendRun(const uint8_t* text, size_t n) override;
  void ASCIILineSend(const uint8_t* text) override;
  void LineSend(const uint8_t* text) override;
  int Linein(const uint8_t*& line, int& length) override;
  void FlushBuffer() override;
  void FlushBeforeInput() override;
  void FlushStored() override { SendBuffer(); }
  void QuadCC() override;
  void CursorAdd() override;
  int32_t* GetCursorAddress() override;
  std::string WorkspacePath(const std::string& name) override;
  [[noreturn]] void EndAPLTask() override;
  int CountTasks() override { return CountList(); }
  void CheckFrontEndAttention() override;

  void FunctionStopped() override { Synchronize(&APLTask::GUIFunctionStopped); }
  void StartFSE() override { Synchronize(&APLTask::GUIStartFSE); }
  void QuickChart() override { Synchronize(&APLTask::GUIQuickChart); }

  // The workspace queries (task_queries.cpp).
  int WSNotEmpty() override;
  std::string GetWSName() override;
  int GetQuadIO() override;
  std::string GetTimeFormat() override;
  // The workspace's time format as the link's request 1010 answers it:
  // the date style times 256, plus the byte of the time style with the
  // order in its top bit (0 without a workspace).
  int32_t PackedTimeFormat();
  int CountNames(int kind, int* longest) override;
  int ListNames(int kind, char* buffer, int size, int count, int width) override;
  int GetObject(const char* name, std::string* text, uint32_t* time, uint32_t* date) override;
  int PutObject(const char* name, int kind, int* result, const char* text) override;
  int CountSymbols() override;
  void OpenSymbolTable() override { symbol_cursor_ = 0; }
  void CloseSymbolTable() override {}
  uint32_t GetNextSymbol() override;
  uint32_t FindSymbol(const char* name) override;
  int GetStopLines(const char* name, int32_t* flags, int count) override;
  int SetStop(const char* name, int line, bool on) override;
  std::string GetSymbolName(uint32_t symbol) override;
  int GetSymbolType(uint32_t symbol) override;
  int GetFunctionFlags(uint32_t symbol) override;
  int CheckQuadLXDefined() override;
  int CanChartSymbol(uint32_t symbol) override;
  // The state-indicator text (font code, lines ended by CR); empty when no
  // function is suspended or its text cannot be built.
  std::string GetSI(int level, bool b1, bool b2) override;
  int IsSIDamaged() override;
  int GetQuadMountWidth() override { return 255; }
  std::string GetQuadMount() override;
  void SetQuadMount(const char* table) override;
  std::vector<uint8_t> GetSymbolWSEntry(uint32_t symbol) override;
  int GetExternalFunctionDescriptor(uint32_t symbol, char* buffer, int size) override;
  std::vector<uint8_t> GetSymbolDisplay(uint32_t symbol, int* error) override;
  int GetSymbolTypeRank(uint32_t symbol) override;
  // The entry's offset when the handle is a slot of the symbol table in
  // use, else 0.
  uint32_t SymbolSlot(uint32_t symbol);

  // Installs a hook that runs on the task thread before each input request
  // is handed to the main thread (a test checks the workspace there).
  std::function<void(Ws&)> before_read;
  // The task's clock for time stamps (empty: the system's).
  std::function<uint32_t(uint32_t& date)> time_of_day;

 protected:
  // The end of the task on its thread: files untied, windows closed, the
  // task unlinked (once).
  void EndSteps();

 private:
  void Store(uint8_t f);
  void PutHeldBlanks();
  // At an input request: the lines to say, on lines of their own above the
  // prompt, when nothing but the prompt's held blanks stands on its line
  // (else, after a ⍞ prompt, they wait for the next request).
  void SayLinesBeforeInput();
  // Hands the buffer to the session as it stands (FlushBuffer first puts
  // the held blanks in it).
  void SendBuffer();
  void FlushOverwrite();

  Allocator allocate_;
  std::unique_ptr<WsBlock> block_;
  uint32_t symbol_cursor_ = 0;
  // Blanks of the current output line not yet stored (see PutHeldBlanks).
  size_t held_blanks = 0;
};

// A workspace named by the desktop to be loaded by the first task before
// its first input request: set, and its path.
extern bool gLoadInitialWorkspace;
extern std::string gInitialWorkspace;

// The first task's shell (the head of the chain of shells); null until the
// environment has made it.
extern APLShell* first_apl_shell;

// The stop text of an error message (internal code): each character in the
// font code, each carriage return written as CR LF, at most
// APLTask::kStopText - 1 bytes; a line end that no longer fits whole is left
// out rather than cut in half.
std::string StopTextOf(const Text& message);

// The three-digit time-format text (date style, time style, order) of a
// time format packed as PackedTimeFormat packs it.
std::string TimeFormatText(int32_t packed);

// Memory exhaustion in the environment: without a first shell the process
// ends (status -1) without a message; otherwise the first shell's task's
// OutOfMemory.
int out_of_memory(const char* text, int severity);
// A message box with the text, caption "ZOLT Error", flags 65.
void galert(const char* text);
// A message box with the text, caption "ZOLT Warning", flags 129; its answer.
int warning(const char* text);

}  // namespace zolt
