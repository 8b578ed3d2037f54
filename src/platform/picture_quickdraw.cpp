// Walking a QuickDraw picture's opcodes (version 1: a byte each, its data
// unaligned; version 2: a word each, its data padded to an even length),
// each with the length of data the toolbox gives it, to its end.
#include "platform/picture_quickdraw.h"

#include <cstddef>

namespace zolt {

namespace {

constexpr std::size_t kFrameEnd = 2 + 8;  // the size and the frame

// What the pixel data of a bit or pixel map needs to be skipped.
struct PixelRows {
  uint32_t row_bytes = 0, width = 0, height = 0, pixel_size = 1, pack_type = 0;
  bool direct = false;
};

class OpcodeWalk {
 public:
  // `wide_counts`: the packed rows of pixels deeper than 8 bits have 16-bit
  // byte counts even when a row takes at most 250 bytes (writers differ).
  OpcodeWalk(std::span<const uint8_t> d, bool wide_counts) : d_(d), wide_counts_(wide_counts) {}

  bool Run() {
    pos_ = kFrameEnd;
    if (at(10) == 0x11 && at(11) == 0x01) {
      if (!skip(2)) return false;
    } else if (at(10) == 0x00 && at(11) == 0x11 && at(12) >= 2 && at(12) <= 5) {
      v2_ = true;
      // The opcode and its version word (0x02FF), then the header opcode,
      // which every picture of version 2 has next.
      if (!skip(4) || at(pos_) != 0x0C || at(pos_ + 1) != 0x00) return false;
    } else {
      return false;
    }
    for (;;) {
      if (v2_ && (pos_ & 1) && !skip(1)) return false;
      uint32_t op = 0;
      if (!(v2_ ? u16(op) : u8(op))) return false;
      if (op == 0xFF) return true;
      if (!opcode(op)) return false;
    }
  }

 private:
  int at(std::size_t i) const { return i < d_.size() ? int(d_[i]) : -1; }
  // Every read and skip stays within the bytes (pos_ never passes their end).

  bool skip(uint64_t n) {
    if (n > d_.size() - pos_) return false;
    pos_ += std::size_t(n);
    return true;
  }
  bool u8(uint32_t& v) {
    if (d_.size() - pos_ < 1) return false;
    v = d_[pos_++];
    return true;
  }
  bool u16(uint32_t& v) {
    if (d_.size() - pos_ < 2) return false;
    v = uint32_t(d_[pos_]) << 8 | d_[pos_ + 1];
    pos_ += 2;
    return true;
  }
  bool u32(uint32_t& v) {
    uint32_t high = 0, low = 0;
    if (!u16(high) || !u16(low)) return false;
    v = high << 16 | low;
    return true;
  }
  // A rectangle's height and width, which may not be negative.
  bool rect(uint32_t& height, uint32_t& width) {
    uint32_t top = 0, left = 0, bottom = 0, right = 0;
    if (!u16(top) || !u16(left) || !u16(bottom) || !u16(right)) return false;
    const int h = int(int16_t(bottom)) - int(int16_t(top)), w = int(int16_t(right)) - int(int16_t(left));
    if (h < 0 || w < 0) return false;
    height = uint32_t(h);
    width = uint32_t(w);
    return true;
  }
  // A region or a polygon: its size word counts itself, its bounds after.
  bool shape() {
    uint32_t size = 0;
    return u16(size) && size >= 10 && skip(size - 2);
  }
  bool sized16() {
    uint32_t n = 0;
    return u16(n) && skip(n);
  }
  bool sized32() {
    uint32_t n = 0;
    return u32(n) && skip(n);
  }
  // `before` bytes (a position), a count byte, the text.
  bool text(std::size_t before) {
    uint32_t n = 0;
    return skip(before) && u8(n) && skip(n);
  }
  // A pixel map after its row bytes: bounds, version, packing, resolution,
  // pixel type and size, components, plane bytes, table, reserved.
  bool pixmap(PixelRows& p) {
    uint32_t ignored = 0;
    return rect(p.height, p.width) && skip(2) && u16(p.pack_type) && skip(12) && u16(ignored) &&
           u16(p.pixel_size) && skip(16);
  }
  bool colour_table() {
    uint32_t size = 0;
    if (!skip(6) || !u16(size)) return false;
    // The number of entries less one; -1 for none.
    const int entries = int(int16_t(size)) + 1;
    return entries >= 0 && skip(uint64_t(entries) * 8);
  }
  bool pixel_rows(const PixelRows& p, bool packed) {
    const uint64_t rows = p.height;
    if (!packed || p.row_bytes < 8) return skip(uint64_t(p.row_bytes) * rows);
    if (p.direct && p.pack_type == 1) return skip(uint64_t(p.row_bytes) * rows);
    // 32-bit pixels without their pad byte.
    if (p.direct && p.pack_type == 2) return skip(uint64_t(p.row_bytes / 4) * 3 * rows);
    const bool word = p.row_bytes > 250 || (wide_counts_ && p.pixel_size > 8);
    for (uint64_t r = 0; r < rows; ++r) {
      uint32_t n = 0;
      if (!(word ? u16(n) : u8(n)) || !skip(n)) return false;
    }
    return true;
  }
  // A pattern of pixels: its type, the old pattern, then a colour (type 2)
  // or a pixel map, its colour table and its packed rows.
  bool pixel_pattern() {
    uint32_t type = 0, row_bytes = 0;
    if (!u16(type) || !skip(8)) return false;
    if (type == 2) return skip(6);
    PixelRows p;
    if (!u16(row_bytes) || !pixmap(p) || !colour_table()) return false;
    p.row_bytes = row_bytes & 0x3FFF;
    return pixel_rows(p, true);
  }
  // CopyBits of a bit map or a pixel map (the high bit of its row bytes),
  // packed or not, with a mask region or not.
  bool bits(bool masked, bool packed) {
    uint32_t row_bytes = 0;
    if (!u16(row_bytes)) return false;
    PixelRows p;
    if (row_bytes & 0x8000) {
      if (!pixmap(p) || !colour_table()) return false;
      p.row_bytes = row_bytes & 0x3FFF;
    } else {
      if (!rect(p.height, p.width)) return false;
      p.row_bytes = row_bytes & 0x7FFF;
    }
    return skip(8 + 8 + 2) && (!masked || shape()) && pixel_rows(p, packed);
  }
  // CopyBits of direct pixels: a base address, the pixel map, no table.
  bool direct_bits(bool masked) {
    uint32_t row_bytes = 0;
    PixelRows p;
    p.direct = true;
    if (!skip(4) || !u16(row_bytes) || !pixmap(p)) return false;
    p.row_bytes = row_bytes & 0x3FFF;
    return skip(8 + 8 + 2) && (!masked || shape()) && pixel_rows(p, true);
  }

  bool opcode(uint32_t op) {
    if (op > 0xFF) {
      if (op <= 0x7FFF) return skip(uint64_t(op >> 8) * 2);  // reserved: twice its high byte (the header: 24)
      if (op <= 0x80FF) return true;
      return sized32();
    }
    switch (op) {
      case 0x00: case 0x17: case 0x18: case 0x19: case 0x1C: case 0x1E: return true;
      case 0x01: return shape();
      case 0x04: return skip(1);
      case 0x03: case 0x05: case 0x08: case 0x0D: case 0x15: case 0x16: case 0x23: case 0xA0: return skip(2);
      case 0x06: case 0x07: case 0x0B: case 0x0C: case 0x0E: case 0x0F: case 0x21: return skip(4);
      case 0x1A: case 0x1B: case 0x1D: case 0x1F: case 0x22: return skip(6);
      case 0x02: case 0x09: case 0x0A: case 0x10: case 0x20: return skip(8);
      case 0x11: return skip(v2_ ? 2 : 1);
      case 0x12: case 0x13: case 0x14: return pixel_pattern();
      case 0x28: return text(4);
      case 0x29: case 0x2A: return text(1);
      case 0x2B: return text(2);
      case 0x90: return bits(false, false);
      case 0x91: return bits(true, false);
      case 0x98: return bits(false, true);
      case 0x99: return bits(true, true);
      case 0x9A: return direct_bits(false);
      case 0x9B: return direct_bits(true);
      case 0xA1: return skip(2) && sized16();
      default: break;
    }
    if ((op >= 0x24 && op <= 0x27) || (op >= 0x2C && op <= 0x2F) || (op >= 0x92 && op <= 0x97) ||
        (op >= 0x9C && op <= 0x9F) || (op >= 0xA2 && op <= 0xAF))
      return sized16();
    if (op >= 0xD0) return sized32();
    if (op >= 0xB0) return true;
    // Shapes: each kind's eight verbs with its operands, then the same
    // eight drawing the last shape again.
    const uint32_t kind = op >> 3;
    const bool again = (op & 8) != 0;
    switch (kind & ~1u) {
      case 0x30 >> 3: case 0x40 >> 3: case 0x50 >> 3: return again || skip(8);  // rectangle, round rectangle, oval
      case 0x60 >> 3: return skip(again ? 4 : 12);                                  // arc: (rectangle,) angles
      case 0x70 >> 3: case 0x80 >> 3: return again || shape();                    // polygon, region
      default: return false;
    }
  }

  std::span<const uint8_t> d_;
  std::size_t pos_ = 0;
  bool v2_ = false;
  bool wide_counts_;
};

}  // namespace

bool IsWholeQuickDrawPicture(std::span<const uint8_t> bytes) {
  if (bytes.size() < kFrameEnd) return false;
  return OpcodeWalk(bytes, false).Run() || OpcodeWalk(bytes, true).Run();
}

}  // namespace zolt
