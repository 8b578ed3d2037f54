// The byte-level pieces of value images shared by the interpreter and the
// host layers: the type codes, 16- and 32-bit words read and written
// unaligned (host order), and sizes rounded to whole words.
#pragma once

#include <cstdint>
#include <cstring>

namespace zolt::img {

inline constexpr uint8_t kBool = 5, kInt = 7, kFloat = 9, kChar = 11, kNested = 15;

inline uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint16_t rd16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}
inline void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void wr16(uint8_t* p, uint16_t v) { std::memcpy(p, &v, 2); }

inline uint32_t round4(uint64_t n) { return uint32_t((n + 3) & ~uint64_t(3)); }

}  // namespace zolt::img
