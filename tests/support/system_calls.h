// The system calls a program makes, counted by strace (following it into
// the programs it starts and their threads): how many of each a run of
// zolt-term on an input file made. Tests compare two runs that differ only
// in what is counted (N lines and 2N, or a line and another), so that the
// calls of starting and ending fall away.
#pragma once

#include <fcntl.h>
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

// strace, where the system has it (tools/dev.sh installs it); empty
// without.
inline std::string strace_program() {
  for (const char* path : {"/usr/bin/strace", "/bin/strace", "/usr/local/bin/strace"})
    if (::access(path, X_OK) == 0) return path;
  return "";
}

// The calls of each system call that `program` made reading its input
// from `input` (its output thrown away, its preferences in a folder of
// `dir`), and the milliseconds the run took; empty when it did not run.
inline std::map<std::string, long> system_calls(const std::string& strace, const std::string& program,
                                                const TempDir& dir, const std::string& input, long& ms) {
  static int runs = 0;
  const std::string summary = dir.file("calls" + std::to_string(++runs) + ".txt");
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
    ::execl(strace.c_str(), strace.c_str(), "-f", "-c", "-U", "calls,name", "-o", summary.c_str(),
            program.c_str(), static_cast<char*>(nullptr));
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

}  // namespace zolt::test
