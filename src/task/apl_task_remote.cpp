// The remote task: its start, its line input, and the environment's
// queries sent to the server.
#include "task/apl_task_remote.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "host/preferences.h"
#include "task/link_codes.h"
#include "task/task_entry.h"

namespace zolt {

using namespace link;

APLTaskRemote::APLTaskRemote(const std::string& host, int port)
    : link_(std::make_unique<APLLink>()), host_(host), port_(port) {
  task_type = 2;
  link_->side = 0;
  link_->Connect(host.c_str(), port);
  // Until the task starts, the server waits for the workspace's size.
  link_idle_ = true;
}

APLTaskRemote::~APLTaskRemote() {
  for (auto& [handle, f] : streams_) std::fclose(f);
  for (int fd : descriptors_) ::close(fd);
  for (const auto& [temporary, path] : pending_ws_) ::unlink(temporary.c_str());
}

// --- Queries -----------------------------------------------------------------------

bool APLTaskRemote::Answered() {
  link_->SendRequest();
  return link_->ReceivedCommand() != kErrorResponse;
}

bool APLTaskRemote::Query(LINK_COMMAND_CODE code) {
  // The link carries the environment's queries only while the server waits
  // for this task's line; at other times it is the server's.
  if (!link_idle_) return false;
  link_->OpenRequest(code, 0);
  return true;
}

int APLTaskRemote::QueryInt(LINK_COMMAND_CODE code, int32_t argument, bool with_argument, int otherwise) {
  return Guarded<int>(otherwise, [&]() -> int {
    if (!Query(code)) return otherwise;
    if (with_argument) link_->AppendPacketData(kParamInteger, &argument);
    if (!Answered()) return otherwise;
    const int r = link_->GetIntegerData(0);
    link_->CloseRequest();
    return r;
  });
}

void APLTaskRemote::AllocateTaskMemory(double bytes) {
  Guarded<int>(0, [&] {
    if (!Query(kAllocateTaskMemory)) return 0;
    link_->AppendPacketData(kParamDouble, &bytes);
    Answered();
    return 0;
  });
}

double APLTaskRemote::GetTaskSize() {
  return Guarded<double>(0.0, [&]() -> double {
    if (!Query(kGetTaskSize)) return 0;
    if (!Answered()) return 0.0;
    return link_->GetDoubleData(0);
  });
}

int APLTaskRemote::WSNotEmpty() { return QueryInt(kWSNotEmpty, 0, false) > 0; }

int APLTaskRemote::GetWSState() { return link_idle_ ? int16_t(QueryInt(kGetWSState, 0, false)) : 0; }

int APLTaskRemote::GetQuadPW() { return QueryInt(kGetQuadPW, 0, false, 80); }

void APLTaskRemote::SetQuadPW(int width) {
  if (link_idle_)
    Guarded<int>(0, [&] {
      if (Query(kSetQuadPW)) {
        link_->AppendPacketData(kParamInteger, &width);
        Answered();
      }
      return 0;
    });
  else
    pending_width_ = width;  // sent with the answer to the server's next output
}

int APLTaskRemote::GetQuadIO() {
  if (chart_index_origin_ != -1) return chart_index_origin_;
  return QueryInt(kGetQuadIO, 0, false);
}

std::string APLTaskRemote::GetTimeFormat() { return TimeFormatText(QueryInt(kGetTimeFormat, 0, false)); }

int APLTaskRemote::CountNames(int kind, int* longest) {
  return Guarded<int>(0, [&]() -> int {
    if (!Query(kCountNames)) return 0;
    link_->AppendPacketData(kParamInteger, &kind);
    if (!Answered()) return 0;
    const int n = link_->GetIntegerData(0);
    if (longest) *longest = link_->GetIntegerData(1);
    return n;
  });
}

int APLTaskRemote::ListNames(int kind, char* buffer, int size, int count, int width) {
  return Guarded<int>(0, [&]() -> int {
    if (size <= 0) return 0;
    buffer[0] = 0;
    if (!Query(kListNames)) return 0;
    link_->AppendPacketData(kParamInteger, &kind);
    link_->AppendPacketData(kParamInteger, &count);
    link_->AppendPacketData(kParamInteger, &width);
    if (!Answered()) return 0;
    const char* text = link_->GetCStringData(0);
    const size_t n = text ? std::min<size_t>(std::strlen(text), size_t(size - 1)) : 0;
    std::memcpy(buffer, text ? text : "", n);
    buffer[n] = 0;
    return 0;
  });
}

int APLTaskRemote::GetObject(const char* name, std::string* text, uint32_t* time, uint32_t* date) {
  return Guarded<int>(-1, [&]() -> int {
    text->clear();
    *time = *date = 0;
    if (!Query(kGetObject)) return -1;
    link_->AppendPacketData(kParamString, name);
    if (!Answered()) return -1;
    int r = link_->GetIntegerData(0);
    const char* t = link_->GetCStringData(1);
    *text = t ? t : "";
    if (r == -1 || text->empty()) return r;
    if (packaged_application && r == 0) return -1;
    *time = uint32_t(link_->GetIntegerData(2));
    *date = uint32_t(link_->GetIntegerData(3));
    return r;
  });
}

int APLTaskRemote::PutObject(const char* name, int kind, int* result, const char* text) {
  return Guarded<int>(24, [&]() -> int {
    if (!Query(kPutObject)) return 24;
    link_->AppendPacketData(kParamString, name);
    link_->AppendPacketData(kParamInteger, &kind);
    link_->AppendPacketData(kParamString, text);
    if (!Answered()) return 24;
    const int r = link_->GetIntegerData(0);
    if (result) *result = link_->GetIntegerData(1);
    return r;
  });
}

int APLTaskRemote::CountSymbols() { return QueryInt(kCountSymbols, 0, false); }

void APLTaskRemote::OpenSymbolTable() {
  Guarded<int>(0, [&] { return Query(kOpenSymbolTable) && Answered() ? 0 : 0; });
}

void APLTaskRemote::CloseSymbolTable() {
  Guarded<int>(0, [&] { return Query(kCloseSymbolTable) && Answered() ? 0 : 0; });
}

uint32_t APLTaskRemote::GetNextSymbol() {
  return Guarded<uint32_t>(0u, [&]() -> uint32_t {
    if (!Query(kGetNextSymbol)) return 0;
    if (!Answered()) return 0u;
    return uint32_t(link_->GetHandleData(0));
  });
}

uint32_t APLTaskRemote::FindSymbol(const char* name) {
  return Guarded<uint32_t>(0u, [&]() -> uint32_t {
    if (!Query(kFindSymbol)) return 0;
    link_->AppendPacketData(kParamString, name);
    if (!Answered()) return 0u;
    return uint32_t(link_->GetHandleData(0));
  });
}

std::string APLTaskRemote::GetSymbolName(uint32_t symbol) {
  return Guarded<std::string>(std::string(), [&]() -> std::string {
    if (!Query(kGetSymbolName)) return {};
    const int32_t h = int32_t(symbol);
    link_->AppendPacketData(kParamHandle, &h);
    if (!Answered()) return std::string();
    const char* s = link_->GetCStringData(0);
    return s ? s : "";
  });
}

int APLTaskRemote::GetSymbolType(uint32_t symbol) { return QueryInt(kGetSymbolType, int32_t(symbol), true); }
int APLTaskRemote::GetFunctionFlags(uint32_t symbol) { return QueryInt(kGetFunctionFlags, int32_t(symbol), true); }
int APLTaskRemote::CanChartSymbol(uint32_t symbol) { return QueryInt(kCanChartSymbol, int32_t(symbol), true) > 0; }
int APLTaskRemote::CheckQuadLXDefined() { return QueryInt(kCheckQuadLXDefined, 0, false) > 0; }

int APLTaskRemote::GetStopLines(const char* name, int32_t* flags, int count) {
  return Guarded<int>(24, [&]() -> int {
    std::fill(flags, flags + std::max(count, 0), 0);
    if (!Query(kGetStopLines)) return 24;
    link_->AppendPacketData(kParamString, name);
    link_->AppendPacketData(kParamInteger, &count);
    if (!Answered()) return 24;
    const int n = link_->GetIntegerData(0);
    if (n < 0) return 12;
    for (int i = n; i >= 1; --i) {
      const int line = link_->GetIntegerData(i);
      if (line < 0 || line >= count) return 20;
      flags[line] = 1;
    }
    return 0;
  });
}

int APLTaskRemote::SetStop(const char* name, int line, bool on) {
  return Guarded<int>(24, [&]() -> int {
    if (!Query(kSetStop)) return 24;
    const int32_t o = on ? 1 : 0;
    link_->AppendPacketData(kParamString, name);
    link_->AppendPacketData(kParamInteger, &line);
    link_->AppendPacketData(kParamInteger, &o);
    if (!Answered()) return 24;
    return link_->GetIntegerData(0);
  });
}

int APLTaskRemote::IsSIDamaged() { return QueryInt(kIsSIDamaged, 0, false) > 0; }

std::string APLTaskRemote::GetSI(int level, bool b1, bool b2) {
  return Guarded<std::string>(std::string(), [&]() -> std::string {
    if (!Query(kGetSI)) return {};
    const int32_t a = level, b = b1, c = b2;
    link_->AppendPacketData(kParamInteger, &a);
    link_->AppendPacketData(kParamInteger, &b);
    link_->AppendPacketData(kParamInteger, &c);
    if (!Answered()) return std::string();
    const char* s = link_->GetCStringData(0);
    return s ? s : "";
  });
}

int APLTaskRemote::GetQuadMountWidth() { return QueryInt(kGetQuadMountWidth, 0, false, 255); }

std::string APLTaskRemote::GetQuadMount() {
  return Guarded<std::string>(std::string(), [&]() -> std::string {
    if (!Query(kGetQuadMount)) return {};
    if (!Answered()) return std::string();
    const char* s = link_->GetCStringData(0);
    return s ? s : "";
  });
}

void APLTaskRemote::SetQuadMount(const char* table) {
  Guarded<int>(0, [&] {
    if (!Query(kSetQuadMount)) return 0;
    link_->AppendPacketData(kParamString, table);
    Answered();
    return 0;
  });
}

int APLTaskRemote::GetExternalFunctionDescriptor(uint32_t symbol, char* buffer, int size) {
  return Guarded<int>(0, [&]() -> int {
    if (size > 0) buffer[0] = 0;
    if (size <= 0 || !Query(kGetExternalFunctionDescriptor)) return 0;
    const int32_t h = int32_t(symbol);
    link_->AppendPacketData(kParamHandle, &h);
    if (!Answered()) return 0;
    const char* s = link_->GetCStringData(0);
    if (!s) return 0;
    const size_t n = std::min<size_t>(std::strlen(s), size_t(size - 1));
    std::memcpy(buffer, s, n);
    buffer[n] = 0;
    return 1;
  });
}

std::vector<uint8_t> APLTaskRemote::GetSymbolDisplay(uint32_t symbol, int* error) {
  return Guarded<std::vector<uint8_t>>(std::vector<uint8_t>(), [&]() -> std::vector<uint8_t> {
    *error = 24;
    if (!Query(kGetSymbolDisplay)) return {};
    const int32_t h = int32_t(symbol);
    link_->AppendPacketData(kParamHandle, &h);
    if (!Answered()) return std::vector<uint8_t>();
    *error = link_->GetIntegerData(0);
    const uint8_t* e = link_->GetWSEntryData(1);
    if (*error != 0 || !e) return {};
    uint32_t n;
    std::memcpy(&n, e + 4, 4);
    return std::vector<uint8_t>(e, e + n);
  });
}

std::vector<uint8_t> APLTaskRemote::GetSymbolWSEntry(uint32_t symbol) {
  return Guarded<std::vector<uint8_t>>(std::vector<uint8_t>(), [&]() -> std::vector<uint8_t> {
    if (!Query(kGetSymbolWSEntry)) return {};
    const int32_t h = int32_t(symbol);
    link_->AppendPacketData(kParamHandle, &h);
    if (!Answered()) return std::vector<uint8_t>();
    const uint8_t* e = link_->GetWSEntryData(0);
    if (!e) return {};
    uint32_t n;
    std::memcpy(&n, e + 4, 4);
    return std::vector<uint8_t>(e, e + n);
  });
}

int APLTaskRemote::GetSymbolTypeRank(uint32_t symbol) { return QueryInt(kGetSymbolTypeRank, int32_t(symbol), true); }

int APLTaskRemote::MakePackagedWS(const char* path) {
  return Guarded<int>(24, [&]() -> int {
    if (!Query(kMakePackagedWS)) return 24;
    link_->AppendPacketData(kParamString, path);
    if (!Answered()) return 24;
    return link_->GetIntegerData(0);
  });
}

std::string APLTaskRemote::WorkspacePath(const std::string& name) { return FindWorkspacePath(name); }

// --- Interrupts and input ------------------------------------------------------------------

void APLTaskRemote::SetAttnPending(bool pending) {
  if (!pending) {
    APLTask::SetAttnPending(false);
    return;
  }
  // The server computes: the request reaches it out of turn, or with the
  // answer this task is building. A wait for an event here ends too. From
  // the server's request for a line until the line is sent the link holds
  // it back (InterruptsHeld, SendLine).
  try {
    if (link_->SendAttentionPacket() == APLLink::Attention::kOnResponse && serving_events_)
      APLTask::SetAttnPending(true);
  } catch (const LinkError&) {
  }
}

int APLTaskRemote::ExecuteInputLine(const uint8_t* line, size_t length) {
  input_line.assign(line, line + length);
  // A read an interrupt ended (no line), or one that an interrupt from
  // before it had ended (one that crossed the server's request), ends the
  // server's read as an interrupted one. An interrupt made since a line was
  // taken is that line's: it follows the line to the server (InputRequest).
  line_interrupted_ = line == nullptr || interrupted_before_read_;
  if (line_interrupted_) APLTask::SetAttnPending(false);
  LineInEpilogue();
  if (!(awaiting_input && ResumeAPL())) early_line = 1;
  return 0;
}

void APLTaskRemote::InputRequest(bool attention_ahead) {
  APLShell* sh = shell.get();
  // The server waits for the line: the link is free for queries.
  link_idle_ = true;
  // Watch windows are evaluated before the user's line: each one's
  // expression goes to the server as an input line of its own.
  if (sh && sh->first_watch) {
    const int state = GetWSState();
    if ((state & 0x6004) == 0) {
      WatchWindow* w = sh->watch_cursor;
      if (w != sh->first_watch) {
        if (!w) w = sh->first_watch;
        w->ClearText();
        sh->WatchOutput(w);
        Text expression;
        if (!w->GetWatchExpression(expression)) expression.clear();
        const std::string text(expression.begin(), expression.end());
        WatchWindow* n = w->next;
        while (n && !n->WatchOn()) n = n->next;
        sh->watch_cursor = n ? n : sh->first_watch;
        step_mode = 0;
        const int32_t mode = 0;
        link_idle_ = false;
        link_->OpenRequest(kInputLine, 0);
        link_->AppendPacketData(kParamInteger, &mode);
        link_->AppendPacketData(kParamString, text.c_str());
        SendLine(false);
        return;
      }
      sh->watch_cursor = nullptr;
    }
  }
  if (sh) sh->WatchOutput(nullptr);
  // A hard copy collects the work up to the next input request; a job the
  // task still holds ends there too.
  if (printer_echo != 0) FlushBuffer();
  AbortTaskPrinting();
  // Where that printout went stands above the prompt the server has shown,
  // as a local session says it.
  if (!lines_to_say.empty()) Synchronize(static_cast<Call>(&APLTaskRemote::GUISayLines));
  awaiting_input = 1;
  Synchronize(&APLTask::LineInPrologue);
  // An interrupt sent to the server out of turn (the task seemed busy) that
  // crossed its request for this line reaches the server with the read,
  // which it ends: it is this read's interrupt, as one made while the task
  // waits is, so that a line typed after it is not sent for that read. (The
  // link holds every later one back until the line is sent.)
  if (attention_ahead) APLTask::SetAttnPending(true);
  interrupted_before_read_ = interrupt_pending.load() > 0;
  if (!end_requested) {
    if (before_line) before_line();
    if (!end_requested) SuspendAPL();
  }
  awaiting_input = 0;
  link_idle_ = false;
  if (end_requested) {
    link_->ReleaseAttention();
    link_->OpenRequest(kEndTask, 0);
    link_->SendRequest();
    return;
  }
  // The line as a string: it ends at its first zero byte.
  std::string text(input_line.begin(), input_line.end());
  text.resize(std::strlen(text.c_str()));
  const int32_t mode = step_mode;
  link_->OpenRequest(kInputLine, int64_t(text.size()) + 4096);
  link_->AppendPacketData(kParamInteger, &mode);
  link_->AppendPacketData(kParamString, text.c_str());
  const bool interrupted = line_interrupted_;
  if (interrupted) link_->MarkAttention();
  line_interrupted_ = false;
  SendLine(interrupted);
  step_mode = 0;
}

void APLTaskRemote::SendLine(bool interrupted) {
  link_->SendData();
  // The interrupts held since the server asked for the line: those of an
  // interrupted read are its own; after a line, they were made once it was
  // taken (one made before ends the read), and follow it as ones made while
  // the server runs it.
  if (link_->ReleaseAttention() > 0 && !interrupted) link_->SendAttentionPacket();
  link_->WaitForData();
}

// --- The task's thread ----------------------------------------------------------------------

void APLTaskRemote::EndTask(int status) {
  // Printing ended, windows closed and the task unlinked; the last task
  // writes the preferences.
  // Ending, as a local task's end says, so that its windows close without
  // questions.
  ending = 1;
  AbortTaskPrinting();
  Synchronize(&APLTask::CloseDownTaskGUI);
  if (sFirstTask == nullptr && WriteOutPrefsBeforeQuit) WriteOutPrefsBeforeQuit();
  throw TaskEnd{status};
}

void APLTaskRemote::StartAPL(const std::string& initial) {
  try {
    // From here the link is the task thread's until the server waits for a
    // line.
    link_idle_ = false;
    const std::string name = packaged_application ? "pack" : initial;
    Synchronize(&APLTask::DoPreTaskGUIStuff);
    const int32_t local = host_ == "localhost" ? 1 : 0;
    link_->OpenRequest(kStartAPL, 0);
    link_->AppendPacketData(kParamString, name.c_str());
    link_->AppendPacketData(kParamInteger, &local);
    link_->SendRequest();
    link_->CloseRequest();
    awaiting_input = 0;
    for (;;) {
      CSCommand* c = link_->AwaitCommand();
      if (c->command() == kEndAPLTask) break;
      DispatchAPL(c);
    }
    link_->OpenResponse(0);
    link_->ReturnOK();
    link_->CloseResponse();
  } catch (const LinkError&) {
    // The server is gone: the task ends with a message.
    awaiting_input = 0;
    link_idle_ = false;
    if (MessageBox) MessageBox("The link to the server " + host_ + " was lost", "ZOLT Error", 65);
    EndTask(1);
  }
  EndTask(exit_status);
}

}  // namespace zolt
