// Image files of a few bytes that declare huge images, for the tests and the
// fuzz target of image reading: a PNG whose header announces any width and
// height (66 bytes, one compressed byte of pixel data), and a GIF whose
// screen and one image announce any size up to 65535 by 65535.
#pragma once

#include <cstdint>
#include <string>

namespace zolt::test {

inline uint32_t crc32_of(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (const char ch : bytes) {
    crc ^= uint8_t(ch);
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

inline void put_be32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(char(v >> shift));
}

inline void png_chunk(std::string& out, const std::string& type, const std::string& data) {
  put_be32(out, uint32_t(data.size()));
  out += type + data;
  put_be32(out, crc32_of(type + data));
}

// An 8-bit RGB PNG of width by height whose data is one zero byte.
inline std::string png_declaring(uint32_t width, uint32_t height) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_be32(header, width);
  put_be32(header, height);
  header += std::string("\x08\x02\x00\x00\x00", 5);
  png_chunk(out, "IHDR", header);
  png_chunk(out, "IDAT", std::string("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9));
  png_chunk(out, "IEND", "");
  return out;
}

// A GIF whose screen and whose one image are width by height, with a
// two-colour table and almost no pixel data.
inline std::string gif_declaring(uint16_t width, uint16_t height) {
  auto le16 = [](uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; };
  std::string out = "GIF89a" + le16(width) + le16(height) + std::string("\x80\x00\x00", 3);
  out += std::string("\x00\x00\x00\xff\xff\xff", 6);  // black, white
  out += "," + le16(0) + le16(0) + le16(width) + le16(height) + std::string(1, '\0');
  out += std::string("\x02\x02\x44\x01\x00", 5);  // LZW code size 2, one block, end
  out += ";";
  return out;
}

}  // namespace zolt::test
