// Image files of a few bytes that declare huge images, for the tests and the
// fuzz target of image reading: a PNG whose header announces any width and
// height (66 bytes, one compressed byte of pixel data), and a GIF whose
// screen and one image announce any size up to 65535 by 65535; BMP, TIFF,
// TGA, PNM and icon headers and a JPEG's frame header declaring any size; a
// PNG of one pixel whose compressed text or colour profile inflates to any
// size (a megabyte for a gigabyte), a PNG of many compressed text chunks, a
// GIF of many frames, an SVG whose entity grows to gigabytes, and sparse
// files of any size behind a header; files whose reading costs the image
// library time or memory that nothing in them declares: a PGM of many
// comment lines and a GIF of many colour-profile blocks; WEBP files of a
// lossy or lossless bitstream header, or an extended header with a still
// image or an animation's frames, declaring any size.
#pragma once

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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

// An 8-bit PNG of width by height whose data is one zero byte: RGB, or RGBA
// with `alpha`.
inline std::string png_declaring(uint32_t width, uint32_t height, bool alpha = false) {
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  put_be32(header, width);
  put_be32(header, height);
  header += alpha ? std::string("\x08\x06\x00\x00\x00", 5) : std::string("\x08\x02\x00\x00\x00", 5);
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

inline void put_le16(std::string& out, uint32_t v) { out += {char(v), char(v >> 8)}; }
inline void put_le32(std::string& out, uint32_t v) {
  put_le16(out, v & 0xFFFF);
  put_le16(out, v >> 16);
}

// A grey PGM of one pixel after `lines` comment lines of "#\n" (the image
// library gathers them, going over all it has at each line).
inline std::string pgm_with_comments(std::size_t lines) {
  std::string out = "P5\n";
  out.reserve(3 + 2 * lines + 16);
  for (std::size_t i = 0; i < lines; ++i) out += "#\n";
  return out + "1 1\n255\n\x80";
}

// A GIF of one pixel after `blocks` application extensions holding an ICC
// colour profile of four full sub-blocks each (the image library gathers
// their data, many times its size in memory).
inline std::string gif_with_profile_blocks(std::size_t blocks) {
  std::string out = gif_declaring(1, 1);
  std::string extension = std::string("!\xff\x0b", 3) + "ICCRGBG1012";
  for (int i = 0; i < 4; ++i) extension += char(255) + std::string(255, char('a' + i));
  extension += '\0';
  std::string all;
  all.reserve(extension.size() * blocks);
  for (std::size_t i = 0; i < blocks; ++i) all += extension;
  out.insert(13 + 6, all);  // after the screen and its colour table
  return out;
}

// A TIFF (little-endian) of `pages` directories, each declaring width by
// height of 8-bit grey in one strip said to hold every pixel, with no
// pixels.
inline std::string tiff_declaring(uint32_t width, uint32_t height, uint32_t pages = 1) {
  std::string out("II*\0", 4);
  put_le32(out, 8);
  constexpr uint32_t kEntries = 9, kDirectory = 2 + kEntries * 12 + 4;
  for (uint32_t page = 0; page < pages; ++page) {
    const uint32_t at = 8 + page * kDirectory;
    const std::pair<uint16_t, uint32_t> tags[kEntries] = {
        {256, width}, {257, height}, {258, 8}, {259, 1}, {262, 1}, {273, 8 + pages * kDirectory},
        {277, 1},     {278, height}, {279, width * height}};
    put_le16(out, kEntries);
    for (auto [tag, value] : tags) {
      put_le16(out, tag);
      put_le16(out, 4);  // LONG
      put_le32(out, 1);
      put_le32(out, value);
    }
    put_le32(out, page + 1 < pages ? at + kDirectory : 0);
  }
  return out + std::string(64, '\0');
}

// A BMP (24 bits, an information header of 40 bytes) declaring width by
// height, with 16 bytes of pixels.
inline std::string bmp_declaring(int32_t width, int32_t height) {
  std::string out = "BM";
  put_le32(out, 14 + 40 + 16);
  put_le32(out, 0);
  put_le32(out, 54);
  put_le32(out, 40);
  put_le32(out, uint32_t(width));
  put_le32(out, uint32_t(height));
  out += {1, 0, 24, 0};  // one plane, 24 bits
  for (int i = 0; i < 6; ++i) put_le32(out, 0);
  return out + std::string(16, '\0');
}

// A true-colour TGA of width by height with a few bytes of pixels.
inline std::string tga_declaring(uint16_t width, uint16_t height) {
  std::string out("\0\0\x02\0\0\0\0\0\0\0\0\0", 12);
  put_le16(out, width);
  put_le16(out, height);
  out += {24, 0x20};  // 24 bits, top first
  return out + std::string(30, '\0');
}

// A binary PPM header declaring width by height with a few bytes of pixels.
inline std::string ppm_declaring(uint32_t width, uint32_t height) {
  return "P6\n# made\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" + std::string(30, '\0');
}

// A JPEG with the size of its frame header replaced (the JPEG as it is
// when it has none).
inline std::string jpeg_declaring(std::string jpeg, uint16_t width, uint16_t height) {
  const size_t sof = jpeg.find("\xFF\xC0");
  if (sof == std::string::npos) return jpeg;
  jpeg[sof + 5] = char(height >> 8);
  jpeg[sof + 6] = char(height);
  jpeg[sof + 7] = char(width >> 8);
  jpeg[sof + 8] = char(width);
  return jpeg;
}

// An icon file whose `count` icons each hold `image` (a PNG or BMP
// information header and what follows), all at the same place.
inline std::string icon_holding(const std::string& image, uint32_t count = 1) {
  std::string out("\0\0\1\0", 4);
  put_le16(out, count);
  const uint32_t at = 6 + 16 * count;
  for (uint32_t i = 0; i < count; ++i) {
    out += std::string("\x10\x10\0\0\1\0\x20\0", 8);
    put_le32(out, uint32_t(image.size()));
    put_le32(out, at);
  }
  return out + image;
}

// An SVG whose one entity of `length` letters is referred to `references`
// times in a text: a file of (length + 4 × references) bytes that a reader
// expanding entities makes into length × references letters.
inline std::string svg_entity_bomb(size_t length, size_t references) {
  std::string out = "<?xml version=\"1.0\"?>\n<!DOCTYPE svg [<!ENTITY a \"" + std::string(length, 'A') + "\">]>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><text x=\"0\" y=\"10\">";
  out.reserve(out.size() + references * 3 + 32);
  for (size_t i = 0; i < references; ++i) out += "&a;";
  return out + "</text></svg>\n";
}

// `head` then `zeros` zero bytes, deflated (zlib format) without ever
// holding them.
inline std::string deflated(const std::string& head, uint64_t zeros) {
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  std::string out;
  std::vector<uint8_t> block(1 << 20, 0), buffer(1 << 16);
  auto pump = [&](const uint8_t* in, size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = uInt(n);
    do {
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      deflate(&z, flush);
      out.append(reinterpret_cast<const char*>(buffer.data()), buffer.size() - z.avail_out);
    } while (z.avail_out == 0);
  };
  pump(reinterpret_cast<const uint8_t*>(head.data()), head.size(), Z_NO_FLUSH);
  for (uint64_t left = zeros; left > 0;) {
    const size_t n = size_t(std::min<uint64_t>(left, block.size()));
    pump(block.data(), n, Z_NO_FLUSH);
    left -= n;
  }
  pump(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  return out;
}

// A PNG of one RGB pixel with a compressed chunk of `type` ("zTXt", "iTXt"
// or "iCCP") that inflates to `inflated` bytes: text of zeros, or a colour
// profile whose header (sound, as libpng checks it) declares that size.
inline std::string png_with_compressed_chunk(const std::string& type, uint64_t inflated) {
  std::string out = png_declaring(1, 1);
  out.erase(out.find("IDAT") - 4);
  png_chunk(out, "IDAT", deflated("", 4));  // the filter byte and the pixel
  png_chunk(out, "IEND", "");
  const size_t idat = out.find("IDAT") - 4;
  std::string head, data;
  if (type == "iCCP") {
    put_be32(head, uint32_t(inflated));
    head += "lcms";
    put_be32(head, 0x02100000);
    head += std::string("mntrRGB XYZ ") + std::string(12, '\0') + "acspAPPL" + std::string(20, '\0');
    put_be32(head, 0);  // perceptual
    for (uint32_t v : {0xF6D6u, 0x10000u, 0xD32Du}) put_be32(head, v);  // D50
    head += "lcms" + std::string(44, '\0');
    put_be32(head, 0);  // no tags
    data = std::string("icc\0\0", 5) + deflated(head, inflated - head.size());
  } else if (type == "iTXt") {
    data = std::string("Comment\0\x01\0\0\0", 12) + deflated("", inflated);
  } else {
    data = std::string("Comment\0\0", 9) + deflated("", inflated);
  }
  std::string chunk;
  png_chunk(chunk, type, data);
  return out.insert(idat, chunk);
}

// A PNG of one pixel with `chunks` zTXt chunks, each inflating to `each`
// bytes of text.
inline std::string png_with_text_chunks(uint32_t chunks, uint64_t each) {
  std::string out = png_with_compressed_chunk("zTXt", each);
  const size_t first = out.find("zTXt") - 4;
  const uint32_t length = uint32_t(uint8_t(out[first])) << 24 | uint32_t(uint8_t(out[first + 1])) << 16 |
                          uint32_t(uint8_t(out[first + 2])) << 8 | uint8_t(out[first + 3]);
  const std::string chunk = out.substr(first, 12 + length);
  std::string more;
  more.reserve(chunk.size() * chunks);
  for (uint32_t i = 1; i < chunks; ++i) more += chunk;
  return out.insert(first, more);
}

// A GIF of `frames` frames of width by height (each a few bytes of data,
// on a screen of that size).
inline std::string gif_of_frames(uint16_t width, uint16_t height, uint32_t frames) {
  std::string out = gif_declaring(width, height);
  out.pop_back();  // the trailer
  const std::string frame = out.substr(19);  // after the screen and its two colours
  out.reserve(out.size() + size_t(frames - 1) * frame.size() + 1);
  for (uint32_t i = 1; i < frames; ++i) out += frame;
  return out + ";";
}

// A WEBP chunk: its tag, size and data, padded to an even length.
inline std::string webp_chunk(const std::string& tag, const std::string& data) {
  std::string out = tag;
  put_le32(out, uint32_t(data.size()));
  out += data;
  if (data.size() % 2) out.push_back('\0');
  return out;
}

// A WEBP file of these chunks.
inline std::string webp_of(const std::string& chunks) {
  std::string out = "RIFF";
  put_le32(out, uint32_t(4 + chunks.size()));
  return out + "WEBP" + chunks;
}

// A lossy bitstream's chunk: the header of a key frame of width by height
// (14 bits each), and no data.
inline std::string webp_lossy_chunk(uint32_t width, uint32_t height) {
  std::string data("\x10\x02\x00\x9d\x01\x2a", 6);
  put_le16(data, width);
  put_le16(data, height);
  return webp_chunk("VP8 ", data);
}

// A lossless bitstream's chunk: its signature and sides (1 to 16384), and
// no data.
inline std::string webp_lossless_chunk(uint32_t width, uint32_t height) {
  std::string data("\x2f", 1);
  put_le32(data, (width - 1) | (height - 1) << 14);
  return webp_chunk("VP8L", data);
}

// A WEBP of 30 bytes whose lossy bitstream declares width by height.
inline std::string webp_declaring(uint32_t width, uint32_t height) {
  return webp_of(webp_lossy_chunk(width, height));
}

// An extended WEBP of a canvas of width by height: a still image (a
// lossless bitstream of the canvas's size) when `frames` is empty, else an
// animation of those frames (width, height), each at the canvas's corner.
inline std::string webp_extended(uint32_t width, uint32_t height,
                                 const std::vector<std::pair<uint32_t, uint32_t>>& frames = {}) {
  auto le24 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16)}; };
  std::string header(1, frames.empty() ? '\0' : '\x02');
  header += std::string(3, '\0') + le24(width - 1) + le24(height - 1);
  std::string chunks = webp_chunk("VP8X", header);
  if (frames.empty()) return webp_of(chunks + webp_lossless_chunk(width, height));
  chunks += webp_chunk("ANIM", std::string(6, '\0'));
  for (const auto& [w, h] : frames)
    chunks += webp_chunk("ANMF", std::string(6, '\0') + le24(w - 1) + le24(h - 1) + le24(100) + std::string(1, '\0') +
                                     webp_lossless_chunk(w, h));
  return webp_of(chunks);
}

// A file of `size` bytes that begins with `head` and holds nothing else on
// disk (its size set with ftruncate); false when it cannot be made.
inline bool make_sparse_file(const std::string& path, const std::string& head, uint64_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const bool ok = ::write(fd, head.data(), head.size()) == ssize_t(head.size()) && ::ftruncate(fd, off_t(size)) == 0;
  return ::close(fd) == 0 && ok;
}

}  // namespace zolt::test
