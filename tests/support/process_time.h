// The processor time a process has taken, user and system, in seconds, read
// from /proc: a test waits on it to know that a program's long work is under
// way (what comes before it done, its computing begun), which a wall clock
// cannot tell on a loaded machine. 0 when the process cannot be read.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

namespace zolt::test {

inline double process_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line) || line.rfind(')') == std::string::npos) return 0;
  // The fields after the command's name, from the third: utime is the
  // 14th, stime the 15th.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  uint64_t user = 0, system = 0;
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) user = std::stoull(field);
    if (k == 15) system = std::stoull(field);
  }
  return double(user + system) / double(sysconf(_SC_CLK_TCK));
}

}  // namespace zolt::test
