// The terminal session program: a session log from piped input, input from
// a file, the exit status, and Ctrl-C (SIGINT) while a line runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/banner.h"

namespace {

// The banner of a session in the default workspace of 20480 KB.
const std::string kBanner = "ZOLT for Macintosh\nType )OFF to end the session.\nWS Size = 20.0MB, Version = 0.0.0 \n";

// zolt-term running with pipes on its standard input and output.
class Term {
 public:
  explicit Term(const char* arg = nullptr) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      close(in[1]);
      close(out[0]);
      if (arg)
        execl(ZOLT_TERM, ZOLT_TERM, arg, nullptr);
      else
        execl(ZOLT_TERM, ZOLT_TERM, nullptr);
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  ~Term() {
    if (to_ >= 0) close(to_);
    close(from_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void type(const std::string& s) { EXPECT_EQ(write(to_, s.data(), s.size()), ssize_t(s.size())); }
  void end_input() {
    close(to_);
    to_ = -1;
  }
  void interrupt() { kill(pid_, SIGINT); }
  // Reads until the output contains `text` (or 10 seconds pass).
  bool wait_for(const std::string& text) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (output.find(text) == std::string::npos) {
      if (std::chrono::steady_clock::now() > until || !read_some(100)) return false;
    }
    return true;
  }
  // Reads to the end and waits for the exit; returns the exit status.
  int finish() {
    if (to_ >= 0) end_input();
    while (read_some(10000)) {
    }
    int st = 0;
    waitpid(pid_, &st, 0);
    waited_ = true;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::string output;

 private:
  bool read_some(int ms) {
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return !(p.revents & POLLHUP) && ms < 10000;
    char buf[4096];
    const ssize_t n = read(from_, buf, sizeof buf);
    if (n <= 0) return false;
    output.append(buf, size_t(n));
    return true;
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool waited_ = false;
};

TEST(ZoltTerm, PipedInputReadsAsASessionLog) {
  Term t;
  t.type("1 2 3\n)OFF\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, kBanner + "CLEAR WS\n      1 2 3\n1 2 3\n      )OFF\n");
}

TEST(ZoltTerm, InputFromAFileEndsWithTheFile) {
  // A name of this process's own: test runs may overlap.
  const std::filesystem::path f =
      std::filesystem::temp_directory_path() / ("zolt_term_test_" + std::to_string(getpid()) + ".apl");
  std::ofstream(f) << "'from a file'\n(1 2\n";
  Term t(f.c_str());
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output,
            kBanner + "CLEAR WS\n      'from a file'\nfrom a file\n      (1 2\nSYNTAX ERROR\n      (1 2\n      ^\n      \n");
  std::filesystem::remove(f);
}

TEST(ZoltTerm, OneInterruptEndsTheWaitAndIsTakenAfterTheLine) {
  Term t;
  t.type("⎕DL 5\n");
  ASSERT_TRUE(t.wait_for("      ⎕DL 5\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  t.interrupt();
  t.type("'next'\n");
  EXPECT_EQ(t.finish(), 0);
  EXPECT_EQ(t.output, kBanner + "CLEAR WS\n      ⎕DL 5\n\n      'next'\nnext\n      \n");
}

TEST(ZoltTerm, ASecondInterruptStopsTheLineWithInterrupt) {
  // Both must come before the wait polls again (it polls every 100 ms), so
  // the pair is sent 10 ms apart; a pair that straddles a poll only ends the
  // wait, and the pair is tried again on a new line.
  Term t;
  bool stopped = false;
  for (int attempt = 0; attempt < 6 && !stopped; attempt++) {
    t.type("⎕DL 3\n");
    ASSERT_TRUE(t.wait_for("      ⎕DL 3\n"));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const size_t before = t.output.size();
    t.interrupt();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    t.interrupt();
    t.type("'next'\n");
    ASSERT_TRUE(t.wait_for("      'next'\nnext\n"));
    stopped = t.output.find("INTERRUPT\n      ⎕DL 3\n      ^\n", before) != std::string::npos;
    t.output.erase(0, t.output.find("      'next'\nnext\n", before) + 18);
  }
  EXPECT_TRUE(stopped);
  EXPECT_EQ(t.finish(), 0);
}

TEST(ZoltTerm, AnInterruptWhileOutputWaitsForTheReaderLosesNoOutput) {
  // The display fills the pipe and zolt-term waits to write; Ctrl-C then
  // stops the display, but what was being written arrives whole: the
  // numbers shown are 1, 2, 3 ... without a gap or a cut number.
  const std::string echo = "      ⍳30000\n";
  Term t;
  t.type("⍳30000\n");
  // The echo shows that the program has its interrupt handler in place.
  ASSERT_TRUE(t.wait_for(echo));
  std::this_thread::sleep_for(std::chrono::milliseconds(1000));
  t.interrupt();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  t.type("'next'\n");
  EXPECT_EQ(t.finish(), 0);
  const size_t from = t.output.find(echo) + echo.size();
  const size_t to = t.output.find("      'next'\nnext\n");
  ASSERT_NE(to, std::string::npos);
  std::istringstream numbers(t.output.substr(from, to - from));
  int expect = 1;
  for (int n; numbers >> n; expect++) ASSERT_EQ(n, expect);
  EXPECT_TRUE(numbers.eof());
  EXPECT_GT(expect, 1);
}

TEST(Banner, SizeLineInKbOrMb) {
  EXPECT_EQ(zolt::banner_size_line(1023), "WS Size = 1023KB, Version = 0.0.0 ");
  EXPECT_EQ(zolt::banner_size_line(1024), "WS Size = 1.0MB, Version = 0.0.0 ");
  EXPECT_EQ(zolt::banner_size_line(20480), "WS Size = 20.0MB, Version = 0.0.0 ");
  EXPECT_EQ(zolt::banner_size_line(102399), "WS Size = 100.0MB, Version = 0.0.0 ");
  EXPECT_EQ(zolt::banner_size_line(102400), "WS Size = 100MB, Version = 0.0.0 ");
  EXPECT_EQ(zolt::session_banner(20480), kBanner);
}

}  // namespace
