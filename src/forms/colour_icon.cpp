// Colour icons from frames of a bitmap: the palette and mask of a frame and
// the colour-icon record that holds them, read back by the platform.
#include <cstdint>
#include <new>

#include "forms/graphic.h"

namespace zolt {

namespace Graphics {

namespace {

constexpr int kMaxPalette = 256;

class RecordWriter {
 public:
  explicit RecordWriter(std::vector<uint8_t>& out) : out_(out) {}
  void u16(uint16_t v) {
    out_.push_back(uint8_t(v >> 8));
    out_.push_back(uint8_t(v));
  }
  void u32(uint32_t v) {
    u16(uint16_t(v >> 16));
    u16(uint16_t(v));
  }
  void rect(const Rect& r) {
    u16(uint16_t(r.top));
    u16(uint16_t(r.left));
    u16(uint16_t(r.bottom));
    u16(uint16_t(r.right));
  }
  void colour(const RGBColor& c) {
    u16(c.red);
    u16(c.green);
    u16(c.blue);
  }
  void bytes(const std::vector<uint8_t>& b) { out_.insert(out_.end(), b.begin(), b.end()); }

 private:
  std::vector<uint8_t>& out_;
};

}  // namespace

std::vector<uint8_t> TBitmap::MakeColourIconRecord(int index, int count) {
  const int width = GetProperty_Width(), h = GetProperty_Height();
  int left = 0, fw = width;
  if (count > 1) {
    if (index < 0 || index >= count) return {};
    fw = width / count;
    left = fw * index;
  }
  const PixMap& image = mGWorld->pixmap;
  if (fw <= 0 || h <= 0 || left + fw > image.width || h > image.height) return {};
  const int rb = (fw + 7) & ~7;
  std::vector<uint8_t> record;
  try {
    std::vector<uint8_t> pixels(std::size_t(h) * rb, 0);
    std::vector<uint8_t> mask(std::size_t(h) * (rb / 8), 0);
    // Entry 0 is the colour of the frame's bottom-left pixel: transparent.
    std::vector<RGBColor> palette{ColorOfPixel(image.at(left, h - 1))};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < fw; ++x) {
        const RGBColor c = ColorOfPixel(image.at(left + x, y));
        std::size_t i = 0;
        while (i < palette.size() && palette[i] != c) ++i;
        if (i == palette.size()) {
          if (palette.size() < kMaxPalette) {
            palette.push_back(c);
          } else {
            i = 0;  // the palette is full: transparent
          }
        }
        pixels[std::size_t(y) * rb + x] = uint8_t(i);
        if (i != 0) mask[std::size_t(y) * (rb / 8) + x / 8] |= uint8_t(0x80 >> (x % 8));
      }

    const Rect bounds = MakeRect(0, 0, fw, h);
    record.reserve(kCIconHeaderSize + 2 * mask.size() + 8 + 8 * palette.size() + pixels.size());
    RecordWriter w(record);
    // The pixel map: 8-bit indexed, 72 dpi.
    w.u32(0);
    w.u16(uint16_t(rb | kPixMapFlag));
    w.rect(bounds);
    w.u16(0);           // version
    w.u16(0);           // packing
    w.u32(0);           // packed size
    w.u32(72 << 16);    // horizontal resolution
    w.u32(72 << 16);    // vertical resolution
    w.u16(0);           // pixel type: indexed
    w.u16(8);           // pixel size
    w.u16(1);           // components
    w.u16(8);           // component size
    w.u32(8);           // pixel format: 8-bit indexed
    w.u32(0);           // colour table
    w.u32(0);           // reserved
    // The mask and the icon bitmap, which shows the mask too.
    for (int k = 0; k < 2; ++k) {
      w.u32(0);
      w.u16(uint16_t(rb / 8));
      w.rect(bounds);
    }
    w.u32(0);  // data handle
    w.bytes(mask);
    w.bytes(mask);
    // The colour table.
    w.u32(0);
    w.u16(0);
    w.u16(uint16_t(palette.size() - 1));
    for (std::size_t i = 0; i < palette.size(); ++i) {
      w.u16(uint16_t(i));
      w.colour(palette[i]);
    }
    w.bytes(pixels);
  } catch (const std::bad_alloc&) {
    return {};
  }
  return record;
}

CIconHandle TBitmap::CreateColourIcon(int index, int count) {
  const std::vector<uint8_t> record = MakeColourIconRecord(index, count);
  return record.empty() ? nullptr : NewCIconFromRecord(record);
}

}  // namespace Graphics

}  // namespace zolt
