// Shell commands: the child process, its pipes and the polling loop.
#include "host/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "host/host_text.h"
#include "host/owned_fd.h"
#include "host/remote_host.h"
#include "interp/kernel/ws.h"
#include "interp/workspace/attention.h"
#include "interp/workspace/task_calls.h"
#include "interp/workspace/whole_command.h"

namespace zolt {

namespace {

constexpr size_t kChunk = 511;      // bytes read at a time
// The most output of a server task's command shown at its client: the
// client makes it whole before the server shows it.
constexpr int32_t kShownAtClient = 64 * 1024 * 1024;
constexpr int kPollMs = 10;         // sleep between rounds
constexpr int kChunksPerRound = 128;  // reads in one round before the checks

// The shell to run: $SHELL, else /bin/sh; a name without "/" is looked up on
// the search path here, before the fork, so that the child only has to exec.
std::string shell_path(std::string& name) {
  const char* env = std::getenv("SHELL");
  name = env != nullptr && *env != 0 ? env : "/bin/sh";
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  std::string_view dirs = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
  while (true) {
    const size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return name;  // not found: the exec fails and the child reports 127
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void child(int in_fd, int out_fd, const char* path, char* const argv[]) {
  // Move both ends above the standard descriptors first, so that neither is
  // overwritten by the other's dup2.
  const int in = ::fcntl(in_fd, F_DUPFD_CLOEXEC, 3);
  const int out = ::fcntl(out_fd, F_DUPFD_CLOEXEC, 3);
  if (in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0)
    ::_exit(kShellNotRun);
  // Nothing else the program holds open reaches the command.
  ::syscall(SYS_close_range, 3u, ~0u, 0u);
  sigset_t none;
  ::sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &dfl, nullptr);
  ::sigaction(SIGINT, &dfl, nullptr);
  ::sigaction(SIGXFSZ, &dfl, nullptr);
  ::execv(path, argv);
  ::_exit(kShellNotRun);
}

}  // namespace

ShellTask calling_task_shell() {
  Ws* ws = current_ws();
  ShellTask t;
  // Output arrives in pieces that may split a character.
  auto decoder = std::make_shared<Utf8Decoder>();
  t.flush = [ws, decoder] {
    if (ws == nullptr) return;
    session_send(decoder->finish(), *ws);
    flush_buffer(*ws);
  };
  t.send = [ws, decoder](std::span<const uint8_t> text) {
    if (ws != nullptr) session_send(decoder->feed(text), *ws);
  };
  t.interrupted = [ws] {
    if (check_event_attention() == 0 || ws == nullptr || !is_attn_on(*ws)) return false;
    // A )HOST command stopped says so.
    note_command_interrupted(*ws);
    return true;
  };
  t.sleep = [ws](int ms) {
    if (ws != nullptr)
      task_sleep(ms, *ws);
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  };
  t.now_ms = [] {
    using namespace std::chrono;
    return int64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
  };
  return t;
}

int32_t run_shell_command(std::string_view command, uint8_t* output, int32_t capacity,
                          int32_t timeout_s, const ShellTask& task, int* status) {
  if (status != nullptr) *status = -1;
  task.flush();
  const size_t nul = command.find('\0');
  if (nul != std::string_view::npos) command = command.substr(0, nul);
  if (command.size() > kShellCommandMax) command = command.substr(0, kShellCommandMax);
  const std::string cmd(command);

  static constexpr std::string_view kNoPipe = "cannot create pipe\n";
  static constexpr std::string_view kNoChild = "cannot create process\n";
  auto say = [&](std::string_view text) {
    task.send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  };
  int p[2];
  if (::pipe2(p, O_CLOEXEC) != 0) {
    say(kNoPipe);
    return kShellNoPipe;
  }
  OwnedFd cmd_r{p[0]}, cmd_w{p[1]};
  if (::pipe2(p, O_CLOEXEC) != 0) {
    cmd_r.reset();
    cmd_w.reset();
    say(kNoPipe);
    return kShellNoPipe;
  }
  OwnedFd out_r{p[0]}, out_w{p[1]};

  std::string name;
  const std::string path = shell_path(name);
  char dash_c[] = "-c";
  char* argv[] = {name.data(), dash_c, const_cast<char*>(cmd.c_str()), nullptr};

  const pid_t pid = ::fork();
  if (pid == 0) child(cmd_r.fd, out_w.fd, path.c_str(), argv);
  if (pid < 0) {  // no child: nothing to wait for and nothing to signal
    say(kNoChild);
    return kShellNoPipe;
  }
  // The parent keeps the command pipe's write end open (nothing is written:
  // a command reading its input waits) and reads the output pipe.
  cmd_r.reset();
  out_w.reset();
  ::fcntl(out_r.fd, F_SETFL, ::fcntl(out_r.fd, F_GETFL) | O_NONBLOCK);

  const bool session = capacity == 0;
  int32_t total = 0;
  int32_t result = 0;
  bool overflowed = false;
  bool killing = false;
  bool reaped = false;
  int wstatus = 0;
  int64_t ref = task.now_ms();
  const int64_t limit = int64_t(timeout_s) * 1000;
  uint8_t buf[kChunk];

  auto kill_child = [&] {
    killing = true;
    if (pid > 0 && !reaped) ::kill(pid, SIGKILL);
  };
  // One chunk of output: line ends become CR, then the session or buffer
  // takes it. Returns false when the buffer overflowed with it.
  auto take = [&](size_t n) {
    for (size_t i = 0; i < n; i++)
      if (buf[i] == 10) buf[i] = 13;
    if (session) {
      task.send(std::span<const uint8_t>(buf, n));
      return true;
    }
    if (int64_t(total) + int64_t(n) < int64_t(capacity)) {
      std::memcpy(output + total, buf, n);
      total += int32_t(n);
      return true;
    }
    result = kShellNoRoom;
    overflowed = true;
    return false;
  };
  auto read_chunk = [&]() -> ssize_t {
    ssize_t n;
    do n = ::read(out_r.fd, buf, kChunk);
    while (n < 0 && errno == EINTR);
    return n;
  };

  while (true) {
    for (int i = 0; i < kChunksPerRound; i++) {
      const ssize_t n = read_chunk();
      if (n <= 0) break;
      if (overflowed) continue;  // later output is ignored
      ref = task.now_ms();
      if (!take(size_t(n))) kill_child();
    }
    if (killing) kill_child();  // again every round until the child is reaped
    if (task.interrupted()) kill_child();
    if (task.now_ms() - ref > limit) kill_child();
    pid_t w;
    do w = ::waitpid(pid, &wstatus, WNOHANG);
    while (w < 0 && errno == EINTR);
    if (w == pid || w < 0) {
      reaped = true;
      break;
    }
    task.sleep(kPollMs);
  }

  // What the command wrote before it ended. A command that left a process
  // behind writing to the pipe is not waited for: an interrupt stops the drain.
  for (int rounds = 0; !(overflowed && !session); rounds++) {
    const ssize_t n = read_chunk();
    if (n <= 0) break;
    if (!take(size_t(n))) break;
    if (rounds % kChunksPerRound == kChunksPerRound - 1 && task.interrupted()) break;
  }

  if (!session && result == 0) {
    if (total > 0 && output[total - 1] == 13) total--;
    result = total;
  }
  if (session) task.flush();
  if (status != nullptr && reaped) {
    if (WIFEXITED(wstatus))
      *status = WEXITSTATUS(wstatus);
    else if (WIFSIGNALED(wstatus))
      *status = 128 + WTERMSIG(wstatus);
  }
  return result;
}

int32_t exec_cmd(const uint8_t* command, uint8_t* output, int32_t capacity, int32_t timeout_s,
                 const ShellTask& task, int* status) {
  ITextView text(command);
  if (!text.empty() && (text[0] == 0x55 || text[0] == 0x59)) text.remove_prefix(1);
  std::string host = utf8_from_internal(text);
  // At most the command's first 511 bytes, never part of a character.
  if (host.size() > kShellCommandMax) {
    size_t cut = kShellCommandMax;
    while (cut > 0 && (uint8_t(host[cut]) & 0xC0) == 0x80) cut--;
    host.resize(cut);
  }
  int32_t r;
  if (RemoteHost* remote = remote_host()) {
    // A server task's commands run at its client, when the client allows it.
    if (status != nullptr) *status = 0;
    task.flush();
    if (capacity == 0) {
      // Its pages taken only as the output fills them.
      const std::unique_ptr<uint8_t[]> text(new (std::nothrow) uint8_t[kShownAtClient]);
      if (!text) return kShellNoRoom;
      r = remote->ExecuteCommand(host, text.get(), kShownAtClient, timeout_s);
      if (r < 0) return r;
      std::vector<uint8_t> shown(text.get(), text.get() + r);
      shown.push_back(13);
      task.send(shown);
      task.flush();
      return 0;
    }
    r = remote->ExecuteCommand(host, output, capacity, timeout_s);
  } else {
    r = run_shell_command(host, output, capacity, timeout_s, task, status);
  }
  if (capacity == 0 || r <= 0) return r;
  const IText chars = internal_from_utf8(std::string_view(reinterpret_cast<const char*>(output), size_t(r)));
  std::memcpy(output, chars.data(), chars.size());
  return int32_t(chars.size());
}

int32_t exec_cmd(const uint8_t* command, uint8_t* output, int32_t capacity, int32_t timeout_s, int* status) {
  return exec_cmd(command, output, capacity, timeout_s, calling_task_shell(), status);
}

}  // namespace zolt
