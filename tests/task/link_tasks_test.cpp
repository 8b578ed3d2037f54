// A remote task and a server task in one process, joined over the
// loopback: the workspace is sized before the start and only then, the
// server starts once, the environment's queries cross the link while the
// remote task waits for its line, handles that are no symbols are not found,
// an unserved query answers its default, the server's stops, editor
// requests, function keys, window-interface requests and native-file
// requests reach the client, and the server's end ends the client.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <tuple>
#include <vector>

#include "host/arg_helpers.h"
#include "host/preferences.h"
#include "host/translate.h"
#include "host/utf8.h"
#include "interp/kernel/wsobj.h"
#include "interp/sysfn/unicode_table.h"
#include "support/tempdir.h"
#include "task/apl_task_remote.h"
#include "task/apl_task_server.h"
#include "task/forwarded_host.h"
#include "task/link_codes.h"
#include "task/task_entry.h"
#include "task/task_printing.h"

namespace zolt {
namespace {

// A file's bytes ("" when it cannot be read).
std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The text in the internal code.
std::string internal(const std::string& utf8) {
  std::string out;
  for (char32_t c : decode_utf8(utf8)) out.push_back(char(code_from_unicode(c)));
  return out;
}

// The client's session as a test sees it: each piece of output with the
// kind it came in (its colour in a window), and the lines said above the
// prompt (messages of the system).
class KindsWindow : public SessionWindow {
 public:
  void SetOutputKind(OutputKind kind) override { kind_ = kind; }
  void AppendSession(std::span<const uint8_t> text) override {
    pieces.emplace_back(kind_, Text(text.begin(), text.end()));
    SessionWindow::AppendSession(text);
  }
  void SayAbovePrompt(std::span<const uint8_t> lines) override {
    above.emplace_back(lines.begin(), lines.end());
    SessionWindow::SayAbovePrompt(lines);
  }
  // The kinds the text (internal code) was shown in, from piece `from` on.
  std::vector<OutputKind> KindsOf(const Text& text, size_t from = 0) const {
    std::vector<OutputKind> kinds;
    for (size_t i = from; i < pieces.size(); ++i)
      if (pieces[i].second.find(text) != Text::npos) kinds.push_back(pieces[i].first);
    return kinds;
  }
  std::vector<std::pair<OutputKind, Text>> pieces;
  std::vector<Text> above;

 private:
  OutputKind kind_ = OutputKind::kOutput;
};

Text internal_text(const std::string& utf8) {
  const std::string s = internal(utf8);
  return Text(s.begin(), s.end());
}

class LinkTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_listener(0, "127.0.0.1"), 0);
    const std::string name = listener_name();
    const int port = std::stoi(name.substr(name.rfind(':') + 1));
    server_ = std::make_unique<APLTaskServer>();
    server_->AllocateTaskMemory(server_size_);
    // The server accepts and greets while the client connects.
    std::thread accept([&] {
      const int s = wait_for_client_connection(30000);
      server_->Link().Adopt(s);
      greeted_ = s >= 0 && server_->Link().Greet();
    });
    remote_ = std::make_unique<APLTaskRemote>("127.0.0.1", port);
    accept.join();
    close_listener();
    ASSERT_TRUE(greeted_);
    remote_->shell->session = &window_;
    server_->Resume();
    // The environment asks for the workspace and its size before the task
    // starts.
    size_before_ = remote_->GetTaskSize();
    remote_->AllocateTaskMemory(2048.0 * 1024);
    size_asked_ = remote_->GetTaskSize();
    remote_->Resume();
    ASSERT_TRUE(AwaitInput());
  }
  void TearDown() override {
    if (!remote_) return;
    remote_->end_requested = 1;
    EXPECT_TRUE(Until([&] {
      if (remote_->GetState() == LThread::kSuspended && remote_->pending_call == nullptr) remote_->ResumeAPL();
      return remote_->GetState() == LThread::kFinished && server_->GetState() == LThread::kFinished;
    }));
  }
  // Runs the scheduler until the condition holds (at most a minute).
  bool Until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      if (!APLTask::SpendTime()) LThread::WaitForReady(10);
    }
    return true;
  }
  bool AwaitInput() {
    return Until([&] {
      return remote_->IsAwaitingInput() && remote_->pending_call == nullptr &&
             remote_->GetState() == LThread::kSuspended;
    });
  }
  void Deliver(const std::string& utf8) {
    const std::string line = internal(utf8);
    remote_->ExecuteInputLine(reinterpret_cast<const uint8_t*>(line.data()), line.size());
  }
  void Enter(const std::string& utf8) {
    Deliver(utf8);
    ASSERT_TRUE(AwaitInput()) << utf8 << " did not end:\n" << Shown();
  }
  std::string Shown() {
    std::string s;
    for (uint8_t c : window_.Pane().text()) append_utf8(s, convert_to_unicode(c));
    return s;
  }

  std::unique_ptr<APLTaskServer> server_;
  std::unique_ptr<APLTaskRemote> remote_;
  KindsWindow window_;
  bool greeted_ = false;
  double size_before_ = 0, size_asked_ = 0;
  double server_size_ = 1024.0 * 1024;
};

TEST_F(LinkTasks, QueriesCrossWhileTheTaskWaits) {
  Enter("ABC←10 20 30");
  Enter("2+3");
  EXPECT_NE(Shown().find("5"), std::string::npos) << Shown();
  EXPECT_EQ(remote_->WSNotEmpty(), 1);
  EXPECT_EQ(remote_->end_requested.load(), 0);
  EXPECT_EQ(remote_->GetQuadIO(), 1);
  EXPECT_EQ(remote_->GetQuadPW(), 80);
  remote_->SetQuadPW(100);
  EXPECT_EQ(remote_->GetQuadPW(), 100);
  Enter("⎕PW");
  EXPECT_NE(Shown().find("100"), std::string::npos) << Shown();
  // A width set while the server computes travels back with the answer to
  // its next output request, and ⎕PW takes it too.
  Deliver("⎕DL 0.2 ⋄ 'x'");
  remote_->SetQuadPW(120);
  ASSERT_TRUE(AwaitInput());
  Enter("⎕PW");
  EXPECT_NE(Shown().find("120"), std::string::npos) << Shown();
  const uint32_t abc = remote_->FindSymbol(internal("ABC").c_str());
  ASSERT_NE(abc, 0u);
  EXPECT_EQ(remote_->GetSymbolName(abc), internal("ABC"));
  EXPECT_EQ(remote_->GetSymbolType(abc) & 0x7f, 3);
  // Type in the high byte, rank × 4 in the low 16 bits; the same through
  // the link and on the server's own task.
  EXPECT_EQ(remote_->GetSymbolTypeRank(abc), 0x07000004);
  EXPECT_EQ(server_->GetSymbolTypeRank(abc), 0x07000004);
  Enter("M←2 3⍴'abcdef'");
  Enter("C←'abc'");
  Enter("S←'a'");
  for (auto [name, word] : std::vector<std::pair<const char*, int>>{{"M", 0x0B000008}, {"C", 0x0B000004}, {"S", 0x0B000000}}) {
    const uint32_t symbol = remote_->FindSymbol(internal(name).c_str());
    ASSERT_NE(symbol, 0u) << name;
    EXPECT_EQ(remote_->GetSymbolTypeRank(symbol), word) << name;
    EXPECT_EQ(server_->GetSymbolTypeRank(symbol), word) << name;
  }
  // The time format: three digits, date style, time style and order, the
  // same through the link (request 1010) as on the server's task.
  EXPECT_EQ(remote_->GetTimeFormat(), "401");
  EXPECT_EQ(server_->GetTimeFormat(), "401");
  Enter("6 ⎕CONF 3 1 1");
  EXPECT_EQ(remote_->GetTimeFormat(), "311");
  EXPECT_EQ(server_->GetTimeFormat(), "311");
  Enter("6 ⎕CONF 2 3 0");
  EXPECT_EQ(remote_->GetTimeFormat(), "230");
  const std::vector<uint8_t> value = remote_->GetSymbolWSEntry(abc);
  ASSERT_EQ(value.size(), 28u);
  EXPECT_EQ(value[16], 10);
  EXPECT_EQ(value[24], 30);
  EXPECT_EQ(remote_->end_requested.load(), 0);
  // The boxed picture of the value, and the errors of names without one.
  int error = -1;
  const std::vector<uint8_t> picture = remote_->GetSymbolDisplay(abc, &error);
  EXPECT_EQ(error, 0);
  ASSERT_EQ(picture.size(), 52u);
  EXPECT_EQ(picture[12], 3);
  EXPECT_EQ(picture[16], 10);
  EXPECT_EQ(std::string(picture.begin() + 30, picture.begin() + 40), internal("|10 20 30|"));
  Enter("∇F");
  Enter("∇");
  EXPECT_TRUE(remote_->GetSymbolDisplay(remote_->FindSymbol(internal("F").c_str()), &error).empty());
  EXPECT_EQ(error, 12);
  EXPECT_TRUE(remote_->GetSymbolDisplay(0x7fffffffu, &error).empty());
  EXPECT_EQ(error, 28);
  // The walk meets the name once.
  int seen = 0;
  remote_->OpenSymbolTable();
  for (uint32_t h = remote_->GetNextSymbol(); h != 0; h = remote_->GetNextSymbol()) seen += h == abc;
  EXPECT_EQ(seen, 1);
  EXPECT_EQ(remote_->end_requested.load(), 0);
  // Handles that are no slots of the table are no symbols.
  for (uint32_t bogus : {1u, abc + 1, 0x7fffffffu, 0xffffffffu}) {
    EXPECT_EQ(remote_->GetSymbolName(bogus), "") << bogus;
    EXPECT_EQ(remote_->GetSymbolType(bogus), 0) << bogus;
    EXPECT_TRUE(remote_->GetSymbolWSEntry(bogus).empty()) << bogus;
  }
  EXPECT_EQ(remote_->end_requested.load(), 0);
  // The server's task answers whether a value can be charted (ABC, a
  // numeric vector, can); a query the server does not serve answers its
  // default and leaves the link as it was.
  EXPECT_EQ(remote_->CanChartSymbol(abc), 1);
  EXPECT_EQ(remote_->GetQuadMountWidth(), 255);
  EXPECT_EQ(remote_->end_requested.load(), 0);
  Enter("ABC+1");
  EXPECT_NE(Shown().find("11 21 31"), std::string::npos) << Shown();
}

// The client's environment as a stop sees it: whether its debugger is open,
// the debugger's requests and the stopped dialog's questions.
struct StopShell : APLShell {
  using APLShell::APLShell;
  bool DebuggerOpen() const override { return open; }
  void BringUpDebug(int kind, const std::string& text) override { debugs.push_back({kind, text}); }
  int StoppedDialog(const std::string& title, const std::string&, bool) override {
    titles.push_back(title);
    return answer;
  }
  bool open = false;
  int answer = 2;
  std::vector<std::pair<int, std::string>> debugs;
  std::vector<std::string> titles;
};

// A breakpoint, a step and an error of the server's interpreter are decided
// on by the client's environment, as for a local task; a step asked for at
// the client runs the next line in step mode on the server.
TEST_F(LinkTasks, StopsOfTheServerReachTheClientsEnvironment) {
  const int action = prefs.function_error_action;
  auto* shell = new StopShell(remote_.get());
  shell->session = &window_;
  remote_->shell.reset(shell);
  for (const char* line : {"∇R←F X", "A←X+1", "B←A+1", "R←B+1", "∇", "∇R←E X", "R←X÷0", "∇", "1 ⎕STOP 'F'"})
    Enter(line);
  // No debugger: the dialog; Cancel reports the stop as usual.
  Enter("F 1");
  ASSERT_EQ(shell->titles.size(), 1u);
  EXPECT_EQ(shell->titles[0], "Stopped at F line number 1");
  EXPECT_NE(Shown().find("F[1]"), std::string::npos) << Shown();
  EXPECT_TRUE(shell->debugs.empty());
  Enter(")SICL");
  // The debugger open: quietly, and the debugger at the next input request.
  shell->open = true;
  const size_t before = Shown().size();
  Enter("F 1");
  EXPECT_EQ(shell->titles.size(), 1u);
  ASSERT_EQ(shell->debugs.size(), 1u);
  EXPECT_EQ(shell->debugs[0], (std::pair<int, std::string>{0, ""}));
  EXPECT_EQ(Shown().find("F[1]", before), std::string::npos) << Shown();
  // A step over from line 1 stops at line 2.
  remote_->SetStepMode(1);
  Enter("→1");
  ASSERT_EQ(shell->debugs.size(), 2u);
  EXPECT_EQ(shell->debugs[1].first, 1);
  EXPECT_EQ(remote_->stop_line, 2);
  Enter(")SICL");
  // An error straight to the debugger, with its message.
  prefs.function_error_action = 1;
  shell->open = false;
  Enter("E 1");
  prefs.function_error_action = action;
  ASSERT_EQ(shell->debugs.size(), 3u);
  EXPECT_EQ(shell->debugs[2].first, 2);
  EXPECT_EQ(shell->debugs[2].second.rfind("DOMAIN ERROR\r\n", 0), 0u) << shell->debugs[2].second;
  EXPECT_NE(Shown().find("DOMAIN ERROR"), std::string::npos) << Shown();
  Enter(")SICL");
}

// The kinds of the server's output reach the client with it, as a local
// session colours them: a stopped function's error report and its line as
// errors, CLEAR WS as a message of the system, results as output.
TEST_F(LinkTasks, ErrorsAndMessagesOfTheSystemKeepTheirKindsAtTheClient) {
  using K = OutputKind;
  Enter("∇Z←G");
  Enter("Z←UNDEFINED+1");
  Enter("∇");
  size_t from = window_.pieces.size();
  Enter("G");
  EXPECT_NE(Shown().find("VALUE ERROR\rG[1] Z←UNDEFINED+1\r"), std::string::npos) << Shown();
  EXPECT_EQ(window_.KindsOf(internal_text("VALUE ERROR"), from), std::vector<K>{K::kError});
  EXPECT_EQ(window_.KindsOf(internal_text("G[1] Z"), from), std::vector<K>{K::kError});
  Enter(")RESET");
  from = window_.pieces.size();
  Enter(")CLEAR");
  EXPECT_EQ(window_.KindsOf(internal_text("CLEAR WS"), from), std::vector<K>{K::kSystemMessage});
  from = window_.pieces.size();
  Enter("1÷0");
  EXPECT_EQ(window_.KindsOf(internal_text("DOMAIN ERROR"), from), std::vector<K>{K::kError});
  from = window_.pieces.size();
  Enter("2+2");
  EXPECT_EQ(window_.KindsOf(internal_text("4"), from), std::vector<K>{K::kOutput});
}

// An interrupt the server finds pending as it is to ask for a line (one
// that came with its prompt) returns to the prompt without asking: the line
// the user types next is asked for afresh and runs, not taken for the
// interrupted read.
TEST_F(LinkTasks, AnInterruptAtThePromptLeavesTheNextLineToRun) {
  int reads = 0;
  server_->before_read = [&](Ws&) {
    if (++reads == 1) server_->SetAttnPending(true);
  };
  Enter("1+1");
  Enter("2+2");
  EXPECT_EQ(reads, 3);
  // (The lines themselves are not shown: they were not typed into the
  // session.)
  EXPECT_NE(Shown().find("      2\r      \r      4\r"), std::string::npos) << Shown();
  server_->before_read = nullptr;
}

TEST_F(LinkTasks, TheServersEndEndsTheClient) {
  Deliver(")OFF");
  EXPECT_TRUE(Until([&] { return remote_->GetState() == LThread::kFinished; }));
  EXPECT_EQ(remote_->exit_status, 0);
  EXPECT_TRUE(Until([&] { return server_->GetState() == LThread::kFinished; }));
}


// The text in the font code.
std::string font(const std::string& utf8) {
  std::string out;
  for (char c : internal(utf8)) out.push_back(c == '\r' ? '\r' : char(fontout(uint8_t(c))));
  return out;
}

// Asked before the start, the server answers its workspace's size (a
// server that made its workspace already keeps it).
TEST_F(LinkTasks, TheWorkspaceSizeIsAnsweredBeforeTheStartAndNeverRemade) {
  EXPECT_GT(size_before_, 900.0 * 1024);
  EXPECT_LE(size_before_, 1024.0 * 1024);
  EXPECT_EQ(size_asked_, size_before_);
  // Once the interpreter runs its workspace is not made again.
  remote_->AllocateTaskMemory(4096.0 * 1024);
  EXPECT_EQ(remote_->GetTaskSize(), size_asked_);
  EXPECT_EQ(remote_->end_requested.load(), 0);
  Enter("2×⍳3");
  EXPECT_NE(Shown().find("2 4 6"), std::string::npos) << Shown();
}

// A client of its own on the link: the server's requests answered with
// what each expects, until one of the given code arrives.
struct RawClient {
  APLLink link;
  void Serve(LINK_COMMAND_CODE until) {
    for (;;) {
      CSCommand* c = link.AwaitCommand();
      const LINK_COMMAND_CODE code = c->command();
      link.OpenResponse(0);
      if (code == link::kGetInitialSettings) {
        for (int k = 0; k < 13; ++k) link.AppendPacketData(kParamString, k == 11 ? "/" : "");
      } else {
        const int32_t none = -1;
        link.AppendPacketData(kParamInteger, &none);
      }
      link.ReturnOK();
      link.CloseResponse();
      if (code == until) return;
    }
  }
  // A request without parameters; whether it was served (not NONCE).
  bool Ask(LINK_COMMAND_CODE code) {
    link.OpenRequest(code, 0);
    link.SendRequest();
    return link.ReceivedCommand() != link::kErrorResponse;
  }
};

// A server task of a megabyte with a raw client joined to it over the
// loopback. The client runs on a thread of its own (Run) while this one
// serves the server task's hand-offs, until the client is done and the
// server has ended (at most a minute).
class LinkServer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_listener(0, "127.0.0.1"), 0);
    const std::string name = listener_name();
    const int port = std::stoi(name.substr(name.rfind(':') + 1));
    server = std::make_unique<APLTaskServer>();
    server->AllocateTaskMemory(1024.0 * 1024);
    bool greeted = false;
    std::thread accept([&] {
      const int s = wait_for_client_connection(30000);
      server->Link().Adopt(s);
      greeted = s >= 0 && server->Link().Greet();
    });
    client.link.Connect("127.0.0.1", port);
    accept.join();
    close_listener();
    ASSERT_TRUE(greeted);
    server->Resume();
  }
  void Run(const std::function<void()>& body) {
    std::atomic<bool> done{false};
    std::thread client_thread([&] {
      body();
      done = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((!done || server->GetState() != LThread::kFinished) && std::chrono::steady_clock::now() < until)
      if (!APLTask::SpendTime()) LThread::WaitForReady(10);
    if (!done) client.link.Disconnect();  // (a failure: the client's wait ends)
    client_thread.join();
  }
  std::unique_ptr<APLTaskServer> server;
  RawClient client;
};

TEST_F(LinkServer, StartsOnceAndServesQueriesOnlyOnceStarted) {
  struct Seen {
    bool size = false, not_empty = false, symbols = false, started_query = false, second_start = false;
    LINK_COMMAND_CODE reallocation = 0;
    double size_before = 0, size_after = 0;
    int32_t empty = -1;
  } seen;
  Run([&] {
    // Before the start: the size, not the workspace's contents.
    seen.size = client.Ask(link::kGetTaskSize);
    seen.size_before = client.link.GetDoubleData(0);
    seen.not_empty = client.Ask(link::kWSNotEmpty);
    seen.symbols = client.Ask(link::kCountSymbols);
    // The start, served until the interpreter asks for a line.
    const int32_t local = 0;
    client.link.OpenRequest(link::kStartAPL, 0);
    client.link.AppendPacketData(kParamString, "");
    client.link.AppendPacketData(kParamInteger, &local);
    client.link.SendRequest();
    client.Serve(link::kLinein);
    // Started: queries are served; neither a second start nor a new
    // workspace.
    seen.started_query = client.Ask(link::kWSNotEmpty);
    seen.empty = client.link.GetIntegerData(0);
    seen.second_start = client.Ask(link::kStartAPL);
    const double size = 4096.0 * 1024;
    client.link.OpenRequest(link::kAllocateTaskMemory, 0);
    client.link.AppendPacketData(kParamDouble, &size);
    client.link.SendRequest();
    seen.reallocation = client.link.ReceivedCommand();
    client.Ask(link::kGetTaskSize);
    seen.size_after = client.link.GetDoubleData(0);
    // The end: the server ends its task and says so.
    client.link.OpenRequest(link::kEndTask, 0);
    client.link.SendRequest();
    client.Serve(link::kEndAPLTask);
  });
  EXPECT_TRUE(seen.size);
  EXPECT_GT(seen.size_before, 900.0 * 1024);
  EXPECT_FALSE(seen.not_empty);
  EXPECT_FALSE(seen.symbols);
  EXPECT_TRUE(seen.started_query);
  EXPECT_EQ(seen.empty, 0);
  EXPECT_FALSE(seen.second_start);
  EXPECT_EQ(seen.reallocation, link::kErrorResponse);
  EXPECT_EQ(seen.size_after, seen.size_before);
  EXPECT_EQ(server->GetState(), LThread::kFinished);
}

// A server with room for large values.
class LinkRoomyTasks : public LinkTasks {
 protected:
  void SetUp() override {
    server_size_ = 80.0 * 1024 * 1024;
    LinkTasks::SetUp();
  }
};

// The environment's queries carry values of any size both ways: a
// variable's value and its picture (once cut off at 10 MB), its text for
// the editor, and a text the editor fixes.
TEST_F(LinkRoomyTasks, TheEnvironmentsQueriesCarryValuesOfAnySize) {
  constexpr size_t n = 12000000;
  Enter("V←" + std::to_string(n) + "⍴'ab'");
  const uint32_t v = remote_->FindSymbol(internal("V").c_str());
  ASSERT_NE(v, 0u);
  const std::vector<uint8_t> value = remote_->GetSymbolWSEntry(v);
  ASSERT_EQ(value.size(), 16 + n);
  const std::string ab = internal("ab");
  EXPECT_EQ(value[16], uint8_t(ab[0]));
  EXPECT_EQ(value[16 + n - 1], uint8_t(ab[1]));
  int error = -1;
  const std::vector<uint8_t> picture = remote_->GetSymbolDisplay(v, &error);
  EXPECT_EQ(error, 0);
  EXPECT_GT(picture.size(), n);
  // A matrix's text for the editor, as the server's task gives it.
  Enter("M←30000 80⍴'ab'");
  std::string text, local;
  uint32_t time = 0, date = 0;
  EXPECT_EQ(remote_->GetObject("M", &text, &time, &date), 1);
  EXPECT_EQ(server_->GetObject("M", &local, &time, &date), 1);
  EXPECT_GT(text.size(), 30000u * 80);
  EXPECT_EQ(text, local);
  int first = 0;
  EXPECT_EQ(remote_->PutObject("W", 1, &first, font(std::string(3000000, 'x')).c_str()), 0);
  const size_t from = Shown().size();
  Enter("(⍴W) (∧/W='x')");
  EXPECT_NE(Shown().find("3000000  1", from), std::string::npos) << Shown().substr(from);
  EXPECT_EQ(remote_->end_requested.load(), 0);
}

// A client that answers a request for a value with more than the room the
// server said it has: the server takes none of it (the answer is read past)
// and the request is WS FULL, as in a local session; the client's next line
// runs.
TEST_F(LinkServer, AnAnswerLargerThanTheRoomGivenIsNotTaken) {
  std::string shown;
  int32_t room = -1;
  // The server's requests until it asks for a line: its output kept, a
  // request for a property answered with a value of 5 MB.
  auto serve = [&] {
    for (;;) {
      CSCommand* c = client.link.AwaitCommand();
      const LINK_COMMAND_CODE code = c->command();
      if (code == link::kFlushBuffer) shown += client.link.GetCStringData(0);
      if (code == link::kQwiGetProperty) {
        room = client.link.GetIntegerData(3);
        std::vector<uint8_t> value(16 + (5u << 20), 0);
        const uint32_t size = uint32_t(value.size()), count = 5u << 20;
        const uint16_t rank4 = 4;
        std::memcpy(&value[4], &size, 4);
        value[8] = T_CHR;
        std::memcpy(&value[10], &rank4, 2);
        std::memcpy(&value[12], &count, 4);
        const int32_t ok = 0;
        client.link.OpenResponse(0);
        client.link.AppendPacketData(kParamInteger, &ok);
        client.link.AppendPacketData(kParamWSEntry, value.data());
        client.link.ReturnOK();
        client.link.CloseResponse();
        continue;
      }
      client.link.OpenResponse(0);
      if (code == link::kGetInitialSettings) {
        for (int k = 0; k < 13; ++k) client.link.AppendPacketData(kParamString, k == 11 ? "/" : "");
      } else {
        const int32_t none = -1;
        client.link.AppendPacketData(kParamInteger, &none);
      }
      client.link.ReturnOK();
      client.link.CloseResponse();
      if (code == link::kLinein) return;
    }
  };
  auto line = [&](const std::string& utf8) {
    const int32_t mode = 0;
    client.link.OpenRequest(link::kInputLine, 0);
    client.link.AppendPacketData(kParamInteger, &mode);
    client.link.AppendPacketData(kParamString, internal(utf8).c_str());
    client.link.SendRequest();
    serve();
  };
  Run([&] {
    const int32_t local = 0;
    client.link.OpenRequest(link::kStartAPL, 0);
    client.link.AppendPacketData(kParamString, "");
    client.link.AppendPacketData(kParamInteger, &local);
    client.link.SendRequest();
    serve();
    line("X←'F' ⎕WI 'picture'");
    line("⍴X");
    line("1+1");
    client.link.OpenRequest(link::kEndTask, 0);
    client.link.SendRequest();
    client.Serve(link::kEndAPLTask);
  });
  // The room said was the server's (under its megabyte), and the answer of
  // five was refused there.
  EXPECT_GT(room, 0);
  EXPECT_LT(room, 1024 * 1024);
  const size_t full = shown.find(font("WS FULL"));
  ASSERT_NE(full, std::string::npos) << shown;
  EXPECT_NE(shown.find(font("VALUE ERROR"), full), std::string::npos) << shown;
  EXPECT_NE(shown.find(" 2\r", full), std::string::npos) << shown;
  EXPECT_EQ(server->GetState(), LThread::kFinished);
}

// )EDIT at the server opens the client's editor, which reads the function
// from the server while it opens; a fix made later in it changes the
// server's function.
TEST_F(LinkTasks, TheEditorIsTheClientsAndItsFixChangesTheServersFunction) {
  for (const char* line : {"∇Z←F X", "Z←X+1", "∇"}) Enter(line);
  std::vector<std::string> asked;
  std::string fetched;
  int kind = -2;
  APLTask::GUIEditHook = [&](APLTask& t) {
    asked.push_back(t.request_text);
    uint32_t time = 0, date = 0;
    kind = t.GetObject(t.request_text.c_str(), &fetched, &time, &date);
    t.result_code = 0;
  };
  Enter(")EDIT F");
  APLTask::GUIEditHook = nullptr;
  ASSERT_EQ(asked, std::vector<std::string>{"F"});
  EXPECT_EQ(kind, 0);
  EXPECT_NE(fetched.find(font("Z←X+1")), std::string::npos) << fetched;
  EXPECT_EQ(remote_->end_requested.load(), 0);
  int first = 0;
  EXPECT_EQ(remote_->PutObject("F", 0, &first, font("Z←F X\rZ←X×100").c_str()), 0);
  Enter("F 2");
  EXPECT_NE(Shown().find("200"), std::string::npos) << Shown();
  // Without an editor the request answers NONCE ERROR at the server.
  Enter(")EDIT F");
  EXPECT_NE(Shown().find("The editor needs the environment"), std::string::npos) << Shown();
}

// ⎕CHART at the server opens the client's chart window: the array, its
// keywords and its variable's name reach the client's task, the server's
// index origin answers there while the chart draws (no query crosses the
// busy link), and the window's result is the server's. Without a chart
// window (a zolt-term client) the answer is NONCE ERROR with a line saying
// why, and the session goes on.
TEST_F(LinkTasks, AQuickChartOfTheServerOpensAtTheClient) {
  struct Seen {
    APLTask* task;
    std::vector<uint8_t> value, options;
    std::string title;
    int origin;
  };
  std::vector<Seen> seen;
  int32_t answer = 0;
  APLTask::GUIChartHook = [&](APLTask& t) {
    seen.push_back({&t, t.request_value, t.chart_options, t.request_text, t.GetQuadIO()});
    t.result_code = answer;
  };
  Enter("⎕IO←0 ⋄ V←1 2 3");
  Enter("'type=bar' ⎕CHART V");
  Enter("⎕IO←1 ⋄ ⎕CHART 2 2⍴5");
  answer = 68;
  Enter("⎕CHART 10 20 30");
  APLTask::GUIChartHook = nullptr;
  ASSERT_EQ(seen.size(), 3u) << Shown();
  for (const Seen& s : seen) EXPECT_EQ(s.task, remote_.get());
  // 1 2 3: an integer vector of three; the keywords a character vector.
  ASSERT_EQ(seen[0].value.size(), 28u);
  EXPECT_EQ(seen[0].value[12], 3);
  EXPECT_EQ(seen[0].value[16], 1);
  EXPECT_EQ(seen[0].value[24], 3);
  ASSERT_GE(seen[0].options.size(), 24u);
  EXPECT_EQ(std::string(seen[0].options.begin() + 16, seen[0].options.begin() + 24), internal("type=bar"));
  EXPECT_EQ(seen[0].title, font("V"));
  EXPECT_EQ(seen[0].origin, 0);
  // A matrix without keywords or a variable; ⎕IO 1 at the server.
  EXPECT_EQ(seen[1].value[10], 8);  // rank 2
  EXPECT_TRUE(seen[1].options.empty());
  EXPECT_EQ(seen[1].title, "");
  EXPECT_EQ(seen[1].origin, 1);
  // After the chart the origin is the server's again, asked over the link.
  EXPECT_EQ(remote_->GetQuadIO(), 1);
  EXPECT_NE(Shown().find("FILE I/O ERROR"), std::string::npos) << Shown();
  EXPECT_EQ(Shown().find("needs the environment"), std::string::npos) << Shown();
  // What cannot be charted is refused at the server.
  Enter("⎕CHART 1");
  EXPECT_EQ(seen.size(), 3u);
  Enter("⎕CHART 3 1⍴7 8 9");
  const size_t why = Shown().find("The chart window needs the environment (zolt)");
  ASSERT_NE(why, std::string::npos) << Shown();
  EXPECT_NE(Shown().find("NONCE ERROR", why), std::string::npos) << Shown();
  // A chart no packet can carry is refused at the server, the link kept.
  server_->request_value.assign(16, 0);
  const uint32_t huge = uint32_t(link::kMaxPacket);
  std::memcpy(server_->request_value.data() + 4, &huge, 4);
  server_->QuickChart();
  server_->request_value.clear();
  EXPECT_EQ(server_->result_code, 104);
  Enter("2+3");
  EXPECT_NE(Shown().find("5"), std::string::npos) << Shown();
  EXPECT_EQ(remote_->end_requested.load(), 0);
}

TEST_F(LinkTasks, FunctionKeysSetAtTheServerAreTheClients) {
  std::vector<std::tuple<int, bool, std::string>> keys;
  APLTask::SetFunctionKeyText = [&](int index, bool shifted, const std::string& text) {
    keys.emplace_back(index, shifted, text);
  };
  for (const char* line : {"'1+1' ⎕PFKEY 3", "'⍳2' ⎕PFKEY 18", "'kept' ⎕PFKEY 40", "'' ⎕PFKEY 3",
                           "(500⍴'x') ⎕PFKEY 1", "'x' ⎕PFKEY 46"})
    Enter(line);
  APLTask::SetFunctionKeyText = nullptr;
  using Key = std::tuple<int, bool, std::string>;
  EXPECT_EQ(keys, (std::vector<Key>{{2, false, "1+1"}, {2, true, font("⍳2")}, {2, false, ""}}));
  // The texts are kept at the client and read back from there.
  const std::string kept = internal("kept");
  EXPECT_EQ(remote_->pf_keys[39], Text(kept.begin(), kept.end()));
  EXPECT_TRUE(server_->pf_keys[39].empty());
  const size_t from = Shown().size();
  Enter("⎕PFKEY 40");
  Enter("⍴⎕PFKEY 3");
  const std::string shown = Shown();
  EXPECT_NE(shown.find("kept", from), std::string::npos) << shown;
  EXPECT_NE(shown.find("LENGTH ERROR"), std::string::npos) << shown;
  EXPECT_NE(shown.find("DOMAIN ERROR"), std::string::npos) << shown;
}

// The server's requests for the client's native files: each reaches the
// client's file layer and only descriptors this link opened are honoured.
TEST_F(LinkTasks, NativeFileRequestsReachTheClientsFiles) {
  test::TempDir dir;
  const std::string path = dir.file("native.bin"), renamed = dir.file("renamed.bin");
  struct Results {
    int32_t fd = -1, closed = -1, foreign = 0, removed = -1, renamed = -1;
    int64_t written = -1, sought = -1, read = -1;
    int lock = -1, bad_lock = -1, resize = -1, ntype = -1, short_type = -1, readtype = -1, small_area = -1;
    int32_t type_length = -1, creator_length = -1;
    char bytes[16] = {}, message[128] = {};
    uint8_t info[511] = {};
  } r;
  bool ran = false;
  server_->before_read = [&](Ws&) {
    if (ran) return;
    ran = true;
    r.fd = remote_create(path.c_str(), 0644);
    r.written = remote_write(r.fd, reinterpret_cast<const uint8_t*>("hello"), 5);
    r.sought = remote_lseek(r.fd, 1, SEEK_SET);
    r.read = remote_read(r.fd, reinterpret_cast<uint8_t*>(r.bytes), 10);
    r.lock = remote_lock(r.fd, 2, 0, 5, 0, r.message, sizeof r.message);
    r.bad_lock = remote_lock(r.fd, 7, 0, 5, 0, r.message, sizeof r.message);
    r.resize = remote_resize(r.fd, 5, 100);
    r.ntype = remote_ntype(path.c_str(), reinterpret_cast<const uint8_t*>("TEXT"), 4,
                           reinterpret_cast<const uint8_t*>("ZOLT"), 4);
    r.short_type = remote_ntype(path.c_str(), reinterpret_cast<const uint8_t*>("TEX"), 3, nullptr, 0);
    r.readtype = remote_nreadtype(path.c_str(), r.info, &r.type_length, &r.creator_length, sizeof r.info);
    int32_t a = 0, b = 0;
    r.small_area = remote_nreadtype(path.c_str(), r.info, &a, &b, 99);
    r.foreign = remote_close(0);
    r.closed = remote_close(r.fd);
    r.renamed = remote_rename(path.c_str(), renamed.c_str());
    r.removed = remote_remove(renamed.c_str());
  };
  Enter("1+1");
  server_->before_read = nullptr;
  ASSERT_TRUE(ran);
  EXPECT_GE(r.fd, 0);
  EXPECT_EQ(r.written, 5);
  EXPECT_EQ(r.sought, 1);
  EXPECT_EQ(r.read, 4);
  EXPECT_EQ(std::string(r.bytes), "ello");
  EXPECT_EQ(r.lock, 0);
  EXPECT_EQ(r.bad_lock, 68);
  EXPECT_NE(r.message[0], 0);
  EXPECT_EQ(r.resize, 0);
  EXPECT_EQ(r.ntype, 0);
  EXPECT_EQ(r.short_type, 20);
  // The codes come back where the file system keeps them.
  if (r.readtype == 0 && r.type_length == 4) {
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.info), 4), "TEXT");
    EXPECT_EQ(r.creator_length, 4);
  }
  EXPECT_EQ(r.small_area, 4);
  EXPECT_EQ(r.foreign, -1);
  EXPECT_EQ(r.closed, 0);
  EXPECT_EQ(r.renamed, 0);
  EXPECT_EQ(r.removed, 0);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(renamed));
  EXPECT_EQ(remote_->end_requested.load(), 0);
  Enter("2+2");
  EXPECT_NE(Shown().find("4"), std::string::npos) << Shown();
}

// A workspace the server writes at its client took its name without a look
// at what had taken it meanwhile (a FIFO was renamed over), kept the mark
// of a temporary, and stayed as a hidden temporary when the rename failed.
// It takes its name as every replacement does: never over a file made
// read-only, never over a FIFO that takes the name (raced, a count of
// saves), with no mark; a failed rename removes the temporary.
TEST_F(LinkTasks, AWorkspaceTheServerWritesTakesItsNameAsEveryReplacement) {
  test::TempDir dir;
  const std::string path = dir.file("W"), side = dir.file("S");
  const auto marked = [](const std::string& p) {
    char mark[64];
    return ::getxattr(p.c_str(), "user.zolt.temporary", mark, sizeof mark) >= 0;
  };
  std::ofstream(path) << "old";
  struct Results {
    int read_only = -1, saved = -1, replaced = 0, refused = 0, other = 0;
    long flips = 0;
    bool mark_left = true;
    std::string kept, written;
  } r;
  constexpr int kSaves = 60;
  bool ran = false;
  server_->before_read = [&](Ws&) {
    if (ran) return;
    ran = true;
    const auto save = [&](const std::string& text) {
      return server_->WriteWS(path.c_str(), text.size(), reinterpret_cast<const uint8_t*>(text.data()));
    };
    ::chmod(path.c_str(), 0444);
    r.read_only = save("read-only");
    r.kept = file_bytes(path);
    ::chmod(path.c_str(), 0644);
    r.saved = save("saved");
    r.written = file_bytes(path);
    r.mark_left = marked(path);
    // A FIFO exchanged with the workspace again and again.
    std::atomic<bool> stop{false};
    std::atomic<long> flips{0};
    std::thread racer([&] {
      while (!stop)
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, side.c_str(), RENAME_EXCHANGE) == 0) ++flips;
    });
    for (int i = 0; i < kSaves; ++i) {
      const int result = save("save " + std::to_string(i));
      (result == 0 ? r.replaced : result == 3 ? r.refused : r.other) += 1;
    }
    stop = true;
    racer.join();
    r.flips = flips;
  };
  ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
  struct stat fifo {};
  ASSERT_EQ(::stat(side.c_str(), &fifo), 0);
  Enter("1+1");
  server_->before_read = nullptr;
  ASSERT_TRUE(ran);
  EXPECT_EQ(r.read_only, 3);
  EXPECT_EQ(r.kept, "old");
  EXPECT_EQ(r.saved, 0);
  EXPECT_EQ(r.written, "saved");
  EXPECT_FALSE(r.mark_left);
  EXPECT_EQ(r.replaced + r.refused, kSaves);
  EXPECT_EQ(r.other, 0);
  // The FIFO under one of the two names, a regular file under the other,
  // and no temporary of the client's left (a file the racer moved into a
  // temporary's place may be).
  struct stat a {}, b {};
  ASSERT_EQ(::lstat(path.c_str(), &a), 0);
  ASSERT_EQ(::lstat(side.c_str(), &b), 0);
  EXPECT_EQ((S_ISFIFO(a.st_mode) ? a : b).st_ino, fifo.st_ino) << r.flips;
  EXPECT_TRUE(S_ISREG((S_ISFIFO(a.st_mode) ? b : a).st_mode)) << r.flips;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    EXPECT_FALSE(e.is_regular_file() && marked(e.path().string())) << e.path();
  }
  EXPECT_EQ(remote_->end_requested.load(), 0);
  Enter("2+2");
  EXPECT_NE(Shown().find("4"), std::string::npos) << Shown();
}

// The transfer file the server writes at its client ()OUT, the dump) was
// written in place through a stream opened with "wb": a failure left a
// fragment, a file made read-only was written over, a setuid bit stayed, a
// FIFO raced in took the bytes while the )OUT answered success, and a
// discarded )OUT left what it had written. It is written as a replacement
// of the file, named only when every byte went, as a workspace is: never
// over a file made read-only or a FIFO (there at the start, or raced in, a
// count of writes), without the setuid bit, a discard leaves the old file;
// nothing of the client's is left beside it. A stream an older server
// opens with "wb" writes a replacement too, named at its close, and one
// that writes a file in place ("ab") never writes a file made read-only.
// The bytes go in large pieces, whole and in order.
TEST_F(LinkTasks, ATransferFileTheServerWritesTakesItsNameAsEveryReplacement) {
  test::TempDir dir;
  const std::string path = dir.file("T.atf"), side = dir.file("S");
  const auto mode = [](const std::string& p) {
    struct stat st {};
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  };
  std::ofstream(path) << "old";
  // One file written through the server's sequential file (the records in
  // two writes, then closed or discarded), or through a stream the way an
  // older server wrote it; the status, and the client's error text.
  enum class Road { kSequential, kDiscarded, kStream, kAppended };
  struct Outcome {
    int status = -1;
    std::string error;
  };
  const auto write = [&](Road road, const std::string& text) {
    Outcome o;
    const std::string half = text.substr(0, text.size() / 2), rest = text.substr(text.size() / 2);
    const auto bytes = [](const std::string& t) { return reinterpret_cast<const uint8_t*>(t.data()); };
    if (road == Road::kStream || road == Road::kAppended) {
      int32_t handle = -1;
      o.status = server_->OpenFile(path.c_str(), road == Road::kStream ? "wb" : "ab", &handle);
      if (o.status == 0) {
        server_->WriteFile(handle, half.size(), bytes(half));
        server_->WriteFile(handle, rest.size(), bytes(rest));
        o.status = server_->CloseFile(handle);
      }
    } else {
      o.status = server_->CreateSeq(path.c_str());
      if (o.status == 0) {
        server_->WriteSeq(half.size(), bytes(half));
        server_->WriteSeq(rest.size(), bytes(rest));
        o.status = road == Road::kDiscarded ? server_->DiscardSeq() : server_->CloseSeq();
      }
    }
    if (o.status != 0) o.error = server_->ErrorText();
    return o;
  };
  // A text of five transfer pieces and more.
  const std::string big_tail = [] {
    std::string t(5 * size_t(link::kTransferPiece) + 123, '\0');
    for (size_t i = 0; i < t.size(); ++i) t[i] = char('a' + (i * 7 + i / 4099) % 26);
    return t;
  }();
  struct Step {
    const char* what;
    Road road;
    std::function<void()> before;
    int status;
    std::string error, kept;
    mode_t mode;
  };
  const Step steps[] = {
      {"written", Road::kSequential, [] {}, 0, "", "new 1", 0644},
      {"discarded", Road::kDiscarded, [] {}, 0, "", "new 1", 0644},
      {"read-only", Road::kSequential, [&] { ::chmod(path.c_str(), 0444); }, 3, "Permission denied", "new 1", 0444},
      {"read-only, an older server's stream", Road::kStream, [] {}, 3, "Permission denied", "new 1", 0444},
      {"read-only, appended to", Road::kAppended, [] {}, 3, "Permission denied", "new 1", 0444},
      {"setuid", Road::kSequential, [&] { ::chmod(path.c_str(), 04755); }, 0, "", "new 6", 0755},
      {"an older server's stream", Road::kStream, [] {}, 0, "", "new 7", 0755},
      // Five pieces and more: kept, sent whole and kept again in turn.
      {"larger than five pieces", Road::kSequential, [] {}, 0, "", "new 8" + big_tail, 0755},
  };
  struct Seen {
    Outcome outcome;
    std::string kept;
    mode_t mode = 0;
  };
  std::vector<Seen> seen;
  struct Race {
    int replaced = 0, refused = 0, other = 0;
    long flips = 0;
  } race[2];
  constexpr int kWrites = 40;
  bool ran = false;
  server_->before_read = [&](Ws&) {
    if (ran) return;
    ran = true;
    int n = 0;
    for (const Step& s : steps) {
      s.before();
      Seen k;
      ++n;
      k.outcome = write(s.road, "new " + std::to_string(n) + (n == 8 ? big_tail : ""));
      k.kept = file_bytes(path);
      k.mode = mode(path);
      seen.push_back(k);
    }
    // A FIFO exchanged with the file again and again.
    for (int r = 0; r < 2; ++r) {
      std::atomic<bool> stop{false};
      std::atomic<long> flips{0};
      std::thread racer([&] {
        while (!stop)
          if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, side.c_str(), RENAME_EXCHANGE) == 0) ++flips;
      });
      for (int i = 0; i < kWrites; ++i) {
        const int result = write(r == 0 ? Road::kSequential : Road::kStream, std::string(5000, 'r')).status;
        (result == 0 ? race[r].replaced : result == 3 ? race[r].refused : race[r].other) += 1;
      }
      stop = true;
      racer.join();
      race[r].flips = flips;
    }
  };
  ASSERT_EQ(::mkfifo(side.c_str(), 0600), 0);
  struct stat fifo {};
  ASSERT_EQ(::stat(side.c_str(), &fifo), 0);
  Enter("1+1");
  server_->before_read = nullptr;
  ASSERT_TRUE(ran);
  ASSERT_EQ(seen.size(), std::size(steps));
  for (size_t i = 0; i < seen.size(); ++i) {
    SCOPED_TRACE(steps[i].what);
    EXPECT_EQ(seen[i].outcome.status, steps[i].status);
    EXPECT_EQ(seen[i].outcome.error, steps[i].error);
    EXPECT_TRUE(seen[i].kept == steps[i].kept) << seen[i].kept.size() << " bytes: " << seen[i].kept.substr(0, 40);
    EXPECT_EQ(seen[i].mode, steps[i].mode);
  }
  for (const Race& r : race) {
    EXPECT_EQ(r.replaced + r.refused, kWrites);
    EXPECT_EQ(r.other, 0);
  }
  // The FIFO under one of the two names, a regular file under the other,
  // and no temporary of the client's left (a file the racer moved into a
  // temporary's place may be).
  struct stat a {}, b {};
  ASSERT_EQ(::lstat(path.c_str(), &a), 0);
  ASSERT_EQ(::lstat(side.c_str(), &b), 0);
  EXPECT_EQ((S_ISFIFO(a.st_mode) ? a : b).st_ino, fifo.st_ino) << race[0].flips << " " << race[1].flips;
  EXPECT_TRUE(S_ISREG((S_ISFIFO(a.st_mode) ? b : a).st_mode));
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    char mark[64];
    EXPECT_FALSE(e.is_regular_file() && ::getxattr(e.path().c_str(), "user.zolt.temporary", mark, sizeof mark) >= 0)
        << e.path();
  }
  EXPECT_EQ(remote_->end_requested.load(), 0);
  Enter("2+2");
  EXPECT_NE(Shown().find("4"), std::string::npos) << Shown();
}

// The client's window interface as a test sees it: the requests it gets and
// its answers.
class FakeWindows : public SystemObject {
 public:
  void AddEventToQueue(long, long, long, long, long, long) override {}
  int CheckMenuEvent(const void*, long, long) override { return 1; }
  int CheckUserEvent(long, long, long, long, long) override { return 1; }
  bool HasChildren() const override { return false; }
  void QwiSetProperty(APLTask& t) override {
    const uint8_t* v = t.qwi.value;
    uint32_t size = 0;
    std::memcpy(&size, v + 4, 4);
    sets.push_back({t.qwi.property, t.qwi.top, t.qwi.path, std::vector<uint8_t>(v, v + size)});
    pending = true;
    t.result_code = 0;
    error_line.clear();
    if (t.qwi.property == internal("FAIL")) {
      error_line = "the printout could not be written: /client/x/ZOLT Print.pdf (Not a directory)";
      t.result_code = 68;
    }
    if (t.qwi.property == internal("SHOUT")) {
      // A line with line ends, an escape sequence, and more than a client sends.
      error_line = "bad:" + std::string(500, '\n') + "\x1b[2J end" + std::string(2000, '\n') + "past";
      t.result_code = 12;
    }
  }
  void QwiGetProperty(APLTask& t) override {
    APLTask::QwiRequest& q = t.qwi;
    gets.push_back(q.has_property ? q.property : "(kept)");
    if (q.property == internal("BIG")) {
      // Larger than the link's standard buffer, within the server's workspace.
      const std::vector<uint8_t> text(size_t(link::kStandardBuffer) + 4096, 'x');
      if (int64_t(16 + text.size()) > q.size) {
        q.too_big = true;
        q.needed_size = int32_t(16 + text.size());
        t.result_code = 4;
        return;
      }
      t.result_code = return_raw_chars(q.result, text.data(), uint32_t(text.size()), q.size);
      return;
    }
    if (q.property == internal("PICTURE")) {
      // Made in the room given, as an image's bitmap is, saying nothing of
      // the size it needs: of `picture` characters.
      most_room = std::max(most_room, q.size);
      ++pictures_made;
      const std::vector<uint8_t> text(picture, uint8_t(internal("p")[0]));
      t.result_code = int64_t(16 + text.size()) > q.size
                          ? 4
                          : return_raw_chars(q.result, text.data(), uint32_t(text.size()), q.size);
      return;
    }
    if (q.property == internal("CLOSE")) {
      // A Printer's job ends: where it went is the task's to say.
      t.SayLine("printed to /client/ZOLT Print 2.pdf");
      t.result_code = return_empty_matrix(q.result);
      return;
    }
    const std::string text = internal("Remote");
    t.result_code = return_raw_chars(q.result, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), q.size);
  }
  // A request that failed says why.
  std::string RequestErrorLine() const override { return error_line; }
  std::string error_line;
  bool HasPendingWindow() const override { return pending; }
  void GUIOpenPendingWindow(Opening) override {
    pending = false;
    ++opened;
  }
  int QwSelfRead(uint8_t* result, int32_t size) override {
    const std::string self = internal("F");
    return return_raw_chars(result, reinterpret_cast<const uint8_t*>(self.data()), 1, size);
  }
  int CheckVisibleWindow(const Text& name, uint8_t* result, int32_t size) override {
    visible_asked.push_back(name);
    return size < 20 ? 4 : return_boolean_scalar(result, 0);
  }
  int ReadEvents(int32_t subcode, int32_t argument, uint8_t* result, int32_t size) override {
    if (subcode == 9) {
      // ⎕WARG: a large value.
      const std::vector<uint8_t> text(warg, uint8_t(internal("w")[0]));
      return int64_t(16 + text.size()) > size ? 4 : return_raw_chars(result, text.data(), uint32_t(text.size()), size);
    }
    if (subcode != 7) return 24;
    ++reads;
    if (argument != 0 && !block) return return_empty_vector(result);
    if (argument != 0) {
      // A wait: until an interrupt.
      waiting = true;
      while (!entry::is_attn_pending()) entry::sleep_a_while(20);
      waiting = false;
      return return_empty_vector(result);
    }
    // An event: an integer vector of nine.
    const int32_t words[9] = {10000, 5, 0, 0, 0, 1, 2, 3, 4};
    const uint32_t bytes = 16 + sizeof words, count = 9;
    const uint16_t rank4 = 4;
    if (int64_t(bytes) >= size) return 4;
    std::memset(result, 0, 16);
    std::memcpy(result + 4, &bytes, 4);
    result[8] = T_INT;
    std::memcpy(result + 10, &rank4, 2);
    std::memcpy(result + 12, &count, 4);
    std::memcpy(result + 16, words, sizeof words);
    return 0;
  }
  struct Set {
    std::string property;
    Text top, path;
    std::vector<uint8_t> value;
  };
  std::vector<Set> sets;
  std::vector<std::string> gets;
  std::vector<Text> visible_asked;
  // The characters of the PICTURE property and of ⎕WARG, and the most room
  // a PICTURE was made in.
  size_t picture = 0, warg = 0;
  int32_t most_room = 0;
  int pictures_made = 0;
  // Whether a wait for an event lasts until an interrupt (else none comes).
  bool block = false;
  bool pending = false, waiting = false;
  int opened = 0, reads = 0;
};

class LinkWindows : public LinkTasks {
 protected:
  void SetUp() override {
    APLTask::MakeSystemObject = [](APLTask&) -> std::unique_ptr<SystemObject> { return std::make_unique<FakeWindows>(); };
    // Room at the server for values larger than the link's standard buffer.
    server_size_ = 16384.0 * 1024;
    LinkTasks::SetUp();
    APLTask::MakeSystemObject = nullptr;
  }
  FakeWindows& windows() { return *dynamic_cast<FakeWindows*>(remote_->system_object); }
};

TEST_F(LinkWindows, WindowInterfaceRequestsOfTheServerAreServedAtTheClient) {
  Enter("'F' ⎕WI 'New' 'Form' ('caption' 'Remote')");
  ASSERT_EQ(windows().sets.size(), 1u);
  EXPECT_EQ(windows().sets[0].property, internal("NEW"));
  EXPECT_EQ(windows().sets[0].top, Text(1, uint8_t(internal("F")[0])));
  EXPECT_EQ(windows().sets[0].value[8], 15);  // a nested value
  const size_t from = Shown().size();
  Enter("'F' ⎕WI 'caption'");
  EXPECT_NE(Shown().find("Remote", from), std::string::npos) << Shown();
  // A value larger than the link's standard buffer.
  Enter("⍴'F' ⎕WI 'big'");
  EXPECT_NE(Shown().find(std::to_string(link::kStandardBuffer + 4096)), std::string::npos) << Shown();
  // The events channel: the pending window opens first.
  Enter("⎕WE 0");
  EXPECT_GE(windows().opened, 1);
  EXPECT_NE(Shown().find("10000 5 0 0 0 1 2 3 4"), std::string::npos) << Shown();
  Enter("⎕WSELF");
  EXPECT_NE(Shown().find("F", Shown().size() - 12), std::string::npos) << Shown();
  Enter("⎕WE 'F'");
  ASSERT_FALSE(windows().visible_asked.empty());
  EXPECT_EQ(windows().visible_asked.back(), Text(1, uint8_t(internal("F")[0])));
  EXPECT_EQ(remote_->end_requested.load(), 0);
}

// Values larger than a piece of the link cross whole both ways: a value
// set, a property read whose maker says nothing of the size it needs (as an
// image's bitmap), an event's argument (⎕WARG). The client makes a value
// once, with the room the server has for it, no more: one larger is WS FULL
// at the server, as in a local session, and the session goes on.
TEST_F(LinkWindows, ValuesLargerThanAPieceCrossWholeBothWays) {
  const size_t big = size_t(link::kStandardBuffer) * 2;
  Enter("V←" + std::to_string(big) + "⍴'abc'");
  Enter("'F' ⎕WI 'big' V");
  ASSERT_FALSE(windows().sets.empty()) << Shown();
  const std::vector<uint8_t>& set = windows().sets.back().value;
  ASSERT_GT(set.size(), big);
  windows().picture = big;
  size_t from = Shown().size();
  Enter("P←'F' ⎕WI 'picture' ⋄ (⍴P) (∧/P='p')");
  EXPECT_NE(Shown().find(std::to_string(big) + "  1", from), std::string::npos) << Shown().substr(from);
  EXPECT_EQ(windows().pictures_made, 1);
  windows().warg = big + 5;
  from = Shown().size();
  Enter("W←⎕WARG ⋄ (⍴W) (∧/W='w')");
  EXPECT_NE(Shown().find(std::to_string(big + 5) + "  1", from), std::string::npos) << Shown().substr(from);
  // Larger than the server's workspace: made in no more room than it has.
  windows().picture = size_t(server_size_) + 1000;
  from = Shown().size();
  Enter("⍴'F' ⎕WI 'picture'");
  EXPECT_NE(Shown().find("WS FULL", from), std::string::npos) << Shown().substr(from);
  EXPECT_LT(windows().most_room, int32_t(server_size_));
  EXPECT_EQ(windows().pictures_made, 2);
  Enter("2+3");
  EXPECT_NE(Shown().find("5", Shown().size() - 10), std::string::npos) << Shown();
  EXPECT_EQ(remote_->end_requested.load(), 0);
}

// A wait for an event at the client ends at the user's interrupt, which
// also stops the server's wait.
TEST_F(LinkWindows, AnInterruptEndsAWaitForAnEvent) {
  windows().block = true;
  Deliver("⎕WE ¯1");
  ASSERT_TRUE(Until([&] { return windows().waiting; }));
  remote_->SetAttnPending(true);
  ASSERT_TRUE(AwaitInput());
  EXPECT_FALSE(windows().waiting);
  EXPECT_EQ(remote_->interrupt_pending.load(), 0);
  Enter("3+4");
  EXPECT_NE(Shown().find("7"), std::string::npos) << Shown();
}

// The client's hard copy: a copy ended by ⎕HC 0, and one the prompt ends
// (as a task's printing ends at its input request).
class FakePrinting : public TaskPrinting {
 public:
  int32_t QuadHC(APLTask& t, int32_t code) override {
    if (code == 1) {
      open = true;
      return 0;
    }
    if (code == 0 && open) {
      open = false;
      t.SayLine("printed to /client/copy.pdf");
      return 0;
    }
    return 1;
  }
  void AbortTaskPrinting(APLTask& t) override {
    // The client's task only (the server in this process has its own).
    if (!open || !dynamic_cast<APLTaskRemote*>(&t)) return;
    open = false;
    t.SayLine("printed to /client/at the prompt.pdf");
  }
  bool open = false;
};

class LinkPrinting : public LinkWindows {
 protected:
  void SetUp() override {
    saved_ = APLTask::Printing;
    APLTask::Printing = &printing_;
    LinkWindows::SetUp();
  }
  void TearDown() override {
    LinkWindows::TearDown();
    APLTask::Printing = saved_;
  }
  FakePrinting printing_;
  TaskPrinting* saved_ = nullptr;
};

// Where the client's printouts went, and why one did not go, are said in
// the session as a local task says them: after the request that ended the
// job, above the prompt for a copy the prompt ended, and before the error
// of a request that failed; as messages of the system.
TEST_F(LinkPrinting, ThePrintoutsLinesOfTheClientAreSaidInItsSession) {
  using K = OutputKind;
  size_t from = window_.pieces.size();
  Enter("⎕HC 1 ⋄ 'COPY' ⋄ ⎕HC 0");
  EXPECT_NE(Shown().find("\rCOPY\rprinted to /client/copy.pdf\r0\r      "), std::string::npos) << Shown();
  EXPECT_EQ(window_.KindsOf(internal_text("printed to /client/copy.pdf"), from), std::vector<K>{K::kSystemMessage});
  EXPECT_EQ(window_.KindsOf(internal_text("COPY"), from), std::vector<K>{K::kOutput});
  Enter("⎕HC 1 ⋄ 'HELD'");
  EXPECT_NE(Shown().find("\rHELD\rprinted to /client/at the prompt.pdf\r      "), std::string::npos) << Shown();
  ASSERT_EQ(window_.above.size(), 1u);
  EXPECT_EQ(window_.above[0], internal_text("printed to /client/at the prompt.pdf\r"));
  EXPECT_TRUE(Shown().ends_with("\r      ")) << Shown();
  from = window_.pieces.size();
  Enter("'P' ⎕WI 'close' ⋄ 'AFTER'");
  EXPECT_NE(Shown().find("      printed to /client/ZOLT Print 2.pdf\rAFTER\r"), std::string::npos) << Shown();
  EXPECT_EQ(window_.KindsOf(internal_text("printed to /client/ZOLT Print 2.pdf"), from),
            std::vector<K>{K::kSystemMessage});
  Enter("'P' ⎕WI 'fail' 1");
  EXPECT_NE(Shown().find("      the printout could not be written: /client/x/ZOLT Print.pdf (Not a directory)\rFILE I/O ERROR\r"),
            std::string::npos)
      << Shown();
  EXPECT_EQ(remote_->end_requested.load(), 0);
}

// What a client says of a failed request shows at the server as one line
// of at most the 1024 bytes a client sends, whatever it holds.
TEST_F(LinkWindows, AClientsLineAboutAFailedRequestShowsAsOneLine) {
  const size_t from = Shown().size();
  Enter("'P' ⎕WI 'shout' 1");
  const std::string shown = Shown().substr(from);
  const size_t at = shown.find("bad:");
  ASSERT_NE(at, std::string::npos) << shown;
  const size_t end = shown.find('\r', at);
  EXPECT_EQ(shown.substr(at, end - at), "bad:" + std::string(501, ' ') + "[2J end") << shown;
  EXPECT_EQ(shown.substr(end + 1, 13), "DOMAIN ERROR\r") << shown;
}

// The server's editor, window-interface, function-key and native-file
// requests with hostile values (extreme numbers, names of any length and
// byte, values of every kind and size, answers of any room): the client
// answers each, neither crashes nor hangs, and its session goes on.
TEST_F(LinkWindows, HostileRequestsOfTheNewKindsAreAnsweredAndTheSessionGoesOn) {
  test::TempDir dir;
  std::mt19937 rng(2016);
  auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  auto number = [&]() -> int32_t {
    static constexpr int32_t kEdges[] = {0, 1, -1, 2, 7, 40, 255, 256, std::numeric_limits<int32_t>::min(),
                                         std::numeric_limits<int32_t>::max()};
    return pick(3) == 0 ? int32_t(rng()) : kEdges[pick(std::size(kEdges))];
  };
  // Bytes of any value but 0 (a link string ends at it), up to `most`.
  auto bytes = [&](int most) {
    std::string b(size_t(pick(most + 1)), ' ');
    for (char& c : b) c = char(1 + pick(255));
    return b;
  };
  auto text = [&](int most) {
    const std::string b = bytes(most);
    return Text(b.begin(), b.end());
  };
  // A sound value of some kind and size.
  std::vector<uint8_t> value(8192);
  auto make_value = [&] {
    switch (pick(5)) {
      case 0: {
        const std::string b = bytes(4000);
        return_raw_chars(value.data(), reinterpret_cast<const uint8_t*>(b.data()), uint32_t(b.size()), int32_t(value.size()));
        break;
      }
      case 1: return_integer_pair(value.data(), number(), number()); break;
      case 2: {
        const double d[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -0.0, 1e308};
        return_n_floats(value.data(), d, pick(5), int32_t(value.size()));
        break;
      }
      case 3: return_boolean_scalar(value.data(), pick(2)); break;
      default: return_empty_vector(value.data());
    }
    return value.data();
  };
  std::vector<uint8_t> answer(4096);
  int asked = 0, editor_opened = 0, charted = 0;
  bool ran = false;
  APLTask::GUIChartHook = [&](APLTask& t) {
    // The chart's window is the client's, drawn with the server's origin.
    if (&t != remote_.get()) return;
    ++charted;
    t.result_code = t.GetQuadIO() == 1 ? 0 : 12;
  };
  APLTask::GUIEditHook = [&](APLTask& t) {
    // The editor reads the object named while it opens.
    ++editor_opened;
    std::string object;
    uint32_t time = 0, date = 0;
    t.GetObject(t.request_text.c_str(), &object, &time, &date);
    t.result_code = 0;
  };
  server_->before_read = [&](Ws&) {
    if (ran) return;
    ran = true;
    const int32_t opened = remote_create(dir.file("mine").c_str(), 0644);
    for (int round = 0; round < 400; ++round, ++asked) {
      const int32_t room = pick(int(answer.size()) + 1);
      switch (round % 12) {
        case 0: server_->StartFSE(bytes(80).c_str(), number(), number()); break;
        case 1: {
          Text keytext = text(700);
          server_->SetPFKey(number(), keytext);
          break;
        }
        case 2: {
          Text keytext;
          server_->GetPFKey(number(), keytext);
          break;
        }
        case 3:
        case 4: {
          APLTask::QwiRequest& q = server_->qwi;
          q = APLTask::QwiRequest();
          q.top = text(300);
          q.path = text(300);
          q.property = bytes(300);
          q.has_property = pick(4) != 0;
          if (round % 12 == 3) {
            q.value = make_value();
            server_->QwiSetProperty();
          } else {
            q.result = answer.data();
            q.size = room;
            server_->QwiGetProperty();
          }
          q = APLTask::QwiRequest();
          break;
        }
        case 5: server_->OpenPendingWindow(); break;
        case 6: server_->R1000Events(pick(12) - 2, number(), number(), answer.data(), room); break;
        case 7:
          if (pick(2)) server_->QWSelfRead(answer.data(), room);
          else server_->CheckVisibleWindow(text(300), answer.data(), room);
          break;
        case 8: {
          const std::string type = bytes(12), creator = bytes(12);
          remote_ntype((dir.path() + "/" + bytes(40)).c_str(), reinterpret_cast<const uint8_t*>(type.data()),
                       int(type.size()), reinterpret_cast<const uint8_t*>(creator.data()), int(creator.size()));
          break;
        }
        case 9: {
          uint8_t info[600];
          int32_t first = 0, second = 0;
          remote_nreadtype((dir.path() + "/" + bytes(40)).c_str(), info, &first, &second, pick(int(sizeof info) + 1));
          break;
        }
        case 10: {
          // A chart of any value, keywords and title.
          server_->request_value.clear();
          if (pick(4)) {
            const uint8_t* v = make_value();
            server_->request_value.assign(v, v + (v[4] | v[5] << 8 | v[6] << 16 | uint32_t(v[7]) << 24));
          }
          server_->chart_options.clear();
          if (pick(2)) {
            const uint8_t* v = make_value();
            server_->chart_options.assign(v, v + (v[4] | v[5] << 8 | v[6] << 16 | uint32_t(v[7]) << 24));
          }
          server_->request_text = bytes(200);
          server_->QuickChart();
          server_->request_value.clear();
          server_->chart_options.clear();
          break;
        }
        default: {
          char message[128];
          remote_lock(pick(3) == 0 ? opened : number(), pick(8) - 2, number(), number(), pick(3), message,
                      int(sizeof message));
        }
      }
    }
    remote_close(opened);
  };
  Enter("1+1");
  server_->before_read = nullptr;
  APLTask::GUIEditHook = nullptr;
  APLTask::GUIChartHook = nullptr;
  ASSERT_TRUE(ran);
  EXPECT_EQ(asked, 400);
  EXPECT_GT(editor_opened, 0);
  EXPECT_GT(charted, 0);
  EXPECT_EQ(remote_->end_requested.load(), 0);
  EXPECT_NE(server_->GetState(), LThread::kFinished);
  Enter("2+3");
  EXPECT_NE(Shown().find("5"), std::string::npos) << Shown();
}
}  // namespace
}  // namespace zolt
