// A remote task and a server task in one process, joined over the
// loopback: the environment's queries cross the link while the remote task
// waits for its line, handles that are no symbols are not found, an
// unserved query answers its default, the server's stops reach the client's
// environment, and the server's end ends the client.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "interp/sysfn/unicode_table.h"
#include "host/preferences.h"
#include "host/utf8.h"
#include "task/apl_task_remote.h"
#include "task/apl_task_server.h"

namespace zolt {
namespace {

// The text in the internal code.
std::string internal(const std::string& utf8) {
  std::string out;
  for (char32_t c : decode_utf8(utf8)) out.push_back(char(code_from_unicode(c)));
  return out;
}

class LinkTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(open_listener(0, "127.0.0.1"), 0);
    const std::string name = listener_name();
    const int port = std::stoi(name.substr(name.rfind(':') + 1));
    server_ = std::make_unique<APLTaskServer>();
    server_->AllocateTaskMemory(1024.0 * 1024);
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
    ASSERT_TRUE(AwaitInput());
  }
  std::string Shown() {
    std::string s;
    for (uint8_t c : window_.Pane().text()) append_utf8(s, convert_to_unicode(c));
    return s;
  }

  std::unique_ptr<APLTaskServer> server_;
  std::unique_ptr<APLTaskRemote> remote_;
  SessionWindow window_;
  bool greeted_ = false;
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

TEST_F(LinkTasks, TheServersEndEndsTheClient) {
  Deliver(")OFF");
  EXPECT_TRUE(Until([&] { return remote_->GetState() == LThread::kFinished; }));
  EXPECT_EQ(remote_->exit_status, 0);
  EXPECT_TRUE(Until([&] { return server_->GetState() == LThread::kFinished; }));
}

}  // namespace
}  // namespace zolt
