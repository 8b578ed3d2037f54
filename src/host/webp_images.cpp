// WEBP chunks walked as its decoder walks them: the RIFF header, the first
// chunk (a bitstream, or the extended header), and after an extended header
// the chunks up to the bitstream of a still image or every animation frame.
#include "host/webp_images.h"

#include <algorithm>
#include <string_view>

namespace zolt {

namespace {

using Bytes = std::span<const uint8_t>;

uint32_t le16(Bytes b, std::size_t at) { return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8; }
uint32_t le24(Bytes b, std::size_t at) { return le16(b, at) | uint32_t(b[at + 2]) << 16; }
uint32_t le32(Bytes b, std::size_t at) { return le24(b, at) | uint32_t(b[at + 3]) << 24; }

// A chunk: its four-letter tag, where its data begin, how many bytes they
// are, and where the next chunk begins (data of odd size are padded).
struct Chunk {
  std::string_view tag;
  std::size_t data = 0;
  std::size_t size = 0;
  std::size_t next = 0;
};

// The chunk at `at` within the bytes up to `end`; false when its header or
// its data pass the end.
bool chunk_at(Bytes b, std::size_t at, std::size_t end, Chunk& c) {
  if (at > end || end - at < 8) return false;
  const uint64_t size = le32(b, at + 4);
  if (size > end - at - 8) return false;
  c.tag = std::string_view(reinterpret_cast<const char*>(b.data() + at), 4);
  c.data = at + 8;
  c.size = std::size_t(size);
  c.next = std::min(c.data + c.size + (c.size & 1), end);
  return true;
}

bool is_bitstream(const Chunk& c) { return c.tag == "VP8 " || c.tag == "VP8L"; }

// The size a bitstream chunk declares: a lossy one's key frame header (a
// frame that is no key frame cannot start an image), a lossless one's
// signature and packed sides. False when it is laid out otherwise.
bool bitstream_size(Bytes b, const Chunk& c, uint64_t& width, uint64_t& height) {
  if (c.tag == "VP8 ") {
    if (c.size < 10 || (b[c.data] & 1) != 0) return false;
    if (b[c.data + 3] != 0x9D || b[c.data + 4] != 0x01 || b[c.data + 5] != 0x2A) return false;
    width = le16(b, c.data + 6) & 0x3FFF;
    height = le16(b, c.data + 8) & 0x3FFF;
  } else if (c.tag == "VP8L") {
    if (c.size < 5 || b[c.data] != 0x2F) return false;
    const uint32_t bits = le32(b, c.data + 1);
    if (bits >> 29 != 0) return false;  // the version, 0
    width = (bits & 0x3FFF) + 1;
    height = (bits >> 14 & 0x3FFF) + 1;
  } else {
    return false;
  }
  return width > 0 && height > 0;
}

// The first bitstream among the chunks from `at` to `end` (an alpha chunk
// and others may come before it).
bool first_bitstream(Bytes b, std::size_t at, std::size_t end, uint64_t& width, uint64_t& height) {
  for (Chunk c; chunk_at(b, at, end, c); at = c.next) {
    if (is_bitstream(c)) return bitstream_size(b, c, width, height);
    if (c.next <= at) break;
  }
  return false;
}

void add_side(WebpImages& out, uint64_t width, uint64_t height) {
  out.largest_side = std::max({out.largest_side, width, height});
}

}  // namespace

bool ReadWebpImages(std::span<const uint8_t> b, uint64_t max_frames, WebpImages& out) {
  out = WebpImages{};
  constexpr std::size_t kHeader = 12;  // "RIFF", its size, "WEBP"
  if (b.size() < kHeader + 8 || std::string_view(reinterpret_cast<const char*>(b.data()), 4) != "RIFF" ||
      std::string_view(reinterpret_cast<const char*>(b.data() + 8), 4) != "WEBP")
    return false;
  // The decoder reads no further than the RIFF size says.
  const std::size_t end = std::min<uint64_t>(b.size(), uint64_t(le32(b, 4)) + 8);
  Chunk first;
  if (!chunk_at(b, kHeader, end, first)) return false;
  if (is_bitstream(first)) {
    if (!bitstream_size(b, first, out.width, out.height)) return false;
    out.frames = 1;
    out.pixels = out.width * out.height;
    add_side(out, out.width, out.height);
    return true;
  }
  if (first.tag != "VP8X" || first.size < 10) return false;
  constexpr uint8_t kAnimation = 0x02;
  const bool animated = (b[first.data] & kAnimation) != 0;
  out.width = uint64_t(le24(b, first.data + 4)) + 1;
  out.height = uint64_t(le24(b, first.data + 7)) + 1;
  out.pixels = out.width * out.height;
  add_side(out, out.width, out.height);
  if (!animated) {
    // A still image: its bitstream is the canvas's size.
    uint64_t w = 0, h = 0;
    if (!first_bitstream(b, first.next, end, w, h) || w != out.width || h != out.height) return false;
    out.frames = 1;
    return true;
  }
  // Each frame: its place and size (16 bytes), then its own chunks, whose
  // bitstream is the frame's size. The decoder gives the first frame the
  // canvas's size, the others their own.
  Chunk c;
  for (std::size_t at = first.next; out.frames <= max_frames && chunk_at(b, at, end, c); at = c.next) {
    if (c.tag == "ANMF") {
      if (c.size < 16) return false;
      const uint64_t w = uint64_t(le24(b, c.data + 6)) + 1, h = uint64_t(le24(b, c.data + 9)) + 1;
      uint64_t bw = 0, bh = 0;
      if (!first_bitstream(b, c.data + 16, c.data + c.size, bw, bh) || bw != w || bh != h) return false;
      ++out.frames;
      out.pixels += w * h;
      add_side(out, w, h);
    }
  }
  return out.frames > 0;
}

}  // namespace zolt
