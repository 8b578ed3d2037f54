// zolt-term's system calls for lines piped in: a line taken from what was
// read already costs none but its output's (the echoed line and the next
// prompt), whatever keeps Ctrl-C apart from the lines typed after it.
// Counted by strace (following the start program into the session program
// and its threads) for two sessions, of N lines and of 2N: only the writes
// grow with the lines, two a line (the main thread's waits come with time,
// not with lines, and are allowed a few for each of its 50 ms waits).
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "support/system_calls.h"
#include "support/tempdir.h"

namespace zolt::test {
namespace {

// The calls of each system call a session of `lines` lines piped in makes,
// and the milliseconds it took.
std::map<std::string, long> calls_for(const std::string& strace, const TempDir& dir, int lines, long& ms) {
  const std::string input = dir.file("lines" + std::to_string(lines) + ".apl");
  {
    std::ofstream out(input, std::ios::binary);
    for (int i = 0; i < lines; ++i) out << "X←" << i << "\n";
  }
  return system_calls(strace, ZOLT_TERM, dir, input, ms);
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
