// A piece of a test run in a child process (run_bounded's: it cannot outlive
// a minute) and watched: the most memory it held (the peak of its resident
// set, reset when it starts), and the most the folders it writes its
// temporary files into held, sampled by a thread while it runs. Its files
// may not grow past a limit either: one that would (a copy of gigabytes)
// ends it with SIGXFSZ, whatever the sampling saw. For work on hostile files
// whose fault is gigabytes of memory or of TMPDIR: the bounds a test sets on
// the peaks are generous, far below the fault and far above the load.
#pragma once

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "support/bounded_child.h"

namespace zolt::test {

struct Watched {
  int result = -1;             // what the work returned, -1 when the child ended otherwise
  uint64_t peak_memory = 0;    // bytes of resident memory above what the child started with
  uint64_t peak_folders = 0;   // bytes in the watched folders, at the most
};

// Bytes of the files under a folder.
inline uint64_t folder_bytes(const std::string& folder) {
  uint64_t total = 0;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::error_code size_ec;
    if (it->is_regular_file(size_ec)) {
      // Blocks in use, so that a sparse file counts what it holds.
      struct stat st {};
      if (::stat(it->path().c_str(), &st) == 0) total += uint64_t(st.st_blocks) * 512;
    }
  }
  return total;
}

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS").
inline uint64_t status_bytes(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line))
    if (line.rfind(key, 0) == 0) return std::strtoull(line.c_str() + key.size(), nullptr, 10) * 1024;
  return 0;
}

// Runs `work` in a child whose TMPDIR is `tmpdir`, whose files may not grow
// past `max_file` bytes, and whose memory and `folders` (TMPDIR among them
// when named) are watched. `first`, when given, runs in the child before
// anything else, while it has one thread (a mount namespace of its own
// needs that).
inline Watched run_watched(const std::string& tmpdir, const std::vector<std::string>& folders,
                           const std::function<int()>& work, uint64_t max_file = uint64_t(64) << 20,
                           const std::function<void()>& first = {}) {
  int channel[2];
  if (::pipe(channel) != 0) return {};
  Watched seen;
  seen.result = run_bounded([&] {
    ::close(channel[0]);
    if (first) first();
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    ::signal(SIGXFSZ, SIG_DFL);
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = max_file;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The peak starts again from what the child holds now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const uint64_t start = status_bytes("VmRSS");
    std::atomic<bool> done{false};
    std::atomic<uint64_t> peak{0};
    const auto sample = [&] {
      uint64_t now = 0;
      for (const std::string& f : folders) now += folder_bytes(f);
      peak = std::max(peak.load(), now);
    };
    std::thread sampler([&] {
      while (!done) {
        sample();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
    Watched out;
    out.result = work();
    done = true;
    sampler.join();
    sample();
    const uint64_t hwm = status_bytes("VmHWM");
    out.peak_memory = hwm > start ? hwm - start : 0;
    out.peak_folders = peak;
    const ssize_t written = ::write(channel[1], &out, sizeof out);
    ::close(channel[1]);
    return written == ssize_t(sizeof out) ? out.result : 255;
  });
  ::close(channel[1]);
  Watched reported;
  if (::read(channel[0], &reported, sizeof reported) == ssize_t(sizeof reported) && seen.result >= 0) {
    seen.peak_memory = reported.peak_memory;
    seen.peak_folders = reported.peak_folders;
  }
  ::close(channel[0]);
  return seen;
}

}  // namespace zolt::test
