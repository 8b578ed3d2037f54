// Component files as a session uses them: 10*4 components of 1 KB (a
// 1024-character vector, five 256-byte blocks on disk with its header)
// appended by `(⊂X)⎕FAPPEND¨N⍴1` and read back by `⎕FREAD¨(⊂1),¨⍳N`, beside a
// plain C++ loop that writes and reads the same bytes at the same places of
// a host file with pwrite and pread (no fsync in either). Compare the
// Session and Plain times of one case; the session's time is that of the
// one line, measured between its reading and the reading of the next.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "task/terminal_session.h"

namespace zolt {
namespace {

constexpr int kComponents = 10'000;
constexpr int kBlocks = 5;  // header block and 1040 bytes of value

using Clock = std::chrono::steady_clock;

// A folder of its own that is also library 0, removed afterwards.
class Folder {
 public:
  Folder() {
    std::string t = (std::filesystem::temp_directory_path() / "zolt-bench-XXXXXX").string();
    if (::mkdtemp(t.data()) == nullptr) std::abort();
    path_ = t;
    before_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
    ::setenv("XDG_DOCUMENTS_DIR", path_.c_str(), 1);
  }
  ~Folder() {
    std::filesystem::current_path(before_);
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::filesystem::path before_;
};

// Runs the lines in a fresh session and answers the time of line `timed`.
double session_seconds(const std::vector<std::string>& lines, size_t timed) {
  size_t next = 0;
  Clock::time_point start{}, end{};
  std::string shown;
  TerminalSession::Options options;
  options.ws_size = 64u * 1024 * 1024;
  TerminalSession session(
      [&](std::string& line) {
        if (next == timed + 1) end = Clock::now();
        if (next == lines.size()) return TerminalSession::Read::End;
        line = lines[next++];
        if (next == timed + 1) start = Clock::now();
        return TerminalSession::Read::Line;
      },
      [&](std::string_view text) { shown.append(text); }, options);
  session.run();
  if (shown.find("ERROR") != std::string::npos || shown.find("FILE") != std::string::npos) {
    fprintf(stderr, "%s\n", shown.c_str());
    std::abort();
  }
  return std::chrono::duration<double>(end - start).count();
}

const std::vector<std::string> kSetup = {
    "X←1024⍴'abcdefgh'",
    "'BENCH' ⎕FCREATE 1",
};
const std::string kAppend = "Z←(⊂X)⎕FAPPEND¨" + std::to_string(kComponents) + "⍴1";
const std::string kRead = "Z←⎕FREAD¨(⊂1),¨⍳" + std::to_string(kComponents);

void BM_Append_Session(benchmark::State& s) {
  for (auto _ : s) {
    Folder f;
    std::vector<std::string> lines = kSetup;
    lines.push_back(kAppend);
    lines.push_back("⎕FUNTIE 1");
    s.SetIterationTime(session_seconds(lines, kSetup.size()));
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kComponents);
}

void BM_Read_Session(benchmark::State& s) {
  for (auto _ : s) {
    Folder f;
    std::vector<std::string> lines = kSetup;
    lines.push_back(kAppend);
    lines.push_back(kRead);
    lines.push_back("⎕FUNTIE 1");
    s.SetIterationTime(session_seconds(lines, kSetup.size() + 1));
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kComponents);
}

// The same bytes at the same places: component i's blocks after the
// file's five blocks of directories and tables.
std::vector<uint8_t> extent() { return std::vector<uint8_t>(kBlocks * 256, 'a'); }
off_t place(int i) { return off_t(5 + kBlocks * i) * 256; }

void BM_Append_Plain(benchmark::State& s) {
  const std::vector<uint8_t> b = extent();
  for (auto _ : s) {
    Folder f;
    const auto t0 = Clock::now();
    const int fd = ::open((f.path() + "/plain").c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    for (int i = 0; i < kComponents; i++)
      if (::pwrite(fd, b.data(), b.size(), place(i)) != ssize_t(b.size())) std::abort();
    ::close(fd);
    s.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kComponents);
}

void BM_Read_Plain(benchmark::State& s) {
  std::vector<uint8_t> b = extent();
  for (auto _ : s) {
    Folder f;
    const std::string path = f.path() + "/plain";
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    for (int i = 0; i < kComponents; i++)
      if (::pwrite(fd, b.data(), b.size(), place(i)) != ssize_t(b.size())) std::abort();
    ::close(fd);
    const auto t0 = Clock::now();
    fd = ::open(path.c_str(), O_RDONLY);
    std::vector<std::vector<uint8_t>> values(kComponents);
    for (int i = 0; i < kComponents; i++) {
      values[i].resize(b.size());
      if (::pread(fd, values[i].data(), b.size(), place(i)) != ssize_t(b.size())) std::abort();
    }
    ::close(fd);
    benchmark::DoNotOptimize(values.data());
    s.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
  }
  s.SetItemsProcessed(int64_t(s.iterations()) * kComponents);
}

#define CASE(name) BENCHMARK(name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)
CASE(BM_Append_Session);
CASE(BM_Append_Plain);
CASE(BM_Read_Session);
CASE(BM_Read_Plain);

}  // namespace
}  // namespace zolt

BENCHMARK_MAIN();
