// Compile-time spelling of kernel texts in the internal character code:
// capitals A-Z are 97-122, small letters a-z 225-250, digits and the colon
// keep their ASCII codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zolt {

constexpr uint8_t icode(char c) {
  if (c >= 'A' && c <= 'Z') return uint8_t(c - 'A' + 97);
  if (c >= 'a' && c <= 'z') return uint8_t(c - 'a' + 225);
  return uint8_t(c);
}

// A 12-byte zero-padded name row: an optional leading code, then the ASCII
// spelling converted character by character.
using NameRow = std::array<uint8_t, 12>;

constexpr NameRow name_row(uint8_t lead, const char* ascii) {
  NameRow r{};
  size_t i = 0;
  if (lead != 0) r[i++] = lead;
  for (; *ascii != 0 && i < r.size(); ++ascii) r[i++] = icode(*ascii);
  return r;
}

}  // namespace zolt
