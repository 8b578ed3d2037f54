// GIF blocks walked: the screen descriptor and its colour table, then
// extensions ('!', a label and data blocks), images (',', a descriptor, a
// colour table, the code size and data blocks) and the trailer (';').
#include "host/gif_frames.h"

#include <algorithm>
#include <cstddef>

namespace zolt {

namespace {

constexpr std::size_t kScreenEnd = 13;  // signature, version, screen descriptor

uint32_t le16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }

// The size of the colour table that flags announce (bit 7 set).
std::size_t colour_table(uint8_t flags) { return flags & 0x80 ? std::size_t(3) << ((flags & 7) + 1) : 0; }

// The position after a run of data blocks (each a length byte and that many
// bytes) ended by an empty one, or the end of the data.
std::size_t past_blocks(std::span<const uint8_t> b, std::size_t at) {
  while (at < b.size()) {
    const std::size_t n = b[at++];
    if (n == 0) break;
    at += n;
  }
  return at;
}

}  // namespace

bool IsGif(std::span<const uint8_t> bytes) {
  return bytes.size() >= 4 && bytes[0] == 'G' && bytes[1] == 'I' && bytes[2] == 'F' && bytes[3] == '8';
}

GifFrames CountGifFrames(std::span<const uint8_t> b) {
  GifFrames counted;
  if (b.size() < kScreenEnd) return counted;
  std::size_t at = kScreenEnd + colour_table(b[10]);
  while (at < b.size()) {
    const uint8_t c = b[at++];
    if (c == ';') break;
    if (c == '!') {
      at = past_blocks(b, at + 1);  // the label, then its data
    } else if (c == ',') {
      if (at + 9 > b.size()) break;
      ++counted.frames;
      const uint64_t w = le16(&b[at + 4]), h = le16(&b[at + 6]);
      counted.pixels += w * h;
      counted.largest_side = std::max({counted.largest_side, w, h});
      if (w == 0 || h == 0) ++counted.empty_frames;
      at += 9 + colour_table(b[at + 8]);
      at = past_blocks(b, at + 1);  // the code size, then the data
    }
  }
  return counted;
}

}  // namespace zolt
