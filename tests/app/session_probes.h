// What tests of zolt-term read from outside it: the bytes a process has
// moved through its files, and the session's answer to a typed line.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace zolt::test {

// The bytes the process has read from files and written to them (sockets
// not counted): its file work under way.
inline uint64_t file_bytes_moved(pid_t pid) {
  std::ifstream io("/proc/" + std::to_string(pid) + "/io");
  uint64_t total = 0;
  for (std::string key; io >> key;) {
    uint64_t n = 0;
    io >> n;
    if (key == "rchar:" || key == "wchar:") total += n;
  }
  return total;
}

// The text of the session's answer to the last `line` typed (up to the next
// prompt); "?" when the line is not there.
inline std::string answer_to(const std::string& out, const std::string& line) {
  const size_t at = out.rfind("      " + line + "\n");
  if (at == std::string::npos) return "?";
  const size_t from = at + 7 + line.size();
  return out.substr(from, out.find("      ", from) - from);
}

}  // namespace zolt::test
