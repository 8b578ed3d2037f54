// zolt-term's system calls for lines piped in: a line taken from what was
// read already costs none but its output's (the echoed line and the next
// prompt), whatever keeps Ctrl-C apart from the lines typed after it.
// Counted by strace (following the start program into the session program
// and its threads) for two sessions, of N lines and of 2N: only the writes
// grow with the lines, two a line (the main thread's waits come with time,
// not with lines, and are allowed a few for each of its 50 ms waits).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "support/bounded_child.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

// strace, where the system has it (tools/dev.sh installs it).
std::string strace_program() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// The calls of each system call a session of `lines` lines piped in makes,
// and the milliseconds it took.
std::map<std::string, long> calls_for(const std::string& strace, const TempDir& dir, int lines, long& ms) {
  const std::string input = dir.file("lines" + std::to_string(lines) + ".apl");
  const std::string summary = dir.file("calls" + std::to_string(lines) + ".txt");
  {
    std::ofstream out(input, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "X←" << i << "\n";
  }
  const std::string config = dir.file("config");
  const auto start = std::chrono::steady_clock::now();
  const int status = run_bounded([&] {
    const int in = ::open(input.c_str(), O_RDONLY);
    const int none = ::open("/dev/null", O_WRONLY);
    if (in < 0 || none < 0 || ::dup2(in, 0) < 0 || ::dup2(none, 1) < 0 || ::dup2(none, 2) < 0) return 126;
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The sanitizers' leak check cannot run under a tracer (it fails the
    // program at its end).
    const char* asan = std::getenv("ASAN_OPTIONS");
    const std::string options = std::string(asan ? asan : "") + (asan && *asan ? ":" : "") + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", options.c_str(), 1);
    ::execl(strace.c_str(), strace.c_str(), "-f", "-c", "-U", "calls,name", "-o", summary.c_str(), ZOLT_TERM,
            static_cast<char*>(nullptr));
    return 127;
  });
  ms = long(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
  std::map<std::string, long> calls;
  if (status != 0) return calls;
  std::ifstream in(summary);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long count = 0;
    std::string name;
    if (fields >> count >> name && name != "total") calls[name] = count;
  }
  return calls;
}

TEST(ZoltTermSystemCalls, APipedLineCostsOnlyItsOutputsWrites) {
  const std::string strace = strace_program();
  ASSERT_FALSE(strace.empty()) << "strace is needed (tools/dev.sh installs it)";
  constexpr int kLines = 2000;
  TempDir dir;
  long some_ms = 0, more_ms = 0;
  const std::map<std::string, long> some = calls_for(strace, dir, kLines, some_ms);
  const std::map<std::string, long> more = calls_for(strace, dir, 2 * kLines, more_ms);
  ASSERT_GT(some.count("write"), 0u) << "the sessions did not run under strace";
  ASSERT_GT(more.count("write"), 0u) << "the sessions did not run under strace";
  for (const auto& [name, count] : more) {
    const long added = count - (some.count(name) ? some.at(name) : 0);
    SCOPED_TRACE(name + ": " + std::to_string(added) + " more for " + std::to_string(kLines) + " more lines");
    if (name == "write")
      EXPECT_LE(added, 2 * kLines);
    else if (name == "futex")
      EXPECT_LE(added, kLines / 100 + 4 * (more_ms / 50 + 1));
    else
      EXPECT_LE(added, kLines / 100);  // reads of the input's pieces
  }
}

}  // namespace
}  // namespace zolt::test
