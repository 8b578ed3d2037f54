// Shell commands: output in buffer and session mode, the size cap, the idle
// time-out, interrupts, the command length, the shell and its exit status.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/host_text.h"
#include "host/shell.h"
#include "support/testkit.h"

namespace zolt {
namespace {

using Clock = std::chrono::steady_clock;

struct FakeTask {
  std::string sent;
  int flushes = 0;
  int interrupt_after = -1;  // polls before the interrupt arrives; -1 never
  int polls = 0;
  std::function<bool()> ready = [] { return true; };  // the interrupt waits for this too
  ShellTask shell() {
    ShellTask t = calling_task_shell();
    t.flush = [this] { flushes++; };
    t.send = [this](std::span<const uint8_t> s) { sent.append(s.begin(), s.end()); };
    t.interrupted = [this] { return interrupt_after >= 0 && polls++ >= interrupt_after && ready(); };
    return t;
  }
};

struct Outcome {
  int32_t result;
  std::string out;
  int status;
  double seconds;
};

Outcome run(const std::string& cmd, int32_t capacity = 4096, int32_t timeout = 20, FakeTask* task = nullptr) {
  FakeTask own;
  FakeTask& t = task != nullptr ? *task : own;
  std::vector<uint8_t> buf(capacity > 0 ? size_t(capacity) : 1);
  Outcome r{};
  const auto t0 = Clock::now();
  r.result = run_shell_command(cmd, buf.data(), capacity, timeout, t.shell(), &r.status);
  r.seconds = std::chrono::duration<double>(Clock::now() - t0).count();
  if (r.result > 0) r.out.assign(reinterpret_cast<char*>(buf.data()), size_t(r.result));
  return r;
}

// Sets an environment variable for the life of the object.
struct EnvVar {
  std::string name;
  std::string old;
  bool had;
  EnvVar(const char* n, const char* v) : name(n) {
    const char* o = std::getenv(n);
    had = o != nullptr;
    if (had) old = o;
    if (v != nullptr)
      setenv(n, v, 1);
    else
      unsetenv(n);
  }
  ~EnvVar() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

TEST(Shell, BufferModeOutput) {
  struct Case {
    const char* cmd;
    const char* out;
  } cases[] = {
      {"echo abc", "abc"},
      {"printf 'a\\n\\n'", "a\r"},
      {"echo one; echo two", "one\rtwo"},
      {"echo err 1>&2", "err"},       // standard error on the same pipe
      {"printf 'x\\r\\n'", "x\r"},    // LF becomes CR; one final CR dropped
      {"true", ""},
  };
  for (const Case& c : cases) {
    const Outcome r = run(c.cmd);
    EXPECT_EQ(r.out, c.out) << c.cmd;
    EXPECT_EQ(r.result, int32_t(std::string(c.out).size())) << c.cmd;
    EXPECT_EQ(r.status, 0) << c.cmd;
  }
}

TEST(Shell, StatusOfFailures) {
  Outcome r = run("exit 3");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.status, 3);
  r = run("no-such-command-zolt");
  EXPECT_EQ(r.status, 127);
  EXPECT_NE(r.out.find("not found"), std::string::npos) << r.out;
  {
    EnvVar shell("SHELL", "/nonexistent/shell");
    r = run("echo abc");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.status, kShellNotRun);
  }
}

TEST(Shell, TheUsersShell) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("zolt_shell_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "myshell";
  {
    std::ofstream f(script);
    f << "#!/bin/sh\necho \"shell:$1:$2\"\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  {
    EnvVar shell("SHELL", script.c_str());
    EXPECT_EQ(run("echo hi").out, "shell:-c:echo hi");
  }
  {
    EnvVar shell("SHELL", nullptr);  // unset: /bin/sh
    EXPECT_EQ(run("echo hi").out, "hi");
  }
  {
    EnvVar path("PATH", dir.c_str());
    EnvVar shell("SHELL", "myshell");  // found on the search path
    EXPECT_EQ(run("x").out, "shell:-c:x");
  }
  std::filesystem::remove_all(dir);
}

TEST(Shell, SizeCap) {
  // 100 bytes, then the command stays (exec: the shell becomes the sleep).
  const std::string cmd = "printf %100s ''; exec sleep 20";
  Outcome r = run("printf %100s ''", 101);
  EXPECT_EQ(r.result, 100);
  EXPECT_EQ(r.out, std::string(100, ' '));
  r = run(cmd, 100);
  EXPECT_EQ(r.result, kShellNoRoom);
  EXPECT_EQ(r.status, 128 + 9);
  EXPECT_LT(r.seconds, 10);
  // A large output is read in full.
  r = run("head -c 300000 /dev/zero | tr '\\0' x", 300001);
  EXPECT_EQ(r.result, 300000);
}

TEST(Shell, IdleTimeOut) {
  Outcome r = run("echo before; exec sleep 20", 4096, 1);
  EXPECT_EQ(r.out, "before");
  EXPECT_EQ(r.status, 128 + 9);
  EXPECT_GE(r.seconds, 0.9);
  EXPECT_LT(r.seconds, 10);
  // Output every 0.25 s keeps a command alive past a 4 s time-out: it runs
  // 5 s, and a loaded machine would have to stretch a gap sixteenfold to
  // end it.
  r = run("i=0; while [ $i -lt 20 ]; do i=$((i+1)); echo $i; sleep 0.25; done", 4096, 4);
  std::string all;
  for (int i = 1; i <= 20; ++i) all += (i > 1 ? "\r" : "") + std::to_string(i);
  EXPECT_EQ(r.out, all);
  EXPECT_EQ(r.status, 0);
  EXPECT_GE(r.seconds, 4.0);
  // A command waiting for input gets none.
  r = run("cat; echo never", 4096, 1);
  EXPECT_EQ(r.status, 128 + 9);
  EXPECT_EQ(r.out, "");
}

TEST(Shell, InterruptKillsAndKeepsOutput) {
  // The interrupt comes once the output was written (the shell then marks a
  // file), however slowly the shell starts.
  const std::string mark = std::filesystem::temp_directory_path() / ("zolt-shell-mark-" + std::to_string(::getpid()));
  std::filesystem::remove(mark);
  FakeTask t;
  t.interrupt_after = 20;  // about 200 ms
  t.ready = [&] { return std::filesystem::exists(mark); };
  const Outcome r = run("echo gathered; : > " + mark + "; exec sleep 20", 4096, 100, &t);
  std::filesystem::remove(mark);
  EXPECT_EQ(r.result, 8);
  EXPECT_EQ(r.out, "gathered");
  EXPECT_EQ(r.status, 128 + 9);
  EXPECT_LT(r.seconds, 10);
}

TEST(Shell, SessionMode) {
  FakeTask t;
  const Outcome r = run("echo a; echo b", 0, 20, &t);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(t.sent, "a\rb\r");
  EXPECT_EQ(t.flushes, 2);  // before and after
}

TEST(Shell, CommandCutTo511Bytes) {
  const std::string cmd = "echo " + std::string(595, 'a');
  const Outcome r = run(cmd);
  EXPECT_EQ(r.out, std::string(kShellCommandMax - 5, 'a'));
  // A NUL ends the command.
  EXPECT_EQ(run(std::string("echo x\0echo y", 13)).out, "x");
}

TEST(Shell, DescriptorsAreNotInherited) {
  const int fd = ::open("/dev/null", O_RDONLY);  // deliberately without O_CLOEXEC
  ASSERT_GE(fd, 3);
  const Outcome r = run("if test -e /proc/$$/fd/" + std::to_string(fd) + "; then echo open; else echo closed; fi");
  ::close(fd);
  EXPECT_EQ(r.out, "closed");
}

// The interpreter's form: commands and output in the internal code.
TEST(Shell, ExecCmdInTheInternalCode) {
  FakeTask t;
  auto exec = [&](const IText& cmd, int32_t capacity, IText& out) {
    IText z = cmd;
    z.push_back(0);
    out.assign(capacity > 0 ? size_t(capacity) : 0, 0);
    const int32_t r = exec_cmd(z.c_str(), out.data(), capacity, 20, t.shell());
    if (r >= 0) out.resize(size_t(r));
    return r;
  };
  IText out;
  EXPECT_EQ(exec(internal_from_utf8("echo abc"), 100, out), 3);
  EXPECT_EQ(out, internal_from_utf8("abc"));
  // The caller's marker byte is dropped.
  for (uint8_t marker : {0x55, 0x59}) {
    EXPECT_EQ(exec(IText(1, marker) + internal_from_utf8("echo x"), 100, out), 1);
    EXPECT_EQ(out, internal_from_utf8("x"));
  }
  // APL characters reach the shell as UTF-8 and come back one code each.
  EXPECT_EQ(exec(internal_from_utf8("echo '⍳⍴' A"), 100, out), 4);
  EXPECT_EQ(out, internal_from_utf8("⍳⍴ A"));
}

TEST(Shell, SessionOutputOfTheCallingTask) {
  // A character split between two reads arrives whole; LF becomes CR.
  test::Workspace w;
  IText cmd = internal_from_utf8("printf 'x\\342'; sleep 0.2; printf '\\215\\263\\n'");
  cmd.push_back(0);
  uint8_t none = 0;
  EXPECT_EQ(exec_cmd(cmd.c_str(), &none, 0, 20), 0);
  IText expect = internal_from_utf8("x⍳");
  expect.push_back(13);
  EXPECT_EQ(IText(w.output.begin(), w.output.end()), expect);
}

}  // namespace
}  // namespace zolt
