// zolt-term run as a child process with pipes on its standard input and
// output, for tests that type at it, interrupt it (SIGINT) and read what it
// shows. Every wait has a deadline, so that a program that hangs fails the
// test instead of blocking it; the child is killed when the test is done.
// The most memory it held and the processor time it took are known once it
// has ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/scaled_deadline.h"
#include "support/tempdir.h"

namespace zolt::test {

class Term {
 public:
  struct Options {
    std::vector<std::string> args;  // the program's arguments
    std::string config;             // its preference folder; empty: a fresh temporary one
    bool with_stderr = false;       // its standard error joins the output
    const char* program = ZOLT_TERM;
    bool sigint_blocked = false;    // start the program with SIGINT blocked
    std::vector<std::pair<std::string, std::string>> env;  // more environment variables
    std::string cwd;                // its working folder; empty: the test's own
    std::function<void()> in_child = {};  // run in the child just before the program starts (limits, mounts)
    rlim_t file_limit = 0;          // the most bytes its files may hold (ulimit -f); 0: as the test's
  };
  Term() : Term(Options{}) {}
  explicit Term(const char* arg) : Term(std::vector<std::string>{arg}) {}
  explicit Term(const std::vector<std::string>& args, const std::string& config = "", bool with_stderr = false,
                const char* program = ZOLT_TERM)
      : Term(Options{args, config, with_stderr, program, false, {}, {}, 0}) {}
  explicit Term(const Options& o) {
    std::vector<const char*> argv{o.program};
    for (const std::string& a : o.args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    const std::string cfg = o.config.empty() ? config_.path() : o.config;
    // A program that has ended makes typing at it fail, not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) std::abort();
    // SIGINT stays blocked across the fork, so that one sent at once reaches
    // the child only as the program is to take it.
    sigset_t intr, old;
    sigemptyset(&intr);
    sigaddset(&intr, SIGINT);
    sigprocmask(SIG_BLOCK, &intr, &old);
    memory_at_fork_ = own_resident_memory();
    pid_ = fork();
    if (pid_ != 0) sigprocmask(SIG_SETMASK, &old, nullptr);
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      if (o.with_stderr) dup2(out[1], 2);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      ::signal(SIGINT, SIG_DFL);
      ::signal(SIGPIPE, SIG_DFL);
      // A program that meets the limit must not rely on the test's
      // disposition of its signal.
      ::signal(SIGXFSZ, SIG_DFL);
      if (o.file_limit != 0) {
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = o.file_limit;
        ::setrlimit(RLIMIT_FSIZE, &limit);
      }
      sigset_t s;
      sigemptyset(&s);
      if (o.sigint_blocked) sigaddset(&s, SIGINT);
      sigprocmask(SIG_SETMASK, &s, nullptr);
      setenv("XDG_CONFIG_HOME", cfg.c_str(), 1);
      for (const auto& [name, value] : o.env) setenv(name.c_str(), value.c_str(), 1);
      if (!o.cwd.empty() && chdir(o.cwd.c_str()) != 0) _exit(126);
      if (o.in_child) o.in_child();
      execv(o.program, const_cast<char* const*>(argv.data()));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    to_ = in[1];
    from_ = out[0];
  }
  Term(const Term&) = delete;
  Term& operator=(const Term&) = delete;
  ~Term() {
    if (to_ >= 0) close(to_);
    if (from_ >= 0) close(from_);
    if (pid_ > 0 && !waited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Types text at the program; false when it no longer reads.
  bool type(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
      const ssize_t n = write(to_, s.data() + done, s.size() - done);
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  void end_input() {
    if (to_ >= 0) close(to_);
    to_ = -1;
  }
  // Stops reading the program's output: its reader is gone.
  void close_output() {
    close(from_);
    from_ = -1;
  }
  void interrupt() { kill(pid_, SIGINT); }
  pid_t pid() const { return pid_; }

  // Reads until the output from `from` on contains `text`; false when the
  // bound of `seconds` (stretched on a loaded machine) passes first or the
  // output ends.
  bool wait_for(const std::string& text, double seconds = 60, size_t from = 0) {
    ScaledDeadline by(seconds);
    while (output.find(text, from) == std::string::npos) {
      if (by.passed() || read_some(std::clamp(by.left_ms(), 1, 100)) < 0) return false;
    }
    return true;
  }
  // Whether the program's output, unread, fills the pipe (to within a page):
  // the program waits, or is about to wait, for room to write more.
  bool output_waits() const {
    int unread = 0;
    const int room = from_ >= 0 ? ::fcntl(from_, F_GETPIPE_SZ) : -1;
    return room > 0 && ::ioctl(from_, FIONREAD, &unread) == 0 && unread >= room - 4096;
  }
  // Reads whatever arrives within `ms` milliseconds; the bytes read, -1 at
  // the end of the output.
  int read_some(int ms) {
    if (from_ < 0) return -1;
    pollfd p{from_, POLLIN, 0};
    if (poll(&p, 1, ms) <= 0) return 0;
    char buf[4096];
    const ssize_t n = read(from_, buf, sizeof buf);
    if (n <= 0) return -1;
    output.append(buf, size_t(n));
    return int(n);
  }
  // Ends the input, reads to the end of the output and waits for the exit,
  // within a bound of `seconds` (stretched on a loaded machine): the exit
  // status; -1 when a signal ended the program, -2 when it did not end in
  // time (it is then killed).
  int finish(double seconds = 60) {
    end_input();
    for (ScaledDeadline by(seconds); !by.passed();) {
      if (read_some(50) < 0 && from_ >= 0) {
        close(from_);
        from_ = -1;
      }
      int st = 0;
      rusage usage{};
      const pid_t r = wait4(pid_, &st, WNOHANG, &usage);
      if (r == pid_) {
        waited_ = true;
        // The system's figure is the larger of the program's peak and what
        // its process held before the program began: the test's memory,
        // copied at the fork (a sanitized test grows large). A figure no
        // higher than that says only that the program held no more than the
        // test did.
        peak_memory_ = uint64_t(usage.ru_maxrss) * 1024;
        if (peak_memory_ <= memory_at_fork_ + kForkSlack) peak_memory_ = 0;
        processor_seconds_ = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                             double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
        while (read_some(0) > 0) {
        }
        signal_ = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
      }
      if (from_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -2;
  }
  int end_signal() const { return signal_; }
  // The peak of its resident memory in bytes, once finish has seen it end;
  // 0 when it held no more than the test itself did at the fork.
  uint64_t peak_memory() const { return peak_memory_; }
  // The processor time it took (user and system), once finish has seen it
  // end.
  double processor_seconds() const { return processor_seconds_; }

  std::string output;

 private:
  TempDir config_;
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
  bool waited_ = false;
  int signal_ = 0;
  uint64_t peak_memory_ = 0;
  uint64_t memory_at_fork_ = 0;
  // Pages the child may touch between the fork and the program's start.
  static constexpr uint64_t kForkSlack = uint64_t(8) << 20;

  // The test's own resident memory in bytes (VmRSS).
  static uint64_t own_resident_memory() {
    uint64_t kb = 0;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
      char line[256];
      while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::strtoull(line + 6, nullptr, 10);
      std::fclose(f);
    }
    return kb * 1024;
  }
  double processor_seconds_ = 0;
};

}  // namespace zolt::test
