// A file's bytes, and the same as a hex dump ("61 62 0A"), for tests that
// check what was written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace zolt::test {

inline std::vector<uint8_t> file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::string hex_dump(const std::string& path) {
  std::string out;
  for (uint8_t b : file_bytes(path)) {
    char h[4];
    std::snprintf(h, sizeof h, out.empty() ? "%02X" : " %02X", unsigned(b));
    out += h;
  }
  return out;
}

}  // namespace zolt::test
