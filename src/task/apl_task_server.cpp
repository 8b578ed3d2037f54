// The server task: the local task's road with the link for its session, the
// client's requests served while it waits for a line, and the operations it
// forwards to the client.
#include "task/apl_task_server.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/arg_helpers.h"
#include "host/comp_files.h"
#include "host/host_utils.h"
#include "host/native_files.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "interp/kernel/ws.h"
#include "interp/workspace/packaged_ws.h"
#include "interp/workspace/whole_command.h"
#include "interp/workspace/workspace_services.h"
#include "task/forwarded_host.h"
#include "task/link_codes.h"
#include "task/task_entry.h"

namespace zolt {

using namespace link;

namespace {

constexpr uint8_t kCR = 13;

}  // namespace

// The link as the server task's session window: each piece of the session's
// work is a request to the client.
class APLTaskServer::LinkWindow : public SessionWindow {
 public:
  explicit LinkWindow(APLTaskServer& t) : t_(t) {}
  void AppendSession(std::span<const uint8_t> text) override { t_.SendOutput(text.data(), text.size(), overwrite); }
  // An error report, a message of the system (CLEAR WS, a printout's
  // line) or output: the kind travels to the client before the text.
  void SetOutputKind(OutputKind kind) override { t_.SetOutputKind(kind); }
  bool TerminalControl(int code) override {
    APLLink& l = t_.Link();
    l.OpenRequest(kQuadCC, 0);
    l.AppendPacketData(kParamInteger, &code);
    t_.Send();
    t_.result_code = l.GetIntegerData(0);
    t_.NoteInterrupt();
    return true;
  }
  Text CurrentLine() override {
    APLLink& l = t_.Link();
    l.OpenRequest(kGetCurLine, 0);
    t_.Exchange();
    const char* s = l.GetCStringData(0);
    Text line;
    for (; s && *s; ++s) line.push_back(fontin(uint8_t(*s)));
    return line;
  }
  int GetOneKeystroke() override {
    APLLink& l = t_.Link();
    l.OpenRequest(kCGet, 0);
    t_.Exchange();
    return l.GetIntegerData(0);
  }
  void CursorReport(int32_t report[4]) override {
    APLLink& l = t_.Link();
    t_.Poll();
    l.OpenRequest(kGetCursorAddress, 0);
    t_.Exchange();
    for (int i = 0; i < 4; ++i) report[i] = l.GetIntegerData(i);
  }
  bool OutputFromAnyThread() const override { return true; }

 private:
  APLTaskServer& t_;
};

// The client's window interface as the server task's system object: the
// events channel, ⎕WSELF and the visibility query go to the client; the
// event masks and the object tree live there and are not served here.
class APLTaskServer::LinkSystemObject : public SystemObject {
 public:
  explicit LinkSystemObject(APLTaskServer& t) : t_(t) {}
  void AddEventToQueue(long, long, long, long, long, long) override {}
  int CheckMenuEvent(const void*, long, long) override { return 1; }
  int CheckUserEvent(long, long, long, long, long) override { return 1; }
  bool HasChildren() const override { return false; }
  int QwSelfRead(uint8_t* result, int32_t size) override { return t_.QWSelfRead(result, size); }
  int CheckVisibleWindow(const Text& name, uint8_t* result, int32_t size) override {
    return t_.CheckVisibleWindow(name, result, size);
  }
  int ReadEvents(int32_t subcode, int32_t argument, uint8_t* result, int32_t size) override {
    return t_.R1000Events(subcode, argument, 0, result, size);
  }
  std::string RequestErrorLine() const override { return t_.client_error_line_; }

 private:
  APLTaskServer& t_;
};

APLTaskServer::APLTaskServer(Allocator allocate)
    : APLTaskLocal(std::move(allocate)),
      link_(std::make_unique<APLLink>()),
      window_(std::make_unique<LinkWindow>(*this)),
      windows_(std::make_unique<LinkSystemObject>(*this)) {
  task_type = 3;
  link_->side = 1;
  shell->session = window_.get();
  system_object = windows_.get();
}

APLTaskServer::~APLTaskServer() = default;

// --- The exchange of a forwarded operation ------------------------------------------

void APLTaskServer::Poll() { CheckFrontEndAttention(); }

void APLTaskServer::Send() {
  // An answer holds at most a piece of a file beside its few parameters,
  // unless the request said the room it has for a value (AskWithRoom).
  if (!room_said_) link_->BoundAnswer(kTransferPiece);
  room_said_ = false;
  link_->SendRequest();
}

void APLTaskServer::NoteInterrupt() {
  if (link_->HadInterrupt()) SetAttnPending(true);
}

void APLTaskServer::Exchange() {
  Send();
  NoteInterrupt();
}

void APLTaskServer::AskWithRoom(int64_t room) {
  const int32_t r = int32_t(std::clamp<int64_t>(room, 0, kLargestValue));
  link_->AppendPacketData(kParamInteger, &r);
  link_->BoundAnswer(uint64_t(r));
  room_said_ = true;
}

int APLTaskServer::RemoteStatus() {
  const int status = link_->GetIntegerData(0);
  if (status == 3) errno = kRemoteError;
  return status;
}

void APLTaskServer::CheckFrontEndAttention() {
  if (link_->CheckAttentionPacket()) SetAttnPending(true);
}

// --- The thread --------------------------------------------------------------------

void APLTaskServer::Run() {
  try {
    for (;;) DispatchFrontEnd(link_->AwaitCommand());
  } catch (const TaskEnd& e) {
    exit_status = e.status;
  } catch (const LinkError&) {
    // The client is gone: its holds and ties are released and the task ends.
    exit_status = 1;
    try {
      comp_release_all();
      comp_untie_all();
      if (!ending) EndSteps();
    } catch (...) {
    }
  } catch (...) {
    exit_status = -1;
  }
  set_remote_host(nullptr, nullptr);
  link_->Disconnect();
}

void APLTaskServer::StartAPL(const std::string& initial) {
  awaiting_input = 0;
  if (!block()) throw TaskEnd{1};
  // The host layers find this task's state through its workspace.
  set_current_ws(GetWSBase());
  GetInitialSettings();
  set_remote_host(&forwarded_host(), &client_);
  started_ = true;
  APLTaskLocal::StartAPL(initial);
}

void APLTaskServer::GetInitialSettings() {
  link_->OpenRequest(kGetInitialSettings, 0);
  Send();
  auto text = [&](int i) {
    const char* s = link_->GetCStringData(i);
    return std::string(s ? s : "");
  };
  for (int i = 0; i < 10; ++i) client_.library[i] = text(i);
  client_.home = text(10);
  const std::string sep = text(11);
  client_.dirsep = sep.empty() ? '/' : sep[0];
  client_.platform = text(12);
}

int APLTaskServer::GetWSState() {
  Ws* ws = GetWSBase();
  return ws ? (*ws)[wsf::istate] : 0;
}

// --- Line input and the session ---------------------------------------------------------

int APLTaskServer::Linein(const uint8_t*& line, int& length) {
  step_mode = 0;
  Poll();
  FlushBuffer();
  if (before_read)
    if (Ws* ws = GetWSBase()) before_read(*ws);
  // An interrupt that came at the prompt, after the interpreter last looked,
  // returns to the prompt at once: the line the user types next is asked
  // for afresh, not taken for the interrupted read.
  if (attention_enabled && TakeInterrupt()) {
    line = input_line.data();
    length = -1;
    return length;
  }
  if ((GetWSState() & 0x6000) == 0) comp_release_all();
  link_->OpenRequest(kLinein, 0);
  Send();
  // An interrupt that comes with the read (with the answer to this request
  // or with the line) ends it, once: the client then sends the empty line
  // of an interrupted read, not a line typed after the interrupt.
  const bool interrupted_read = link_->HadInterrupt() != 0;
  awaiting_input = 1;
  // The client's queries are served while its user types.
  for (;;) {
    CSCommand* c = link_->AwaitCommand();
    if (c->command() == kInputLine) break;
    DispatchFrontEnd(c);
  }
  awaiting_input = 0;
  step_mode = link_->GetIntegerData(0);
  // A step asked for at the client: the line runs in step mode.
  if (Ws* ws = GetWSBase()) (*ws)[wsf::lnflags] = step_mode != 0 ? 1 : 0;
  const char* text = link_->GetCStringData(1);
  const size_t n = text ? std::min<size_t>(std::strlen(text), kMaxInputLine) : 0;
  input_line.assign(reinterpret_cast<const uint8_t*>(text), reinterpret_cast<const uint8_t*>(text) + n);
  if (interrupted_read || link_->HadInterrupt()) SetAttnPending(true);
  link_->OpenResponse(0);
  link_->ReturnOK();
  link_->CloseResponse();
  const bool interrupted = attention_enabled && TakeInterrupt();
  line = input_line.data();
  length = interrupted ? -1 : int(input_line.size());
  return length;
}

bool APLTaskServer::TakeInterrupt() {
  for (int p = interrupt_pending.load(); p > 0;)
    if (interrupt_pending.compare_exchange_weak(p, p - 1)) return true;
  return false;
}

void APLTaskServer::SetOutputKind(OutputKind kind) {
  if (kind == output_kind_) return;
  FlushBuffer();
  output_kind_ = kind;
}

void APLTaskServer::SendOutput(const uint8_t* text, size_t n, bool overwrite) {
  // The colour of an error report or a message of the system travels
  // before its text.
  const int32_t colour = int32_t(output_kind_);
  if (colour != error_colour_) {
    error_colour_ = colour;
    link_->OpenRequest(kSetErrorColour, 0);
    link_->AppendPacketData(kParamInteger, &colour);
    Exchange();
    link_->CloseRequest();
  }
  for (size_t at = 0; at < n || (at == 0 && n == 0); at += 512) {
    char piece[513];
    const size_t k = std::min<size_t>(512, n - at);
    for (size_t i = 0; i < k; ++i) {
      const uint8_t c = text[at + i];
      const uint8_t f = c == kCR ? kCR : fontout(c);
      piece[i] = char(f == 0 ? ' ' : f);
    }
    piece[k] = 0;
    const int32_t flag = overwrite ? 1 : 0;
    link_->OpenRequest(kFlushBuffer, 0);
    link_->AppendPacketData(kParamString, piece);
    link_->AppendPacketData(kParamInteger, &flag);
    Exchange();
    const int32_t width = link_->GetIntegerData(0);
    link_->CloseRequest();
    if (width != -1) SetQuadPW(width);
    if (n == 0) break;
  }
}

void APLTaskServer::SetErrorColour(bool on) { SetOutputKind(on ? OutputKind::kError : OutputKind::kOutput); }

void APLTaskServer::TakeClientLines(int first, bool with_error_line) {
  const int given = CSCommand{link_->Received()}.parameters();
  auto text = [&](int index) -> std::string {
    if (index >= given) return {};
    const char* s = link_->GetCStringData(index);
    return s ? std::string(s) : std::string();
  };
  // A client's lines are bounded as it bounds them: a few, 4096 bytes in
  // all, and the line that names what was wrong 1024; each shows as one
  // line.
  constexpr size_t kLinesBytes = 4096, kErrorLineBytes = 1024;
  const std::string lines = text(first).substr(0, kLinesBytes);
  size_t said = 0;
  for (size_t at = 0; at < lines.size() && said < kLinesKept; ++said) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    SayLine(utf8_one_line(std::string_view(lines).substr(at, end - at), kLinesBytes));
    at = end + 1;
  }
  if (with_error_line) client_error_line_ = utf8_one_line(text(first + 1), kErrorLineBytes);
}

void APLTaskServer::QuadCC() {
  result_code = 0;
  Poll();
  GUIQuadCC();
}

void APLTaskServer::CursorAdd() {
  Poll();
  FlushBuffer();
  link_->OpenRequest(kCursorAdd, 0);
  link_->AppendPacketData(kParamInteger, &cursor_column);
  link_->AppendPacketData(kParamInteger, &cursor_row);
  Send();
  result_code = link_->GetIntegerData(0);
  NoteInterrupt();
}

void APLTaskServer::NewWSID() {
  const std::string name = GetWSName();
  Poll();
  link_->OpenRequest(kNewWSID, 0);
  link_->AppendPacketData(kParamString, name.c_str());
  Exchange();
}

void APLTaskServer::EndAPLTask() {
  if (ending) throw TaskEnd{exit_status};
  try {
    Poll();
    FlushBuffer();
  } catch (const LinkError&) {
  }
  comp_release_all();
  comp_untie_all();
  try {
    link_->OpenRequest(kEndAPLTask, 0);
    Send();
  } catch (const LinkError&) {
  }
  EndSteps();
  set_remote_host(nullptr, nullptr);
  link_->Disconnect();
  throw TaskEnd{exit_status};
}

// --- Forwarded operations of the environment -----------------------------------------------

int APLTaskServer::StartFSE(const char* name, int request, int modal) {
  Poll();
  link_->OpenRequest(kStartFSE, 0);
  link_->AppendPacketData(kParamString, name ? name : "");
  link_->AppendPacketData(kParamInteger, &request);
  link_->AppendPacketData(kParamInteger, &modal);
  Exchange();
  for (;;) {
    CSCommand* c = link_->AwaitCommand();
    if (c->command() == kEditorDone) break;
    DispatchFrontEnd(c);
  }
  result_code = link_->GetIntegerData(0);
  NoteInterrupt();
  link_->OpenResponse(0);
  link_->ReturnOK();
  link_->CloseResponse();
  return result_code;
}

void APLTaskServer::StartFSE() {
  result_code = StartFSE(request_text.c_str(), request_integer, editor_modal);
}

void APLTaskServer::QuickChart() {
  auto length = [](const std::vector<uint8_t>& v) {
    uint32_t n = 0;
    if (v.size() >= 8) std::memcpy(&n, v.data() + 4, 4);
    return uint64_t(n);
  };
  const uint64_t size = 4096 + length(request_value) + length(chart_options);
  // A chart that no packet can carry is refused here, the link kept.
  if (size > kMaxPacket) {
    result_code = 104;
    return;
  }
  Poll();
  // The session shows what came before the chart first.
  FlushBuffer();
  const int32_t origin = GetQuadIO();
  link_->OpenRequest(kQuickChart, 0);
  link_->AppendPacketData(kParamWSEntry, request_value.empty() ? nullptr : request_value.data());
  link_->AppendPacketData(kParamWSEntry, chart_options.empty() ? nullptr : chart_options.data());
  link_->AppendPacketData(kParamString, request_text.empty() ? nullptr : request_text.c_str());
  link_->AppendPacketData(kParamInteger, &origin);
  Exchange();
  result_code = link_->GetIntegerData(0);
}

namespace {

// A name of the window interface (internal code) as a link string.
std::string link_text(const Text& t) { return std::string(t.begin(), t.end()); }

}  // namespace

void APLTaskServer::QwiSetProperty() {
  uint32_t length = 0;
  if (qwi.value) std::memcpy(&length, qwi.value + 4, 4);
  if (length > kLargestValue) {
    result_code = 104;
    return;
  }
  Poll();
  link_->OpenRequest(kQwiSetProperty, 0);
  link_->AppendPacketData(kParamString, link_text(qwi.top).c_str());
  link_->AppendPacketData(kParamString, link_text(qwi.path).c_str());
  link_->AppendPacketData(kParamString, qwi.property.c_str());
  link_->AppendPacketData(kParamWSEntry, qwi.value);
  Exchange();
  result_code = link_->GetIntegerData(0);
  TakeClientLines(1, true);
}

void APLTaskServer::QwiGetProperty() {
  Poll();
  link_->OpenRequest(kQwiGetProperty, 0);
  link_->AppendPacketData(kParamString, link_text(qwi.top).c_str());
  link_->AppendPacketData(kParamString, link_text(qwi.path).c_str());
  // A fetch of the result a method left names no property.
  link_->AppendPacketData(kParamString, qwi.has_property ? qwi.property.c_str() : nullptr);
  AskWithRoom(qwi.size);
  Exchange();
  result_code = link_->GetIntegerData(0);
  const bool value = result_code == 0;
  if (value) result_code = link_->TransferWSEntry(1, qwi.result, qwi.size);
  TakeClientLines(value ? 2 : 1, true);
}

void APLTaskServer::OpenPendingWindow() {
  Poll();
  link_->OpenRequest(kOpenPendingWindow, 0);
  Exchange();
}

int APLTaskServer::SetPFKey(int32_t key, const Text& text) {
  Poll();
  // The text as a character vector.
  std::vector<uint8_t> value(16 + ((text.size() + 3) & ~size_t(3)), 0);
  const uint32_t size = uint32_t(value.size()), n = uint32_t(text.size());
  const uint16_t rank4 = 4;
  std::memcpy(&value[4], &size, 4);
  value[8] = 0x0B;
  std::memcpy(&value[10], &rank4, 2);
  std::memcpy(&value[12], &n, 4);
  if (n) std::memcpy(&value[16], text.data(), n);
  link_->OpenRequest(kSetPFKey, 4096 + int64_t(size));
  link_->AppendPacketData(kParamInteger, &key);
  link_->AppendPacketData(kParamWSEntry, value.data());
  Exchange();
  return link_->GetIntegerData(0);
}

int APLTaskServer::GetPFKey(int32_t key, Text& text) {
  Poll();
  // At most the longest text a key has.
  std::vector<uint8_t> value(16 + 500 + 4);
  link_->OpenRequest(kGetPFKey, 0);
  link_->AppendPacketData(kParamInteger, &key);
  AskWithRoom(int64_t(value.size()));
  Exchange();
  const int r = link_->GetIntegerData(0);
  if (r != 0) return r;
  if (const int t = link_->TransferWSEntry(1, value.data(), int64_t(value.size()))) return t;
  return get_raw_chars(value.data(), 499, text);
}

int APLTaskServer::R1000Events(int32_t subcode, int32_t argument, int32_t third, uint8_t* result, int32_t size) {
  Poll();
  link_->OpenRequest(kR1000Events, 0);
  link_->AppendPacketData(kParamInteger, &subcode);
  link_->AppendPacketData(kParamInteger, &argument);
  link_->AppendPacketData(kParamInteger, &third);
  AskWithRoom(size);
  Send();
  int r = link_->GetIntegerData(0);
  // An interrupt that ended a wait at the client is its answer already.
  if (r != kInterrupted) NoteInterrupt();
  if (r == 0) r = link_->TransferWSEntry(1, result, size);
  return r;
}

int APLTaskServer::QWSelfRead(uint8_t* result, int32_t size) {
  Poll();
  link_->OpenRequest(kQWSelfRead, 0);
  AskWithRoom(size);
  Exchange();
  int r = link_->GetIntegerData(0);
  if (r == 0) r = link_->TransferWSEntry(1, result, size);
  return r;
}

int APLTaskServer::CheckVisibleWindow(const Text& name, uint8_t* result, int32_t size) {
  Poll();
  link_->OpenRequest(kCheckVisibleWindow, 0);
  link_->AppendPacketData(kParamString, link_text(name).c_str());
  AskWithRoom(size);
  Exchange();
  int r = link_->GetIntegerData(0);
  if (r == 0) r = link_->TransferWSEntry(1, result, size);
  return r;
}

int APLTaskServer::FunctionStopped(uint32_t symbol, int line, int kind, const uint8_t* message, const char* text) {
  SetAttnPending(false);
  Poll();
  FlushBuffer();
  uint32_t length = 0;
  if (message) std::memcpy(&length, message + 4, 4);
  link_->OpenRequest(kFunctionStopped, message ? 4096 + int64_t(length) : 0);
  const int32_t handle = int32_t(symbol);
  link_->AppendPacketData(kParamHandle, &handle);
  link_->AppendPacketData(kParamInteger, &line);
  link_->AppendPacketData(kParamInteger, &kind);
  link_->AppendPacketData(kParamWSEntry, message);
  link_->AppendPacketData(kParamString, text ? text : "");
  Send();
  return link_->GetIntegerData(0);
}

int32_t APLTaskServer::QuadHC(int32_t code) {
  Poll();
  link_->OpenRequest(kQuadHC, 0);
  link_->AppendPacketData(kParamInteger, &code);
  Exchange();
  const int32_t result = link_->GetIntegerData(0);
  TakeClientLines(1, false);
  return result;
}

int APLTaskServer::ExecuteExternal(const uint8_t* first, const uint8_t* second, const char* name, uint8_t* result,
                                   int64_t max) {
  Poll();
  auto length = [](const uint8_t* v) -> int64_t {
    uint32_t n = 0;
    if (v) std::memcpy(&n, v + 4, 4);
    return n;
  };
  // Both arguments must fit one packet.
  if (length(first) + length(second) > int64_t(kLargestValue)) return 104;
  link_->OpenRequest(kExecuteExternal, 0);
  link_->AppendPacketData(kParamWSEntry, first);
  link_->AppendPacketData(kParamWSEntry, second);
  link_->AppendPacketData(kParamString, name ? name : "");
  AskWithRoom(max);
  Exchange();
  int r = link_->GetIntegerData(0);
  if (r == 0) r = link_->TransferWSEntry(1, result, max);
  return r;
}

int32_t APLTaskServer::ExecuteCommand(const char* command, uint8_t* output, int64_t size, int flag) {
  Poll();
  link_->OpenRequest(kExecuteCommand, 0);
  link_->AppendPacketData(kParamString, command ? command : "");
  link_->AppendPacketData(kParamInteger, &flag);
  AskWithRoom(size);
  Exchange();
  // Output larger than the room: read past as it came.
  if (link_->Dropped()) return kShellNoRoom;
  int32_t n = link_->GetIntegerData(0);
  if (n < 0) return n;
  const char* text = link_->GetCStringData(1);
  const size_t k = text ? std::min<size_t>(std::strlen(text), size_t(n)) : 0;
  if (size != 0) {
    if (int64_t(k) >= size) return kShellNoRoom;
    std::memcpy(output, text, k);
  } else {
    entry::msgout(reinterpret_cast<const uint8_t*>(text), int(k));
    entry::csend(kCR);
  }
  return int32_t(k);
}

// --- Files of the client ------------------------------------------------------------------------

int APLTaskServer::OpenFile(const char* path, const char* mode, int32_t* handle) {
  Poll();
  link_->OpenRequest(kOpenFile, 0);
  link_->AppendPacketData(kParamString, path);
  link_->AppendPacketData(kParamString, mode);
  Exchange();
  const int status = RemoteStatus();
  *handle = link_->GetHandleData(1);
  return status;
}

int APLTaskServer::TransferInterrupted() {
  // The interrupt has stopped the transfer, which ends as failed: the
  // command that asked for it is told so by the error number, and ends as
  // interrupted once its files are closed and the old ones kept. It is
  // not left pending besides: the poll would take it again in the middle
  // of the command's end.
  errno = kInterruptedTransfer;
  return 3;
}

int APLTaskServer::SendPiece(bool reads) {
  Send();
  if (link_->HadInterrupt()) {
    // A read made past a command's point of no return ()IN's defining
    // pass) is read to its end: the command ends whole, and the interrupt
    // waits for what runs after it. Any other piece stops there.
    const Ws* ws = reads ? GetWSBase() : nullptr;
    if (ws == nullptr || !whole_command_under_way(*ws)) return TransferInterrupted();
    SetAttnPending(true);
  }
  const int status = link_->GetIntegerData(0);
  if (status == 3) errno = kRemoteError;
  return status;
}

int APLTaskServer::ReadPiece(int32_t handle, int32_t piece, uint8_t* data, uint32_t& got) {
  got = 0;
  link_->OpenRequest(kReadFile, 0);
  link_->AppendPacketData(kParamHandle, &handle);
  link_->AppendPacketData(kParamInteger, &piece);
  const int status = SendPiece(true);
  if (status != 0 && status != 5) return status;
  const uint8_t* bytes = link_->GetBlobData(1, &got);
  if (got > uint32_t(piece) || (status == 0 && got != uint32_t(piece))) link_->Fail();
  if (bytes) std::memcpy(data, bytes, got);
  return status;
}

int APLTaskServer::ReadFile(int32_t handle, uint64_t count, uint8_t* data) {
  for (uint64_t done = 0; done < count;) {
    const int32_t piece = int32_t(std::min<uint64_t>(count - done, kTransferPiece));
    uint32_t got = 0;
    const int status = ReadPiece(handle, piece, data + done, got);
    if (status != 0) return status;
    done += uint32_t(piece);
  }
  return 0;
}

int APLTaskServer::ReadSeq(uint64_t count, uint8_t* data) {
  // The file is read ahead in pieces as large as a request carries, and
  // each read (a transfer file's record of 80 bytes, then its 2 line-end
  // bytes) is served from what came: a request for a piece, not one for
  // each record.
  for (uint64_t done = 0; done < count;) {
    if (seq_read_at_ < seq_read_.size()) {
      const uint64_t n = std::min<uint64_t>(count - done, seq_read_.size() - seq_read_at_);
      std::memcpy(data + done, seq_read_.data() + seq_read_at_, n);
      seq_read_at_ += n;
      done += n;
      continue;
    }
    if (seq_read_end_) return 5;
    seq_read_.resize(kTransferPiece);
    seq_read_at_ = 0;
    uint32_t got = 0;
    const int status = ReadPiece(sequential_handle, int32_t(kTransferPiece), seq_read_.data(), got);
    seq_read_.resize(status == 0 || status == 5 ? got : 0);
    if (status == 5) seq_read_end_ = true;
    if (status != 0 && status != 5) return status;
  }
  return 0;
}

void APLTaskServer::ForgetReadAhead() {
  seq_read_.clear();
  seq_read_at_ = 0;
  seq_read_end_ = false;
}

int APLTaskServer::WriteFile(int32_t handle, uint64_t count, const uint8_t* data) {
  for (uint64_t done = 0; done < count;) {
    const uint32_t piece = uint32_t(std::min<uint64_t>(count - done, kTransferPiece));
    link_->OpenRequest(kWriteFile, int64_t(piece) + 4096);
    link_->AppendPacketData(kParamHandle, &handle);
    link_->AppendPacketBlob(data + done, piece);
    const int status = SendPiece(false);
    if (status != 0) return status;
    done += piece;
  }
  return 0;
}

int APLTaskServer::SeekFile(int32_t handle, int32_t position) {
  Poll();
  const int32_t high = 0;
  link_->OpenRequest(kSeekFile, 0);
  link_->AppendPacketData(kParamHandle, &handle);
  link_->AppendPacketData(kParamInteger, &high);
  link_->AppendPacketData(kParamInteger, &position);
  Exchange();
  const int status = RemoteStatus();
  return status;
}

int APLTaskServer::CloseFile(int32_t handle) {
  link_->OpenRequest(kCloseFile, 0);
  link_->AppendPacketData(kParamHandle, &handle);
  Exchange();
  const int status = RemoteStatus();
  return status;
}

int APLTaskServer::DeleteFile(const char* path) {
  Poll();
  link_->OpenRequest(kDeleteFile, 0);
  link_->AppendPacketData(kParamString, path);
  Exchange();
  const int status = RemoteStatus();
  return status;
}

int APLTaskServer::ReadWS(const char* name, uint64_t size, uint8_t* data) {
  Poll();
  link_->OpenRequest(kReadWS, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int status = RemoteStatus();
  const int32_t handle = link_->GetHandleData(1);
  if (status != 0) return status;
  int r = ReadFile(handle, size, data);
  if (r == 5) r = 7;  // a file shorter than its size: no whole workspace
  const int read_errno = errno;
  const int closed = CloseFile(handle);
  if (r != 0) errno = read_errno;
  return r != 0 ? r : closed;
}

int64_t APLTaskServer::SizeWS(const char* name) {
  Poll();
  link_->OpenRequest(kSizeWS, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int32_t high = link_->GetIntegerData(0), low = link_->GetIntegerData(1);
  if (high == -1 && low == -1) return -1;
  return int64_t(uint64_t(uint32_t(high)) << 32 | uint32_t(low));
}

int APLTaskServer::OpenReplacement(const char* name, int32_t& handle, std::string& final_path,
                                   std::string& temporary) {
  Poll();
  link_->OpenRequest(kWriteWS, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int status = RemoteStatus();
  if (status != 0) return status;
  handle = link_->GetHandleData(1);
  const char* f = link_->GetCStringData(2);
  const char* t = link_->GetCStringData(3);
  final_path = std::string(f ? f : "").substr(0, 511);
  temporary = std::string(t ? t : "").substr(0, 511);
  return 0;
}

int APLTaskServer::WriteWS(const char* name, uint64_t size, const uint8_t* data) {
  int32_t handle = 0;
  std::string final_path, temporary;
  if (const int status = OpenReplacement(name, handle, final_path, temporary); status != 0) return status;
  const int written = WriteFile(handle, size, data);
  const int status = EndReplacement(handle, written, errno, temporary, final_path);
  if (status != 0 && errno != kInterruptedTransfer) errno = kRemoteError;
  return status;
}

int APLTaskServer::EndReplacement(int32_t handle, int written, int written_errno, const std::string& temporary,
                                  const std::string& final_path) {
  const int closed = CloseFile(handle);
  const int closed_errno = errno;
  if (written == 0 && closed == 0) {
    // In the file's place only now, and only over a regular file the
    // client may write.
    return Rename(temporary.c_str(), final_path.c_str()) == -1 ? 3 : 0;
  }
  // The temporary file is not left behind; the first failure is the one
  // reported.
  Remove(temporary.c_str());
  errno = written != 0 ? written_errno : closed_errno;
  return written != 0 ? written : closed;
}

int APLTaskServer::CreateSeq(const char* name) {
  if (!seq_temporary_.empty()) DiscardSeq();
  ForgetReadAhead();
  seq_pending_.clear();
  seq_status_ = seq_errno_ = 0;
  seq_final_.clear();
  seq_temporary_.clear();
  // Made beside the file as a workspace's replacement is.
  return OpenReplacement(name, sequential_handle, seq_final_, seq_temporary_);
}

int APLTaskServer::OpenSeq(const char* name) {
  // A file still being written is dropped first.
  if (!seq_temporary_.empty()) DiscardSeq();
  ForgetReadAhead();
  return OpenFile(name, "rb", &sequential_handle);
}

int APLTaskServer::FlushSeq() {
  if (seq_status_ == 0 && !seq_pending_.empty()) {
    const int r = WriteFile(sequential_handle, seq_pending_.size(), seq_pending_.data());
    if (r != 0) {
      seq_status_ = r;
      seq_errno_ = errno;
    }
  }
  seq_pending_.clear();
  errno = seq_errno_;
  return seq_status_;
}

int APLTaskServer::WriteSeq(uint64_t count, const uint8_t* data) {
  // A file read has nothing kept back.
  if (seq_temporary_.empty()) return WriteFile(sequential_handle, count, data);
  if (seq_status_ == 0) {
    // The bytes kept make up a whole piece, which goes; whole pieces of
    // the rest go as they are, and what is left is kept: at most a piece
    // is ever kept.
    const uint64_t fill = std::min<uint64_t>(count, kTransferPiece - seq_pending_.size());
    seq_pending_.insert(seq_pending_.end(), data, data + fill);
    if (seq_pending_.size() == kTransferPiece) FlushSeq();
    uint64_t at = fill;
    const uint64_t whole = (count - at) / kTransferPiece * kTransferPiece;
    if (seq_status_ == 0 && whole != 0) {
      if (const int r = WriteFile(sequential_handle, whole, data + at); r != 0) {
        seq_status_ = r;
        seq_errno_ = errno;
      }
      at += whole;
    }
    if (seq_status_ == 0) seq_pending_.insert(seq_pending_.end(), data + at, data + count);
  }
  errno = seq_errno_;
  return seq_status_;
}

int APLTaskServer::CloseSeq() {
  ForgetReadAhead();
  // What is kept back goes first.
  const int written = FlushSeq();
  const int written_errno = errno;
  seq_status_ = seq_errno_ = 0;
  const int32_t handle = sequential_handle;
  sequential_handle = -1;
  if (seq_temporary_.empty()) return CloseFile(handle);
  const std::string temporary = std::move(seq_temporary_), final_path = std::move(seq_final_);
  seq_temporary_.clear();
  return EndReplacement(handle, written, written_errno, temporary, final_path);
}

int APLTaskServer::DiscardSeq() {
  ForgetReadAhead();
  const int32_t handle = sequential_handle;
  sequential_handle = -1;
  const std::string temporary = std::move(seq_temporary_);
  seq_temporary_.clear();
  seq_final_.clear();
  seq_pending_.clear();
  seq_status_ = seq_errno_ = 0;
  const int closed = CloseFile(handle);
  if (temporary.empty()) return closed;
  // What was written goes; the file of the name stays as it was.
  Remove(temporary.c_str());
  return 0;
}

int APLTaskServer::DeleteWS(const char* name) {
  Poll();
  link_->OpenRequest(kDeleteWS, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int status = RemoteStatus();
  return status;
}

int APLTaskServer::OpenDir(const char* name) {
  Poll();
  link_->OpenRequest(kOpenDir, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int status = RemoteStatus();
  return status;
}

int APLTaskServer::GetNextWS(char* name, const char* first) {
  link_->OpenRequest(kGetNextWS, 0);
  link_->AppendPacketData(kParamString, first);
  Exchange();
  const int r = link_->GetIntegerData(0);
  const char* found = link_->GetCStringData(1);
  const size_t n = found ? std::min<size_t>(std::strlen(found), 255) : 0;
  std::memcpy(name, found ? found : "", n);
  name[n] = 0;
  return r > 0 ? int(n) : 0;
}

void APLTaskServer::CloseDir() {
  link_->OpenRequest(kCloseDir, 0);
  Exchange();
}

std::string APLTaskServer::ErrorText() {
  link_->OpenRequest(kErrorText, 0);
  Send();
  const char* s = link_->GetCStringData(0);
  std::string text(s ? s : "");
  for (int i = 0; i < 2 && !text.empty() && (text.back() == '\r' || text.back() == '\n'); ++i) text.pop_back();
  return text;
}

int APLTaskServer::QuadLib(const char* name, bool flag, uint8_t* result, int64_t max) {
  Poll();
  const int32_t f = flag ? 1 : 0;
  link_->OpenRequest(kQuadLib, 0);
  link_->AppendPacketData(kParamString, name);
  link_->AppendPacketData(kParamInteger, &f);
  AskWithRoom(max);
  Exchange();
  int r = link_->GetIntegerData(0);
  if (r == 0) r = link_->TransferWSEntry(1, result, max);
  return r;
}

// --- Native files of the client -------------------------------------------------------------

int32_t APLTaskServer::Create(const char* name, int mode) {
  Poll();
  link_->OpenRequest(kCreate, 0);
  link_->AppendPacketData(kParamString, name);
  link_->AppendPacketData(kParamInteger, &mode);
  Exchange();
  const int32_t r = link_->GetIntegerData(0);
  if (r == -1) errno = kRemoteError;
  return r;
}

int32_t APLTaskServer::Open(const char* name, int first, int second) {
  Poll();
  link_->OpenRequest(kOpen, 0);
  link_->AppendPacketData(kParamString, name);
  link_->AppendPacketData(kParamInteger, &first);
  link_->AppendPacketData(kParamInteger, &second);
  Exchange();
  const int32_t r = link_->GetIntegerData(0);
  if (r == -1) errno = kRemoteError;
  return r;
}

int32_t APLTaskServer::Close(int32_t descriptor) {
  Poll();
  link_->OpenRequest(kClose, 0);
  link_->AppendPacketData(kParamInteger, &descriptor);
  Exchange();
  const int32_t r = link_->GetIntegerData(0);
  if (r == -1) errno = kRemoteError;
  return r;
}

int32_t APLTaskServer::Remove(const char* name) {
  Poll();
  link_->OpenRequest(kRemove, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int32_t r = link_->GetIntegerData(0);
  if (r != 0) errno = kRemoteError;
  return r;
}

int64_t APLTaskServer::LSeek(int32_t descriptor, int64_t offset, int whence) {
  Poll();
  const int32_t high = int32_t(uint64_t(offset) >> 32), low = int32_t(uint32_t(uint64_t(offset)));
  link_->OpenRequest(kLSeek, 0);
  link_->AppendPacketData(kParamInteger, &descriptor);
  link_->AppendPacketData(kParamInteger, &high);
  link_->AppendPacketData(kParamInteger, &low);
  link_->AppendPacketData(kParamInteger, &whence);
  Exchange();
  const int32_t h = link_->GetIntegerData(0), l = link_->GetIntegerData(1);
  if (h == -1 && l == -1) {
    errno = kRemoteError;
    return -1;
  }
  return int64_t(uint64_t(uint32_t(h)) << 32 | uint32_t(l));
}

int64_t APLTaskServer::Read(int32_t descriptor, uint8_t* data, int64_t count) {
  // In pieces, so that each answer fits the client's standard buffer.
  int64_t done = 0;
  while (done < count) {
    const int32_t piece = int32_t(std::min<int64_t>(count - done, kTransferPiece));
    link_->OpenRequest(kRead, 0);
    link_->AppendPacketData(kParamInteger, &descriptor);
    link_->AppendPacketData(kParamInteger, &piece);
    Exchange();
    const int32_t n = link_->GetIntegerData(0);
    if (n == -1) {
      errno = kRemoteError;
      return done > 0 ? done : -1;
    }
    if (n <= 0) break;
    if (n > piece || link_->TransferBlob(1, data + done, count - done) != 0) link_->Fail();
    done += n;
    if (n < piece) break;
  }
  return done;
}

int64_t APLTaskServer::Write(int32_t descriptor, const uint8_t* data, int64_t count) {
  int64_t done = 0;
  while (done < count) {
    const int32_t piece = int32_t(std::min<int64_t>(count - done, kTransferPiece));
    link_->OpenRequest(kWrite, int64_t(piece) + 4096);
    link_->AppendPacketData(kParamInteger, &descriptor);
    link_->AppendPacketData(kParamInteger, &piece);
    link_->AppendPacketBlob(data + done, uint32_t(piece));
    Exchange();
    const int32_t n = link_->GetIntegerData(0);
    if (n != piece) {
      errno = kRemoteError;
      return n < 0 ? -1 : done + n;
    }
    done += n;
  }
  return done;
}

int32_t APLTaskServer::Rename(const char* old_name, const char* new_name) {
  Poll();
  link_->OpenRequest(kRename, 0);
  link_->AppendPacketData(kParamString, old_name);
  link_->AppendPacketData(kParamString, new_name);
  Exchange();
  const int32_t r = link_->GetIntegerData(0);
  if (r == -1) errno = kRemoteError;
  return r;
}

int APLTaskServer::Resize(int32_t descriptor, int64_t first, int64_t second) {
  Poll();
  const int32_t h1 = int32_t(uint64_t(first) >> 32), l1 = int32_t(uint32_t(uint64_t(first)));
  const int32_t h2 = int32_t(uint64_t(second) >> 32), l2 = int32_t(uint32_t(uint64_t(second)));
  link_->OpenRequest(kResize, 0);
  link_->AppendPacketData(kParamInteger, &descriptor);
  link_->AppendPacketData(kParamInteger, &h1);
  link_->AppendPacketData(kParamInteger, &l1);
  link_->AppendPacketData(kParamInteger, &h2);
  link_->AppendPacketData(kParamInteger, &l2);
  Exchange();
  const int r = link_->GetIntegerData(0);
  if (r == 68) errno = kRemoteError;
  return r;
}

int APLTaskServer::NType(const char* name, const uint8_t* type, int type_length, const uint8_t* creator,
                         int creator_length) {
  if ((type_length != 0 && type_length != 4) || (creator_length != 0 && creator_length != 4)) return 20;
  Poll();
  link_->OpenRequest(kNType, 0);
  link_->AppendPacketData(kParamString, name);
  link_->AppendPacketBlob(type_length ? type : reinterpret_cast<const uint8_t*>(""), uint32_t(type_length));
  link_->AppendPacketBlob(creator_length ? creator : reinterpret_cast<const uint8_t*>(""), uint32_t(creator_length));
  Exchange();
  const int r = link_->GetIntegerData(0);
  if (r == 68) errno = kRemoteError;
  return r;
}

int APLTaskServer::NReadType(const char* name, uint8_t* info, int32_t* first, int32_t* second, int64_t size) {
  if (size <= 99) return 4;
  Poll();
  link_->OpenRequest(kNReadType, 0);
  link_->AppendPacketData(kParamString, name);
  Exchange();
  const int r = link_->GetIntegerData(0);
  if (r == 68) errno = kRemoteError;
  if (link_->TransferBlob(1, info, size) != 0) link_->Fail();
  *first = link_->GetIntegerData(2);
  *second = link_->GetIntegerData(3);
  return r;
}

int APLTaskServer::Lock(int32_t descriptor, int a, int32_t b, int32_t c, int d, char* message, int size) {
  Poll();
  link_->OpenRequest(kLock, 0);
  link_->AppendPacketData(kParamInteger, &descriptor);
  link_->AppendPacketData(kParamInteger, &a);
  link_->AppendPacketData(kParamInteger, &b);
  link_->AppendPacketData(kParamInteger, &c);
  link_->AppendPacketData(kParamInteger, &d);
  Exchange();
  const int r = link_->GetIntegerData(0);
  if (r == 68 && message != nullptr && size > 0) {
    const char* m = link_->GetCStringData(1);
    const size_t n = m ? std::min<size_t>(std::strlen(m), size_t(size - 1)) : 0;
    std::memcpy(message, m ? m : "", n);
    message[n] = 0;
    errno = -1;
  }
  return r;
}

}  // namespace zolt
