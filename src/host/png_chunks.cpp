// Compressed PNG chunks measured: found by their type, their compressed part
// inflated into a scratch buffer and counted.
#include "host/png_chunks.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <string_view>
#include <vector>

namespace zolt {

namespace {

constexpr std::size_t kNone = std::size_t(-1);
// A chunk's length, type and check (CRC), in bytes.
constexpr std::size_t kChunkFrame = 12;

// The position after the zero that ends a text starting at `from` within
// `max` bytes, kNone when there is none.
std::size_t after_text(std::span<const uint8_t> data, std::size_t from, std::size_t max) {
  const std::size_t end = std::min(data.size(), from + max);
  for (std::size_t i = from; i < end; ++i)
    if (data[i] == 0) return i + 1;
  return kNone;
}

// The compressed part of a chunk's data: after the keyword (or profile
// name) and the compression method; for iTXt, after its flag and method
// and its two texts, and none when the flag says the text is not
// compressed. Empty when the chunk is not laid out so (libpng refuses it
// without inflating anything).
std::span<const uint8_t> compressed_part(std::string_view type, std::span<const uint8_t> data) {
  constexpr std::size_t kKeywordMax = 80;  // 1 to 79 bytes and the zero
  std::size_t at = after_text(data, 0, kKeywordMax);
  if (at == kNone) return {};
  if (type == "iTXt") {
    if (at + 2 > data.size() || data[at] == 0) return {};
    at = after_text(data, at + 2, data.size());
    if (at != kNone) at = after_text(data, at, data.size());
    if (at == kNone) return {};
  } else {
    ++at;
  }
  return at < data.size() ? data.subspan(at) : std::span<const uint8_t>();
}

// One zlib stream reset for every chunk.
class Inflater {
 public:
  Inflater() : scratch_(65536) { ok_ = inflateInit(&z_) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }

  // Bytes read and made inflating `in`, counted until it ends, fails or
  // passes `limit`.
  std::size_t Cost(std::span<const uint8_t> in, std::size_t limit) {
    inflateReset(&z_);
    const std::size_t given = std::min<std::size_t>(in.size(), UINT_MAX);
    z_.next_in = const_cast<Bytef*>(in.data());
    z_.avail_in = uInt(given);
    std::size_t made = 0;
    for (;;) {
      z_.next_out = scratch_.data();
      z_.avail_out = uInt(scratch_.size());
      const int rc = inflate(&z_, Z_NO_FLUSH);
      made += scratch_.size() - z_.avail_out;
      if (rc != Z_OK || given - z_.avail_in + made > limit) break;
    }
    return given - z_.avail_in + made;
  }

 private:
  z_stream z_{};
  std::vector<Bytef> scratch_;
  bool ok_ = false;
};

uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

}  // namespace

bool PngChunksWithinBytes(std::span<const uint8_t> bytes) {
  constexpr std::string_view kSignature("\x89PNG\r\n\x1a\n", 8);
  // The largest length a chunk may have (2^31 - 1).
  constexpr uint32_t kMaxChunkLength = 0x7FFFFFFF;
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  for (std::size_t png = all.find(kSignature); png != std::string_view::npos; png = all.find(kSignature, png + 1)) {
    // Chunk after chunk up to IEND or the end of the bytes: each has its
    // length, type and check around its data.
    for (std::size_t at = png + kSignature.size(); at + 8 <= bytes.size();) {
      const uint32_t length = be32(bytes.data() + at);
      if (length > kMaxChunkLength || bytes.size() - at < kChunkFrame + std::size_t(length)) return false;
      if (all.substr(at + 4, 4) == "IEND") break;
      at += kChunkFrame + length;
    }
  }
  return true;
}

bool CompressedChunksWithinBound(std::span<const uint8_t> bytes, std::size_t bound) {
  const std::string_view all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  Inflater inflater;
  std::size_t spent = 0;
  for (const std::string_view type : {"zTXt", "iTXt", "iCCP"}) {
    // A chunk: its length (4 bytes, big-endian), its type, its data.
    for (std::size_t at = all.find(type, 4); at != std::string_view::npos; at = all.find(type, at + 1)) {
      // Each costs its length, type and check at least, so that a file of
      // nothing but such letters is refused as soon as one that inflates.
      spent += kChunkFrame;
      if (spent > bound) return false;
      const std::size_t start = at + 4;
      const std::size_t length = std::min<std::size_t>(be32(bytes.data() + at - 4), bytes.size() - start);
      const std::span<const uint8_t> part = compressed_part(type, bytes.subspan(start, length));
      if (part.empty()) continue;
      if (!inflater.ok()) return false;
      spent += inflater.Cost(part, bound - spent);
      if (spent > bound) return false;
    }
  }
  return true;
}

}  // namespace zolt
