// Value images built byte by byte for the host-layer tests.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

namespace zolt::testimg {

using Bytes = std::vector<uint8_t>;

inline void put32(Bytes& b, uint32_t v) {
  const size_t at = b.size();
  b.resize(at + 4);
  std::memcpy(&b[at], &v, 4);
}
inline uint32_t get32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// An image of an array: the type, the shape and the data bytes, padded to a
// multiple of 4.
inline Bytes image(uint8_t type, const std::vector<uint32_t>& shape, const Bytes& data) {
  Bytes b;
  put32(b, 0);
  put32(b, 0);
  b.push_back(type);
  b.push_back(0);
  const uint16_t r4 = uint16_t(4 * shape.size());
  b.push_back(uint8_t(r4));
  b.push_back(uint8_t(r4 >> 8));
  for (uint32_t d : shape) put32(b, d);
  b.insert(b.end(), data.begin(), data.end());
  while (b.size() % 4) b.push_back(0);
  const uint32_t size = uint32_t(b.size());
  std::memcpy(&b[4], &size, 4);
  return b;
}

}  // namespace zolt::testimg
