// The task object, its scheduling on the main thread, and the local task's
// memory, start and end, line input and session output.
#include "task/apl_task.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "host/arg_helpers.h"
#include "host/host_text.h"
#include "host/host_services.h"
#include "host/native_files.h"
#include "host/preferences.h"
#include "host/work_interrupt.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "host/ws_files.h"
#include "interp/kernel/ws.h"
#include "interp/sysfn/unicode_table.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/supervisor.h"
#include "interp/workspace/task_header.h"
#include "task/task_entry.h"

namespace zolt {

namespace {

constexpr uint8_t kLF = 10;
constexpr uint8_t kCR = 13;
constexpr uint8_t kBlank = 32;
constexpr uint8_t kBell = 135;  // internal code of the bell
constexpr size_t kPiece = 1527;  // characters handed to the text pane at once

// The coarse monotonic clock: the attention poll reads it after every line,
// and a tick (1/60 second) is far above its resolution; it costs a memory
// read where the fine clock reads the time-stamp counter.
uint32_t steady_ticks() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC_COARSE, &t);
  return uint32_t((uint64_t(t.tv_sec) * 1000 + uint64_t(t.tv_nsec) / 1000000) * 60 / 1000);
}

}  // namespace

APLTask* APLTask::sFirstTask = nullptr;
TaskPrinting* APLTask::Printing = nullptr;
std::function<uint32_t()> APLTask::TickCount = steady_ticks;
std::function<bool()> APLTask::ServeWindows;
std::function<void()> APLTask::WriteOutPrefsBeforeQuit;
std::function<int(const std::string&, const std::string&, int)> APLTask::MessageBox;
std::function<void(APLTask&)> APLTask::ExitApp;
std::function<std::unique_ptr<SystemObject>(APLTask&)> APLTask::MakeSystemObject;
std::function<void(APLTask&)> APLTask::GUIEditHook, APLTask::GUIChartHook;
std::function<void(int, bool, const std::string&)> APLTask::SetFunctionKeyText;
APLShell* first_apl_shell = nullptr;
bool gLoadInitialWorkspace = false;
std::string gInitialWorkspace;

// --- The task object ---------------------------------------------------------

APLTask::APLTask() : shell(std::make_unique<APLShell>(this)) {
  mac_initialise_vol1000_taskvars(client_vars);
  if (MakeSystemObject) {
    owned_system_object = MakeSystemObject(*this);
    system_object = owned_system_object.get();
  }
  APLTask** link = &sFirstTask;
  for (; *link; link = &(*link)->next_task)
    if (*link == this) return;
  *link = this;
}

APLTask::~APLTask() { Unlink(); }

void APLTask::Unlink() {
  for (APLTask** link = &sFirstTask; *link; link = &(*link)->next_task) {
    if (*link == this) {
      *link = next_task;
      next_task = nullptr;
      return;
    }
  }
}

int APLTask::CountList() {
  int n = 0;
  for (APLTask* t = sFirstTask; t; t = t->next_task) ++n;
  return n;
}

void APLTask::SetAttnPending(bool pending) {
  if (pending)
    interrupt_pending.fetch_add(1);
  else
    interrupt_pending.store(0);
}

void APLTask::ExitAPL() {
  if (ExitApp) ExitApp(*this);
  // The application leaves its loop; a task thread ends here.
  exit_status = exit_status ? exit_status : 1;
  end_requested = 1;
  if (LThread::Current() == this) throw TaskEnd{exit_status};
}

int APLTask::OutOfMemory(const char* text, int severity) {
  const std::string message = "Out of memory - " + std::string(text ? text : "");
  const int answer = MessageBox ? MessageBox(message, "ZOLT Error", 65) : 1;
  if (severity == 1) std::exit(-1);
  if (severity == 4) throw text;
  return answer;
}

int out_of_memory(const char* text, int severity) {
  if (!first_apl_shell || !first_apl_shell->task) std::exit(-1);
  return first_apl_shell->task->OutOfMemory(text, severity);
}

void galert(const char* text) {
  if (APLTask::MessageBox) APLTask::MessageBox(text ? text : "", "ZOLT Error", 65);
}

int warning(const char* text) {
  return APLTask::MessageBox ? APLTask::MessageBox(text ? text : "", "ZOLT Warning", 129) : 1;
}

void mac_initialise_vol1000_taskvars(ClientTaskVars& vars) {
  vars.current_window = 1;
  vars.dialog_bounds = {100, 100, 400, 400};
  vars.picture_frame = {-1, -1, -1, -1};
}

void SystemObject::QwiGetProperty(APLTask& task) { task.result_code = 24; }
void SystemObject::QwiSetProperty(APLTask& task) { task.result_code = 24; }

// The window-interface requests go to the task's system object; without
// one there is no window interface (NONCE ERROR).
void APLTask::QwiGetProperty() {
  if (system_object)
    system_object->QwiGetProperty(*this);
  else
    result_code = 24;
}

void APLTask::QwiSetProperty() {
  if (system_object)
    system_object->QwiSetProperty(*this);
  else
    result_code = 24;
}

void APLTask::OpenPendingWindow() {
  if (system_object && system_object->HasPendingWindow()) Synchronize(&APLTask::GUIOpenPendingWindow);
}

void APLTask::GUIQwiGetProperty() {
  if (system_object) system_object->GUIQwiGetProperty(*this);
}
void APLTask::GUIQwiSetProperty() {
  if (system_object) system_object->GUIQwiSetProperty(*this);
}
void APLTask::GUIOpenPendingWindow() {
  if (system_object) system_object->GUIOpenPendingWindow();
}
void APLTask::GUIOpenPendingWindowBesideSession() {
  if (system_object) system_object->GUIOpenPendingWindow(SystemObject::Opening::kBesideSession);
}

// --- Function keys -------------------------------------------------------------

int APLTask::SetPFKey(int32_t key, const Text& text) {
  if (key < 1 || key > kFunctionKeys) return 12;
  pf_keys[key - 1] = text;
  constexpr int32_t kPlain = 15, kShifted = 30;
  if (key <= kShifted && SetFunctionKeyText) {
    std::string font;
    for (uint8_t c : text) font.push_back(char(fontout(c)));
    SetFunctionKeyText(key <= kPlain ? key - 1 : key - kPlain - 1, key > kPlain, font);
  }
  return 0;
}

int APLTask::GetPFKey(int32_t key, Text& text) {
  if (key < 1 || key > kFunctionKeys) return 12;
  text = pf_keys[key - 1];
  return 0;
}

int32_t APLTask::QuadHC(int32_t code) {
  return Printing ? Printing->QuadHC(*this, code) : quadhc_no_printer(code);
}

void APLTask::SayLine(std::string line) {
  if (line.empty()) return;
  if (lines_to_say.size() >= kLinesKept) lines_to_say.erase(lines_to_say.begin());
  lines_to_say.push_back(std::move(line));
}

void APLTask::SayLineNow(std::string line) {
  SayLine(std::move(line));
  if (!IsAwaitingInput() || !shell || !shell->session || lines_to_say.empty()) return;
  const Text lines = TakeLinesToSay();
  shell->session->SayAbovePrompt(lines);
}

Text APLTask::TakeLinesToSay() {
  Text text;
  for (const std::string& line : lines_to_say) {
    text += internal_from_utf8(line);
    text.push_back(kCR);
  }
  lines_to_say.clear();
  return text;
}

void APLTask::GUINoEnvironment(const char* line) {
  result_code = 24;
  if (task_type != 2) {
    LineSend(reinterpret_cast<const uint8_t*>(line));
  } else if (shell && shell->session) {
    // A remote task has no output road of its own: the session is written.
    Text text;
    for (const char* p = line; *p; ++p) text.push_back(*p == '\r' ? uint8_t(13) : fontin(uint8_t(*p)));
    shell->session->AppendSession(text);
  }
}

void APLTask::GUIStartFSE() {
  if (!GUIEditHook) return GUINoEnvironment("The editor needs the environment (zolt)\r");
  result_code = 68;  // no editor window can be made
  if (shell && shell->session) GUIEditHook(*this);
}

void APLTask::GUIQuickChart() {
  if (!GUIChartHook) return GUINoEnvironment("The chart window needs the environment (zolt)\r");
  result_code = 68;  // no chart window can be made
  if (shell && shell->session) GUIChartHook(*this);
}

void APLTask::Run() {
  if (on_thread_start) on_thread_start();
  try {
    StartAPL(initial_workspace);
  } catch (const TaskEnd& e) {
    exit_status = e.status;
  } catch (...) {
    exit_status = -1;
  }
}

void APLTask::SuspendAPL() {
  if (early_line != 0) {
    early_line = 0;
    return;
  }
  LThread::Suspend();
}

bool APLTask::ResumeAPL() {
  // A task that waits for a main-thread call of its own is resumed by that
  // call's end, never by anyone else.
  if (pending_call != nullptr || in_call_) return false;
  if (GetState() != kSuspended) return false;
  return Resume();
}

bool APLTask::StopAsked() const {
  LookAtTheDesktop();
  return end_requested.load() != 0 || (interrupt_pending.load() > 0 && attention_enabled != 0);
}

void APLTask::RunCall(Call call) {
  // Long work done for the task's request ends on the task's interrupt.
  const WorkInterruptQuestion question([this] { return StopAsked(); });
  (this->*call)();
}

void APLTask::Synchronize(Call call) {
  if (LThread::Current() != this || halves_in_place) {  // already on the main thread, or in place
    RunCall(call);
    return;
  }
  pending_call = call;
  LThread::Suspend();
  if (call_no_memory_) {
    call_no_memory_ = false;
    throw std::bad_alloc();
  }
}

bool APLTask::RunOnMainThread(std::function<void()> work) {
  main_work = std::move(work);
  main_work_failed = false;
  Synchronize(&APLTask::GUIRunMainWork);
  return !main_work_failed;
}

void APLTask::GUIRunMainWork() {
  std::function<void()> work = std::move(main_work);
  main_work = nullptr;
  try {
    if (work) work();
  } catch (...) {
    main_work_failed = true;
  }
}

bool APLTask::SpendTime() {
  static bool running = false;
  if (running) return false;
  running = true;
  // A call that fails still ends: its task goes on and the tasks keep
  // their turns (the failure goes to the caller's loop).
  struct Done {
    ~Done() { running = false; }
  } done;
  const uint32_t start = TickCount();
  bool busy;
  for (;;) {
    busy = false;
    for (APLTask* t = sFirstTask; t;) {
      APLTask* next = t->next_task;  // the call may unlink the task
      if (t->pending_call != nullptr) {
        const Call call = t->pending_call;
        t->pending_call = nullptr;
        t->in_call_ = true;
        try {
          t->RunCall(call);
        } catch (const std::bad_alloc&) {
          // Not on this thread: the task's own meets it.
          t->call_no_memory_ = true;
        } catch (...) {
          t->in_call_ = false;
          t->Resume();
          throw;
        }
        t->in_call_ = false;
        t->Resume();
        busy = true;
      } else {
        const State s = t->GetState();
        if (s == kRunning || s == kReady) busy = true;
      }
      t = next;
    }
    LThread::Yield();
    const uint32_t now = TickCount();
    if (!busy || now < start || now - start >= 3) break;
  }
  return busy;
}

// --- Main-thread halves ---------------------------------------------------------

void APLTask::GUIFlushBuffer() {
  APLShell* sh = shell.get();
  if (!sh || sh->count == 0 || !sh->session) return;
  for (size_t at = 0; at < sh->count; at += kPiece) {
    const std::span<const uint8_t> piece(sh->buffer + at, std::min(kPiece, sh->count - at));
    switch (sh->target) {
      case APLShell::Target::Session:
        if (!session_output_off) sh->session->AppendSession(piece);
        if (printer_echo > 0 && write_printer) {
          const Text z(piece.begin(), piece.end());
          write_printer(z.c_str(), printer_echo);
        }
        break;
      case APLShell::Target::Watch:
        sh->target_watch->AddToText(piece);
        break;
      case APLShell::Target::Discard:
        break;
    }
  }
  sh->count = 0;
}

void APLTask::GUICursorAdd() {
  APLShell* sh = shell.get();
  if (!sh || !sh->session) return;
  result_code = 0;
  cursor_column = std::clamp(cursor_column, 0, kCursorReach);
  GUIFlushBuffer();
  if (!sh->session || sh->session->TerminalCursorAddress(cursor_column, cursor_row)) return;
  SessionText& t = sh->session->Pane();
  t.SetSelLength(0);
  if (cursor_row < 0) cursor_row = t.CharToLineNum(t.SelStart());
  // A line past the end is reached by lines added in one edit, at most
  // kCursorReach of them.
  const int lines = t.GetLineCount();
  cursor_row = int(std::min<int64_t>(cursor_row, int64_t(lines) - 1 + kCursorReach));
  if (cursor_row >= lines) t.AppendLines(cursor_row - lines + 1);
  const int s = t.LineToChar(cursor_row);
  const int n = t.LineLength(cursor_row);
  if (n < cursor_column) {
    t.SetSelStart(s + n);
    t.SetSelTextBuf(Text(size_t(cursor_column - n), kBlank));
  }
  t.SetSelStart(s + cursor_column);
  sh->session->KeepLength();
}

void APLTask::GUIQuadCC() {
  result_code = 0;
  APLShell* sh = shell.get();
  if (!sh || !sh->session || sh->target != APLShell::Target::Session) return;
  GUIFlushBuffer();
  SessionWindow& w = *sh->session;
  const int code = request_integer;
  if (w.TerminalControl(code)) return;
  SessionText& t = w.Pane();
  const int p = t.SelStart();
  const int line = t.CharToLineNum(p);
  const int k = p - t.LineToChar(line);
  const int line_end = t.LineToChar(line) + t.LineLength(line);
  auto move = [&](int column, int row) {
    cursor_column = std::max(column, 0);  // never left of the line's start
    cursor_row = std::max(row, 0);
    GUICursorAdd();
  };
  static const uint32_t colours[] = {0x000000, 0xFFFFFF, 0x0000FF, 0x008000, 0xFF0000, 0xFFFF00, 0x000080, 0x00FFFF};
  switch (code) {
    case 1: {
      t.Clear();
      static const uint8_t ff[] = {12, 0};
      if (printer_echo > 0 && write_printer) write_printer(ff, printer_echo);
      break;
    }
    case 2: t.SetSelStart(0); t.SetSelLength(0); break;
    case 3: t.SetSelStart(t.LineToChar(line)); t.SetSelLength(0); break;
    case 4: move(k, line - 1); break;
    case 5: move(k, line + 1); break;
    case 6: move(k - 1, line); break;
    case 7: move(k + 1, line); break;
    case 10: t.Delete(p, line_end); break;
    case 11: t.Delete(p, t.GetTextLen()); break;
    case 16: t.DeleteLine(line); move(k, line); break;
    case 17:
      t.SetSelStart(t.LineToChar(line));
      t.SetSelLength(0);
      t.SetSelTextBuf(Text(1, kCR));
      move(k, line);
      break;
    case 18: t.Delete(p, std::min(p + 1, line_end)); break;
    case 19:
      t.SetSelTextBuf(Text(1, kBlank));
      t.SetSelStart(p);
      break;
    case 35: w.Beep(); break;
    default:
      if (code >= 101 && code <= 108) w.SetOutputColour(colours[code - 101]);
      break;
  }
  if (sh->session) sh->session->KeepLength();
}

void APLTask::FakeSyscmd(const std::string& command, const std::string& name, const std::string& extension) {
  std::string typed = name + extension;
  std::string path = WorkspacePath(typed);
  if (!extension.empty() && !is_file(path)) {
    const std::string bare = WorkspacePath(name);
    if (is_file(bare)) path = bare, typed = name;
  }
  filesel_workspace_name = path;
  // The command in the internal code: the right parenthesis, the command's
  // lower-case letters, then the name as given (found in library 0), or the
  // file's full path when that is not where the name led.
  if (WorkspacePath(typed) != path) typed = path;
  Text line = shell && shell->session ? shell->session->CurrentLine() : Text();
  line.push_back(34);
  line += InternalText(command + typed);
  if (shell && shell->session) {
    Text shown = line;
    shown.push_back(kCR);
    shell->session->AppendSession(std::span<const uint8_t>(shown.data() + shell->session->CurrentLine().size(),
                                                           shown.size() - shell->session->CurrentLine().size()));
  }
  ExecuteInputLine(line.data(), line.size());
}

void APLTask::LineInPrologue() {
  if (!shell) {
    GUIOpenPendingWindow();
    return;
  }
  // The output the task left for this hand-off (FlushBeforeInput) first;
  // the line is then typed after a prompt, or on a line of its own.
  GUIFlushBuffer();
  if (shell->session) shell->session->BeginInputLine();
  // A stop that asked for the debugger opens it now, at the prompt.
  if (open_debugger) {
    open_debugger = 0;
    shell->BringUpDebug(stop_kind, stop_text);
  }
  shell->BroadcastMsg(203);
  GUIOpenPendingWindowBesideSession();
  // A packaged application's workspace is loaded by the program that runs
  // it (the terminal program reads the package itself).
  if (!packaged_application) {
    if (autows) {
      // The workspace of the loadws preference, loaded at the first request.
      const std::string name = prefs.loadws;
      const std::string path = WorkspacePath(name + ".aws");
      if (!is_file(path) && !is_file(WorkspacePath(name))) {
        // The name comes from the preference file: the message is bounded
        // by the buffer it is kept in.
        std::string message = "Cannot load " + name + " - not a valid workspace file";
        if (message.size() > 255) message.resize(255);
        filesel_workspace_name = message;
        if (MessageBox) MessageBox(message, "ZOLT Error", 65);
        if (ExitApp) {
          ExitApp(*this);
        } else {
          exit_status = 1;
          end_requested = 1;
        }
        return;
      }
      FakeSyscmd("sload ", name, ".aws");
      autows = false;
      prefs.loadws.clear();
    } else if (workspace_notice) {
      shell->BroadcastMsg(201);
      workspace_notice = 0;
    }
    if (gLoadInitialWorkspace) {
      // A workspace document opened from the desktop.
      gLoadInitialWorkspace = false;
      if (shell->session) shell->session->Pane().Clear();
      FakeSyscmd("sload ", gInitialWorkspace, ".aws");
      workspace_notice = 1;
    }
  } else if (workspace_notice) {
    shell->BroadcastMsg(201);
    workspace_notice = 0;
  }
  if (starter) starter->CheckUserEvent(42, *this);
}

void APLTask::LineInRequest() {
  LineInPrologue();
  if (shell && shell->session && !early_line && !end_requested) shell->session->InputRequested();
  if (early_line && !end_requested) {
    LineInEpilogue();
    epilogue_done_ = true;
  }
}

void APLTask::LineInEpilogue() {
  if (shell) shell->BroadcastMsg(202);
  if (starter && (starter->CheckUserEvent(44, *this) & 2)) {
    // The line as the event's argument: a character vector, in a block
    // with room for its header and the text (no length limit).
    std::vector<uint8_t> image(input_line.size() + 16 + 260);
    std::string text(input_line.begin(), input_line.end());
    text.resize(std::strlen(text.c_str()));
    if (return_raw_text(image.data(), text.c_str(), int32_t(image.size())) == 0) starter->SetQWARG(std::move(image));
  }
}

void APLTask::DoPreTaskGUIStuff() {
  if (shell) shell->BroadcastMsg(202);
}

void APLTask::CloseDownTaskGUI() {
  if (system_object) system_object->CloseDown();
  if (shell) {
    shell->CloseWindows();
    shell.reset();
  }
  Unlink();
}

// --- The local task: memory ------------------------------------------------------

APLTaskLocal::Allocator APLTaskLocal::DefaultAllocator() {
  return [](uint32_t size) -> std::unique_ptr<WsBlock> {
    try {
      return std::make_unique<WsBlock>(size);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  };
}

APLTaskLocal::APLTaskLocal(Allocator allocate) : allocate_(std::move(allocate)) {
  task_type = 1;
  install_host_services();
}

APLTaskLocal::~APLTaskLocal() = default;

void APLTaskLocal::AllocateTaskMemory(double bytes) {
  if (block_) return;
  // A reserve held during the attempts, so that a failure leaves room.
  std::unique_ptr<char[]> reserve(new (std::nothrow) char[2097152]);
  // At most the largest workspace a program takes (offsets within the
  // block fit in 31 bits); a larger size asked for (a child task's, a
  // client's) is tried at three quarters until it fits.
  constexpr int64_t kLimit = int64_t(kMaxWsKb) * 1024;
  for (int64_t size = bytes > 0 ? int64_t(bytes) : 0; size > 51200; size = (size * 3 / 4) & ~int64_t(1023)) {
    if (size > kLimit) continue;
    if ((block_ = allocate_(uint32_t(size)))) break;
  }
}

long APLTaskLocal::ReAllocateTaskMemory(long bytes) {
  if (!block_) return 0;
  // The new block is made before the old one goes, so that a failure
  // leaves the task as it was; the caller then ends the task.
  std::unique_ptr<char[]> reserve(new (std::nothrow) char[2097152]);
  constexpr int64_t kLimit = int64_t(UINT32_MAX) - kHostAreaSize;
  // The size asked for first, as it is (the interpreter asks for the block
  // less its header); then three quarters of its KB each time.
  const int64_t asked = bytes > 0 ? int64_t(bytes) : 0;
  for (int64_t k = asked / 1024, size = asked; k > 49; k = k * 3 / 4, size = k * 1024) {
    if (size <= kLimit && resize(*block_, uint32_t(size))) return long(size & ~int64_t(3));
  }
  reserve.reset();
  static const uint8_t text[] = "Out of memory - Could not allocate memory for the workspace\r";
  LineSend(text);
  FlushBuffer();
  return 0;
}

double APLTaskLocal::GetTaskSize() { return block_ ? double(block_->ws().size()) : 0.0; }

int APLTaskLocal::GetWSState() { return block_ ? block_->ws()[wsf::istate] : 0; }

OutputKind APLTaskLocal::OutputKindNow() {
  if (!block_) return OutputKind::kOutput;
  Ws& ws = block_->ws();
  if (ws.host<uint8_t>(th::sysmsg) != 0) return OutputKind::kSystemMessage;
  return (ws[wsf::istate] & IS_REPORTED) != 0 ? OutputKind::kError : OutputKind::kOutput;
}

int APLTaskLocal::GetQuadPW() { return block_ ? get_qpw(block_->ws()) : 80; }

void APLTaskLocal::SetQuadPW(int width) {
  if (block_) set_qpw(width, block_->ws());
}

// --- Start and end -----------------------------------------------------------------

Text APLTask::InternalText(std::string_view utf8) {
  Text chars;
  for (char32_t c : decode_utf8(utf8)) {
    const int code = code_from_unicode(c);
    chars.push_back(uint8_t(code < 0 ? 32 : code));
  }
  return chars;
}

std::string APLTask::FindWorkspacePath(const std::string& name) {
  const Text chars = InternalText(name);
  return get_pathname(chars.data(), uint32_t(chars.size()), 0).value_or(std::string());
}

std::string APLTaskLocal::WorkspacePath(const std::string& name) {
  // The task's library table decides: look the name up as its workspace.
  Ws* const before = current_ws();
  if (block_) set_current_ws(&block_->ws());
  std::string path = FindWorkspacePath(name);
  set_current_ws(before);
  return path;
}

void APLTaskLocal::StartAPL(const std::string& initial) {
  awaiting_input = 0;
  if (!block_) throw TaskEnd{1};
  TaskHooks& hooks = block_->task().hooks;
  entry::install_hooks(hooks);
  hooks.poll_skip = &poll_skip;
  hooks.interrupt_pending = &interrupt_pending;
  if (time_of_day) hooks.time_of_day = time_of_day;
  Synchronize(&APLTask::DoPreTaskGUIStuff);
  apl(block_->block(), block_->block_size(), initial, block_->ws(), 0);
}

void APLTaskLocal::EndSteps() {
  if (ending) return;
  ending = 1;
  nuntie_all();
  entry::kill_syscmd_output();
  AbortTaskPrinting();
  Synchronize(&APLTask::CloseDownTaskGUI);
  if (sFirstTask == nullptr && WriteOutPrefsBeforeQuit) WriteOutPrefsBeforeQuit();
}

void APLTaskLocal::EndAPLTask() {
  // What the task wrote before it ended ()OFF or )CONTINUE in a function,
  // the line )CONTINUE shows) reaches the session: the store is otherwise
  // handed over only at the next prompt or poll, which never comes.
  FlushBuffer();
  EndSteps();
  // The thread ends by unwinding to its body.
  throw TaskEnd{exit_status};
}

void APLTaskLocal::CheckFrontEndAttention() {
  if (shell && shell->count != 0)
    SendBuffer();
  else
    LThread::Yield();
}

// --- Line input ------------------------------------------------------------------------

int APLTaskLocal::ExecuteInputLine(const uint8_t* line, size_t length) {
  input_line.assign(line, line + length);
  read_interrupted_ = line == nullptr;
  // Handed to a task that waits for it (from the main thread): the line is
  // taken up here (message 202 and the starter's event, which the task
  // would hand to this thread next), and the task goes on with it.
  const bool waiting = awaiting_input && pending_call == nullptr && !in_call_ && GetState() == kSuspended;
  if (waiting && !halves_in_place && LThread::Current() != this) {
    LineInEpilogue();
    epilogue_done_ = true;
  }
  if (!(awaiting_input && ResumeAPL())) {
    early_line = 1;
    epilogue_done_ = false;
  }
  return 0;
}

int APLTaskLocal::Linein(const uint8_t*& line, int& length) {
  step_mode = 0;
  APLShell* sh = shell.get();
  const int state = GetWSState();
  if (sh && sh->first_watch && (state & (0x4000 | 0x2000 | 4)) == 0) {
    // The session's output goes before the watch windows take the output.
    FlushBuffer();
    WatchWindow* w = sh->watch_cursor;
    if (w == sh->first_watch) {
      sh->watch_cursor = nullptr;
    } else {
      if (!w) w = sh->first_watch;
      w->ClearText();
      sh->WatchOutput(w);
      Text expression;
      if (!w->GetWatchExpression(expression)) expression.clear();
      input_line.assign(expression.begin(), expression.end());
      WatchWindow* n = w->next;
      while (n && !n->WatchOn()) n = n->next;
      sh->watch_cursor = n ? n : sh->first_watch;
      line = input_line.data();
      length = int(input_line.size());
      return length;
    }
  }
  if (sh) sh->WatchOutput(nullptr);
  // Interrupts not taken as the read begins came while what ran before ran
  // (it ended first): theirs is the prompt.
  const int before = interrupt_pending.load();
  awaiting_input = 1;
  epilogue_done_ = false;
  Synchronize(&APLTask::LineInRequest);
  if (end_requested) EndAPLTask();
  // The hook reads the line here, after the prologue, which may have typed
  // a command already.
  if (before_read && block_) {
    before_read(block_->ws());
    if (end_requested) EndAPLTask();
  }
  SuspendAPL();
  awaiting_input = 0;
  if (end_requested) EndAPLTask();
  // The read takes the interrupt that ended it. A line handed over is run:
  // the interrupts from before the read end nothing more (the prompt was
  // their answer), and one made since the line was taken is the line's (it
  // came after the line was typed).
  const bool interrupted = attention_enabled && read_interrupted_;
  read_interrupted_ = false;
  for (int taken = 0, take = attention_enabled ? (interrupted ? 1 : before) : 0; taken < take;) {
    int p = interrupt_pending.load();
    if (p <= 0) break;
    if (interrupt_pending.compare_exchange_weak(p, p - 1)) ++taken;
  }
  if (epilogue_done_)
    epilogue_done_ = false;
  else
    Synchronize(&APLTask::LineInEpilogue);
  // A step asked for while the task waited: the line just delivered runs in
  // step mode (the interpreter stops at the next line of a function).
  if (block_) block_->ws()[wsf::lnflags] = step_mode != 0 ? 1 : 0;
  line = input_line.data();
  length = interrupted ? -1 : int(input_line.size());
  return length;
}

int APLTaskLocal::CGet() {
  if (!shell || !shell->session) return 3;
  FlushBuffer();
  if (interrupt_pending.load() > 0) return 3;
  return shell->session->GetOneKeystroke();
}

Text APLTaskLocal::GetCurLine() {
  if (!shell || !shell->session) return {};
  FlushBuffer();
  if (!shell || !shell->session) return {};
  // A line longer than a prompt is ended before the line is typed
  // (BeginInputLine): the line typed has no prompt then.
  Text line = shell->session->CurrentLine();
  if (line.size() > kPromptReach) line.clear();
  return line;
}

// --- Session output --------------------------------------------------------------------

void APLTaskLocal::Store(uint8_t c) {
  if (shell->count >= APLShell::kBufferSize) SendBuffer();
  shell->buffer[shell->count++] = c;
}

// Blanks are held back while nothing but blanks follows them on the line:
// a line end drops them, anything else (or a flush: a prompt's blanks) puts
// them in the buffer first. So a line whose blanks reach past the end of a
// full buffer still ends without them.
void APLTaskLocal::PutHeldBlanks() {
  for (; held_blanks > 0; --held_blanks) Store(kBlank);
}

void APLTaskLocal::SayLinesBeforeInput() {
  if (lines_to_say.empty() || !shell || !shell->session) return;
  // The line shown so far and the output stored after it: at a line's
  // start, the prompt's blanks (if any) held.
  const bool line_start =
      shell->count > 0 ? shell->buffer[shell->count - 1] == kCR : shell->session->CurrentLine().empty();
  if (!line_start) return;
  const size_t prompt = held_blanks;
  held_blanks = 0;
  shell->session->SetOutputKind(OutputKind::kSystemMessage);
  for (uint8_t c : TakeLinesToSay()) Store(c);
  SendBuffer();
  held_blanks = prompt;
}

int APLTaskLocal::CSend(int c) {
  if (!shell || !shell->session) return 0;
  // An error report prints in the session's error colour, a message of the
  // system in its system-message colour.
  shell->session->SetOutputKind(OutputKindNow());
  const uint8_t ch = uint8_t(c & 255);
  const uint8_t f = fontout(ch);
  auto control = [&](int code) {
    FlushBuffer();
    request_integer = code;
    QuadCC();
  };
  if (c % 128 == kLF) {
    FlushBuffer();
    if (!session_output_off) control(5);
    if (printer_echo > 0 && write_printer) write_printer(reinterpret_cast<const uint8_t*>("\n"), printer_echo);
  } else if (f == 8) {
    FlushBuffer();
    if (!session_output_off) control(6);
    if (printer_echo > 0 && write_printer) write_printer(reinterpret_cast<const uint8_t*>("\b"), printer_echo);
  } else if (ch == kBell) {
    control(35);
  } else {
    if (shell->count >= APLShell::kBufferSize) SendBuffer();
    if (ch == kCR) {
      held_blanks = 0;
      while (shell->count > 0 && shell->buffer[shell->count - 1] == kBlank) --shell->count;
      Store(kCR);
    } else if (ch == kBlank || f < 32) {
      ++held_blanks;
    } else {
      PutHeldBlanks();
      Store(ch);
    }
  }
  return ch;
}

void APLTaskLocal::CSendRun(const uint8_t* text, size_t n) {
  // The run is printed in one state: its colour is chosen once.
  if (n > 0 && shell && shell->session) shell->session->SetOutputKind(OutputKindNow());
  for (size_t i = 0; i < n; ++i) {
    // A printable character while the buffer has room goes straight in, as
    // CSend would store it; anything else through CSend.
    const uint8_t ch = text[i];
    if (ch > kBlank && ch < 128 && fontout(ch) >= 32 && shell && shell->session && held_blanks == 0 &&
        shell->count < APLShell::kBufferSize)
      shell->buffer[shell->count++] = ch;
    else
      APLTaskLocal::CSend(ch);
  }
}

void APLTaskLocal::FlushOverwrite() {
  if (shell->session) shell->session->overwrite = true;
  FlushBuffer();
  if (shell && shell->session) shell->session->overwrite = false;
}

void APLTaskLocal::ASCIILineSend(const uint8_t* text) {
  if (!shell || !shell->session) return;
  FlushBuffer();
  const int32_t echo = printer_echo;
  printer_echo = 0;
  for (const uint8_t* b = text; *b && shell; ++b) {
    const uint8_t c = *b & 127;
    uint8_t store;
    if (c == kCR) {
      if ((b[1] & 127) != kLF) continue;  // a lone carriage return is dropped
      store = kCR;
      ++b;  // CR LF is one line end
    } else if (c == kLF) {
      store = kCR;
    } else {
      store = fontin(c);
    }
    if (shell->count > 511) FlushOverwrite();
    shell->buffer[shell->count++] = store;
  }
  if (shell) FlushOverwrite();
  printer_echo = echo;
}

void APLTaskLocal::LineSend(const uint8_t* text) {
  if (attention_enabled && interrupt_pending.load() > 0) return;
  if (shell && captured == nullptr) PutHeldBlanks();
  const bool capture = captured != nullptr;
  for (const uint8_t* b = text; *b; ++b) {
    if (*b == kCR || *b == kLF) {
      if (*b == kCR && b[1] == kLF) ++b;
      if (capture)
        entry::store_syscmd_char(kCR);
      else if (shell)
        shell->buffer[shell->count++] = kCR;
    } else if (capture) {
      entry::store_syscmd_char(fontin(*b));
    } else if (shell) {
      shell->buffer[shell->count++] = fontin(*b);
    }
    if (shell && shell->count > 511) FlushBuffer();
  }
}

void APLTaskLocal::FlushBuffer() {
  if (!shell) return;
  PutHeldBlanks();
  SendBuffer();
}

void APLTaskLocal::FlushBeforeInput() {
  // A hard copy collects the work up to the input request (the prompt's
  // blanks, held, are not copied); a job the task still holds ends there
  // too, and the session hears where it went, above the prompt.
  if (printer_echo != 0) SendBuffer();
  AbortTaskPrinting();
  SayLinesBeforeInput();
  // Output for the session window travels with the input request's hand-off
  // (LineInPrologue shows it first): one hand-off a line instead of two.
  if (shell && shell->session && shell->target == APLShell::Target::Session && printer_echo == 0 &&
      !halves_in_place && !shell->session->OutputFromAnyThread()) {
    PutHeldBlanks();
    return;
  }
  FlushBuffer();
}

void APLTaskLocal::SendBuffer() {
  if (!shell) return;
  if (!shell->session) {
    shell->count = 0;
    return;
  }
  if (shell->count == 0) return;
  if (shell->session->OutputFromAnyThread())
    GUIFlushBuffer();
  else
    Synchronize(&APLTask::GUIFlushBuffer);
}

void APLTaskLocal::QuadCC() {
  result_code = 0;
  if (shell) Synchronize(&APLTask::GUIQuadCC);
}

void APLTaskLocal::CursorAdd() {
  if (shell && shell->session) Synchronize(&APLTask::GUICursorAdd);
}

int32_t* APLTaskLocal::GetCursorAddress() {
  std::fill(std::begin(cursor_report), std::end(cursor_report), 0);
  if (!shell || !shell->session) return cursor_report;
  FlushBuffer();
  if (shell && shell->session) shell->session->CursorReport(cursor_report);
  return cursor_report;
}

}  // namespace zolt
