// The system calls of a small native write: ⎕NREPLACE, ⎕NWRITE at a
// position and ⎕NAPPEND of 8 bytes, on a tie for reading and writing and on
// one for writing only. A write inside a file without holes needs no new
// room, so nothing of the file is read to undo it (a failed write leaves
// every byte: NativeFiles.AWriteThatFails*): at most five calls a write,
// no read, no descriptor opened. Counted by strace for a session of N
// writes beside one of N lines that write nothing (each line's own echo
// and prompt fall away).
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "support/system_calls.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

constexpr int kWrites = 400;

// A session that ties a file of 1000 bytes (made without holes) as tie 1
// in `mode`, then runs `line` (with # the k-th place inside the file) N
// times.
std::string session(const TempDir& dir, const std::string& name, int mode, const std::string& line) {
  const std::string data = dir.file(name + ".data"), input = dir.file(name + ".apl");
  std::ofstream(data, std::ios::binary) << std::string(1000, 'a');
  std::ofstream out(input, std::ios::binary);
  out << "'" << data << "' ⎕NTIE 1 " << mode << "\n";
  for (int k = 0; k < kWrites; ++k) {
    std::string l = line;
    if (const size_t p = l.find('#'); p != std::string::npos) l.replace(p, 1, std::to_string(k * 7 % 990));
    out << l << "\n";
  }
  out << ")OFF\n";
  return input;
}

// Whether the session's file is no longer as it was made.
bool changed(const TempDir& dir, const std::string& name) {
  std::ifstream in(dir.file(name + ".data"), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {}) != std::string(1000, 'a');
}

TEST(NativeWriteSystemCalls, ASmallWriteInsideAFileReadsNothingAndMakesAtMostFiveCalls) {
  const std::string strace = strace_program();
  ASSERT_FALSE(strace.empty()) << "strace is needed (tools/dev.sh installs it)";
  TempDir dir;
  long ms = 0;
  const std::map<std::string, long> none =
      system_calls(strace, ZOLT_TERM, dir, session(dir, "none", 2, "X←'abcdefgh'"), ms);
  ASSERT_GT(none.count("write"), 0u) << "the session did not run under strace";
  const struct {
    const char* what;
    int mode;
    std::string line;
  } writes[] = {
      {"⎕NREPLACE", 2, "'abcdefgh' ⎕NREPLACE 1 #"},
      {"⎕NWRITE at a position", 2, "'abcdefgh' ⎕NWRITE 1 0 #"},
      {"⎕NREPLACE on a tie for writing only", 1, "'abcdefgh' ⎕NREPLACE 1 #"},
      {"⎕NWRITE where the tie stands", 2, "'abcdefgh' ⎕NWRITE 1"},
      {"⎕NAPPEND", 2, "'abcdefgh' ⎕NAPPEND 1"},
      {"⎕NAPPEND on a tie for writing only", 1, "'abcdefgh' ⎕NAPPEND 1"},
  };
  int n = 0;
  for (const auto& w : writes) {
    SCOPED_TRACE(w.what);
    const std::string name = "writes" + std::to_string(++n);
    const std::map<std::string, long> calls = system_calls(strace, ZOLT_TERM, dir, session(dir, name, w.mode, w.line), ms);
    ASSERT_GT(calls.count("write"), 0u) << "the session did not run under strace";
    // The writes were made.
    EXPECT_TRUE(changed(dir, name));
    long added = 0;
    for (const auto& [name, count] : calls) {
      // The main thread's waits come with time, not with lines.
      if (name == "futex") continue;
      const long more = count - (none.count(name) ? none.at(name) : 0);
      SCOPED_TRACE(name + ": " + std::to_string(more) + " more for " + std::to_string(kWrites) + " writes");
      added += more;
      if (name == "read" || name == "pread64" || name == "readv" || name == "preadv" || name == "openat" ||
          name == "open" || name == "close" || name == "fcntl") {
        EXPECT_LE(more, kWrites / 100);
      }
    }
    EXPECT_LE(added, 5 * kWrites);
  }
}

}  // namespace
}  // namespace zolt::test
