// A helper program started with posix_spawn (no shell, nothing of this
// process's state but its environment), fed from a sealed memory file
// written in pieces and read through a pipe in slices, each piece and slice
// asking the time and the interrupt.
#include "host/helper_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

#include "host/host_utils.h"
#include "host/owned_fd.h"
#include "host/shared_memory.h"
#include "host/work_interrupt.h"

extern char** environ;

namespace zolt {

namespace {

std::atomic<int> gTimeLimitMs{-1};

// The slice between two looks at the time and the interrupt.
constexpr int kSliceMs = 25;

int64_t now_ms() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The most bytes of the input written between two looks at the time and
// the interrupt.
constexpr std::size_t kInputPiece = std::size_t(4) << 20;

}  // namespace

// How the start ended when the system refused `error`: for want of room
// (errno set to it), or otherwise.
HelperEnded HelperRefused(int error) {
  errno = error;
  switch (error) {
    case ENOMEM: case EAGAIN: case EMFILE: case ENFILE: case ENOSPC: case EFBIG: return HelperEnded::kNoRoom;
    default: return HelperEnded::kFailed;
  }
}

// A memory file holding the input, sealed so that nothing changes it (nor
// its size) once written.
int HelperInputFile(const HelperInput& input, int64_t deadline, HelperEnded& ended) {
  OwnedFd f(::memfd_create("zolt-helper-input", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (f.fd < 0) {
    ended = HelperRefused(errno);
    return -1;
  }
  bool stopped = false;
  int error = 0;  // why, when the file had no room (errno on return)
  const auto stop = [&](HelperEnded why) {
    ended = why;
    error = errno;
    stopped = true;
    return false;
  };
  const HelperPut put = [&](std::span<const uint8_t> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      if (WorkInterrupted()) return stop(HelperEnded::kInterrupted);
      if (now_ms() >= deadline) return stop(HelperEnded::kTimedOut);
      const ssize_t n = ::write(f.fd, bytes.data() + done, std::min(kInputPiece, bytes.size() - done));
      if (n < 0 && errno == EINTR) continue;
      // A memory file is a file: past the limit on the size of files its
      // write fails (EFBIG).
      if (n <= 0) return stop(HelperRefused(n < 0 ? errno : ENOSPC));
      done += std::size_t(n);
    }
    return true;
  };
  if (!input(put) || stopped) {
    errno = error;
    return -1;
  }
  if (::lseek(f.fd, 0, SEEK_SET) != 0 || !SealMemoryFile(f.fd)) return -1;
  return f.release();
}

namespace {

// The child ended, waited for; whether it ended with status 0.
bool reap(pid_t pid, bool kill_first) {
  if (kill_first) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

pid_t StartHelperProgram(const std::string& path, const std::vector<std::string>& args, int input, int output) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  if (posix_spawnattr_init(&attr) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  posix_spawn_file_actions_adddup2(&actions, input, 0);
  posix_spawn_file_actions_adddup2(&actions, output, 1);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  // Every signal as a new program has it, and a process group of its own.
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
  pid_t pid = -1;
  if (const int error = posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ); error != 0) {
    pid = -1;
    errno = error;
  }
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

std::string HelperProgramPath(const std::string& name) { return get_apl_path("lib/zolt", name); }

void SetHelperTimeLimitForTests(int milliseconds) { gTimeLimitMs = milliseconds; }

int64_t HelperClockMs() { return now_ms(); }

int64_t HelperDeadline(int seconds) {
  const int ms = gTimeLimitMs.load();
  return now_ms() + (ms >= 0 ? ms : int64_t(seconds) * 1000);
}

HelperEnded RunHelperProgram(const std::string& name, const std::vector<std::string>& args,
                             std::span<const uint8_t> input, int seconds, const HelperAnswer& answer) {
  return RunHelperProgramBy(name, args, input, HelperDeadline(seconds), answer);
}

HelperEnded RunHelperProgramBy(const std::string& name, const std::vector<std::string>& args,
                               std::span<const uint8_t> input, int64_t deadline, const HelperAnswer& answer) {
  return RunHelperProgramBy(
      name, args, [input](const HelperPut& put) { return put(input); }, deadline, answer);
}

HelperEnded RunHelperProgramBy(const std::string& name, const std::vector<std::string>& args,
                               const HelperInput& input, int64_t deadline, const HelperAnswer& answer) {
  HelperEnded stopped = HelperEnded::kFailed;
  OwnedFd in(HelperInputFile(input, deadline, stopped));
  if (in.fd < 0) return stopped;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return HelperRefused(errno);
  OwnedFd out(ends[0]), child_out(ends[1]);
  if (::fcntl(out.fd, F_SETFL, O_NONBLOCK) != 0) return HelperEnded::kFailed;
  const std::string path = name.find('/') == std::string::npos ? HelperProgramPath(name) : name;
  const pid_t pid = StartHelperProgram(path, args, in.fd, child_out.fd);
  const int spawn_error = errno;
  in.reset();
  child_out.reset();
  if (pid < 0) return HelperRefused(spawn_error);

  uint8_t piece[65536];
  for (;;) {
    if (WorkInterrupted()) {
      reap(pid, true);
      return HelperEnded::kInterrupted;
    }
    const int64_t left = deadline - now_ms();
    if (left <= 0) {
      reap(pid, true);
      return HelperEnded::kTimedOut;
    }
    pollfd p{out.fd, POLLIN, 0};
    const int ready = ::poll(&p, 1, int(std::min<int64_t>(left, kSliceMs)));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) continue;
    const ssize_t n = ::read(out.fd, piece, sizeof piece);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) {
      // The end of the answer: the program has closed its output, at its
      // end. One that lingers past the deadline is ended.
      for (;;) {
        int status = 0;
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid)
          return n == 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? HelperEnded::kDone : HelperEnded::kFailed;
        if (done < 0 && errno != EINTR) return HelperEnded::kFailed;
        if (WorkInterrupted() || now_ms() >= deadline) {
          const bool interrupted = WorkInterrupted();
          reap(pid, true);
          return interrupted ? HelperEnded::kInterrupted : HelperEnded::kTimedOut;
        }
        ::poll(nullptr, 0, 5);
      }
    }
    if (!answer(std::span<const uint8_t>(piece, std::size_t(n)))) break;
  }
  reap(pid, true);
  return HelperEnded::kFailed;
}

}  // namespace zolt
